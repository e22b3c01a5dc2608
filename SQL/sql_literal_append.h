// Literals appended straight into a statement's text: the same bytes the
// literal writer (sql_literal.h) gives, without a string per value.
#pragma once

#include <string>
#include <string_view>

class sql_literal_buffer;

// Appends the text between apostrophes, escaped as sql_quote_text escapes
// it, in UTF-8 (a wide value that is no Unicode scalar value as U+FFFD):
// what platform::wide_to_utf8(sql_quote_text(text)) gives, in one pass.
void sql_append_quoted_utf8(std::string& out, std::wstring_view text);
// The same, into a buffer of literals, noting a carriage return met.
void sql_put_quoted_utf8(sql_literal_buffer& out, std::wstring_view text);
