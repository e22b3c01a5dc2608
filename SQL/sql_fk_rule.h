// What both destinations share for foreign keys: the check of their
// referential actions before they reach DDL, and how a key's failure is
// reported.
//
// A foreign key's rule text is appended to ALTER TABLE ... ADD CONSTRAINT,
// so only what MySQL means by it may pass: ON DELETE and ON UPDATE, each at
// most once, followed by CASCADE, SET NULL, NO ACTION or RESTRICT.
#pragma once

#include <string>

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

// The text a failed foreign key is reported with, before its cause.
extern const char* const sql_fk_failure_text;
