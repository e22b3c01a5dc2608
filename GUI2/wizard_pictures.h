// The wizard's pictures, drawn by the program itself: the icon, the
// watermark beside the first and last pages and the header picture.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

// 205 x 392.
wxBitmap wizard_watermark();
// 49 x 49.
wxBitmap wizard_header_picture();
wxIcon wizard_icon();
