// File names made from outside texts (record names from a data file, names an instrument
// sends): reduced to a safe character set so that they can never leave the folder they
// are placed in or name a device, a hidden file or a parent folder.
#pragma once

#include <string>
#include <string_view>

namespace tessaro {

// Every character outside [A-Za-z0-9._-] becomes '_'; a result that is empty, "." or
// ".." becomes "_", and a leading '.' becomes '_' (no hidden files).
std::string SafeFileNamePart(std::string_view text);

}  // namespace tessaro
