// The import of the earlier profiler generation's data files (".adp", "ADP data" in the
// messages): three fixed headers, then one record per profile. Each profile becomes a
// sample record of the moving step with beam velocities: the old instrument stored its
// velocities in instrument (XYZ) or earth (ENU) coordinates, and the reader undoes that
// transformation with the file's beam matrix and the profile's heading, pitch and roll.
// A companion settings file beside the data file (same name, ".cfg") gives the corrected
// edge distances.
//
// Outside input throughout: a header that fails a check closes the file with one of the
// texts of GetLastError; beam and cell counts beyond what a sample record holds are
// refused; a damaged profile (short, wrong sync byte, checksum) ends the conversion and
// the samples before it stay. One thread at a time; no exception leaves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/collection_data.h"
#include "base/file.h"
#include "base/handlers.h"
#include "processing/sample_record.h"

namespace tessaro {

class Session;

// Gauss-Jordan inverse of the n x n row-major matrix a into inverse: 0 on success, 1
// for n outside 1..8, 2 for a singular matrix (no pivot above 1e-30 in a column).
int InvertMatrix(const double* a, double* inverse, int n);

// The beam-to-instrument transformation of one file.
struct AdpTransform {
    static constexpr double kScale = 262144.0;  // 2^18, the sample record's fixed point

    int beams = 0;
    int orientation = 0;
    std::array<double, 16> matrix{};   // M, row-major 4 x 4, identity where the file gives none
    std::array<double, 16> inverse{};  // M^-1
    std::array<int32_t, 16> scaled{};  // M x 2^18
    bool invertible = false;

    // beams x beams entries of the file's matrix (Q10 fixed point, row by row; entries
    // for 4 x 4 are read with a row length of beams) and the orientation code (0 and 2
    // change rows 1 and 2 when there are more than two beams).
    void Setup(int beamCount, int orientationCode, const int16_t (&fileMatrix)[16]);
};

// The rotation of one profile from heading, pitch and roll in degrees (4 x 4 row-major,
// entries below 1e-10 in magnitude set to 0).
std::array<double, 16> AdpRotation(double headingDeg, double pitchDeg, double rollDeg);

class AdpFileReader {
public:
    static constexpr size_t kConfigurationSize = 96;
    static constexpr size_t kOperationSize = 64;
    static constexpr size_t kSetupSize = 256;
    static constexpr size_t kProfilesOffset =
        kConfigurationSize + kOperationSize + kSetupSize;  // 416
    static constexpr size_t kProfileHeaderSize = 80;
    static constexpr uint8_t kProfileSync = 0xA5;
    static constexpr uint16_t kChecksumSeed = 0xA596;

    static constexpr const char* kErrorOpen = "Error opening file.";
    static constexpr const char* kErrorShort = "File contains less than 2 bytes.";
    static constexpr const char* kErrorNotAdp = "File does not contain ADP data.";
    static constexpr const char* kErrorConfiguration = "Error reading configuration header.";
    static constexpr const char* kErrorOperation = "Error reading operation header.";
    static constexpr const char* kErrorSetup = "Error reading setup header.";
    static constexpr const char* kErrorNoProfiles = "File contains no profiles.";

    AdpFileReader() = default;
    AdpFileReader(const AdpFileReader&) = delete;
    AdpFileReader& operator=(const AdpFileReader&) = delete;

    // Closes any open file, opens path and reads its headers and its companion file;
    // false with GetLastError's text when the data file or a header cannot be read.
    bool Open(const std::string& path);
    void Close();
    // Empties list and appends one sample per readable profile; progress gets (position,
    // total) only. True when the list holds at least one sample.
    bool ConvertAll(SampleList& list, IStatusHandler* progress);
    // The corrected left and right edge distances of the companion file (unchanged when
    // it has no "Discharge" node) and setup bytes 246..247 times 0.02.
    void ReadEdgeDistances(double* left, double* right, double* value) const;
    const std::string& GetLastError() const { return lastError_; }

    // The companion settings file: the data file's extension ".adp" (as written)
    // replaced by ".cfg"; empty when the name does not end in ".adp".
    static std::string CompanionPath(const std::string& path);

    // What Open decoded (for the import and its tests).
    int Beams() const { return beams_; }
    int Cells() const { return cells_; }
    size_t RecordSize() const { return recordSize_; }
    const AdpTransform& Transform() const { return transform_; }
    const VexLib::CollectionRef& Companion() const { return companion_; }

private:
    bool Fail(const char* text);
    bool ReadExactly(uint8_t* buffer, size_t size);
    bool ReadProfile();
    void ConvertProfile(SampleRecord& record);

    std::unique_ptr<File> file_;
    std::string lastError_;
    uint64_t fileSize_ = 0;

    std::array<uint8_t, kConfigurationSize> configuration_{};
    std::array<uint8_t, kOperationSize> operation_{};
    std::array<uint8_t, kSetupSize> setup_{};

    // Decoded headers.
    int version_ = 0;
    int beams_ = 0;
    int cells_ = 0;
    int orientation_ = 0;
    uint16_t cellSize_ = 0;
    uint16_t blanking_ = 0;
    uint16_t averagingSeconds_ = 0;
    uint8_t coordinateSystem_ = 0;
    uint16_t edgeValue_ = 0;  // setup bytes 246..247
    bool hasBlock36_ = false;
    bool hasBottomTrack_ = false;
    bool hasBlock16_ = false;
    bool hasBlock48_ = false;
    bool hasBlock8_ = false;
    size_t recordSize_ = 0;
    AdpTransform transform_;

    std::vector<uint8_t> record_;
    bool started_ = false;
    uint32_t startProfile_ = 0;
    int64_t startTime_ = 0;

    VexLib::CollectionRef companion_;
};

// The session's import of a legacy data file: the profiles become the samples of the
// session's list of samples as received (list B), progress through status. False, with
// the reader's text in error, when the file cannot be read or gives no sample.
bool ImportAdpFile(Session& session, const std::string& path, IStatusHandler* status,
                   std::string* error);

}  // namespace tessaro
