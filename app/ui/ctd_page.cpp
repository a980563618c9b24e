/*
 * Works out the statistics of each cast in the chosen units and writes them, with translated
 * headings, into the page's elements. FillCtdPage drives the rest: it sets the headings, then
 * takes each cast through ComputeCastStatistics, stores the means back into the cast and builds
 * its row from formatted texts. Rows are appended and old ones are not removed, so a second call
 * on the same page would list the casts twice.
 */
#include "app/ui/ctd_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "platform/ui/html/html_dom.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr double kFeetPerMetre = 3.28084;

// A value with a fixed number of decimals, "." as separator whatever the locale.
std::string Fixed(double value, int decimals) {
    // to_chars writes no terminating zero, so the string is built up to the returned end. A value
    // whose text needs more than 64 characters comes out as "0".
    char text[64];
    const auto r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(text, r.ptr) : std::string("0");
}

std::string CtdDecimal(size_t value) { return std::to_string(value); }

// Ties the id of a heading element to its string and to the kind of unit put behind it.
struct CtdLabel {
    const char* id;
    uint32_t text;
    enum Suffix { kNone, kDepth, kTemperature, kSpeed } suffix;
};
constexpr CtdLabel kLabels[] = {
    {"tdSerialNumber", 26783, CtdLabel::kNone},
    {"tdCastTime", 26832, CtdLabel::kNone},
    {"tdLatitude", 26461, CtdLabel::kNone},
    {"tdLongitude", 26460, CtdLabel::kNone},
    {"tdMaxDepth", 26833, CtdLabel::kDepth},
    {"tdMinTemperature", 26834, CtdLabel::kTemperature},
    {"tdMaxTemperature", 26835, CtdLabel::kTemperature},
    {"tdAvgTemperature", 26836, CtdLabel::kTemperature},
    {"tdMinSalinity", 26837, CtdLabel::kNone},
    {"tdMaxSalinity", 26838, CtdLabel::kNone},
    {"tdAvgSalinity", 26839, CtdLabel::kNone},
    {"tdMinSoundSpeed", 26840, CtdLabel::kSpeed},
    {"tdMaxSoundSpeed", 26841, CtdLabel::kSpeed},
    {"tdAvgSoundSpeed", 26842, CtdLabel::kSpeed},
};

// Returns the unit with a leading space and brackets, ready to be appended to a heading. kNone
// leaves before any string is loaded.
std::string UnitSuffix(CtdLabel::Suffix suffix, bool metric) {
    uint32_t unit = 0;
    switch (suffix) {
        case CtdLabel::kDepth: unit = metric ? 26540 : 26541; break;
        case CtdLabel::kTemperature: unit = metric ? 26532 : 26533; break;
        case CtdLabel::kSpeed: unit = metric ? 26529 : 26530; break;
        case CtdLabel::kNone: return {};
    }
    return " (" + Localizer::LoadStringUtf8(unit) + ")";
}

struct Extent {
    double minimum = 0, maximum = 0, mean = 0;
};
// One pass over the profile. Minimum and maximum start at the first record, not at 0, so that a
// range lying wholly above or below 0 comes out right: 4, 6 and 11 give 4, 11 and the mean 7. Each
// record weighs the same in the mean, whatever its depth.
template <class Field>
Extent ExtentOf(const CtdCast& cast, Field field) {
    Extent e;
    const int32_t n = cast.profile.GetCount();
    // An empty profile has no first record to read and no count to divide by; its values stay 0.
    if (n <= 0) return e;
    e.minimum = e.maximum = field(cast.profile[0]);
    double sum = 0;
    for (const CtdProfilePoint& p : cast.profile) {
        const double v = field(p);
        e.minimum = std::min(e.minimum, v);
        e.maximum = std::max(e.maximum, v);
        sum += v;
    }
    e.mean = sum / n;
    return e;
}

}  // namespace

// Position 9 takes "blue" again and position 10 "red".
const char* CtdColorClass(size_t castIndex) {
    return kCtdColorClasses[castIndex % kCtdColorClasses.size()];
}

CtdCastStatistics ComputeCastStatistics(const CtdCast& cast, int32_t unitSystem) {
    const Extent t = ExtentOf(cast, [](const CtdProfilePoint& p) { return p.temperature; });
    const Extent s = ExtentOf(cast, [](const CtdProfilePoint& p) { return p.salinity; });
    const Extent c = ExtentOf(cast, [](const CtdProfilePoint& p) { return p.soundSpeed; });
    const Extent d = ExtentOf(cast, [](const CtdProfilePoint& p) { return p.depth; });
    // Filled by position, so this list must follow the order of the members of CtdCastStatistics:
    // minimum, maximum and mean of temperature, salinity and sound speed, then the depth.
    CtdCastStatistics r{t.minimum, t.maximum, t.mean,    s.minimum, s.maximum,
                        s.mean,    c.minimum, c.maximum, c.mean,    d.maximum};
    if (unitSystem == kUnitsEnglish) {
        // Converting the finished mean gives the same result as averaging converted records,
        // because the conversion is linear: a mean of 10 becomes 50. Salinity is left as it is in
        // both systems.
        for (double* v : {&r.minTemperature, &r.maxTemperature, &r.meanTemperature})
            *v = *v * 1.8 + 32;
        for (double* v : {&r.minSoundSpeed, &r.maxSoundSpeed, &r.meanSoundSpeed, &r.maxDepth})
            *v *= kFeetPerMetre;
    }
    return r;
}

