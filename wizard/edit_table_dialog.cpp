#include "wizard/edit_table_dialog.h"

bool edit_table(wxWindow* parent, const std::wstring& table) {
  (void)parent;
  (void)table;
  return false;
}
