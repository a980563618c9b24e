// The day folders under "<documents>/Bravik Data/" that both programs put what they take
// from an instrument into, and the check of names that come from outside (an
// instrument's recorder, an archive's members) before they become files there.
//
// Each level is made when missing; a level that is not a folder and cannot be made falls
// back to the level above (a plain file "Bravik Data" puts the day folder into the
// documents folder). Only one level is made per step; the documents folder itself is
// never created. Every folder returned ends in '/'. Any thread; no state.
#pragma once

#include <initializer_list>
#include <string>

#include "base/time_base.h"

namespace tessaro {

inline constexpr const char* kDataRootName = "Bravik Data";

// "<above><name>/" when it is a folder or can be made; otherwise above.
std::string MakeFolderLevel(const std::string& above, const std::string& name);
// The day folder ("%04d_%02d_%02d") of the date under the documents folder ("" for the
// user's); empty when no documents folder is known.
std::string MakeDatedDataFolder(const CalendarTime& date, const std::string& documents = {});
// True for a name that may become a file inside a folder: not empty, at most 255 bytes,
// no '/', '\\' or ':', no control character, not "." or "..".
bool IsPlainFileName(const std::string& name);
// The base, or the first of "<base>_2", "<base>_3" ... for which no file
// "<folder><base><suffix>" exists for any of the suffixes, so that a new recording takes
// neither the name of one on disk nor of a file made from one later (its sidecar, its
// exports). The base as given when the folder cannot be read: the writer's own check of
// an existing file then refuses it.
std::string FreeFileBase(const std::string& folder, const std::string& base,
                         std::initializer_list<const char*> suffixes);

}  // namespace tessaro
