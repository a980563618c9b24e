/*
 * Turns the text of a calibration log back into sample series and a score, then rates both against
 * the user's criteria. ReadCompassCalLog makes one pass, with a flag that a heading line sets and
 * a score line clears, so samples count only between the two. TakeStoredScore can then fill in a
 * score line that lacked H and V, and must run before JudgeCompassScore, which reads V and M. The
 * functions share no state.
 */
#include "dialogs/compass_log_review.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "catalogue/setup_model.h"
#include "dialogs/compass_cal_run.h"

namespace tessaro {

namespace {

// The C library's text-to-double conversion as the log was written (a point before the
// decimals whatever the locale): digits, sign, point and exponent only.
double ParseLogNumber(const std::string& text) {
    // from_chars does not skip leading spaces itself and would fail on them, giving 0.
    const char* begin = text.c_str();
    while (*begin == ' ') ++begin;
    double value = 0;
    const auto r = std::from_chars(begin, begin + std::strlen(begin), value);
    return r.ec == std::errc() ? value : 0.0;
}

int32_t DigitAfter(const std::string& line, size_t at) {
    // The npos test comes first because npos + 1 wraps to 0 and would read the line's first
    // character.
    if (at == std::string::npos || at + 1 >= line.size()) return 0;
    const char c = line[at + 1];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

}  // namespace

CompassCalCriteria CompassCalCriteria::Truncated() const {
    CompassCalCriteria c = *this;
    c.minStdDev = std::trunc(minStdDev);
    c.maxStdDev = std::trunc(maxStdDev);
    c.minRateStdDev = std::trunc(minRateStdDev);
    c.maxRateStdDev = std::trunc(maxRateStdDev);
    return c;
}

bool IsCompassCalLogName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.rfind("CompassCal", 0) == 0;
}

CompassCalLogContent ReadCompassCalLog(std::istream& in) {
    CompassCalLogContent out;
    bool data = false;
    std::string line;
    while (std::getline(in, line)) {
        // The rest of an overlong line is dropped, not read as a further line.
        if (line.size() > 2047) line.resize(2047);
        const size_t end = line.find_first_of("\r\n");
        if (end != std::string::npos) line.resize(end);
        if (line.empty()) continue;
        std::vector<std::string> parts;
        for (size_t from = 0;;) {
            const size_t tab = line.find('\t', from);
            parts.push_back(
                line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        // Tabs in a row make empty parts, which do not count.
        std::vector<std::string> filled;
        for (auto& p : parts)
            if (!p.empty()) filled.push_back(p);
        // Tested before the heading check below, so a three-column heading line that starts the
        // samples is not taken as one.
        if (filled.size() == 3 && data) {
            out.heading.push_back(ParseLogNumber(filled[0]));
            out.pitch.push_back(ParseLogNumber(filled[1]));
            out.roll.push_back(ParseLogNumber(filled[2]));
        }
        if (line.find("Heading") != std::string::npos) {
            data = true;
        } else if (line.find("Calibration score:") != std::string::npos) {
            data = false;
            out.hasScore = true;
            const size_t m = line.rfind('M'), q = line.rfind('Q'), h = line.rfind('H'),
                         v = line.rfind('V');
            CompassCalScore& s = out.score;
            s = {};
            // At most nine characters after M are parsed: "M4.20Q8" passes "4.20" and gives M 4.2,
            // Q 8.
            if (m != std::string::npos && q != std::string::npos && q > m)
                s.m = float(ParseLogNumber(line.substr(m + 1, std::min<size_t>(q - m - 1, 9))));
            s.q = DigitAfter(line, q);
            s.h = DigitAfter(line, h);
            s.v = DigitAfter(line, v);
            out.scoreHasHV = h != std::string::npos || v != std::string::npos;
        }
    }
    return out;
}

// Q stays as the log gave it, while M is replaced by a whole number.
void TakeStoredScore(CompassCalLogContent& log, const SetupModel* setup, uint16_t systemVersion) {
    if (!log.hasScore || log.scoreHasHV || !setup || systemVersion <= kCompassResultsVersion)
        return;
    ZtsValue v;
    // Keeps the low eight bits, 0 to 255; a result the set-up cannot supply counts as 0.
    auto byte = [&](int32_t id) {
        return setup->GetResultValue(id, v) ? int32_t(uint8_t(v.ToInt32())) : 0;
    };
    log.score.h = byte(kResultCompassH);
    log.score.v = byte(kResultCompassV);
    log.score.m = float(byte(kResultCompassM));
}

CompassCalScore JudgeCompassScore(const CompassCalScore& score, const CompassCalCriteria& criteria,
                                  double pitchStdDev, double rollStdDev) {
    CompassCalScore out = score;
    // With M 12, deviations 3 and 5 and scale 2, M becomes 12 / (3 x 2) = 2. The zero tests keep
    // the divisor from being 0.
    if (score.v < criteria.vMinimum && pitchStdDev != 0 && rollStdDev != 0 && criteria.mScale != 0)
        out.m = float(score.m / (std::min(pitchStdDev, rollStdDev) * criteria.mScale));
    return out;
}

// With bounds 4 and 12, 3.9 is yellow, 12 green and 12.1 red.
CriteriaLight JudgeStatistic(double value, double minimum, double maximum) {
    if (value < minimum) return CriteriaLight::kYellow;
    if (value > maximum) return CriteriaLight::kRed;
    return CriteriaLight::kGreen;
}

}  // namespace tessaro
