// The one rule for the type an Oracle NUMBER column becomes, used by both
// readers: the Data Pump reader, which reads "NUMBER(p,s)" from a type
// text (ora_type_text), and the classic reader, which reads precision and
// scale as numbers (t_orcale_ftd).
//
// A positive scale gives DECIMAL. Otherwise the column holds integers of
// its precision's digits (a negative scale rounds to tens, hundreds ...:
// that many digits more): the smallest integer type that holds every such
// value (2 digits TINYINT, 4 SMALLINT, 9 INT, 18 BIGINT), then DECIMAL up to
// the widest DECIMAL a server has (65 digits). No precision, or more digits
// than that: BIGINT when the user asked for NUMBER without a precision as
// BIGINT (num2bigint), else DOUBLE.
#pragma once

#include <cstdint>

#include "platform/oleaut_types.h"

VARTYPE ora_number_vartype(int32_t precision, int32_t scale, bool num2bigint);
// The size a column definition carries for that type: 1, 2, 4 or 8 bytes.
int32_t ora_number_size(VARTYPE vartype);
