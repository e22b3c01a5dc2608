// Collecting the SDO_GEOMETRY values of one Data Pump row.
//
// A Data Pump row carries a geometry in pieces: right after the geometry
// column come its SDO_GTYPE, SDO_SRID and the X, Y, Z of its SDO_POINT as
// column values, then two references; the SDO_ELEM_INFO and SDO_ORDINATES
// numbers come later in the row as byte images, two per geometry, in
// geometry order. The row reader makes one pump_geom_reader per row, feeds
// it the pieces and, at the row's end, writes each geometry as WKT into its
// column. Every image is untrusted: nothing is read past its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "oracle_dump/sdo_geometry.h"

class pump_geom_reader {
 public:
  // The pieces of a geometry in row order (get_field_no): SDO_GTYPE,
  // SDO_SRID, the point's X, Y, Z, then the two references to its images.
  static constexpr uint32_t piece_gtype = 1;
  static constexpr uint32_t piece_srid = 2;
  static constexpr uint32_t piece_last_number = 5;
  static constexpr uint32_t piece_first_reference = 6;
  static constexpr uint32_t piece_last_reference = 7;

  // Where an image's bytes lie in the dump: for each of its chunks, the
  // chunk's first offset in the image and its byte in the dump, in order.
  using image_chunks = std::vector<std::pair<size_t, int64_t>>;

  // The first NUMBER of a geometry that is no valid NUMBER: the byte of
  // the dump where its bytes start (-1 where unknown) and its first bytes.
  // Such a geometry is no value: the row reads on, and its column is NULL.
  struct damaged_number {
    int64_t at = -1;
    std::string bytes;
  };
  static constexpr size_t max_damage_bytes = 16;

  pump_geom_reader();
  ~pump_geom_reader();
  pump_geom_reader(const pump_geom_reader&) = delete;
  pump_geom_reader& operator=(const pump_geom_reader&) = delete;

  // Starts a new geometry for the column; the next column values are its
  // pieces.
  void add_geom_object(uint32_t column);
  /* Takes the column value at the stream's position when it is a piece of
   * the current geometry (a length byte and a NUMBER for SDO_GTYPE,
   * SDO_SRID, X, Y, Z; nothing for the two references) and returns true;
   * false, reading nothing, when no piece is expected. A NULL (length FF)
   * or empty piece stores nothing, so a NULL SDO_POINT adds no
   * coordinates. `at` is the byte of the dump where the piece starts, for
   * the report of a damaged number. */
  bool handle_if(std::istream& stream, int64_t at = -1);
  /* Gives the next byte image of the row to the geometry it belongs to:
   * image k is geometry k / 2's SDO_ELEM_INFO (k even) or SDO_ORDINATES
   * (k odd). An image before any geometry or of fewer than 7 bytes is
   * dropped without counting; one beyond the last geometry is dropped and
   * counted. `chunks` tells where the image lies in the dump, for the
   * report of a damaged number. */
  void add_binary2(const std::string& image, const image_chunks* chunks = nullptr);
  // Counts an image that is NULL in the row.
  void add_binary1();
  // Appends the numbers of one image to target; stops at the image's end,
  // or at a number that is no valid NUMBER, whose offset in the image it
  // then returns (std::string::npos when every number was read).
  static size_t read_num_array(const std::string& image, std::vector<double>& target);

  // Which piece of the current geometry the next column value is (see
  // field_no); outside 1-7 no piece is expected.
  uint32_t get_field_no() const { return field_no; }
  const std::vector<sdo_geometry>& get_geometries() const { return geometries; }
  const std::vector<uint32_t>& get_columns() const { return columns; }
  // For each geometry, in the order of get_geometries: its damage, or an
  // empty bytes where it has none.
  const std::vector<damaged_number>& get_damage() const { return damage; }

 private:
  // Which piece the next column value is: 1 SDO_GTYPE, 2 SDO_SRID, 3-5 X,
  // Y, Z, 6-7 the references; any other value: none.
  uint32_t field_no = 0;
  uint32_t binary_no = 0;
  std::vector<uint32_t> columns;
  std::vector<sdo_geometry> geometries;
  std::vector<damaged_number> damage;

  // Notes a damaged number of geometry `index` unless one is noted already.
  void note_damage(size_t index, int64_t at, const char* bytes, size_t length);
};
