/*
 * Turns a binary profiler file into sample records, taking velocities recorded in instrument or
 * earth coordinates back to beam velocities. Open reads the three fixed headers, decodes the
 * counts and optional blocks, and derives from them one record size for the whole file. ConvertAll
 * then seeks to the first profile and alternates ReadProfile, which fills and checks the shared
 * buffer record_, with ConvertProfile, which decodes that buffer into a newly appended sample. The
 * first converted profile fixes the number and time from which later sample times are counted.
 * Open has to succeed before ConvertAll, the order ImportAdpFile follows.
 */
#include "reports/adp_file_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/time_base.h"
#include "measurement/session.h"
#include "platform/kernel/files.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "records/zdff_bytes.h"

namespace tessaro {

namespace {

// ---- where the fields are (offsets within each header and within a profile) ----

// Configuration header (96 bytes).
constexpr size_t kCfgVersion = 12;
constexpr size_t kCfgBeams = 26;
constexpr size_t kCfgOrientation = 30;
constexpr size_t kCfgMatrix = 36;  // int16 x 16, Q10
constexpr size_t kCfgBlock8 = 79;
constexpr size_t kCfgBlock16 = 81;
constexpr size_t kCfgBlock48 = 86;

// Setup header (256 bytes).
constexpr size_t kSetCells = 18;
constexpr size_t kSetCellSize = 20;
constexpr size_t kSetBlanking = 22;
constexpr size_t kSetAveraging = 29;  // unaligned
constexpr size_t kSetCoordinates = 41;
constexpr size_t kSetBottomTrack = 245;
constexpr size_t kSetEdgeValue = 246;
constexpr size_t kSetBlock36 = 254;
constexpr size_t kSetBlock48 = 255;

// Profile header (80 bytes).
constexpr size_t kProFlags = 1;
// Open tests this bit in the first profile only, and the answer then holds for the layout of every
// record.
constexpr uint8_t kProFlagBlock48 = 0x02;
constexpr size_t kProNumber = 14;
constexpr size_t kProYear = 18;  // int16, then day, month, minute, hour, hundredths, second
constexpr size_t kProStored = 42;
constexpr size_t kProHeading = 44;
constexpr size_t kProPitch = 46;
constexpr size_t kProRoll = 48;
constexpr size_t kProTemperature = 50;
constexpr size_t kProNoise = 72;  // uint8 per beam

// The optional blocks follow the profile header in the order 36, bottom track, 16, 48 and 8 bytes;
// ConvertProfile must step over them in that order to find the cell arrays.
constexpr size_t kBlock36Size = 36;
constexpr size_t kBottomTrackSize = 18;  // 2 bytes, uint16 range x 4, int16 velocity x 4
constexpr size_t kBlock16Size = 16;
constexpr size_t kBlock48Size = 48;  // two groups of (number, double, double), as doubles
constexpr size_t kBlock8Size = 8;
constexpr size_t kChecksumSize = 2;
constexpr int kMaxBeams = 4;  // the sample record's beams and the bottom-track block's slots

constexpr int32_t kInvalidVelocity = 32767;
constexpr double kSnrPerCount = 0.43;

uint16_t U16(const uint8_t* p) { return GetLe16(p); }
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(GetLe16(p)); }

// Converting a double outside T's range is undefined in C++, so the value saturates first. The
// cast drops the fraction: for int16_t, 40000 gives 32767 and 12.9 gives 12.
template <typename T>
T Clamped(double value) {
    const double lo = double(std::numeric_limits<T>::lowest());
    const double hi = double(std::numeric_limits<T>::max());
    if (!(value >= lo)) return std::numeric_limits<T>::lowest();  // NaN too
    if (value > hi) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// out is written while a and b are still being read, so it must be a different array from both.
void Multiply4(const std::array<double, 16>& a, const std::array<double, 16>& b,
               std::array<double, 16>& out) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[size_t(i * 4 + k)] * b[size_t(k * 4 + j)];
            out[size_t(i * 4 + j)] = s;
        }
}

