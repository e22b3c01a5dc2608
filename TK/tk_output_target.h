// The refusal of a path that a script or a log may not be written to.
#pragma once

#include <string>

// Throws tk_exception (kind 1) unless the path holds nothing, a regular
// file or a symbolic link to one: "<role> '<path>' is a device, not a
// regular file." A plain folder gets folder_text instead, the message the
// caller has always given for it. Nothing at the path is touched.
void tk_refuse_unwritable_target(const std::string& path, const char* role,
                                 const char* folder_text);
