// The inline cells of Data Pump rows are decoded where they lie in the
// dump's buffer, straight into the fields of a reused record; the generic
// value decoders, which a trace log selects, give the reference. Every
// field of every row of the generated tables must match it in every slot,
// after fields of other types and NULLs held the same memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "UDB/udb_field.h"
#include "UDB/udb_record.h"
#include "tests/oracle_dump/rows_fixture.h"
#include "tests/support/dumpgen_pump_fixtures.h"
#include "tests/support/log_capture.h"

namespace {

std::string hex_of(const void* data, size_t size) {
  std::string out;
  const auto* bytes = static_cast<const unsigned char*>(data);
  char two[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02X", bytes[i]);
    out += two;
  }
  return out;
}

// Every slot of a field, as text.
std::string slots_of(const udb_field& field) {
  const ole_date& date = field.date;
  const SYSTEMTIME& time = date.src;
  std::string out = "vt " + std::to_string(field.src.vt) + " head " +
                    hex_of(&field.src.decVal, sizeof field.src.decVal) + " i8 " +
                    std::to_string(field.i8) + " ui8 " + std::to_string(field.ui8);
  out += " date " + std::to_string(date.type) + "," + std::to_string(date.midnight_as_date) + "," +
         std::to_string(date.microseconds) + "," + hex_of(&time, sizeof time);
  const std::wstring& text = field.src.bstrVal.str();
  out += " text " + hex_of(text.data(), text.size() * sizeof(wchar_t));
  if (const SAFEARRAY* array = field.src.parray.get())
    out += " bytes " + hex_of(array->data(), array->size());
  const std::wstring& name = field.get_name();
  out += " name " + hex_of(name.data(), name.size() * sizeof(wchar_t)) + " size " +
         std::to_string(field.size) + " flags " + std::to_string(field.b_flag1) +
         std::to_string(field.b_flag2);
  return out;
}

class PumpCells : public rows_test::rows_fixture {
 protected:
  // Every row of every fixture table, each field's slots; traced: with a
  // trace log, which takes the generic decoders.
  std::vector<std::string> read_all(bool traced) {
    std::unique_ptr<test_support::log_capture> log;
    if (traced) log = std::make_unique<test_support::log_capture>();
    std::vector<std::string> fields;
    m_file = open_bytes(m_dump.bytes);
    for (const dumpgen::pump_fixture_table& t : dumpgen::pump_fixture_tables()) {
      auto table = m_file->get_table(std::wstring(t.table.name.begin(), t.table.name.end()), 0);
      if (table == nullptr) {
        ADD_FAILURE() << t.table.name;
        continue;
      }
      size_t row = 0;
      for (table->reset(); !table->is_eof(); table->next()) {
        const udb_record* record = table->get_item1();
        if (record == nullptr) break;
        ++row;
        for (size_t c = 0; c < record->size(); ++c)
          fields.push_back(t.table.name + " row " + std::to_string(row) + " column " +
                           std::to_string(c + 1) + ": " + slots_of(*(*record)[c]));
      }
    }
    return fields;
  }

  dumpgen::pump_dump m_dump = dumpgen::pump_fixture_dump();
};

TEST_F(PumpCells, EveryFieldAsTheGenericDecodersLeaveIt) {
  const std::vector<std::string> quick = read_all(false);
  ASSERT_TRUE(errors.reports.empty()) << errors.reports.at(0).message;
  const std::vector<std::string> generic = read_all(true);
  ASSERT_TRUE(errors.reports.empty()) << errors.reports.at(0).message;
  ASSERT_EQ(quick.size(), generic.size());
  for (size_t i = 0; i < quick.size(); ++i) EXPECT_EQ(quick[i], generic[i]);
}

}  // namespace
