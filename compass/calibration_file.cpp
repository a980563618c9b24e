// The calibration text file (".ccal") and the instrument's calibration record.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "base/text.h"
#include "base/time_base.h"
#include "compass/calibration_engine.h"
#include "records/buffered_writer.h"
#include "records/zts_record.h"
#include "records/zts_units.h"

namespace tessaro {

namespace {

constexpr double kCalFileNaN = std::numeric_limits<double>::quiet_NaN();
// SaveText and LoadText share this pattern. Changing it makes start times in files already saved
// unparsable, and LoadText then falls back to 0.
constexpr const char* kTimeFormat = "[Y]/[M]/[D] [h]:[m]:[s]";
// Any of these letters ends the number before it. C, P, R and T are listed although the parser
// stores nothing for them, so their numbers don't run into a neighbouring axis value. Matching is
// case-sensitive.
constexpr const char* kSentenceLetters = "CPRXYZUVWT";
constexpr size_t kLineBuffer = 16384;
// Names read from a file are kept to this length.
constexpr size_t kMaxNameLength = 255;

// The largest double has 309 digits before the point, so 512 bytes hold any finite value at the
// one to six decimals used here.
std::string FixedDecimals(double x, int decimals) {
    char buffer[512];
    RealToText(buffer, sizeof buffer, x, 'f', decimals);
    return buffer;
}

// Blank or empty text gives an empty string. Once the first search has found a character, the
// second must find one too, so its result needs no check.
std::string Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::string();
    const size_t last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

// The remainder is written only on a match and keeps its leading blanks, so callers trim it where
// that matters.
bool StartsNoCase(const std::string& line, const char* prefix, std::string* rest) {
    const size_t n = std::strlen(prefix);
    if (line.size() < n || CompareTextNoCaseN(line.c_str(), prefix, uint32_t(n)) != 0) return false;
    *rest = line.substr(n);
    return true;
}

// A number text as atof reads it: 0 when there is none.
double Number(const std::string& text) { return ParseRealText(Trim(text).c_str()); }

// Runs of separators add no entries, so positions count numbers and not commas. In "1, 2" the
// comma ends 1, the blank at the new start gives an empty piece that is skipped, and 2 follows:
// two entries. Callers check the size before indexing.
std::vector<double> Numbers(const std::string& text) {
    std::vector<double> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(" ,;\t", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(ParseRealText(text.substr(start, end - start).c_str()));
        start = end + 1;
    }
    return out;
}

// "$X%.1fY%.1fZ%.1fU%.1fV%.1fW%.1f": magnetometer, then accelerometer.
std::string Sentence(const CalibrationSample& s) {
    // One decimal is kept, so a saved sample returns rounded to tenths: a mag x of 12.34 is
    // written as X12.3. No checksum is added, and ParseCalibrationSentence accepts a sentence
    // without one.
    return "$X" + FixedDecimals(s.mag.x, 1) + "Y" + FixedDecimals(s.mag.y, 1) + "Z" +
           FixedDecimals(s.mag.z, 1) + "U" + FixedDecimals(s.accel.x, 1) + "V" +
           FixedDecimals(s.accel.y, 1) + "W" + FixedDecimals(s.accel.z, 1);
}

std::string NumberList(const double* v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i) out += ',';
        out += FixedDecimals(v[i], 6);
    }
    return out;
}

bool SetDouble(ZtsRecord& record, const char* name, const char* units, double v) {
    return record.SetField(name, units, ZtsValue(v));
}

// An absent field and one holding no data both give false, and the output then keeps its earlier
// value.
bool ReadDouble(const ZtsRecord& record, const char* name, const char* units, double* out) {
    ZtsValue v;
    if (!record.GetField(name, units, v) || v.IsNoData()) return false;
    *out = v.ToDouble();
    return true;
}

// With exact set, the member must have precisely count elements; otherwise extra ones are ignored.
// A failure partway leaves the elements already read in the output, so the array is usable only
// after true.
bool ReadElements(const ZtsRecord& record, const char* name, const char* units, int count, double* out,
                  bool exact) {
    const ZtsRecord member = record.GetMember(name);
    const int32_t n = member.GetElementCount();
    if (exact ? n != count : n < count) return false;
    for (int k = 0; k < count; ++k) {
        ZtsValue v;
        if (!member.GetElement(k).GetValueInUnits(units, v) || v.IsNoData()) return false;
        out[k] = v.ToDouble();
    }
    return true;
}

bool WriteElements(ZtsRecord& record, const char* name, const char* units, const double* values, int count) {
    ZtsRecord member = record.GetMember(name);
    if (member.GetElementCount() <= 0) return false;
    for (int k = 0; k < count; ++k) member.GetElement(k).SetValueInUnits(units, ZtsValue(values[k]));
    return true;
}

}  // namespace

