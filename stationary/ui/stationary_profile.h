// The stationary program's profile of the shared application object and main frame:
// its settings folder "Tessaro Stationary Dido" (settings older than 2.13 discarded, five
// recent files), its 35 named commands and their registration order, its accelerator
// keys, window commands, toolbars (205/206 and 207/204), the 16 languages of its menu and
// the texts of its start page; and the program's own texts in front of the stationary
// string tables. Constant data, any thread.
#pragma once

#include <cstdint>

#include "app/ui/program_profile.h"
#include "base/string_tables.h"

namespace tessaro {

// The stationary program's window command ids where they differ from the moving-boat
// program's.
namespace stationary_cmd {
inline constexpr int kConnectManual = 27352;
inline constexpr int kCloseAll = 32773;
inline constexpr int kSummaryExport = 27255;
inline constexpr int kCtdFiles = 27258;
inline constexpr int kCompressFiles = 27336;
inline constexpr int kFileManager = 27337;
inline constexpr int kTaken32814 = 32814;
}  // namespace stationary_cmd

inline constexpr int kStationaryCommandCount = 35;

const ProgramProfile& StationaryProfile();

// The program's own tables (frame, toolbar tips, start page, and the station steps' texts
// where the shared table gives these ids other texts), compiled from
// stationary/ui/strings/<language>.tsv.
const StringModule& StationaryProgramOwnStringTables();
// Those tables followed by the stationary and shared ones. Install before the first
// string is loaded.
const StringModule& StationaryProgramStringModule();

}  // namespace tessaro
