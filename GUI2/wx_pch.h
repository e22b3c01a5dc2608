// The window toolkit's headers, compiled once for every GUI target.
#pragma once

#include <wx/wx.h>
