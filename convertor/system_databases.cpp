// The server's own databases, refused as a destination.
#include "convertor/system_databases.h"

#include "TK/tk_exception.h"
#include "TK/tk_unicode.h"
#include "platform/text_compare.h"

namespace {

constexpr const wchar_t* kSystemDatabases[] = {L"mysql", L"sys", L"performance_schema",
                                               L"information_schema"};

}  // namespace

bool is_system_database(const std::wstring& name) {
  for (const wchar_t* system : kSystemDatabases)
    if (platform::equal_no_case_ascii(name, system)) return true;
  return false;
}

void refuse_system_database(const std::wstring& name) {
  if (!is_system_database(name)) return;
  throw tk_exception("The database '" + tk_ucs2_to_utf8(name) +
                         "' belongs to the MySQL server itself and cannot be a destination.\n"
                         "Please specify a different destination database.",
                     tk_error);
}
