// What both destinations share for foreign keys: the check of their
// referential actions before they reach DDL, and how a key's failure is
// reported.
//
// A foreign key's rule text is appended to ALTER TABLE ... ADD CONSTRAINT,
// so only what MySQL means by it may pass: ON DELETE and ON UPDATE, each at
// most once, followed by CASCADE, SET NULL, NO ACTION or RESTRICT.
#pragma once

#include <string>

#include "TK/tk_exception.h"
#include "UDB/udb_relationship.h"

// The rule in canonical form (single blanks, upper case), empty for a text
// of blanks only. Any other text throws tk_exception of kind 0
// "Unsupported foreign key rule: <text>".
std::wstring sql_checked_fk_rule(const std::wstring& rule);

// A name as a report shows it: UTF-8, a character without a UTF-8 form (a
// lone surrogate) as "?", so that naming a failure never fails itself.
std::string sql_report_name(const std::wstring& name);

// The context a foreign key's failure is reported under: "Foreign key
// '<name>'", or the child table's name for a key without one.
std::string sql_fk_context(const udb_relationship& relationship);

// The report (kind 0) of a key refused for a cause the run names: the
// cause follows "Cannot create foreign key." on a line of its own.
tk_exception sql_fk_refusal(const std::string& cause);

// The report (kind 0) of a key the server refused for a cause the run
// cannot name: the server's text, after a request to contact support.
tk_exception sql_fk_server_refusal(const std::string& server_text);
