// Column defaults from the text of a DEFAULT clause.
#pragma once

#include <string>

#include "values/ole_variant.h"

class ora_dump_reader;

// The default a text gives a column of the type: a quoted text loses its
// quotes and its doubled quotes; a text column takes only quoted texts (so
// NULL and expressions give none); a value the type cannot hold gives the
// empty value. A plain decimal for a DECIMAL column stays its exact text.
// The text is in the character set of reader's dump (see
// ora_table_desc::decode_name).
ole_variant get_def_value(ora_dump_reader* reader, VARTYPE type, const std::string& text);
