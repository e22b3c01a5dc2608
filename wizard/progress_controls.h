// The controls the reading and conversion pages share.
#pragma once

class wxWindow;

// The bar at 0 and the log emptied.
void reset_progress_controls(wxWindow& page, int log_id, int bar_id);
// The bar at percent, clamped to 0..100.
void show_progress(wxWindow& page, int bar_id, int percent);
