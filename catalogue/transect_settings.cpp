// The transect data's processing settings in a settings tree: the keys of
// processing_settings.h, read with a fallback to each key's default for a value that
// does not convert.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "base/log.h"
#include "catalogue/settings_values.h"
#include "catalogue/transect_data.h"
#include "processing/sample_blocks.h"

namespace tessaro {

namespace {

using VexLib::CollectionRef;
using VexLib::Variant;

constexpr char kLogTag[] = "settings";
constexpr float kDefaultMinCellSnr = 1.0f;
constexpr float kDefaultHeadingCorrection = 0.0f;
constexpr int32_t kDefaultUse = 1;

// The number a stored value holds, as the variant conversion to a number gives it:
// every numeric kind, a boolean and a date convert; a text converts when it is a number;
// an empty or null value, or a kind without a number, does not.
bool NumberOf(const Variant& value, double* out) {
    switch (value.Type()) {
        case VexLib::VT_I2:
        case VexLib::VT_I4:
        case VexLib::VT_R4:
        case VexLib::VT_R8:
        case VexLib::VT_DATE:
        case VexLib::VT_BOOL:
        case VexLib::VT_I1:
        case VexLib::VT_UI1:
        case VexLib::VT_UI2:
        case VexLib::VT_UI4:
        case VexLib::VT_I8:
        case VexLib::VT_UI8:
        case VexLib::VT_INT:
        case VexLib::VT_UINT: *out = value.ToDouble(); return true;
        case VexLib::VT_BSTR: {
            Variant parsed;
            if (!Variant::FromFileText(VexLib::VT_R8, value.ToText(), &parsed)) return false;
            *out = parsed.ToDouble();
            return true;
        }
        default: return false;
    }
}

// A float value of a node; the default (logged) when it is there but does not convert.
bool ReadFloat(const CollectionRef& node, const char* name, float defaultValue, float* out) {
    *out = defaultValue;
    if (node.FindIndex(name) < 0) return true;  // absent: the default, silently
    const Variant value = node.PeekValue(name, Variant::R4(defaultValue));
    double number = 0;
    if (!NumberOf(value, &number) ||
        (std::isfinite(number) && std::fabs(number) > std::numeric_limits<float>::max())) {
        Log(LogLevel::Warning, kLogTag, "\"%s\" is not a number; %g is used", name,
            double(defaultValue));
        return false;
    }
    *out = float(number);
    return true;
}

// A sample index: a child name that is a whole decimal number.
bool IndexOf(const std::string& name, int* index) {
    const char* first = name.data();
    const char* last = first + name.size();
    const auto [end, error] = std::from_chars(first, last, *index);
    return error == std::errc() && end == last && !name.empty();
}

}  // namespace

bool TransectData::LoadSettings(CollectionRef& tree, uint16_t version) {
    setup.LoadFromSettings(tree);
    siteInfo.LoadFromSettings(tree, version);
    bool allConverted = true;

    const CollectionRef processing = tree.FindNode(kSettingsProcessing);
    float value = 0;
    allConverted &= ReadFloat(processing.FindNode(kSettingsScreening), kSettingsMinCellSnr,
                              kDefaultMinCellSnr, &value);
    processingSettings.thresholds.minCellSnr = value;
    allConverted &= ReadFloat(processing.FindNode(kSettingsCorrections), kSettingsHeadingCorrection,
                              kDefaultHeadingCorrection, &value);
    headingCorrection = value;

    const CollectionRef samples = tree.FindNode(kSettingsMovingBoat).FindNode(kSettingsSamples);
    for (int i = 0; i < samples.Count(); ++i) {
        const std::string name = samples.GetName(i);
        const CollectionRef child = samples.GetChildAt(i);
        if (child.IsNull()) continue;  // a value, not a sample node
        int index = 0;
        if (!IndexOf(name, &index)) {
            Log(LogLevel::Warning, kLogTag, "sample node \"%s\" is not an index; skipped",
                name.c_str());
            allConverted = false;
            continue;
        }
        SampleRecord* record = listB.At(index);
        if (record == nullptr) continue;  // outside the list
        int32_t use = kDefaultUse;
        if (child.FindIndex(kSettingsUse) >= 0) {
            double number = 0;
            const Variant stored = child.PeekValue(kSettingsUse, Variant::Int(kDefaultUse));
            if (NumberOf(stored, &number) && std::isfinite(number) &&
                std::fabs(number) <= double(std::numeric_limits<int32_t>::max())) {
                use = int32_t(std::nearbyint(number));
            } else {
                Log(LogLevel::Warning, kLogTag, "\"Use\" of sample %d is not a number; 1 is used",
                    index);
                allConverted = false;
            }
        }
        record->use = use;
    }
    return allConverted;
}

void TransectData::SaveSettings(CollectionRef& tree, uint16_t version, bool cleanSetupNames,
                                bool withSite) const {
    setup.SaveToSettings(tree, cleanSetupNames);
    if (withSite) siteInfo.SaveToSettings(tree, version);
    CollectionRef processing = tree.GetNode(kSettingsProcessing);
    processing.GetNode(kSettingsScreening)
        .SetValue(kSettingsMinCellSnr, Variant::R4(processingSettings.thresholds.minCellSnr));
    processing.GetNode(kSettingsCorrections)
        .SetValue(kSettingsHeadingCorrection, Variant::R4(headingCorrection));

    CollectionRef samples = tree.GetNode(kSettingsMovingBoat).GetNode(kSettingsSamples);
    for (int i = 0; i < listB.Count(); ++i) {
        samples.GetNode(std::to_string(i)).SetValue(kSettingsUse, Variant::Int(listB.At(i)->use));
    }
}

bool TransectData::WriteSystemSettings(CollectionRef& tree) const {
    const SampleRecord* last = listB.At(listB.Count() - 1);
    if (last == nullptr) return false;
    const SampleSystemBlock system = LoadBlock<SampleSystemBlock>(last->data.system);

    CollectionRef hw = WriteSystemHwValues(tree, system);
    const int configs = std::clamp<int>(system.nxdcrConfigs, 0, 3);
    char name[32];
    for (int d = 0; d < configs; ++d) {
        std::snprintf(name, sizeof name, "InstrumentMatrix_%d", d);
        CollectionRef matrix = hw.GetNode(name);
        for (int e = 0; e < 16; ++e) {
            std::snprintf(name, sizeof name, "E%d", e);
            matrix.SetValue(name, Variant::R8(system.instrumentMatrix[d][e] / 262144.0));
        }
    }
    return true;
}

}  // namespace tessaro
