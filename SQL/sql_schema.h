// The column list of a table being created, with the row-size estimate
// that keeps a CREATE TABLE within the server's 65,535-byte row limit.
//
// While columns are added, text columns short enough to stay VARCHAR are
// weighed at 4 bytes a character; once the estimate passes the limit, the
// largest of them become unlimited text (size 0, written as LONGTEXT) until
// it fits again. The schema points at column definitions it does not own
// and changes their sizes in place: its users hand it their own copies.
#pragma once

#include <cstdint>
#include <vector>

#include "UDB/udb_schema.h"

class sql_schema : public udb_schema {
 public:
  sql_schema();
  ~sql_schema() override;

  // Appends the column and applies the row-size budget. A null column is
  // an internal error.
  void push_back(t_ftd* column) override;

  uint32_t get_total_size() const { return m_total_size; }
  // Positions of the text columns that may still become long text,
  // largest size first (of equal sizes, the one added last first).
  const std::vector<uint32_t>& get_lobs() const { return m_lobs; }

 private:
  uint32_t m_total_size = 0;
  std::vector<uint32_t> m_lobs;
};
