// Column lists that own their definitions.
#include "convertor/schema_copy.h"

schema_copy::schema_copy(const udb_schema& source) : udb_schema(source) {
  m_columns.reserve(source.size());
  for (t_ftd*& column : *this) {
    m_columns.push_back(column != nullptr ? std::make_unique<t_ftd>(*column)
                                          : std::make_unique<t_ftd>());
    column = m_columns.back().get();
  }
}

schema_copy::schema_copy(schema_copy&& that)
    : udb_schema(that), m_columns(std::move(that.m_columns)) {
  that.clear();
}
