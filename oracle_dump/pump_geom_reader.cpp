// The geometry pieces of a Data Pump row.
#include "oracle_dump/pump_geom_reader.h"

#include <algorithm>
#include <cmath>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "oracle_dump/ora_chunk_list.h"
#include "oracle_dump/ora_number.h"

namespace {

// Gathers a row's geometries in parallel vectors of geometry, column and damage, one entry in each
// per add_geom_object. handle_if fills the last geometry from the inline pieces, with field_no
// telling which piece is due; add_binary1 and add_binary2 step binary_no through the images, which
// picks the geometry and the array to fill. The inline point and the SDO_ORDINATES numbers land in
// the same coordinates list. A NUMBER that fails to decode does not stop the row: its place and
// first bytes are noted under the geometry's index.
constexpr uint8_t kNull = 0xFF;
constexpr uint8_t kLongForm = 0xFE;
constexpr size_t kShortestImage = 7;

int32_t whole(double value) {
  // The bounds are exclusive and one past int32, so 2147483647.5 still truncates to 2147483647.
  // NaN fails both comparisons and gives 0, which keeps the cast defined.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;
  return static_cast<int32_t>(std::trunc(value));
}

// The number, or false for bytes that are no valid NUMBER.
bool number_of(const uint8_t* bytes, size_t length, double& value) {
  try {
    value = ora_number::decode_double(bytes, length);
    return true;
  } catch (const tk_exception& failure) {
    // Only a continuable failure means a bad number; any other goes on to the caller.
    if (failure.get_kind() != tk_continuable) throw;
    return false;
  }
}

}  // namespace

pump_geom_reader::pump_geom_reader() { tk_log_message(tk_log_trace, "pump_geom_reader::ctor"); }

pump_geom_reader::~pump_geom_reader() = default;

void pump_geom_reader::add_geom_object(uint32_t column) {
  tk_log_message(tk_log_trace, "pump_geom_reader::add_geom_object(%u)", column);
  geometries.emplace_back();
  damage.emplace_back();
  columns.push_back(column);
  // Restarts the inline pieces only; binary_no runs on, since images are counted over the whole
  // row.
  field_no = piece_gtype;
}

void pump_geom_reader::note_damage(size_t index, int64_t at, const char* bytes, size_t length) {
  // Non-empty bytes mark a geometry as damaged already, so the first report stays.
  if (index >= damage.size() || !damage[index].bytes.empty()) return;
  damage[index].at = at;
  damage[index].bytes.assign(bytes, std::min(length, max_damage_bytes));
}

bool pump_geom_reader::handle_if(std::istream& stream, int64_t at) {
  tk_log_message(tk_log_detail, "pump_geom_reader::handle_if(%u)", field_no);
  // After the seventh piece field_no is 8, so later column values are refused until the next
  // add_geom_object.
  if (field_no < piece_gtype || field_no > piece_last_reference || geometries.empty()) return false;
  if (field_no > piece_last_number) {
    tk_log_message(tk_log_detail, "Got SDO_ELEM_INFO/SDO_ORDINATES ref");
  } else {
    const int size = stream.get();
    tk_log_message(tk_log_detail, "pump_geom_reader::handle_if: fld_size=%d", size);
    if (size == kNull) {
      tk_log_message(tk_log_detail, "Got NULL-value");
    } else if (size <= 0) {
      // The end of the stream reads as -1 and is treated like an empty piece.
      tk_log_message(tk_log_detail, "Got zero-size");
    } else {
      const std::string bytes = ora_chunk_list::read_value(stream, static_cast<uint64_t>(size));
      double value = 0;
      sdo_geometry& geometry = geometries.back();
      if (!number_of(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), value)) {
        tk_log_message(tk_log_trace, "A piece of the geometry is no valid NUMBER");
        // The length byte comes before the number's bytes, hence one further; an unknown place
        // stays negative.
        note_damage(geometries.size() - 1, at < 0 ? at : at + 1, bytes.data(), bytes.size());
      } else if (field_no == piece_gtype) {
        geometry.type = whole(value);
        tk_log_message(tk_log_trace, "SDO_GTYPE=%d", static_cast<int>(geometry.type));
      } else if (field_no == piece_srid) {
        geometry.srid = whole(value);
        tk_log_message(tk_log_detail, "SDO_SRID=%d", static_cast<int>(geometry.srid));
      } else {
        geometry.coordinates.push_back(value);
        tk_log_message(tk_log_trace, "New coordinate=%g", value);
      }
    }
  }
  ++field_no;
  return true;
}

void pump_geom_reader::add_binary1() {
  tk_log_message(tk_log_detail, "pump_geom_reader::add_binary1(%u)", binary_no);
  // A NULL image still takes its turn; uncounted, the next SDO_ORDINATES would be read as
  // SDO_ELEM_INFO.
  ++binary_no;
}

