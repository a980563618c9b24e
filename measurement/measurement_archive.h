// The measurement archive ".TQ": the files of one measurement folder packed into a
// standard zip file (deflate, no password) so that a measurement can be handed on as
// one file, and such an archive unpacked into a folder of its own.
//
// Every member sits at the archive's root under its bare file name (the part after the
// last '/' or '\\'), in the order of the file list. Unpacking puts ".ccal" members and
// ".txt" members whose names begin with "CompassCal" (case ignored) into the subfolder
// "CompassCal", ".txt" members beginning with "SystemTest" into "SystemTest", every
// other member into the folder itself.
//
// Archives come from other people: only members with a plain name (IsPlainFileName) are
// unpacked, others are skipped and reported; each unpack goes into a new folder (the
// archive's path without its extension, or that name with "_2", "_3", ... when it is
// taken), so nothing that was there before is replaced or deleted, and a member is
// always written as a new regular file. Packing writes "<archive>.part" and renames it
// to the archive once every file went in; any failure removes the partial file and
// leaves an earlier archive of that name untouched.
//
// Window-free; any thread; no state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/time_base.h"

namespace tessaro {

inline constexpr const char* kArchiveExtension = ".TQ";
inline constexpr const char* kCompassCalFolder = "CompassCal";
inline constexpr const char* kSystemTestFolder = "SystemTest";

// "%d.%02d.%02d_%02d.%02d.%02d.TQ" of the local time, e.g. "2024.03.07_14.05.09.TQ".
std::string ArchiveDefaultName(const CalendarTime& local);
// The same name with another extension (the stationary program's ".zip").
std::string ArchiveDefaultName(const CalendarTime& local, const char* extension);
// The local time now, to name an archive by.
CalendarTime ArchiveLocalTime();
// The name a file is stored under: what follows the last '/' or '\\'.
std::string ArchiveMemberName(const std::string& path);

// The files of the measurements whose data files are given: each data file with its
// side files of the same base name (".wsp", ".mat", ".snr", ".sum", ".vel") when they
// exist; then, from the data files' folder, "CompassCal/*.ccal" and "CompassCal/*.txt",
// "SystemTest/*.txt", and the folder's own "*.dis" and "*.pdf" (each group by name).
// Empty, with *mixedFolders set, when the data files lie in more than one folder.
std::vector<std::string> CollectArchiveFiles(const std::vector<std::string>& dataFiles,
                                             bool* mixedFolders = nullptr);

struct ArchiveWriteResult {
    bool ok = false;
    std::string failedFile;  // the file that could not be added (empty: the archive itself)
    std::string error;
};

// Writes the archive; an empty list writes nothing and fails. With uniqueNames a bare
// name already taken by an earlier member gets "_2", "_3", ... before its extension.
ArchiveWriteResult WriteArchive(const std::vector<std::string>& files,
                                const std::string& archivePath, bool uniqueNames = false);
// The member name for name that none of taken has.
std::string UniqueMemberName(const std::string& name, const std::vector<std::string>& taken);

// An archive whose members unpack to more than this many times their packed size, past
// kArchiveRatioFloor bytes, is refused: no measurement's files pack that tightly, an
// archive made to fill the disk does.
inline constexpr uint64_t kArchiveMaxRatio = 100;
inline constexpr uint64_t kArchiveRatioFloor = 64ull << 20;
// Why an archive whose members take `packed` bytes in it and `unpacked` bytes on disk is
// not unpacked into a folder with `available` bytes free; empty when it may be.
std::string ArchiveUnpackRefusal(uint64_t packed, uint64_t unpacked, uint64_t available);

struct ArchiveUnpackResult {
    bool ok = false;                   // every member was unpacked or skipped by name
    std::string error;                 // the first failure
    std::string folder;                // the new folder (no trailing '/')
    std::vector<std::string> written;  // paths relative to folder, in member order
    std::vector<std::string> refused;  // member names that were not plain names
    std::vector<std::string> failed;   // members that could not be written whole
    // The measurement files unpacked (".tsd" and ".tsdr", exact case): the others sorted
    // by path, then the loop and SMBA tests ("Loop_" and "Smba_", case ignored) in
    // member order.
    std::vector<std::string> dataFiles, loopFiles, smbaFiles;
};

// The folder an archive unpacks into: its path without the extension, or that with
// "_2", "_3", ... when the name is taken. Empty when no free name is found.
std::string ArchiveTargetFolder(const std::string& archivePath);
ArchiveUnpackResult UnpackArchive(const std::string& archivePath);

}  // namespace tessaro
