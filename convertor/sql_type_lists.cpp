// The type lists of "Edit Table".
