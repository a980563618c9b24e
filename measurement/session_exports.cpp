// The session's exports: which files are written, their names, the sample lists and the
// option the writers get. The content of the files is the writers' (session_exports.h).
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/file.h"
#include "base/localizer.h"
#include "measurement/session.h"

namespace tessaro {

namespace {

// Created for writing, replacing an existing file, not shared; null when it cannot be.
std::unique_ptr<File> CreateExportFile(const std::u16string& path) {
    auto file = std::make_unique<File>();
    if (!file->Open(Utf16ToUtf8(path).c_str(), 1, 0)) return nullptr;
    return file;
}

}  // namespace

std::u16string ExportStem(const std::u16string& name) {
    const size_t slash = name.find_last_of(u"/\\");
    const size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return name;
    return name.substr(0, dot);
}

int32_t Session::ExportAsciiFiles(ParameterCatalog& catalog, std::u16string* velocityPath,
                                  IStatusHandler* status) {
    const std::u16string stem = ExportStem(name_);
    const std::u16string paths[3] = {stem + u".vel", stem + u".snr", stem + u".sum"};
    if (velocityPath) *velocityPath = paths[0];
    if (!exportWriters_) return 0;
    std::unique_ptr<File> files[3];
    for (int i = 0; i < 3; ++i) {
        files[i] = CreateExportFile(paths[i]);
        if (!files[i]) return 0;
    }
    const bool written = exportWriters_->WriteAsciiFiles(
        *files[0], *files[1], *files[2], transect_.ActiveSamples(), transect_, catalog, status);
    for (auto& f : files) f->Close();
    return written ? 1 : 0;
}

bool Session::WriteMatExport(File& file, const std::u16string& path, const SampleList& samples,
                             ParameterCatalog& catalog, int32_t option) {
    VexLib::CollectionRef tree;
    SaveTransectSettings(tree, true);
    const bool written = exportWriters_->WriteMatFile(file, tree, samples, transect_, catalog,
                                                      exportStatus_, option);
    file.Close();
    // A short or broken file is worse than none.
    if (!written) std::remove(Utf16ToUtf8(path).c_str());
    return written;
}

bool Session::ExportMatFile(ISessionExportOwner* owner, ParameterCatalog& catalog,
                            std::u16string* path) {
    const std::u16string target = ExportStem(name_) + u".mat";
    if (path) *path = target;
    if (!exportWriters_) return false;
    std::unique_ptr<File> file = CreateExportFile(target);
    if (!file) {
        if (owner) owner->ShowWarning(kStrMatExportFailed, kStrMatExportCaption);
        return false;
    }
    if (WriteMatExport(*file, target, transect_.ActiveSamples(), catalog, kMatExportOnCommand))
        return true;
    if (owner) owner->ShowWarning(kStrMatExportFailed, kStrMatExportCaption);
    return false;
}

std::u16string Session::RecordedMatPath() const {
    // The recorded path is kept without the extension the writer appends, and a
    // recording name may hold dots of its own: only a measurement extension goes.
    std::u16string stem = recordedPath;
    for (const std::u16string_view extension : {u".tsdr", u".tsd"}) {
        if (stem.size() > extension.size() && stem.ends_with(extension)) {
            stem.resize(stem.size() - extension.size());
            break;
        }
    }
    return stem + u"r.mat";
}

bool Session::ExportRecordedMatFile(ParameterCatalog& catalog) {
    if (!exportWriters_ || recordedPath.empty()) return false;
    const std::u16string target = RecordedMatPath();
    std::unique_ptr<File> file = CreateExportFile(target);
    if (!file) return false;
    return WriteMatExport(*file, target, transect_.listC, catalog, kMatExportAfterRecording);
}

}  // namespace tessaro
