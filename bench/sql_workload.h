// A table for the writing benchmarks: its columns, indexes and prepared
// rows, built in memory before anything is measured.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UDB/t_ftd.h"
#include "UDB/udb_field.h"
#include "UDB/udb_indexes.h"
#include "UDB/udb_record.h"
#include "UDB/udb_schema.h"
#include "values/ole_variant.h"

namespace bench_support {

// One table's columns and its prepared rows.
struct sql_workload {
  std::vector<std::unique_ptr<t_ftd>> owned;
  udb_schema columns;
  udb_indexes indexes;
  std::vector<udb_record> rows;

  void add(const std::wstring& name, VARTYPE type, int32_t size, int32_t precision = 0,
           int32_t scale = 0) {
    owned.push_back(
        std::make_unique<t_ftd>(size, name, type, false, false, ole_variant(), 0, std::wstring()));
    owned.back()->precision = precision;
    owned.back()->scale = scale;
    columns.push_back(owned.back().get());
  }
};

inline void add_field(udb_record& row, const std::wstring& name, const ole_variant& value) {
  row.add_field(std::make_unique<udb_field>(name, 0, value));
}

}  // namespace bench_support
