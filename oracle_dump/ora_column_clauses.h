// The words of a classic dump's column definition after its name and type:
// NOT NULL, a named constraint, a time zone, an interval's fields ... A
// word none of these allow is damage (two definitions run together, a
// changed byte), so that a damaged column list is never read as a shorter
// or different one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether words[from...] are clauses a column of ora_type may have.
// Clauses whose text is an expression (DEFAULT, CHECK, AS ...) end the
// check: what follows them is not read.
bool ora_column_clauses_sound(const std::vector<std::string>& words, size_t from, int32_t ora_type);

// The type word and the clause word that one changed blank joined
// ("VARCHAR2(30)$CONSTRAINT"), split at that byte; false, both untouched,
// when the text after the type's ")" is no clause keyword.
bool ora_split_joined_clause(std::string& type_word, std::string& clause);

// Whether a column name word is a whole quoted name: "NAME", with no
// other double quote.
bool ora_quoted_name(const std::string& word);