// Splits the text into a letter and the number after it, up to the '*' or the end of the text. The
// sample is untouched when the '$' is missing or the checksum disagrees. Letters may come in any
// order, and a repeated one overwrites the earlier value.
bool ParseCalibrationSentence(const char* text, CalibrationSample& sample) {
    if (!text || text[0] != '$') return false;
    const char* star = std::strchr(text + 1, '*');
    const char* end = star ? star : text + std::strlen(text);
    uint8_t sum = 0;
    // The checksum is the XOR of the characters between '$' and '*', both excluded. For "$X1*69",
    // 0x58 ^ 0x31 = 0x69, so the sentence is accepted.
    for (const char* p = text + 1; p < end; ++p) sum ^= uint8_t(*p);
    if (star) {
        uint32_t stated = 0;
        for (const char* p = star + 1; std::isxdigit(uint8_t(*p)); ++p) {
            const char c = *p;
            // Setting bit 0x20 folds upper case to lower, so 'B' and 'b' both give 11. Only the
            // low eight bits of the stated value are compared.
            stated = (stated << 4) | uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        if (uint8_t(stated) != sum) return false;
    }
    // Clears values from an earlier use, so an axis the sentence doesn't name keeps the default of
    // a new sample.
    sample = CalibrationSample();
    const char* p = text + 1;
    while (p < end) {
        const char letter = *p++;
        // The scan is bounded by end, which keeps the checksum digits out of the last number. A
        // letter followed directly by another gives an empty number text.
        const char* numberEnd = p;
        while (numberEnd < end && !std::strchr(kSentenceLetters, *numberEnd)) ++numberEnd;
        const std::string number(p, numberEnd);
        // The value passes through single precision, so 0.1 is stored as about 0.1000000015.
        const double value = double(float(ParseRealText(number.c_str())));
        switch (letter) {
        case 'U': sample.accel.x = value; break;
        case 'V': sample.accel.y = value; break;
        case 'W': sample.accel.z = value; break;
        case 'X': sample.mag.x = value; break;
        case 'Y': sample.mag.y = value; break;
        case 'Z': sample.mag.z = value; break;
        default: break;
        }
        p = numberEnd;
    }
    return true;
}

// Writes the samples first, then the settings and solution, then the check points. LoadText finds
// lines by prefix and not by position, but the order of numbers within a line is fixed between the
// two methods.
bool CalibrationEngine::SaveText(const std::string& path) const {
    File file;
    if (!file.Open(path.c_str(), 1, 0)) return false;
    BufferedWriter out;
    if (!out.Attach(&file, BufferedWriter::kDefaultSize)) return false;
    bool ok = true;
    // WriteLine stands left of the && so that it still runs after an earlier failure; ok remembers
    // that any line failed.
    auto line = [&](const std::string& text) { ok = out.WriteLine(text) && ok; };
    for (const CalibrationSample& s : samples_) line(Sentence(s));
    char time[64];
    line(std::string("CAL_TIME:") + FormatTimeText(startTime_, kTimeFormat, time, sizeof time));
    // The duration is held in microseconds and written in seconds: 1500000 becomes "1.50".
    // LoadText multiplies by 1e6 to restore it, to a hundredth of a second.
    line("CAL_DURATION:" + FixedDecimals(double(duration_) / 1e6, 2));
    line("SOLUTION:" + current_.name);
    line("PPC:" + FixedDecimals(current_.pointsPerCell, 4));
    line("CO:" + std::to_string(compassOrientation_));
    line("SystemOrientation:" + std::to_string(systemOrientation_));
    line("AlignmentMatrix:" + NumberList(alignment_, 9));
    const MagCalibration& c = current_.calibration;
    // Offset and scale alternate per axis, followed by the nine axes values. LoadText picks them
    // out by index, so both orders must change together. The soft iron matrix isn't written,
    // because LoadText computes it again.
    const double mpcalm[15] = {c.offset[0], c.scale[0], c.offset[1], c.scale[1], c.offset[2], c.scale[2],
                               c.axes[0],   c.axes[1],  c.axes[2],   c.axes[3],  c.axes[4],   c.axes[5],
                               c.axes[6],   c.axes[7],  c.axes[8]};
    line("MPCALM:" + NumberList(mpcalm, 15));
    for (const CheckPoint& cp : checkPoints_) {
        CalibrationSample s{cp.accel, cp.mag};
        // A check point without a reference heading is written without the $REF part, which
        // LoadText turns back into NaN. With 90 degrees the line starts "CHECK:$REF90.0$X".
        line("CHECK:" +
             (std::isnan(cp.referenceHeading) ? std::string()
                                              : "$REF" + FixedDecimals(cp.referenceHeading, 1)) +
             Sentence(s));
    }
    // Buffered text may reach the file only here, so the flush comes before both closes and its
    // result counts toward success.
    const bool flushed = out.Flush();
    out.Close();
    file.Close();
    return ok && flushed;
}

// The engine is reset before the file is opened, so a failed load doesn't bring back the previous
// calibration. Samples, name, times and points per cell are gathered in locals and applied after
// the last line, so their lines may stand anywhere. Lines with an unknown prefix are ignored.
bool CalibrationEngine::LoadText(const std::string& path) {
    Reset(true);
    // These stand when the file lacks the matching lines: start time 0, one second in
    // microseconds, and one point per cell.
    int64_t startTime = 0, duration = 1000000;
    double perCell = 1;
    std::string name;
    File file;
    if (!file.Open(path.c_str(), 0, 0)) return false;
    std::vector<char> buffer(kLineBuffer);
    TextLineReader reader(buffer.data(), buffer.size(), &file);
    std::vector<CalibrationSample> samples;
    std::string raw, rest;
    while (reader.ReadLine(raw)) {
        const std::string line = Trim(raw);
        CalibrationSample sample;
        if (!line.empty() && line[0] == '$') {
            if (ParseCalibrationSentence(line.c_str(), sample)) samples.push_back(sample);
        } else if (StartsNoCase(line, "OLD_SCORE:", &rest)) {
        } else if (StartsNoCase(line, "SO:", &rest) || StartsNoCase(line, "CO:", &rest)) {
            // SO: and CO: set the same value, and the later line wins. Only the low byte is kept.
            compassOrientation_ = ParseIntText(Trim(rest).c_str()) & 0xFF;
        } else if (StartsNoCase(line, "SystemOrientation:", &rest)) {
            systemOrientation_ = ParseIntText(Trim(rest).c_str()) & 0xFF;
        } else if (StartsNoCase(line, "MPCALM:", &rest)) {
            const std::vector<double> v = Numbers(rest);
            // Six numbers are the minimum, for offset and scale of three axes. With 6 to 14 the
            // axes stay as SetIdentity left them; with fewer, the line changes nothing.
            if (v.size() > 5) {
                MagCalibration& c = current_.calibration;
                c.SetIdentity();
                c.offset[0] = v[0], c.scale[0] = v[1], c.offset[1] = v[2];
                c.scale[1] = v[3], c.offset[2] = v[4], c.scale[2] = v[5];
                if (v.size() > 14) {
                    for (int i = 0; i < 9; ++i) c.axes[i] = v[size_t(6 + i)];
                }
            }
        } else if (StartsNoCase(line, "AlignmentMatrix:", &rest)) {
            const std::vector<double> v = Numbers(rest);
            if (v.size() > 8) {
                for (int i = 0; i < 9; ++i) alignment_[i] = v[size_t(i)];
            }
        } else if (StartsNoCase(line, "CHECK:", &rest)) {
            std::string text = Trim(rest);
            double reference = kCalFileNaN;
            // The reference must be cut off before parsing, since the sentence parser would read R
            // as a letter of its own. In "$REF90.5$X1" the second '$' is at index 8, so characters
            // 4 to 7 give 90.5 and parsing starts at "$X1". Without a second '$' the line is
            // skipped.
            if (text.compare(0, 4, "$REF") == 0) {
                const size_t dollar = text.find('$', 4);
                if (dollar == std::string::npos) continue;
                reference = Number(text.substr(4, dollar - 4));
                text = text.substr(dollar);
            }
            if (ParseCalibrationSentence(text.c_str(), sample)) {
                CheckPoint cp;
                cp.accel = sample.accel;
                cp.mag = sample.mag;
                cp.referenceHeading = reference;
                checkPoints_.push_back(cp);
            }
        } else if (StartsNoCase(line, "SOLUTION:", &rest)) {
            name = Trim(rest).substr(0, kMaxNameLength);
        } else if (StartsNoCase(line, "CAL_TIME:", &rest)) {
            if (!ParseTimeText(rest.c_str(), kTimeFormat, &startTime)) startTime = 0;
        } else if (StartsNoCase(line, "CAL_DURATION:", &rest)) {
            const double us = Number(rest) * 1e6;
            // Converting a double outside the 64-bit range is undefined, so such values and
            // non-numbers become 0. A text of 2.5 gives 2500000.
            duration = std::isfinite(us) && std::fabs(us) < 9e18 ? int64_t(us) : 0;
        } else if (StartsNoCase(line, "PPC:", &rest)) {
            perCell = Number(rest);
        }
    }
    if (samples.empty()) {
        file.Close();
        return false;
    }
    // The results are rebuilt from the samples in this order: the name and fit points are set
    // before current_ is passed on, and the soft iron matrix is computed before the check points
    // are updated.
    AddSamples(samples.data(), samples.size());
    current_.name = name;
    current_.fitPoints = rawVectors_;
    ApplyToLists(current_);
    ComputeStatistics(current_, perCell);
    ComputeCalibratedAttitudes(current_.calibration);
    ComputeAttitudeRanges();
    file.Close();
    ComputeSoftIronMatrix(current_.calibration);
    UpdateCheckPoints();
    ComputeSectorErrors();
    // Assigned after all recomputation, so the file's times stand whatever the steps above leave
    // in these fields.
    startTime_ = startTime;
    duration_ = duration;
    return true;
}

// Gives false at the first of the three arrays whose member has no elements; fields set before
// that stay in the record.
bool CalibrationEngine::WriteRecord(ZtsRecord& record) const {
    ZtsValue time;
    time.SetTime64(startTime_);
    record.SetField("CalibrationTime", nullptr, time);
    time.SetTime64(duration_);
    record.SetField("CalibrationDuration", nullptr, time);
    if (!WriteElements(record, "softIronMatrix", nullptr, current_.calibration.softIron, 9)) return false;
    if (!WriteElements(record, "hardIronMatrix", nullptr, current_.calibration.offset, 3)) return false;
    double chart[36];
    const bool haveSectors = sectorErrors_.size() == 36;
    // Without a full set of 36 sectors, each place gets 30.0 and the chart is written without a
    // units name.
    for (int k = 0; k < 36; ++k) chart[k] = haveSectors ? sectorErrors_[size_t(k)].error : 30.0;
    if (!WriteElements(record, "errorDistributionChart", haveSectors ? "deg" : nullptr, chart, 36)) return false;
    SetDouble(record, "meanMagneticField", nullptr, current_.meanMagnitude);
    SetDouble(record, "CalibrationError", "deg", current_.calibrationError);
    SetDouble(record, "pitchMin", "deg", pitchMin_);
    SetDouble(record, "pitchMax", "deg", pitchMax_);
    SetDouble(record, "rollMin", "deg", rollMin_);
    SetDouble(record, "rollMax", "deg", rollMax_);
    record.SetField("sampleCount", nullptr, ZtsValue(current_.sampleCount));
    return true;
}

// Restores results only, not samples. The reset comes first and reading stops at the first missing
// value, so after false the engine holds a partial record and shouldn't be used.
bool CalibrationEngine::ReadRecord(const ZtsRecord& record) {
    Reset(true);
    current_.name = "TQ-Cal";
    ZtsValue v;
    if (!record.GetField("CalibrationTime", nullptr, v) || v.IsNoData()) return false;
    startTime_ = v.ToTime64();
    if (!record.GetField("CalibrationDuration", nullptr, v) || v.IsNoData()) return false;
    duration_ = v.ToTime64();
    MagCalibration& c = current_.calibration;
    if (!ReadElements(record, "softIronMatrix", nullptr, 9, c.softIron, false)) return false;
    if (!ReadElements(record, "hardIronMatrix", nullptr, 3, c.offset, false)) return false;
    double chart[36];
    // The count must be exactly 36 because the index gives the heading: element 9 belongs to 90
    // degrees.
    if (!ReadElements(record, "errorDistributionChart", "deg", 36, chart, true)) return false;
    sectorErrors_.assign(36, SectorError());
    for (int k = 0; k < 36; ++k) sectorErrors_[size_t(k)] = {10 * k, chart[k]};
    if (!ReadDouble(record, "meanMagneticField", nullptr, &current_.meanMagnitude) ||
        !ReadDouble(record, "CalibrationError", "deg", &current_.calibrationError) ||
        !ReadDouble(record, "pitchMin", "deg", &pitchMin_) || !ReadDouble(record, "pitchMax", "deg", &pitchMax_) ||
        !ReadDouble(record, "rollMin", "deg", &rollMin_) || !ReadDouble(record, "rollMax", "deg", &rollMax_)) {
        return false;
    }
    if (!record.GetField("sampleCount", nullptr, v) || v.IsNoData()) return false;
    current_.sampleCount = v.ToUInt32();
    // The maps take their range from the limits just read, so this must follow those reads.
    pitchMap_.Clear();
    rollMap_.Clear();
    pitchMap_.SetRange(pitchMin_, pitchMax_);
    rollMap_.SetRange(rollMin_, rollMax_);
    return true;
}

}  // namespace tessaro
