// "Edit Table" (dialog 135): renames, retypes or leaves out the columns of
// one table of the opened dump; the edits go into the job's table
// mutators.
#pragma once

#include <string>

class wxWindow;

// Shows the dialog for the table (its source name) over parent; true when
// OK stored the edits.
bool edit_table(wxWindow* parent, const std::wstring& table);
