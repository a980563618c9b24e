// File names made from outside texts (record names from a data file, names an instrument
// sends): reduced to a safe character set so that they can never leave the folder they
// are placed in or name a device, a hidden file or a parent folder.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tessaro {

// Every character outside [A-Za-z0-9._-] becomes '_'; a result that is empty, "." or
// ".." becomes "_", and a leading '.' becomes '_' (no hidden files).
std::string SafeFileNamePart(std::string_view text);

// The name a save dialog offers: the first candidate that holds more than blanks,
// trimmed and made safe as above, followed by the extension (".siteinfo"); empty when
// every candidate is blank.
std::string SuggestedFileName(std::initializer_list<std::string_view> candidates,
                              std::string_view extension);

// True when the file's own name (after the last '/') holds '*' or '?': a pattern that a
// save must never take for a name.
bool FileNameHasWildcard(std::string_view path);

}  // namespace tessaro