void pump_geom_reader::add_binary2(const std::string& image, const image_chunks* chunks) {
  tk_log_message(tk_log_detail, "pump_geom_reader::add_binary2(%u)", binary_no);
  if (geometries.empty() || columns.empty()) {
    tk_log_message(tk_log_trace, "Cannot process as SDO_GEOMETRY binary");
    return;
  }
  tk_log_message(tk_log_detail, "data.size=%d", static_cast<int>(image.size()));
  if (image.size() < kShortestImage) {
    tk_log_message(tk_log_trace, "Too small for SDO_GEOMETRY binary");
    return;
  }
  const size_t target = binary_no / 2;
  tk_log_message(tk_log_detail, "Setting binary part for SDO entry #%d", static_cast<int>(target));
  if (target < geometries.size()) {
    sdo_geometry& geometry = geometries[target];
    size_t bad = std::string::npos;
    if (binary_no % 2 == 0) {
      tk_log_message(tk_log_detail, "Processing SDO_ELEM_INFO");
      bad = read_num_array(image, geometry.elem_info);
    } else {
      tk_log_message(tk_log_detail, "Processing SDO_ORDINATES");
      bad = read_num_array(image, geometry.coordinates);
    }
    if (bad != std::string::npos) {
      // The number's length byte is at bad; its bytes follow.
      const size_t first = bad + 1;
      int64_t at = -1;
      if (chunks != nullptr) {
        // The last chunk starting at or before the number wins. With chunks (0, 1000) and (100,
        // 1205), a number at offset 120 lies at 1205 + 20 = 1225.
        for (const auto& [offset, where] : *chunks)
          if (offset <= first) at = where + static_cast<int64_t>(first - offset);
      }
      note_damage(target, at, image.data() + first,
                  std::min<size_t>(static_cast<uint8_t>(image[bad]), image.size() - first));
    }
  }
  ++binary_no;
}

size_t pump_geom_reader::read_num_array(const std::string& image, std::vector<double>& target) {
  tk_log_message(tk_log_trace, "pump_geom_reader::read_num_array");
  const auto* x = reinterpret_cast<const uint8_t*>(image.data());
  const size_t size = image.size();
  // Gives -1 past the end, so one test for a negative value covers every header read.
  auto byte = [&](size_t at) -> int { return at < size ? x[at] : -1; };
  // The image's own header: a skipped field, and one more in the short form.
  const bool long_form = byte(2) == kLongForm;
  size_t at = long_form ? 7 : 1;
  if (byte(at) < 0) return std::string::npos;
  // Steps over a length byte and its field: in the short form a length of 3 at offset 1 leads to
  // 5.
  at += 1 + static_cast<size_t>(x[at]);
  tk_log_message(tk_log_detail, "Skip %d bytes", static_cast<int>(at));
  if (!long_form) {
    if (byte(at) < 0) return std::string::npos;
    at += 1 + static_cast<size_t>(x[at]);
    tk_log_message(tk_log_detail, "Skip %d bytes", static_cast<int>(at));
  }
  if (byte(at) != 0)
    tk_log_message(tk_log_trace, "Failed to find 0x00 at pos=%d", static_cast<int>(at));
  ++at;
  int count = byte(at);
  if (count < 0) return std::string::npos;
  ++at;
  if (count == kLongForm) {
    // A 32-bit big-endian count follows; each element takes a byte at least,
    // so the image's end bounds the loop whatever it says.
    if (byte(at + 3) < 0) return std::string::npos;
    count = 0;
    // Bytes 00 00 01 2C give 256 + 44 = 300; the mask clears the top bit so the count never turns
    // negative.
    for (size_t i = 0; i < 4; ++i) count = (count << 8 | x[at + i]) & 0x7FFFFFFF;
    at += 4;
  }
  tk_log_message(tk_log_trace, "n_elem_info=%d", count);
  for (int i = 0; i < count; ++i) {
    const int length = byte(at);
    // An image cut short also returns npos, and the numbers read so far stay in target.
    if (length < 0) return std::string::npos;
    ++at;
    tk_log_message(tk_log_detail, "num_len=%d", length);
    // A NULL element has no bytes after its length and adds nothing, so target can grow by less
    // than count.
    if (length == kNull) continue;
    // The length byte was inside the image, so at is at most size and the subtraction cannot wrap.
    if (static_cast<size_t>(length) > size - at) return std::string::npos;
    double value = 0;
    if (!number_of(x + at, static_cast<size_t>(length), value)) return at - 1;
    target.push_back(value);
    tk_log_message(tk_log_detail, "num_array[%d]=%g", i, target.back());
    at += static_cast<size_t>(length);
  }
  return std::string::npos;
}
