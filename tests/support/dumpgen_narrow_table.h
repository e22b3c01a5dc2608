// The columns of the narrow table that the route tests and the live
// benchmarks write: a NUMBER key, a VARCHAR2(30), a DATE, a TIMESTAMP(6)
// and a NUMBER(10,2). Each writes its own values.
#pragma once

#include <vector>

#include "tests/support/dumpgen_rows.h"

namespace dumpgen {

inline constexpr char kNarrowColumns[] =
    "\"ID\" NUMBER NOT NULL ENABLE, \"NAME\" VARCHAR2(30), \"CREATED\" DATE, "
    "\"UPDATED\" TIMESTAMP (6), \"AMOUNT\" NUMBER(10, 2)";
inline constexpr char kNarrowNames[] = "\"ID\", \"NAME\", \"CREATED\", \"UPDATED\", \"AMOUNT\"";

inline std::vector<column_descriptor> narrow_descriptors() {
  return {{desc_type::number, 22},
          {desc_type::varchar2, 30},
          {desc_type::date, 7},
          {desc_type::timestamp, 11},
          {desc_type::number, 22}};
}

}  // namespace dumpgen
