// The conversion job the wizard's pages and dialogs edit and run: the one
// wrenfeld_main registers for the life of the program.
#pragma once

#include "TK/tk_singleton.h"
#include "convertor/wrenfeld_convertor.h"

inline wrenfeld_convertor& wizard_job() { return *tk_singleton<wrenfeld_convertor>::ptr(); }