std::string FormatCastCoordinate(double degrees) {
    // NaN and infinity give an empty text; converting them to int further down would be undefined.
    if (!std::isfinite(degrees)) return {};
    const double whole = std::trunc(degrees);
    // For -12.5125 the whole part is -12 and the fraction 30.75 minutes, which makes 30 minutes
    // and 45.00 seconds. fabs keeps the sign out of the minutes and seconds.
    const double fraction = std::fabs(degrees - whole) * 60;
    const double minutes = std::trunc(fraction);
    const double seconds = (fraction - minutes) * 60;
    char head[32];
    // The sign goes with the degrees, also when they truncate to 0.
    if (degrees < 0 && whole == 0) std::snprintf(head, sizeof head, "%3s", "-0");
    else std::snprintf(head, sizeof head, "%3d", int(whole));
    char middle[16];
    std::snprintf(middle, sizeof middle, "%2d", int(minutes));
    return std::string(head) + "\u00b0 " + middle + "' " + Fixed(seconds, 2) + "\"";
}

void FillCtdPage(ui::HtmlDocument& page, std::vector<CtdCast>& casts, int32_t unitSystem,
                 const Localizer& language, uint32_t castTimeLabel) {
    const bool metric = unitSystem == kUnitsMetric;
    for (const CtdLabel& label : kLabels) {
        // The string_view makes this a comparison of characters; comparing the two pointers would
        // compare addresses.
        const uint32_t text =
            std::string_view(label.id) == "tdCastTime" ? castTimeLabel : label.text;
        if (ui::HtmlElement* e = page.FindById(label.id))
            e->SetText(Localizer::LoadStringUtf8(text) + UnitSuffix(label.suffix, metric));
    }

    ui::HtmlElement* table = page.FindById("tblFiles");
    // The parser puts a table's rows into its body: the rows go after the head row there.
    if (table)
        for (const auto& child : table->Children())
            if (child->Tag() == "tbody") {
                // The first "tbody" is taken. A table without one receives the rows itself.
                table = child.get();
                break;
            }
    for (size_t i = 0; i < casts.size(); ++i) {
        CtdCast& cast = casts[i];
        const CtdCastStatistics st = ComputeCastStatistics(cast, unitSystem);
        // Stored before the test for the table, so the casts get their means even when the page
        // has none. The values are in the units of this call and have to be computed again when
        // the units change.
        cast.meanTemperature = st.meanTemperature;
        cast.meanSalinity = st.meanSalinity;
        cast.meanSoundSpeed = st.meanSoundSpeed;
        if (!table) continue;
        ui::HtmlElement* row = table->AppendElement("tr");
        row->SetAttribute("role", "option");
        // The row and its check box both carry the cast's position in the vector, so they name the
        // right cast only while the order of the vector is unchanged.
        row->SetAttribute("value", CtdDecimal(i));
        row->SetAttribute("class", "CtdFileRow");
        row->SetAttribute("selected", "1");
        row->SetAttribute("align", "center");
        ui::HtmlElement* box = row->AppendElement("td")->AppendElement("input");
        box->SetAttribute("type", "checkbox");
        box->SetAttribute("href", "SelectCtdFile");
        box->SetAttribute("param1", CtdDecimal(i));
        // The attribute is left off, not set to "false", for a cast whose kind is 0.
        if (cast.kind != 0) box->SetAttribute("checked", "true");
        ui::HtmlElement* swatch = row->AppendElement("td");
        swatch->SetText("--");
        swatch->SetAttribute("class", CtdColorClass(i));
        row->AppendElement("td")->SetText(cast.identity);
        char16_t when[Localizer::kMaxString] = {};
        language.FormatDateTime(StampToSystemTime(cast.time), when, Localizer::kMaxString);
        row->AppendElement("td")->SetText(Utf16ToUtf8(when));
        row->AppendElement("td")->SetText(FormatCastCoordinate(cast.start.latitude));
        row->AppendElement("td")->SetText(FormatCastCoordinate(cast.start.longitude));
        // One cell per value, in the same order as the headings in kLabels; both lists have to be
        // changed together.
        for (double v : {st.maxDepth, st.minTemperature, st.maxTemperature, st.meanTemperature,
                         st.minSalinity, st.maxSalinity, st.meanSalinity, st.minSoundSpeed,
                         st.maxSoundSpeed, st.meanSoundSpeed})
            row->AppendElement("td")->SetText(Fixed(v, 3));
    }
}

}  // namespace tessaro
