// The server's own databases, which no conversion may write into.
//
// Overwrite mode 0 drops an existing destination database before the run;
// aimed at "mysql" that would remove the server's accounts. The names are
// compared without regard to case, as the server's file systems may.
#pragma once

#include <string>

// Whether name is one of the server's system databases (mysql, sys,
// performance_schema, information_schema).
bool is_system_database(const std::wstring& name);

// Throws a kind-1 tk_exception naming the database when it is a system
// database.
void refuse_system_database(const std::wstring& name);
