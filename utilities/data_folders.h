// Where the utilities program keeps what it takes from the instrument: one folder per day
// under "<documents>/Bravik Data/", the recorder's downloads straight in it (the date of
// universal time), the terminal's logs in its "UtilitiesLogFiles" sub-folder (local date).
//
// Each level is made when missing; a level that is not a folder and cannot be made falls
// back to the level above (a plain file "Bravik Data" puts the day folder into the
// documents folder). Only one level is made per step; the documents folder itself is
// never created. Every folder returned ends in '/'. Any thread; no state.
#pragma once

#include <string>

#include "base/data_folder.h"
#include "base/file.h"
#include "base/time_base.h"

namespace tessaro {

inline constexpr const char* kLogFolderName = "UtilitiesLogFiles";

// "YYYYMMDD_hhmmss.txt" of the time (each part zero-padded).
std::string TerminalLogName(const CalendarTime& time);

// Creates a new log file "<day folder of the local time>/UtilitiesLogFiles/<name>" and
// opens it in file; an existing log is never replaced: "_2", "_3" ... go before ".txt".
// False (file closed) without a documents folder or when no file can be created; *path
// gets the file's path on success.
bool OpenTerminalLog(File& file, const CalendarTime& localTime, const std::string& documents = {},
                     std::string* path = nullptr);

}  // namespace tessaro
