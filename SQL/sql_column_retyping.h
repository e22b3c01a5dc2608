// The statement that changes one column's type after the table's rows are
// written, for both destinations.
//
// MySQL's MODIFY replaces the whole definition: whatever the statement
// leaves out (NOT NULL, the default, the character set, the comment) is
// gone afterwards. The statement therefore repeats the definition CREATE
// TABLE wrote for the column, built by the same builder from the same
// columns and indexes, with only the type text replaced. It never depends
// on what a destination reads back about the table, so a live database
// and a script get the same text.
#pragma once

#include <string>

#include "UDB/udb_indexes.h"
#include "UDB/udb_schema.h"

// "ALTER TABLE `table` MODIFY <definition>" for the column at position
// index of columns, now of type type_text. columns and indexes must be
// those the table was created from (table is its name as created). Empty
// when there is no column at index, or when a custom conversion rule chose
// the column's type: that choice stays.
std::wstring sql_retyping_statement(const std::wstring& table, const udb_schema& columns,
                                    const udb_indexes& indexes, size_t index,
                                    const std::wstring& type_text);
