// What the wizard says about a failure: the reason with its subject.
#pragma once

#include <string>

class tk_error_converter;
class tk_exception;

// A known MySQL error's own wording, then the failure's message, which
// names the host and port or the account; else the failure's message.
std::string failure_text(const tk_error_converter& texts, const tk_exception& failure);
// The same with the shared table of MySQL texts.
std::string failure_text(const tk_exception& failure);

// The message with its subject (a path, a database) before it, unless the
// message names it already: "<subject>: <message>".
std::string with_subject(const std::string& subject, const std::string& message);
