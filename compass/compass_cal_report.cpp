/*
 * Builds the verdict and detail texts of a calibration score and writes them, or other text, to a
 * result file and a log file. VerdictOf and OutcomeOf make the decisions; the Format methods look
 * up sentences for them, once in English and once translated, and the static queries ask the same
 * two functions, so text and answer agree. The overloads with caller buffers run the string
 * versions and copy the result. CompassCalLog holds two independent files: each must be opened
 * successfully before its write method has any effect.
 */
#include "compass/compass_cal_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/localizer.h"
#include "base/log.h"
#include "base/safe_file_name.h"

namespace tessaro {

namespace {

constexpr char kCalReportLogTag[] = "compass";
// Language requested for the narrow texts, so that they do not follow the user's language.
constexpr uint16_t kEnglishUs = 1033;

// String-table ids of the report texts.
enum : uint32_t {
    kIdPass = 25184,
    kIdPassRepeat = 25185,
    kIdFail = 25186,
    kIdExcellent = 25187,
    kIdSufficient = 25188,
    kIdFair = 25190,
    kIdUnacceptable = 25191,
    kIdInterferenceVeryHigh = 25192,
    kIdInterferenceFairlyHigh = 25193,
    kIdInterferenceFairlyLow = 25194,
    kIdInterferenceVeryLow = 25195,
    kIdDurationRange = 27243,
    kIdDuration = 27266,
    kIdUniform = 27267,
    kIdNonUniform = 27268,
    kIdRotationComplete = 27269,
    kIdRotationIncomplete = 27270,
    kIdHighPitchRoll = 27271,
    kIdLowPitchRoll = 27272,
    kIdInfluenceUnacceptable = 27273,
    kIdInfluenceAcceptable = 27274,
    kIdPassed = 27275,
    kIdFailed = 27276,
    kIdRecommendations = 27277,
    kIdRecLowPitchRoll = 27279,
    kIdRecKeepSetup = 27312,
    kIdRecSimilarPlace = 27313,
    kIdRecUniformPlace = 27314,
    kIdRecTwoRotations = 27315,
    kIdRecReduceInfluence = 27316,
    kIdRecOtherPlace = 27317,
    kIdRecSmallObjects = 27318,
};

// Not a string-table entry: the same word goes into the narrow and the wide text.
constexpr char kCaution[] = "CAUTION";

// The English sentence of an id (the narrow texts are always English).
std::string English(uint32_t id) {
    // A failed lookup gives an empty sentence and leaves the shared buffer unread. On success the
    // text is converted into a string of its own at once, so a later lookup cannot change it.
    if (!Localizer::LoadResourceString(nullptr, id, kEnglishUs)) return std::string();
    return Utf16ToUtf8(Localizer::StringBuffer());
}

std::u16string Translated(uint32_t id, const char16_t* argument = nullptr) {
    return Localizer::LoadStringW(id, argument);
}

template <typename Text>
void CutToBuffer(Text& text) {
    // One place stays free for the terminating zero, so at most 1299 units remain: bytes in the
    // narrow text, UTF-16 units in the wide one.
    if (text.size() > kCompassReportChars - 1) text.resize(kCompassReportChars - 1);
}

std::string Fixed2(float v) {
    char buf[64];
    // to_chars ignores the locale, so the decimal point is always a dot: 12.5 becomes "12.50".
    // Even the largest float needs only 43 characters here. No zero is written, hence the length
    // taken from r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

std::string Integer(int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A text into a caller's buffer of capacity characters with the zero.
void CopyInto(const std::string& text, char* out, size_t capacity) {
    if (out == nullptr || capacity == 0) return;
    // text[n] is the first byte left out. If it is a UTF-8 continuation byte, the cut moves back
    // to the start of that character: "ab" plus a two-byte letter with capacity 4 starts at n = 3,
    // steps to 2 and leaves "ab".
    size_t n = std::min(text.size(), capacity - 1);
    // A cut never ends inside a multi-byte character.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

void CopyInto(const std::u16string& text, char16_t* out, size_t capacity) {
    if (out == nullptr || capacity == 0) return;
    // The capacity counts UTF-16 units while memcpy counts bytes, hence the multiplication below.
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n * sizeof(char16_t));
    out[n] = u'\0';
}

// Classes rise from 0 (worst) to 4 (Q of 9) and also index the advice table in FormatVerdict, so a
// new class needs an entry there. Anything outside 3 to 9 falls into class 0.
int QualityClass(int32_t q) {
    if (q >= 3 && q <= 5) return 1;
    if (q == 6 || q == 7) return 2;
    if (q == 8) return 3;
    if (q == 9) return 4;
    return 0;
}

// Classes rise with the influence and index the interference table in FormatVerdict. A bound
// belongs to the lower class: 20 gives class 1, 20.5 gives class 2.
int InfluenceClass(float m) {
    if (m > 30) return 3;
    if (m > 20) return 2;
    if (m > 10) return 1;
    return 0;
}

// The tolerated influence depends on V: an M of 80 is acceptable with V of 4 but bad with V of 5.
bool InfluenceBad(const CompassCalScore& score) {
    return (score.v < 5 && score.m > 100) || (score.v >= 5 && score.m > 60);
}

// The recommendations are string ids in the order in which they are printed.
struct DetailsOutcome {
    bool passed = false;
    bool caution = false;
    std::vector<uint32_t> recommendations;
};

// The first condition that matches decides alone, so the order of the branches sets the priority
// of the advice. A run of 130 seconds with H of 3 gets only the duration sentence, not the one
// about rotations.
DetailsOutcome OutcomeOf(const CompassCalScore& score, uint32_t durationSeconds) {
    DetailsOutcome out;
    const std::vector<uint32_t> reduceInfluence = {kIdRecReduceInfluence, kIdRecOtherPlace,
                                                   kIdRecSmallObjects};
    // Both ends are allowed: 60 and 120 seconds go on to the score tests.
    if (durationSeconds < 60 || durationSeconds > 120) {
        out.recommendations = {kIdDurationRange};
    } else if (score.h < 7) {
        out.recommendations = {kIdRecTwoRotations};
    } else if (score.q < 7 && InfluenceBad(score)) {
        // When uniformity and influence are both poor, the advice addresses the influence; the
        // uniform-place advice is left for an acceptable influence.
        out.recommendations = reduceInfluence;
    } else if (score.q < 7) {
        out.recommendations = {kIdRecUniformPlace};
    } else if (score.v < 5 && score.m < 100) {
        // Duration, H and Q have already passed here. With V below 5 the run passes up to an M
        // just under 100, with a caution above 40; an M of 55 therefore passes with caution.
        out.passed = true;
        out.caution = score.m > 40;
        out.recommendations = {kIdRecLowPitchRoll, kIdRecKeepSetup, kIdRecSimilarPlace};
    } else if (score.v < 5) {
        out.recommendations = reduceInfluence;
    } else if (score.m < 60) {
        // With V of 5 or more the limits are tighter: caution above 20, failure from 60.
        out.passed = true;
        out.caution = score.m > 20;
        out.recommendations = {kIdRecKeepSetup, kIdRecSimilarPlace};
    } else {
        out.recommendations = reduceInfluence;
    }
    return out;
}

// Clamps the score as the verdict text does and gives the verdict's string id.
uint32_t VerdictOf(CompassCalScore& score) {
    // Out-of-range values are replaced by the worst ones, not the nearest: a Q of 12 becomes 0 and
    // an M of -1 becomes 100, and either leads to the failure verdict.
    if (score.q < 0 || score.q > 9) score.q = 0;
    if (score.m < 0 || score.m > 100) score.m = 100;
    const int q = QualityClass(score.q);
    const int m = InfluenceClass(score.m);
    // Both classes must be good enough. Q of 8 with M of 25 gives classes 3 and 2, hence the
    // repeat verdict; Q of 9 with M of 35 fails on influence class 3 alone.
    return q >= 3 && m <= 1 ? kIdPass : q >= 1 && m <= 2 ? kIdPassRepeat : kIdFail;
}

}  // namespace

// The score is taken by value, so the clamping in VerdictOf does not reach the caller.
bool CompassCalReport::VerdictFailed(CompassCalScore score) { return VerdictOf(score) == kIdFail; }

bool CompassCalReport::DetailsPassed(const CompassCalScore& score, uint32_t durationSeconds) {
    return OutcomeOf(score, durationSeconds).passed;
}

void CompassCalReport::FormatVerdict(CompassCalScore& score, std::string& narrow, std::u16string& wide,
                                     bool lineBreakCrLf) const {
    // Must come before the two classes below, because it clamps the score they read. An unclamped
    // M of -1 would give class 0 and a very low interference sentence beside a failure verdict.
    const uint32_t verdict = VerdictOf(score);
    const int q = QualityClass(score.q);
    const int m = InfluenceClass(score.m);
    // Indexed by quality class; classes 1 and 2 share a sentence.
    static constexpr uint32_t kAdvice[] = {kIdUnacceptable, kIdFair, kIdFair, kIdSufficient, kIdExcellent};
    static constexpr uint32_t kInterference[] = {kIdInterferenceVeryLow, kIdInterferenceFairlyLow,
                                                 kIdInterferenceFairlyHigh, kIdInterferenceVeryHigh};
    const std::u16string lineBreak = lineBreakCrLf ? u"\r\n" : u"\r";

    // The advice sentences of the narrow text bring their own line break.
    narrow = English(verdict) + "\r\n" + English(kAdvice[q]);
    wide = Translated(verdict) + lineBreak + Translated(kAdvice[q]);
    // Quality class 0 gets no interference sentence, only the verdict and the advice.
    if (q >= 1) {
        narrow += "\r\n" + English(kInterference[m]);
        wide += lineBreak + Translated(kInterference[m]);
    }
    CutToBuffer(narrow);
    CutToBuffer(wide);
}

void CompassCalReport::FormatDetails(const CompassCalScore& score, std::string& narrow, std::u16string& wide,
                                     bool lineBreakCrLf, uint32_t durationSeconds) const {
    // These flags choose only the explanation lines; pass, caution and recommendations come from
    // OutcomeOf.
    const bool uniform = score.q >= 7;
    const bool rotationComplete = score.h >= 7;
    const bool lowPitchRoll = score.v < 5;
    const bool influenceBad = InfluenceBad(score);
    const DetailsOutcome outcome = OutcomeOf(score, durationSeconds);
    const bool passed = outcome.passed;
    const bool caution = outcome.caution;
    const std::vector<uint32_t>& recommendations = outcome.recommendations;

    const std::string duration = Integer(durationSeconds);
    // Prefixes and evaluations are paired by index, in the order M, Q, H, V, so both arrays must
    // be changed together.
    const std::string prefixes[4] = {"M" + Fixed2(score.m) + " = ", "Q" + Integer(score.q) + " = ",
                                     "H" + Integer(score.h) + " = ", "V" + Integer(score.v) + " = "};
    const uint32_t evaluations[4] = {influenceBad ? kIdInfluenceUnacceptable : kIdInfluenceAcceptable,
                                     uniform ? kIdUniform : kIdNonUniform,
                                     rotationComplete ? kIdRotationComplete : kIdRotationIncomplete,
                                     lowPitchRoll ? kIdLowPitchRoll : kIdHighPitchRoll};

    // Narrow: English, "\r\n" throughout.
    narrow = English(passed ? kIdPassed : kIdFailed) + "\r\n";
    if (caution) narrow += std::string(kCaution) + "\r\n";
    narrow += "Calibration duration = " + duration + " seconds";
    for (int k = 0; k < 4; ++k) narrow += "\r\n" + prefixes[k] + English(evaluations[k]);
    narrow += "\r\n" + English(kIdRecommendations);
    for (uint32_t id : recommendations) {
        narrow += "\r\n" + English(id);
        // The English first recommendation also asks for a place of similar influences.
        if (id == kIdRecOtherPlace) narrow += " " + English(kIdRecSimilarPlace);
    }

    // Wide: translated, with the chosen line break.
    const std::u16string lineBreak = lineBreakCrLf ? u"\r\n" : u"\r";
    // The translated sentence takes the number as its argument, whereas the narrow line is joined
    // from literals.
    const std::u16string duration16 = Utf8ToUtf16(duration);
    wide = Translated(passed ? kIdPassed : kIdFailed) + lineBreak;
    if (caution) wide += Utf8ToUtf16(kCaution) + lineBreak;
    wide += Translated(kIdDuration, duration16.c_str());
    for (int k = 0; k < 4; ++k) wide += lineBreak + Utf8ToUtf16(prefixes[k]) + Translated(evaluations[k]);
    wide += lineBreak + Translated(kIdRecommendations);
    for (uint32_t id : recommendations) wide += lineBreak + Translated(id);

    // Cutting comes last, so an overlong report loses its final recommendations and keeps the
    // outcome at the top.
    CutToBuffer(narrow);
    CutToBuffer(wide);
}

std::string CompassCalResultFileName(const std::tm& t, std::string_view serial) {
    // The serial is shortened before it is made safe; one with fewer characters is taken whole.
    std::string safe = SafeFileNamePart(serial.substr(0, kCompassSerialNameChars));
    char name[96];
    // std::tm counts years from 1900 and months from 0, so a tm_mon of 2 is written as 03.
    std::snprintf(name, sizeof name, "CompassCal%4d.%02d.%02d_%02d.%02d.%02d_sn", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return std::string(name) + safe + ".txt";
}

std::string CompassCalFolder(const std::string& documentsFolder, const std::tm& t) {
    char day[32];
    std::snprintf(day, sizeof day, "%02d_%02d_%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    std::string folder = documentsFolder;
    // An empty documents folder gets no slash, which leaves the result a relative path. Only the
    // text is built; no folder is created.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "Bravik Data/" + day + "/CompassCal/";
}

void CompassCalLog::Report(uint32_t code, const char* text, const std::string& path) {
    // The path goes to the log channel only; the handler receives just the code and the fixed
    // text.
    Log(LogLevel::Error, kCalReportLogTag, "%s (%s)", text, path.c_str());
    if (errors_) errors_->ReportError(code, text);
}

bool CompassCalLog::CreateResultFile(const std::string& folder, std::string_view serial, const std::tm* now) {
    // The previous result file is closed first, so text of the new run cannot end up in it.
    result_.Close();
    std::tm local{};
    if (now) {
        local = *now;
    } else {
        const std::time_t t = std::time(nullptr);
        localtime_r(&t, &local);
    }
    // The path is stored before the file is opened, so after a failure ResultPath() names the file
    // that was attempted.
    resultPath_ = folder;
    if (!resultPath_.empty() && resultPath_.back() != '/') resultPath_ += '/';
    resultPath_ += CompassCalResultFileName(local, serial);
    if (result_.Open(resultPath_.c_str(), 1, 1)) return true;
    Report(kCompassCalErrResultFile, kCompassCalTextResultFile, resultPath_);
    return false;
}

void CompassCalLog::WriteText(std::string_view text) {
    if (result_.IsOpen() && !text.empty()) result_.Write(text.data(), uint32_t(text.size()));
}

bool CompassCalLog::OpenLog(const std::string& path) {
    log_.Close();
    // Opening counts as successful only once the position is at the end; otherwise new entries
    // would overwrite old ones.
    if (log_.Open(path.c_str(), 2, 1) && log_.Seek(log_.GetSize())) {
        // Success makes the next failure reportable again: fail, fail, success, fail gives two
        // reports.
        logFailureReported_ = false;
        return true;
    }
    // Needed when the file opened but the seek failed; WriteLog would otherwise find it open.
    log_.Close();
    if (!logFailureReported_) {
        logFailureReported_ = true;
        Report(kCompassCalErrLogFile, kCompassCalTextLogFile, path);
    }
    return false;
}

void CompassCalLog::WriteLog(std::string_view text) {
    if (log_.IsOpen() && !text.empty()) log_.Write(text.data(), uint32_t(text.size()));
}

void CompassCalReport::FormatVerdict(CompassCalScore& score, char* narrow, size_t narrowCapacity,
                                     char16_t* wide, size_t wideCapacity,
                                     bool lineBreakCrLf) const {
    std::string narrowText;
    std::u16string wideText;
    // The caller's score is clamped here too. The text has already been cut to the report size, so
    // a larger buffer does not receive more.
    FormatVerdict(score, narrowText, wideText, lineBreakCrLf);
    CopyInto(narrowText, narrow, narrowCapacity);
    CopyInto(wideText, wide, wideCapacity);
}

void CompassCalReport::FormatDetails(const CompassCalScore& score, char* narrow,
                                     size_t narrowCapacity, char16_t* wide, size_t wideCapacity,
                                     bool lineBreakCrLf, uint32_t durationSeconds) const {
    std::string narrowText;
    std::u16string wideText;
    // Both texts are built in full even when one of the buffers is null; CopyInto then skips that
    // one.
    FormatDetails(score, narrowText, wideText, lineBreakCrLf, durationSeconds);
    CopyInto(narrowText, narrow, narrowCapacity);
    CopyInto(wideText, wide, wideCapacity);
}

}  // namespace tessaro
