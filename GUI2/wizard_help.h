// The wizard's help book.
//
// The book is a zip of HTML topics (wrenfeld.htb) with a contents file
// whose entries carry the help context ids. It is looked up beside the
// program (the program's path with ".htb"), then at
// ../share/wrenfeld/wrenfeld.htb from the program's folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

class wxHtmlHelpController;

// Opens the topic of a help context id, or the book's default topic for
// kDefaultHelpTopic (0). Without the book: the error box "Help file does
// not exist. Reinstall the program." and the wizard goes on. Callable from
// any thread; the help window is shown by the GUI thread.
void wizard_display_help(int context_id);

// The book for a program at the given path: the first of the two places
// that holds a file, or an empty path.
std::filesystem::path wizard_help_find_book(const std::filesystem::path& program);

// Replaces the lookup: from now on only this file is the book (a missing
// file means no book). std::nullopt restores the lookup. Closes the help
// window, so that the next request opens the book again.
void wizard_help_set_book(std::optional<std::filesystem::path> book);

// The help controller once a request has opened the book, else nullptr.
wxHtmlHelpController* wizard_help_controller();

// The page the help window shows, as the toolkit names it
// (".../wrenfeld.htb#zip:topic.html"); empty before any page was shown.
std::string wizard_help_opened_page();

// The words of the topic of a help context id (kDefaultHelpTopic for the
// default topic), read from the book: tags removed, entities decoded, every
// run of white space one blank. Empty when there is no book or no such id.
std::string wizard_help_topic_text(int context_id);

// Closes the help window and forgets the book (also done when the toolkit
// shuts down).
void wizard_help_close();