std::array<int32_t, 16> Scaled(const std::array<double, 16>& m) {
    std::array<int32_t, 16> out{};
    for (size_t i = 0; i < 16; ++i) out[i] = Clamped<int32_t>(m[i] * AdpTransform::kScale);
    return out;
}

// Beam velocities from the recorded ones (inverse: 4 x 4 of the recorded system). A
// cell with any recorded value at or above 32767 is invalid on every beam; a result
// is rounded and kept below the invalid marker.
void ToBeams(const std::array<double, 16>* inverse, int beams, const int16_t* recorded,
             int16_t* out) {
    bool invalid = inverse == nullptr;
    for (int b = 0; b < beams; ++b) invalid = invalid || recorded[b] >= kInvalidVelocity;
    if (invalid) {
        for (int b = 0; b < beams; ++b) out[b] = int16_t(kInvalidVelocity);
        return;
    }
    // Rows lie four entries apart whatever the beam count, and only the first beams columns take
    // part.
    for (int b = 0; b < beams; ++b) {
        double s = 0;
        for (int k = 0; k < beams; ++k) s += (*inverse)[size_t(b * 4 + k)] * recorded[k];
        // The cap keeps a valid result off the marker: 32766.6 rounds to 32767 and is stored as
        // 32766. Clamped covers the low end at -32768.
        out[b] = Clamped<int16_t>(std::min(std::round(s), double(kInvalidVelocity - 1)));
    }
}

}  // namespace

// ---- matrices ----

int InvertMatrix(const double* a, double* inverse, int n) {
    if (n < 1 || n > 8) return 1;
    constexpr double kTiny = 1e-30;
    // m is reduced to the identity while r, which starts as the identity, goes through the same
    // row steps and so ends as the inverse.
    double m[8][8];
    double r[8][8];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            m[i][j] = a[i * n + j];
            r[i][j] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < n; ++c) {
        // Rows are exchanged only when the diagonal entry is almost zero, and the first usable row
        // below is taken, not the largest. For the rows (0, 1) and (1, 0), column 0 swaps the two.
        if (std::fabs(m[c][c]) < kTiny) {
            int swap = -1;
            for (int k = c + 1; k < n && swap < 0; ++k)
                if (std::fabs(m[k][c]) > kTiny) swap = k;
            if (swap < 0) return 2;
            std::swap(m[c], m[swap]);
            std::swap(r[c], r[swap]);
        }
        const double pivot = m[c][c];
        for (int j = 0; j < n; ++j) {
            m[c][j] /= pivot;
            r[c][j] /= pivot;
        }
        for (int i = 0; i < n; ++i) {
            if (i == c) continue;
            // Copied before the inner loop, which clears m[i][c] itself when j reaches c; the
            // later columns and r still need the old factor.
            const double f = m[i][c];
            if (f == 0) continue;
            for (int j = 0; j < n; ++j) {
                m[i][j] -= f * m[c][j];
                r[i][j] -= f * r[c][j];
            }
        }
    }
    // Written only once every column has a pivot, so a failing call leaves inverse as it was.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) inverse[i * n + j] = r[i][j];
    return 0;
}

