// Pictures drawn in code: nothing to ship beside the program.
#include "GUI2/wizard_pictures.h"

#include <wx/dcmemory.h>

namespace {

const wxColour kDeep(24, 74, 122);
const wxColour kLight(210, 228, 244);
const wxColour kAccent(232, 146, 38);

// A vertical gradient with a stack of three "tables" and an arrow: from a
// dump to a database.
wxBitmap draw(int width, int height) {
  wxBitmap picture(width, height, 24);
  wxMemoryDC dc(picture);
  dc.GradientFillLinear(wxRect(0, 0, width, height), kDeep, kLight, wxSOUTH);
  const int unit = std::max(2, width / 10);
  dc.SetPen(*wxWHITE_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  for (int i = 0; i < 3; ++i)
    dc.DrawRoundedRectangle(unit, height / 3 + i * unit * 2, unit * 4, unit + unit / 2, unit / 3);
  dc.SetPen(wxPen(kAccent, std::max(1, unit / 2)));
  dc.SetBrush(wxBrush(kAccent));
  const int middle = height / 3 + unit * 2;
  dc.DrawLine(unit * 6, middle, unit * 8, middle);
  const wxPoint head[] = {{unit * 8, middle - unit}, {unit * 9, middle}, {unit * 8, middle + unit}};
  dc.DrawPolygon(3, head);
  dc.SelectObject(wxNullBitmap);
  return picture;
}

}  // namespace

wxBitmap wizard_watermark() { return draw(205, 392); }

wxBitmap wizard_header_picture() { return draw(49, 49); }

wxIcon wizard_icon() {
  wxIcon icon;
  icon.CopyFromBitmap(draw(32, 32));
  return icon;
}
