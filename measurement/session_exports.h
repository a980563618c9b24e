// What the session's ASCII and MATLAB exports call: the writers of the export formats
// (the reports library implements them) and the window that asked for an export (it
// shows the one message the MATLAB export gives). The session decides the files, their
// names, the sample lists and the option; the writers decide the content.
//
// Numbers: every number a writer puts into an export is formatted locale-independently
// (std::to_chars, RealToText in base/text.h), so an export reads the same whatever
// language and number format the user chose; neither the session nor a writer switches
// the process locale or the catalogue's language for it.
//
// Threads: the user-interface thread, while the caller shows its progress. The session
// does not own the writers or the owner; the files it hands them are open for the call
// only and closed by the session afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "base/collection_data.h"
#include "base/streams.h"

namespace tessaro {

class IStatusHandler;
class ParameterCatalog;
class SampleList;
class TransectData;

// String-table ids of the MATLAB export's failure message and its caption.
inline constexpr uint32_t kStrMatExportFailed = 27046;   // "Failed to export file."
inline constexpr uint32_t kStrMatExportCaption = 27047;  // "Matlab Export"

// The option the MATLAB writer is set up with.
inline constexpr int32_t kMatExportOnCommand = 1;
inline constexpr int32_t kMatExportAfterRecording = 0;

class ISessionExportWriters {
public:
    // The velocity, signal-to-noise and summary files, in that order, from the samples
    // and the transect; progress and failures go to the status handler. True when all
    // three were written.
    virtual bool WriteAsciiFiles(IFileStream& velocity, IFileStream& signalToNoise,
                                 IFileStream& summary, const SampleList& samples,
                                 TransectData& transect, ParameterCatalog& catalog,
                                 IStatusHandler* status) = 0;
    // The MATLAB Level 5 file from the settings tree, the samples and the transect.
    virtual bool WriteMatFile(IFileStream& file, VexLib::CollectionRef& settings,
                              const SampleList& samples, TransectData& transect,
                              ParameterCatalog& catalog, IStatusHandler* status,
                              int32_t option) = 0;

protected:
    ~ISessionExportWriters() = default;
};

// The window that asked for an export on command.
class ISessionExportOwner {
public:
    // A warning message box of the string-table texts in the user's language.
    virtual void ShowWarning(uint32_t textId, uint32_t captionId) = 0;

protected:
    ~ISessionExportOwner() = default;
};

// The data-file name without its extension (the whole name when its last part has no
// '.'), the stem every export name is formed from.
std::u16string ExportStem(const std::u16string& name);

}  // namespace tessaro