void AdpTransform::Setup(int beamCount, int orientationCode, const int16_t (&fileMatrix)[16]) {
    beams = std::clamp(beamCount, 0, 4);
    orientation = orientationCode;
    matrix = {};
    // The diagonal is at 0, 5, 10 and 15. Rows and columns past the beam count keep these ones, so
    // a file with fewer beams can still go through the 4 x 4 inversion.
    for (size_t i = 0; i < 4; ++i) matrix[i * 5] = 1.0;
    // The source rows are beams entries long, the target rows four. With three beams, entry (1, 2)
    // comes from fileMatrix[5] and goes to matrix[6]; a stored 512 becomes 0.5.
    for (int i = 0; i < beams; ++i)
        for (int j = 0; j < beams; ++j)
            matrix[size_t(i * 4 + j)] = fileMatrix[i * beams + j] / 1024.0;
    // The row changes must come before the inversion and scaling below, so that inverse and scaled
    // describe the adjusted matrix.
    if (beams > 2) {
        double* row1 = &matrix[4];
        double* row2 = &matrix[8];
        if (orientation == 0) {
            for (int j = 0; j < 4; ++j) {
                row1[j] = -row1[j];
                row2[j] = -row2[j];
            }
        } else if (orientation == 2) {
            // Row 1 takes row 2, and row 2 takes the negated old row 1, which has to be saved
            // before it is overwritten.
            for (int j = 0; j < 4; ++j) {
                const double old1 = row1[j];
                row1[j] = row2[j];
                row2[j] = -old1;
            }
        }
    }
    invertible = InvertMatrix(matrix.data(), inverse.data(), 4) == 0;
    scaled = Scaled(matrix);
}

std::array<double, 16> AdpRotation(double headingDeg, double pitchDeg, double rollDeg) {
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    // Turns a compass heading into an angle counted counterclockwise from east. With pitch and
    // roll 0, heading 90 gives the identity, and heading 0 turns the instrument's x axis to north.
    const double a = (90.0 - headingDeg) * kRad;
    const double p = pitchDeg * kRad;
    const double r = rollDeg * kRad;
    const double sp = std::sin(p), sr = std::sin(r), cr = std::cos(r);
    // The limits keep rounding errors out of the square root and of asin, which would return NaN.
    // The denominator reaches zero when pitch and roll are both 90 degrees, and the ratio is then
    // 0. With roll 0 and pitch 10, q is -10 degrees.
    const double denominator = std::sqrt(std::max(0.0, 1.0 - sp * sp * sr * sr));
    const double ratio = denominator > 0 ? std::clamp(-sp * cr / denominator, -1.0, 1.0) : 0.0;
    const double q = std::asin(ratio);
    const double ca = std::cos(a), sa = std::sin(a), cq = std::cos(q), sq = std::sin(q);
    std::array<double, 16> m = {cq * ca - sr * sq * sa,
                                -cr * sa,
                                sq * ca + sr * cq * sa,
                                0,  //
                                sr * sq * ca + cq * sa,
                                cr * ca,
                                sq * sa - sr * cq * ca,
                                0,  //
                                -cr * sq,
                                sr,
                                cr * cq,
                                0,  //
                                0,
                                0,
                                0,
                                1};
    // Removes rounding residue, such as the cosine of 90 degrees coming out near 6e-17.
    for (double& v : m)
        if (std::fabs(v) < 1e-10) v = 0;
    return m;
}

// ---- the reader ----

