// dumpgen: a Data Pump dump's job table and the header's length fields.
#include "tests/support/dumpgen_pump_job.h"

#include <stdexcept>

namespace dumpgen {

namespace {

constexpr size_t kBlockSize = 37;
constexpr size_t kBlocks = 54;
// The last of the three fields, ending at byte 66, so a dump long enough for it has room for the
// others.
constexpr size_t kPosition = 58;

std::string text_column(int length) {
  return "<LENGTH>" + std::to_string(length) + "</LENGTH><CHARSETID>873</CHARSETID>";
}

std::string text_or_null(const std::string& text) {
  return text.empty() ? pump_null() : pump_field(text);
}

// Fills from the last byte back, so 4096 in two bytes is 10 00. Higher bytes that do not fit are
// dropped.
std::string big_endian(uint64_t value, size_t size) {
  std::string out(size, '\0');
  for (size_t i = size; i > 0; --i, value >>= 8) out[i - 1] = static_cast<char>(value & 0xFF);
  return out;
}

}  // namespace

pump_table pump_job_table(const std::vector<pump_job_entry>& entries, const std::string& owner,
                          const std::string& name) {
  pump_table job;
  job.owner = owner;
  job.name = name;
  job.columns = {{"PROCESS_ORDER", 1, 2},
                 {"OBJECT_TYPE", 2, 1, text_column(30)},
                 {"OBJECT_SCHEMA", 3, 1, text_column(30)},
                 {"OBJECT_NAME", 4, 1, text_column(128)},
                 {"PARTITION_NAME", 5, 1, text_column(30)},
                 {"COMPLETED_ROWS", 6, 2}};
  // This row is also TABLE_DATA, so only its negative order and NULL names show that its 999 rows
  // belong to no table.
  std::string rows =
      pump_row({pump_field(oracle_number("-5")), pump_field("TABLE_DATA"), pump_null(), pump_null(),
                pump_null(), pump_field(oracle_number("999"))});
  int order = 1;
  for (const pump_job_entry& entry : entries)
    rows +=
        pump_row({pump_field(oracle_number(std::to_string(order++))), pump_field("TABLE_DATA"),
                  pump_field(entry.owner), pump_field(entry.name), text_or_null(entry.partition),
                  pump_field(oracle_number(std::to_string(entry.rows)))});
  job.partitions = {rows};
  return job;
}

void seal_pump_dump(std::string& bytes, size_t position, size_t block_size) {
  if (block_size == 0 || block_size > 0xFFFF || position == 0 || position >= bytes.size() ||
      bytes.size() < kPosition + 8)
    throw std::invalid_argument("the job table must lie inside a dump with a header");
  // Padding comes first because the block count below is taken from the padded size: 10000 bytes
  // become 12288.
  bytes.resize((bytes.size() + block_size - 1) / block_size * block_size, '\0');
  // Counts from the block that holds the position to the end. With 12288 bytes and position 5000,
  // that is 3 - 1 = 2 blocks.
  const size_t blocks = bytes.size() / block_size - position / block_size;
  bytes.replace(kBlockSize, 2, big_endian(block_size, 2));
  bytes.replace(kBlocks, 4, big_endian(blocks, 4));
  bytes.replace(kPosition, 8, big_endian(position, 8));
}

}  // namespace dumpgen
