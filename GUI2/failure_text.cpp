// What the wizard says about a failure.
#include "GUI2/failure_text.h"

#include "TK/tk_error_converter.h"
#include "TK/tk_exception.h"
#include "common/mysql_error_texts.h"

std::string failure_text(const tk_error_converter& texts, const tk_exception& failure) {
  const std::string known = texts.convert(failure.get_code());
  const std::string reason = failure.what();
  if (known.empty()) return reason;
  // Known "Access denied" with reason "Access denied for bob" gives both on two lines; an empty or
  // identical reason gives the known text once.
  return reason.empty() || reason == known ? known : known + "\n" + reason;
}

std::string failure_text(const tk_exception& failure) {
  const tk_error_converter texts(mysql_error_texts().size(), mysql_error_texts().data());
  return failure_text(texts, failure);
}

std::string with_subject(const std::string& subject, const std::string& message) {
  // A plain, case-sensitive search: "shop" leaves "No table in shop" alone but turns "Disk full"
  // into "shop: Disk full".
  if (subject.empty() || message.find(subject) != std::string::npos) return message;
  return subject + ": " + message;
}