std::string AdpFileReader::CompanionPath(const std::string& path) {
    constexpr std::string_view kExtension = ".adp";
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Asks for at least one character before the extension, so "data/.adp" has no companion while
    // "data/run1.adp" gives "data/run1.cfg". The test also keeps the subtraction below from
    // wrapping on short paths.
    if (path.size() < nameStart + kExtension.size() + 1) return {};
    if (path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
        return {};
    return path.substr(0, path.size() - kExtension.size()) + ".cfg";
}

// Closing the file makes a later ConvertAll return false, even when some header fields were
// already decoded.
bool AdpFileReader::Fail(const char* text) {
    lastError_ = text;
    Close();
    return false;
}

// Only the stream goes; the decoded headers, companion tree and last error stay readable.
void AdpFileReader::Close() {
    if (file_) file_->Close();
    file_.reset();
}

bool AdpFileReader::ReadExactly(uint8_t* buffer, size_t size) {
    uint32_t got = 0;
    return file_ && file_->Read(buffer, uint32_t(size), &got) && got == size;
}

bool AdpFileReader::Open(const std::string& path) {
    Close();
    started_ = false;
    companion_ = VexLib::CollectionRef();
    file_ = OpenFileStream(path.c_str(), 0, platform::kShareRead);
    if (!file_) return Fail(kErrorOpen);
    fileSize_ = file_->GetSize();

    // The first two bytes are read on their own so that a tiny file and a foreign file get their
    // own messages; the seek then lets the configuration header be read whole.
    uint8_t magic[2] = {};
    uint32_t got = 0;
    if (!file_->Read(magic, 2, &got) || got < 2) return Fail(kErrorShort);
    if (magic[0] != 0x10 || magic[1] != 2) return Fail(kErrorNotAdp);
    if (!file_->Seek(0)) return Fail(kErrorConfiguration);

    if (!ReadExactly(configuration_.data(), kConfigurationSize) || configuration_[0] != 0x10 ||
        configuration_[1] != 2)
        return Fail(kErrorConfiguration);
    if (!ReadExactly(operation_.data(), kOperationSize) || operation_[0] != 0x11 ||
        operation_[1] != 2)
        return Fail(kErrorOperation);
    if (!ReadExactly(setup_.data(), kSetupSize) || setup_[0] != 0x12 || setup_[1] != 2)
        return Fail(kErrorSetup);
    // The record layout depends on a flag in this header, so it is read before the record size is
    // known. The seek further down returns to its start.
    uint8_t first[kProfileHeaderSize];
    if (!ReadExactly(first, kProfileHeaderSize)) return Fail(kErrorNoProfiles);

    version_ = configuration_[kCfgVersion];
    // Read as signed, so a byte of 200 becomes -56 and fails the range check below.
    beams_ = static_cast<int8_t>(configuration_[kCfgBeams]);
    orientation_ = configuration_[kCfgOrientation];
    cells_ = U16(&setup_[kSetCells]);
    // A sample record holds four beams of 128 cells; anything else is not a file of
    // this kind (and would run past the record and the per-beam arrays).
    if (beams_ < 1 || beams_ > kMaxBeams || cells_ > int(kSampleCells)) return Fail(kErrorNotAdp);
    cellSize_ = U16(&setup_[kSetCellSize]);
    blanking_ = U16(&setup_[kSetBlanking]);
    averagingSeconds_ = U16(&setup_[kSetAveraging]);
    coordinateSystem_ = setup_[kSetCoordinates];

    // The setup bytes 245..255 exist only in some format versions.
    const bool lateBytes = version_ >= 44 || version_ < 20;
    const uint8_t bottomTrackCode = lateBytes ? setup_[kSetBottomTrack] : 0;
    edgeValue_ = lateBytes ? U16(&setup_[kSetEdgeValue]) : 0;
    const uint8_t block36 = lateBytes ? setup_[kSetBlock36] : 0;
    const uint8_t block48 = lateBytes ? setup_[kSetBlock48] : 0;

    // A bottom-track code of 2 brings this block as well as the bottom track; another nonzero code
    // brings the bottom track alone.
    hasBlock36_ = block36 != 0 || bottomTrackCode == 2;
    hasBottomTrack_ = bottomTrackCode != 0;
    hasBlock16_ = configuration_[kCfgBlock16] != 0;
    hasBlock48_ = (first[kProFlags] & kProFlagBlock48) != 0 ||
                  (block48 != 0 && configuration_[kCfgBlock48] != 0);
    hasBlock8_ = configuration_[kCfgBlock8] != 0;
    // Each beam and cell takes four bytes: two of velocity and one in each of two byte arrays.
    // Four beams, 20 cells and a bottom track give 80 + 18 + 320 + 2 = 420. A wrong size would
    // misplace every record after the first.
    recordSize_ = kProfileHeaderSize + (hasBlock36_ ? kBlock36Size : 0) +
                  (hasBottomTrack_ ? kBottomTrackSize : 0) + (hasBlock16_ ? kBlock16Size : 0) +
                  (hasBlock48_ ? kBlock48Size : 0) + (hasBlock8_ ? kBlock8Size : 0) +
                  size_t(beams_) * size_t(cells_) * 4 + kChecksumSize;

    int16_t fileMatrix[16];
    for (size_t i = 0; i < 16; ++i) fileMatrix[i] = I16(&configuration_[kCfgMatrix + 2 * i]);
    transform_.Setup(beams_, orientation_, fileMatrix);

    record_.assign(recordSize_, 0);
    if (!file_->Seek(kProfilesOffset)) return Fail(kErrorNoProfiles);

    // The companion settings file; a missing or unreadable one leaves an empty tree.
    const std::string companion = CompanionPath(path);
    platform::PathInfo info;
    if (!companion.empty() && platform::GetPathInfo(companion, &info) && !info.isFolder) {
        VexLib::CollectionRef tree;
        if (tree.LoadFromFile(companion)) companion_ = tree;
    }
    // ImportAdpFile reads an empty text after a failed conversion as a file without profiles.
    lastError_.clear();
    return true;
}

bool AdpFileReader::ReadProfile() {
    if (!ReadExactly(record_.data(), recordSize_)) return false;
    if (record_[0] != kProfileSync) return false;
    // Adds each byte before the stored checksum to the seed and compares the low 16 bits: byte
    // values summing to 0x6000 give 0x10596, which must be stored as 0x0596.
    uint32_t sum = kChecksumSeed;
    for (size_t i = 0; i + kChecksumSize < recordSize_; ++i) sum += record_[i];
    return uint16_t(sum) == U16(&record_[recordSize_ - kChecksumSize]);
}

bool AdpFileReader::ConvertAll(SampleList& list, IStatusHandler* progress) {
    list.RemoveAll();
    if (!file_ || recordSize_ == 0) return false;
    // An estimate, since the file size includes the 416 header bytes: ten records of 242 bytes
    // make 2836 / 242 = 11.
    const uint32_t expected = uint32_t(std::min<uint64_t>(fileSize_ / recordSize_, UINT32_MAX));
    if (progress) progress->SetProgress(0, expected);
    if (!file_->Seek(kProfilesOffset)) return false;
    // Makes a repeated conversion take its start number and time from the first profile again.
    started_ = false;
    while (ReadProfile()) {
        SampleRecord* record = list.Append();
        if (!record) break;
        ConvertProfile(*record);
        if (progress) progress->SetProgress(uint32_t(list.Count()), expected);
    }
    if (progress) progress->SetProgress(expected, expected);
    // A damaged record later in the file still counts as success if a sample precedes it.
    return list.Count() > 0;
}

void AdpFileReader::ConvertProfile(SampleRecord& record) {
    const uint8_t* p = record_.data();
    const int beams = beams_;
    const int cells = cells_;
    SampleData& d = record.data;

    const double heading = I16(p + kProHeading) / 10.0;
    const double pitch = I16(p + kProPitch) / 10.0;
    const double roll = I16(p + kProRoll) / 10.0;
    const std::array<double, 16> rotation = AdpRotation(heading, pitch, roll);
    std::array<double, 16> earth{};
    // The product leads from beams straight to earth coordinates, so its inverse undoes both steps
    // at once. It is built anew for each profile because heading, pitch and roll change.
    Multiply4(rotation, transform_.matrix, earth);
    std::array<double, 16> earthInverse{};
    const bool earthInvertible = InvertMatrix(earth.data(), earthInverse.data(), 4) == 0;

    const uint32_t number = GetLe32(p + kProNumber);
    if (!started_) {
        started_ = true;
        startProfile_ = number;
        const uint8_t* t = p + kProYear;
        // Passes year, month, day, hour, minute and second out of their stored order; 25
        // hundredths become 250000 microseconds.
        startTime_ = CalendarToTime(I16(t), t[3], t[2], t[5], t[4], t[7], int64_t(t[6]) * 10000);
    }

    d.process = 1;
    d.step = 3;
    d.sampleNumber = number;
    d.adpSampleNumber = number;
    // Times follow the profile number, not the stored clock: with 60 second averaging, number 103
    // after a start at 100 lies 180 seconds later. Missing numbers thus leave gaps in time, and
    // the signed 64-bit difference lets a lower number fall before the start.
    d.sampleTime = startTime_ + (int64_t(number) - int64_t(startProfile_)) *
                                    int64_t(averagingSeconds_) * 1000000;
    d.actualSampleTime = d.sampleTime;

    SampleUserSetupBlock setup = LoadBlock<SampleUserSetupBlock>(d.userSetup);
    // Seconds become milliseconds, saturating at 65535 from 66 seconds on.
    setup.avgInterval = Clamped<uint16_t>(double(averagingSeconds_) * 1000.0);
    StoreBlock(setup, d.userSetup);

    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(d.system);
    std::memcpy(system.instrumentMatrix[0], transform_.scaled.data(),
                sizeof system.instrumentMatrix[0]);
    // This is the rotation alone, without the beam matrix, which is stored separately above.
    const std::array<int32_t, 16> earthScaled = Scaled(rotation);
    std::memcpy(system.earthMatrix, earthScaled.data(), sizeof system.earthMatrix);
    StoreBlock(system, d.system);

    // Systems 1 and 2 end as beam velocities and are labelled 0; another system keeps its code and
    // its velocities unchanged.
    const bool converted = coordinateSystem_ == 1 || coordinateSystem_ == 2;
    d.adpProfile.nbeams = uint8_t(beams);
    d.adpProfile.ncells = uint8_t(cells);
    d.adpProfile.coordSystem = converted ? 0 : coordinateSystem_;
    d.adpProfile.transducerDepth = Clamped<uint16_t>(2.0 * edgeValue_);
    d.adpProfile.npings = U16(p + kProStored);
    d.adpProfile.cellSize = Clamped<uint16_t>(cellSize_ * 10.0);
    d.adpProfile.blankDistance = Clamped<uint16_t>(blanking_ * 10.0);
    // Summed in 32 bits, where even two values of 65535 fit after the factor of 10.
    d.adpProfile.cellStart = (uint32_t(cellSize_) + blanking_) * 10u;

    SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(d.adpSensors);
    sensors.temperature = static_cast<int16_t>(U16(p + kProTemperature));
    // Tenths of a degree become hundredths. A heading of 359.9 gives 35990, too large for int16_t,
    // hence the unsigned field.
    sensors.heading = static_cast<uint16_t>(Clamped<int32_t>(I16(p + kProHeading) * 10.0));
    sensors.pitch = Clamped<int16_t>(I16(p + kProPitch) * 10.0);
    sensors.roll = Clamped<int16_t>(I16(p + kProRoll) * 10.0);
    for (int b = 0; b < beams; ++b) sensors.beamNoiseLevel[b] = p[kProNoise + size_t(b)];
    StoreBlock(sensors, d.adpSensors);

    // How recorded velocities become beam velocities.
    const std::array<double, 16>* inverse = nullptr;
    // A matrix without an inverse leaves the pointer null, and ToBeams then marks every beam
    // invalid.
    if (coordinateSystem_ == 1 && transform_.invertible) inverse = &transform_.inverse;
    if (coordinateSystem_ == 2 && earthInvertible) inverse = &earthInverse;

    size_t at = kProfileHeaderSize;
    if (hasBlock36_) at += kBlock36Size;
    if (hasBottomTrack_) {
        const uint8_t* bt = p + at + 2;  // the first two bytes are not used
        SampleBottomTrackBlock block = LoadBlock<SampleBottomTrackBlock>(d.adpBtrack);
        block.nbeams = int8_t(beams);
        int16_t recorded[kMaxBeams];
        for (int b = 0; b < beams; ++b) {
            block.beamRange[b] = uint32_t(U16(bt + 2 * b)) * 10u;
            // The velocities start after four range slots even when the file has fewer beams.
            recorded[b] = I16(bt + 2 * kMaxBeams + 2 * b);
        }
        if (converted) {
            ToBeams(inverse, beams, recorded, block.vel);
        } else {
            for (int b = 0; b < beams; ++b) block.vel[b] = recorded[b];
        }
        StoreBlock(block, d.adpBtrack);
        at += kBottomTrackSize;
    }
    if (hasBlock16_) at += kBlock16Size;
    if (hasBlock48_) {
        double values[6];
        // The block may start at an address not aligned for double, so it is copied, not read
        // through a cast pointer.
        std::memcpy(values, p + at, sizeof values);  // little-endian doubles, as this host's
        SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(d.gps);
        gps.utcStart = Clamped<int32_t>(values[0]);
        gps.latitudeStart = values[1];
        gps.longitudeStart = values[2];
        gps.utcEnd = Clamped<int32_t>(values[3]);
        gps.latitudeEnd = values[4];
        gps.longitudeEnd = values[5];
        StoreBlock(gps, d.gps);
        at += kBlock48Size;
    }
    if (hasBlock8_) at += kBlock8Size;

    // Three arrays follow, each stored beam after beam. With four beams and 20 cells they take
    // 160, 80 and 80 bytes, and beam 1, cell 3 has index 23.
    const uint8_t* velocities = p + at;
    const uint8_t* secondProfile = velocities + size_t(beams) * size_t(cells) * 2;
    const uint8_t* amplitudes = secondProfile + size_t(beams) * size_t(cells);
    // Goes cell by cell, across the stored order, because ToBeams needs the values of all beams
    // for one cell.
    for (int c = 0; c < cells; ++c) {
        int16_t recorded[kMaxBeams];
        int16_t beam[kMaxBeams];
        for (int b = 0; b < beams; ++b)
            recorded[b] = I16(velocities + 2 * (size_t(b) * size_t(cells) + size_t(c)));
        if (converted) {
            ToBeams(inverse, beams, recorded, beam);
        } else {
            std::copy(recorded, recorded + beams, beam);
        }
        for (int b = 0; b < beams; ++b) {
            const size_t index = size_t(b) * size_t(cells) + size_t(c);
            d.vel[b][c] = beam[b];
            d.velStd[b][c] = secondProfile[index];
            // Counts above the beam's noise level, kept in tenths: amplitude 140 over noise 40
            // gives 43.0, stored as 430. An amplitude at or below the noise gives 0.
            const double snr =
                kSnrPerCount * (double(amplitudes[index]) - double(p[kProNoise + size_t(b)]));
            d.amp[b][c] = snr > 0 ? static_cast<int16_t>(snr * 10.0) : 0;
        }
    }
}

// Each pointer may be null. A distance missing from an existing "Discharge" node is given as 0,
// whereas value comes from the data file itself: a stored 50 gives 1.0.
void AdpFileReader::ReadEdgeDistances(double* left, double* right, double* value) const {
    const VexLib::CollectionRef discharge = companion_.FindNode("Discharge");
    if (!discharge.IsNull()) {
        if (left)
            *left = discharge.PeekValue("CorrectedLeftDistance", VexLib::Variant::R8(0)).ToDouble();
        if (right)
            *right =
                discharge.PeekValue("CorrectedRightDistance", VexLib::Variant::R8(0)).ToDouble();
    }
    if (value) *value = edgeValue_ * 0.02;
}

bool ImportAdpFile(Session& session, const std::string& path, IStatusHandler* status,
                   std::string* error) {
    AdpFileReader reader;
    // ConvertAll is what empties the session's list, so a failed Open leaves the earlier samples
    // there.
    bool ok = reader.Open(path) && reader.ConvertAll(session.Transect().listB, status);
    if (!ok && error)
        *error =
            reader.GetLastError().empty() ? AdpFileReader::kErrorNoProfiles : reader.GetLastError();
    return ok;
}

}  // namespace tessaro
