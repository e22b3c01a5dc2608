// One row of a table: its fields in column order.
//
// The record owns its fields. Entries are never null, except that
// get_total_size tolerates one. Iteration and operator[] give the fields'
// pointers; the record keeps them. Fields are found by name without regard
// to case (full Unicode folding), the first match winning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "UDB/udb_field.h"

class udb_record {
  using owned_fields = std::vector<std::unique_ptr<udb_field>>;

  // Walks the owned fields, giving their pointers.
  template <typename Base, typename Field>
  class field_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Field*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Field*;

    field_iterator() = default;
    explicit field_iterator(Base at) : m_at(at) {}
    Field* operator*() const { return m_at->get(); }
    Field* operator[](difference_type n) const { return m_at[n].get(); }
    field_iterator& operator++() { return ++m_at, *this; }
    field_iterator operator++(int) { return field_iterator(m_at++); }
    field_iterator& operator--() { return --m_at, *this; }
    field_iterator operator--(int) { return field_iterator(m_at--); }
    field_iterator& operator+=(difference_type n) { return m_at += n, *this; }
    field_iterator& operator-=(difference_type n) { return m_at -= n, *this; }
    field_iterator operator+(difference_type n) const { return field_iterator(m_at + n); }
    friend field_iterator operator+(difference_type n, field_iterator it) { return it + n; }
    field_iterator operator-(difference_type n) const { return field_iterator(m_at - n); }
    difference_type operator-(const field_iterator& that) const { return m_at - that.m_at; }
    auto operator<=>(const field_iterator&) const = default;

   private:
    Base m_at{};
  };

 public:
  using iterator = field_iterator<owned_fields::const_iterator, udb_field>;
  using const_iterator = field_iterator<owned_fields::const_iterator, const udb_field>;

  udb_record() = default;
  udb_record(const udb_record&) = delete;
  udb_record& operator=(const udb_record&) = delete;
  // The moved-from record is left empty.
  udb_record(udb_record&& that) noexcept;
  udb_record& operator=(udb_record&& that) noexcept;
  virtual ~udb_record();

  // Deletes every field and empties the row.
  void reset();
  // Appends a field, taking it over.
  void add_field(std::unique_ptr<udb_field> field);
  // Deletes the last field.
  void pop_back() { m_fields.pop_back(); }
  void reserve(size_t count) { m_fields.reserve(count); }

  size_t size() const { return m_fields.size(); }
  bool empty() const { return m_fields.empty(); }
  udb_field* operator[](size_t i) { return m_fields[i].get(); }
  const udb_field* operator[](size_t i) const { return m_fields[i].get(); }
  // As operator[], throwing std::out_of_range past the end.
  udb_field* at(size_t i) { return m_fields.at(i).get(); }
  const udb_field* at(size_t i) const { return m_fields.at(i).get(); }
  udb_field* front() { return m_fields.front().get(); }
  const udb_field* front() const { return m_fields.front().get(); }
  udb_field* back() { return m_fields.back().get(); }
  const udb_field* back() const { return m_fields.back().get(); }
  iterator begin() { return iterator(m_fields.begin()); }
  iterator end() { return iterator(m_fields.end()); }
  const_iterator begin() const { return const_iterator(m_fields.begin()); }
  const_iterator end() const { return const_iterator(m_fields.end()); }

  // Whether a field has the name.
  bool find_field(const std::wstring& name) const;
  // The first field of the name, still owned by the record. Without one,
  // an empty field (VT_EMPTY, no name, size 0) that belongs to the record,
  // lives as long as it and is emptied again on every miss, so what a
  // caller wrote into it never shows in a later miss.
  udb_field& get_field(const std::wstring& name);
  // The first field of the name, or null; no trace.
  const udb_field* lookup(const std::wstring& name) const;
  // The sum of the sizes of the fields that are not VT_EMPTY; a null entry
  // is reported and skipped. Stops at the largest 32-bit value.
  uint32_t get_total_size() const;

 private:
  // Position of the first field of the name, or -1.
  long find_position(const std::wstring& name, bool trace) const;

  owned_fields m_fields;
  std::unique_ptr<udb_field> m_absent;  // made on the first miss
};

// As udb_record::get_total_size, for fields lent by a record.
uint32_t udb_total_size(std::span<const udb_field* const> fields);
