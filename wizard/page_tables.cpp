// The table page (127).
