// The wizard's message boxes, callable from any thread.
//
// Once the sheet has shown its first page, a box is owned by the sheet and
// its caption is the wizard's title followed by " Error", " Message" or
// " Question"; before that (start-up, unattended checks) it has no owner
// and the caption is "Error", "Message" or "Question". A worker's box is
// shown by the GUI thread while the worker waits; when the wizard closes
// meanwhile, the box ends with the abandon answer (No for a question).
#pragma once

#include <string>

// An error box; its text goes to the log at level 3 once it is closed.
void wizard_error(const std::wstring& text);
void wizard_error(const std::string& text);  // the thread's ANSI code page
// An information box; its text is logged as the error box's is.
void wizard_message(const std::wstring& text);
// A Yes/No box with No as the default button; true for Yes.
bool wizard_question(const std::wstring& text);

// A box's text as the box shows it, wrapped to the box's width: a single
// line break becomes a blank (the friendly texts break their lines for a
// narrower box), an empty line between paragraphs stays.
std::wstring flowing_text(const std::wstring& text);
