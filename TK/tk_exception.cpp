// The exception family and the encoding of assertion places.
#include "TK/tk_exception.h"

#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "platform/last_error.h"

namespace {

const char kUnknownException[] = "Unknown exception";
const char kAssertionPrefix[] = "Internal error: \ncode=";
// The longest assertion place that is encoded; longer ones are cut.
constexpr size_t kMaxPlaceLength = 275;

}  // namespace

tk_exception::tk_exception(const std::string& message, int kind)
    : m_message(message.empty() ? kUnknownException : message), m_kind(kind) {}

tk_exception::tk_exception(const std::wstring& message, int kind) : m_kind(kind) {
  std::string converted;
  if (tk_unicode_to_ansi2(message.c_str(), converted)) m_message = std::move(converted);
}

tk_exception::tk_exception(int kind) : m_message(kUnknownException), m_kind(kind) {}

tk_exception_ex::tk_exception_ex(const std::string& prefix, int kind) : tk_exception(tk_error) {
  set_kind(kind);
  const int error = platform::last_error();
  set_code(error);
  const std::string system_text = platform::system_error_text(error);
  if (system_text.empty()) {
    if (!prefix.empty()) set_message(prefix);
    return;
  }
  set_message(prefix + system_text);
  tk_log_message(tk_log_trace, "GetLastError: %s", system_text.c_str());
}

tk_exception_ex::tk_exception_ex() : tk_exception_ex(std::string(), tk_error) {}

std::string make_err_meggase(const std::string& file, int line) {
  tk_log_message(tk_log_trace, "make_err_meggase(%s, %d)", file.c_str(), line);
  std::string place = file + "\\" + std::to_string(line);
  if (place.size() > kMaxPlaceLength) place.resize(kMaxPlaceLength);
  tk_log_message(tk_log_trace, "result=%s", place.c_str());

  static const char kDigits[] = "0123456789abcdef";
  std::string message = kAssertionPrefix;
  for (unsigned char c : place) {
    message += kDigits[c >> 4];
    message += kDigits[c & 0x0F];
  }
  return message;
}

tk_mail_assertion::tk_mail_assertion(const std::string& file, int line)
    : tk_exception(make_err_meggase(file, line), tk_internal) {
  tk_log_message(tk_log_trace, "tk_mail_assertion::ctor(%s)", file.c_str());
}

ole_cast_exception::ole_cast_exception()
    : tk_exception("Cannot cast from source type to destination type", tk_continuable) {}

ole_type_exception::ole_type_exception()
    : tk_exception("The operating type is not supported yet", tk_error) {}

tk_final_exception::tk_final_exception() {
  tk_log_message(tk_log_trace, "tk_final_exception::ctor");
}
