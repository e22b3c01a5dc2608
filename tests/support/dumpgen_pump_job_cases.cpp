// dumpgen: damaged Data Pump dumps and what they must report.
#include "tests/support/dumpgen_pump_job_cases.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "tests/support/dumpgen_pump_job.h"

namespace dumpgen {

namespace {

const std::vector<pump_column> kColumns = {
    {"ID", 1, 2}, {"NAME", 2, 1, "<LENGTH>20</LENGTH><CHARSETID>873</CHARSETID>"}};

std::string rows(int first, int count) {
  std::string out;
  for (int i = first; i < first + count; ++i)
    out += pump_row(
        {pump_field(oracle_number(std::to_string(i))), pump_field("N" + std::to_string(i))});
  return out;
}

struct built {
  std::string bytes;
  pump_dump layout;
};

// DEPT, EMP (with `emp_keys` in its definition) and `extra` tables, then
// the job table with `entries`, sealed.
built build(const std::vector<pump_job_entry>& entries, const std::vector<pump_table>& extra = {},
            const std::string& emp_keys = "") {
  std::vector<pump_table> tables = {{"SCOTT", "DEPT", kColumns, {rows(1, 3)}},
                                    {"SCOTT", "EMP", kColumns, {rows(10, 2)}, emp_keys}};
  tables.insert(tables.end(), extra.begin(), extra.end());
  tables.push_back(pump_job_table(entries));
  built out;
  out.layout = make_pump_dump(tables);
  out.bytes = out.layout.bytes;
  seal_pump_dump(out.bytes, out.layout.partitions.back().front().rows);
  return out;
}

const std::vector<pump_job_entry> kCounts = {{"DEPT", 3}, {"EMP", 2}};
const std::vector<std::string> kAll = {"DEPT", "EMP"};

std::string cut_message(size_t at) {
  return "The dump file ends at byte " + std::to_string(at) +
         " before its end: it was cut short, and what followed is lost.";
}

pump_job_case cut(const std::string& name, const built& whole, size_t at,
                  const std::vector<std::string>& tables, const std::string& read_failure = "") {
  return {name, whole.bytes.substr(0, at), {cut_message(at)}, read_failure, tables};
}

// The row the cut goes through.
const char kCutRow[] = "The row at byte 8659 cannot be read: Can't read record. EOF reached";

}  // namespace

std::vector<pump_job_case> pump_job_cases() {
  std::vector<pump_job_case> cases;
  const built whole = build(kCounts);
  cases.push_back({"complete", whole.bytes, {}, "", kAll});
  // EMP made from the description before its rows, its full definition
  // lost.
  const std::string emp_undefined =
      "Table 'EMP' has no full definition in the dump, which is damaged there: what only that "
      "definition gives (its keys, indexes, NOT NULL constraints and column defaults) is left "
      "out.";

  // A table's rows counted over its partitions, and a count above its rows.
  cases.push_back({"partitions add up",
                   build({{"DEPT", 1, "P1"}, {"DEPT", 2, "P2"}, {"EMP", 2}}).bytes,
                   {},
                   "",
                   kAll});
  cases.push_back({"more rows counted than read",
                   build({{"DEPT", 2881}, {"EMP", 2}}).bytes,
                   {},
                   "Table 'DEPT' holds 2,881 rows in the dump's job table but only 3 could be "
                   "read.",
                   kAll});

  // Tables the job table counts that the dump does not deliver.
  cases.push_back({"a counted table is missing",
                   build({{"DEPT", 3}, {"EMP", 2}, {"GHOST", 7}}).bytes,
                   {"Table 'GHOST' holds 7 rows in the dump's job table, but the dump holds no "
                    "definition of it: the table is left out."},
                   "",
                   kAll});
  cases.push_back(
      {"a counted table has no rows",
       build({{"DEPT", 3}, {"EMP", 2}, {"BONUS", 4}}, {{"SCOTT", "BONUS", kColumns, {}}}).bytes,
       {"Table 'BONUS' holds 4 rows in the dump's job table but none of them could "
        "be found."},
       "",
       {"BONUS", "DEPT", "EMP"}});

  // A byte flipped inside EMP's full definition, after its name.
  built flipped = whole;
  const size_t definition = flipped.bytes.rfind("<NAME>EMP</NAME>");
  const size_t columns = flipped.bytes.find("</NAME><TYPE_NUM>", definition + 16);
  flipped.bytes[columns + 2] ^= 0x6A;
  const std::string emp_damaged =
      "The definition of table 'EMP' in the dump is damaged and cannot be read: the table is "
      "left out.";
  cases.push_back({"a definition does not parse", flipped.bytes, {emp_damaged}, "", {"DEPT"}});

  // A byte changed in the opening of EMP's full definition, where the
  // block is told from the bytes around it: in "<?", "version" and
  // "<ROWSET>"; and a column's type number that is no number.
  const size_t opening = whole.bytes.rfind("<?xml", definition);
  const size_t version = whole.bytes.find("<VERS_MAJOR>", opening);
  const std::pair<const char*, size_t> changes[] = {{"its opening's first ?", opening + 1},
                                                    {"its opening's version", opening + 6},
                                                    {"its opening's ROWSET", opening + 23},
                                                    {"an element before its name", version + 2},
                                                    {"a column's type number", columns + 17}};
  for (const auto& [what, at] : changes) {
    built changed = whole;
    changed.bytes[at] ^= 0x40;
    cases.push_back({std::string("a definition changed in ") + what,
                     changed.bytes,
                     {emp_damaged},
                     "",
                     {"DEPT"}});
  }

  // EMP's owner changed in its full definition (SCOTT made SCOTU): what
  // the block describes is left out, no table appears under the new name,
  // and the run goes on.
  built owned = whole;
  owned.bytes[definition - std::string("T</OWNER_NAME>").size()] ^= 0x01;
  cases.push_back(
      {"an owner changed in a full definition",
       owned.bytes,
       {"The metadata block at byte " + std::to_string(opening - 4) +
            " of the dump is damaged: it gives table 'EMP' the owner 'SCOTU' instead of "
            "'SCOTT', and what it describes of the table (its columns, keys or indexes) "
            "is left out.",
        emp_undefined},
       "",
       kAll});

  // A byte of the job table's bookkeeping row, which counts no table: the
  // job table is never converted, so nothing is lost.
  built booked = whole;
  booked.bytes[whole.bytes.find("TABLE_DATA", whole.layout.partitions[2][0].rows) + 3] ^= 0x01;
  cases.push_back({"the job table's bookkeeping changed", booked.bytes, {}, "", kAll});

  // What a run says of EMP's full definition where its block cannot be
  // read but still names the table; EMP is then made from the description
  // before its rows.
  const std::string emp_block_unread =
      "The metadata block at byte " + std::to_string(opening - 4) +
      " of the dump is damaged and cannot be read: what it describes (a table, an index or a "
      "constraint) is left out. It names 'EMP'.";

  // A byte changed in the tag that tells EMP's full definition for one:
  // the block cannot tell what it describes.
  built untold = whole;
  const size_t kind = untold.bytes.find("<TABLE_T>", opening);
  untold.bytes[kind + 2] ^= 0x40;
  cases.push_back({"a definition changed in its kind",
                   untold.bytes,
                   {emp_block_unread, emp_undefined},
                   "",
                   kAll});
  // A byte changed in the end of the owner's element, after which the
  // table's name stands.
  built unended = whole;
  unended.bytes[definition - std::string("E>").size()] ^= 0x71;
  cases.push_back({"the end of a definition's owner changed",
                   unended.bytes,
                   {emp_block_unread, emp_undefined},
                   "",
                   kAll});
  // And in the end of the name's element: the name runs to the next tag.
  built unnamed = whole;
  unnamed.bytes[definition + std::string("<NAME>EMP</N").size()] ^= 0x71;
  cases.push_back({"the end of a definition's name changed",
                   unnamed.bytes,
                   {emp_block_unread, emp_undefined},
                   "",
                   kAll});

  // Zero bytes written over EMP's full definition from inside its opening,
  // after the XML declaration: the block is still found, and reported with
  // the name the damage left.
  built zeroed = whole;
  const size_t declaration = opening + std::string("<?xml version=\"1.0\"?><RO").size();
  std::fill_n(zeroed.bytes.begin() + static_cast<std::ptrdiff_t>(declaration),
              whole.bytes.find("<OWNER_NAME>", opening) + 3 - declaration, '\0');
  cases.push_back({"zeros over a definition's opening",
                   zeroed.bytes,
                   {emp_block_unread, emp_undefined},
                   "",
                   kAll});

  // Zero bytes over the whole of EMP's full definition: EMP is made from
  // the description before its rows, without what only the full one gives.
  built undefined = whole;
  const size_t definition_end = whole.bytes.find("</ROW></ROWSET>", opening) + 15;
  std::fill(undefined.bytes.begin() + static_cast<std::ptrdiff_t>(opening - 4),
            undefined.bytes.begin() + static_cast<std::ptrdiff_t>(definition_end), '\0');
  cases.push_back(
      {"zeros over a whole full definition", undefined.bytes, {emp_undefined}, "", kAll});

  // Zero bytes over the end marker of DEPT's full definition: the block
  // runs on to the marker of EMP's, whose definition is still read.
  built unmarked = whole;
  const size_t dept_definition =
      whole.bytes.rfind("<?xml", whole.bytes.rfind("<NAME>DEPT</NAME>", opening));
  const size_t dept_end = whole.bytes.find("</ROW></ROWSET>", dept_definition);
  std::fill_n(unmarked.bytes.begin() + static_cast<std::ptrdiff_t>(dept_end), 15, '\0');
  cases.push_back({"zeros over a full definition's end marker",
                   unmarked.bytes,
                   {"The definition of table 'DEPT' in the dump is damaged and cannot be read: "
                    "the table is left out."},
                   "",
                   {"EMP"}});

  // The same with the job table's rows damaged from DEPT's on (its row
  // marker zeroed): their counts are lost, and EMP is still told. The
  // statistics table, which no job lists, has no full definition to lose.
  const auto rows_unread = [&](std::string bytes) {
    const size_t dept_count = bytes.find("DEPT", whole.layout.partitions[2][0].rows);
    bytes[bytes.rfind('\x3C', dept_count)] = '\0';
    return bytes;
  };
  cases.push_back({"zeros over a whole full definition, the job table's rows damaged",
                   rows_unread(undefined.bytes),
                   {emp_undefined},
                   "",
                   kAll});
  const built statistics = build(kCounts, {{"SCOTT", "IMPDP_STATS", kColumns, {rows(1, 2)}}});
  cases.push_back({"the statistics table, the job table's rows damaged",
                   rows_unread(statistics.bytes),
                   {},
                   "",
                   {"DEPT", "EMP", "IMPDP_STATS"}});

  // Three bytes taken out of EMP's full definition after its opening's
  // "<": the opening moved is still found, and reported like one zeroed.
  built shifted = whole;
  shifted.bytes.erase(opening + 1, 3);
  cases.push_back({"three bytes taken out of a definition's opening",
                   shifted.bytes,
                   {emp_block_unread, emp_undefined},
                   "",
                   kAll});

  // A byte changed in the end marker of DEPT's row block: the block still
  // ends there, not at the end of the next one, and nothing is lost.
  built marker = whole;
  marker.bytes[whole.bytes.find("</ROW></ROWSET>", whole.layout.partitions[0][0].block) + 3] ^=
      0x61;
  cases.push_back({"a row block's end marker changed", marker.bytes, {}, "", kAll});

  // A byte changed in a table's name, in its row block and in its full
  // definition, for EMP and for the job table: the block stands under a
  // name the job table does not list, one letter from the table's, and is
  // taken back into it. Nothing is lost.
  const std::string job_name = "<NAME>SYS_EXPORT_SCHEMA_01</NAME>";
  const std::pair<const char*, size_t> names[] = {
      {"a row block's table name changed",
       whole.bytes.find("<NAME>EMP</NAME>", whole.layout.partitions[1][0].block)},
      {"a full definition's table name changed", definition},
      {"the job table's name changed in its row block",
       whole.bytes.find(job_name, whole.layout.partitions[2][0].block)},
      {"the job table's name changed in its full definition", whole.bytes.rfind(job_name)}};
  for (const auto& [what, at] : names) {
    built renamed = whole;
    renamed.bytes[at + std::string("<NAME>EM").size()] ^= 0x01;
    cases.push_back({what, renamed.bytes, {}, "", kAll});
  }
  // The same for EMP's owner in its row block (SCOTT made SCOTU), which
  // precedes its full definition: EMP keeps its own name.
  built reowned = whole;
  reowned.bytes[whole.bytes.find("T</OWNER_NAME><NAME>EMP</NAME>",
                                 whole.layout.partitions[1][0].block)] ^= 0x01;
  cases.push_back({"a row block's owner changed", reowned.bytes, {}, "", kAll});

  // EMP's foreign key, whole and with the name of the table it references
  // changed (DEPT made DEPU): the key is lost, and no later step tells.
  cases.push_back({"a foreign key",
                   build(kCounts, {}, pump_foreign_key("FK_DEPT", "SCOTT", "DEPT", "ID")).bytes,
                   {},
                   "",
                   kAll});
  // DEPT's full definition unread, EMP's key referencing it: the key is
  // in doubt with the key it rests on.
  built keyed = build(kCounts, {}, pump_foreign_key("FK_DEPT", "SCOTT", "DEPT", "ID"));
  const size_t emp_opening = keyed.bytes.rfind("<?xml", keyed.bytes.rfind("<NAME>EMP</NAME>"));
  const size_t dept_opening =
      keyed.bytes.rfind("<?xml", keyed.bytes.rfind("<NAME>DEPT</NAME>", emp_opening));
  keyed.bytes[keyed.bytes.find("<TABLE_T>", dept_opening) + 2] ^= 0x40;
  cases.push_back(
      {"a referenced table's definition unread",
       keyed.bytes,
       {"The metadata block at byte " + std::to_string(dept_opening - 4) +
            " of the dump is damaged and cannot be read: what it describes (a table, an index "
            "or a constraint) is left out. It names 'DEPT'.",
        "Table 'DEPT' has no full definition in the dump, which is damaged there: what only that "
        "definition gives (its keys, indexes, NOT NULL constraints and column defaults) is left "
        "out.",
        "Foreign key 'FK_DEPT' of table 'EMP' may not be made as the dump defines it: table "
        "'DEPT', which it references, is damaged."},
       "",
       kAll});
  cases.push_back({"a foreign key's table name changed",
                   build(kCounts, {}, pump_foreign_key("FK_DEPT", "SCOTT", "DEPU", "ID")).bytes,
                   {"Foreign key 'FK_DEPT' of table 'EMP' is left out: it references table "
                    "'DEPU', which the dump does not define."},
                   "",
                   kAll});

  // STATS, which the job table does not count (as an export's statistics
  // table), whole, and with zeros written over the start of its third row:
  // its rows then end in bytes that are no padding, and the rest is lost.
  const std::vector<std::string> with_stats = {"DEPT", "EMP", "STATS"};
  const built uncounted = build(kCounts, {{"SCOTT", "STATS", kColumns, {rows(1, 6)}}});
  cases.push_back({"a table the job table does not count", uncounted.bytes, {}, "", with_stats});
  built stats_zeroed = uncounted;
  const size_t third_row = uncounted.layout.partitions[2][0].rows + rows(1, 2).size();
  std::fill_n(stats_zeroed.bytes.begin() + static_cast<std::ptrdiff_t>(third_row), 5, '\0');
  cases.push_back({"zeros over rows the job table does not count",
                   stats_zeroed.bytes,
                   {},
                   "Table 'STATS': its rows end at byte " + std::to_string(third_row) +
                       " in bytes that are neither a row nor the padding of their block: the "
                       "dump is damaged there, and the rows after it are lost.",
                   with_stats});
  // A byte changed in the padding after STATS's rows, and zeros put in
  // there, which move the blocks after them: no row is lost.
  const size_t stats_end = uncounted.layout.partitions[2][0].end;
  built padding_changed = uncounted;
  padding_changed.bytes[stats_end + 1] ^= 0x5A;
  cases.push_back(
      {"a byte changed in the padding after rows", padding_changed.bytes, {}, "", with_stats});
  built padding_longer = uncounted;
  padding_longer.bytes.insert(stats_end + 1, 300, '\0');
  cases.push_back(
      {"zeros put in the padding after rows", padding_longer.bytes, {}, "", with_stats});

  // A table without rows, which only its full definition defines, with
  // zeros over that definition's opening: only its end marker and its
  // name are left to tell of it.
  const built rowless = build(kCounts, {{"SCOTT", "BONUS", kColumns, {}}});
  cases.push_back({"a table without rows", rowless.bytes, {}, "", {"BONUS", "DEPT", "EMP"}});
  built rowless_zeroed = rowless;
  const size_t bonus = rowless.bytes.rfind("<?xml", rowless.bytes.find("<NAME>BONUS</NAME>"));
  std::fill_n(rowless_zeroed.bytes.begin() + static_cast<std::ptrdiff_t>(bonus),
              std::string("<?xml version=\"1.0\"?><ROWSET><ROW><TABLE").size(), '\0');
  cases.push_back({"zeros over the opening of a table's only definition",
                   rowless_zeroed.bytes,
                   {"Table 'BONUS' is left out: its definition, which ends at byte " +
                    std::to_string(rowless.bytes.find("</ROW></ROWSET>", bonus) + 15) +
                    " of the dump, is damaged at its opening and cannot be read."},
                   "",
                   kAll});

  // Cuts: in the header's first block, in a row block's metadata, among
  // EMP's rows, in the job table's rows, in the full definitions, and
  // one block short.
  const pump_partition_offsets& dept = whole.layout.partitions[0][0];
  const pump_partition_offsets& emp = whole.layout.partitions[1][0];
  const pump_partition_offsets& job = whole.layout.partitions[2][0];
  cases.push_back(cut("cut in the first block", whole, 1000, {}));
  cases.push_back(cut("cut in a row block's metadata", whole, dept.block + 40, {}));
  cases.push_back(cut("cut among the rows", whole, emp.rows + 20, {"DEPT", "EMP"}, kCutRow));
  cases.push_back(cut("cut in the job table", whole, job.rows + 30, kAll));
  cases.push_back(cut("cut in the definitions", whole, whole.bytes.rfind("<?xml") + 60, kAll));
  cases.push_back(cut("one block short", whole, whole.bytes.size() - 4096, kAll));
  return cases;
}

}  // namespace dumpgen
