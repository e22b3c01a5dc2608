// Values of columns retyped for their keys, held only where exact.
#include "convertor/key_number_values.h"

#include "SQL/sql_key_number.h"
#include "SQL/sql_value_fit.h"
#include "UDB/udb_recordset.h"

key_number_values::key_number_values(const std::vector<const t_ftd*>& columns,
                                     const udb_indexes& indexes) {
  for (const t_ftd* definition : columns) {
    // An auto-number column or one in the primary key takes no NULL even when its own definition
    // doesn't say NOT NULL, so hold must refuse the row there.
    const bool nullable = !definition->b_not_null && !definition->b_auto_number &&
                          !indexes.is_idx_field(definition->name, true);
    m_columns.push_back({definition, nullable, 0});
  }
}

void key_number_values::hold(udb_record& row,
                             const std::function<void(const tk_exception&)>& nulled) const {
  for (const column& c : m_columns) {
    // The remembered position is trusted only while the name there still matches. A column absent
    // from the row leaves it at row.size(), so the next row of that size searches again.
    if (c.position >= row.size() || row[c.position]->name != c.definition->name) {
      c.position = row.size();
      for (size_t i = 0; i < row.size(); ++i) {
        if (row[i]->name == c.definition->name) {
          c.position = i;
          break;
        }
      }
      if (c.position == row.size()) continue;
    }
    udb_field& field = *row[c.position];
    if (sql_holds_exactly(field, field.get_type(), *c.definition)) continue;
    if (!c.nullable) throw udb_value_out_of_range(field, *c.definition);
    // The report is built before the field is emptied, while the refused value is still in it.
    nulled(sql_value_nulled(field, *c.definition));
    field.assign_empty();
  }
}
