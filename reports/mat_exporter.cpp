// The MATLAB export's frame and its settings variables; the sample-data variables are in
// mat_sample_variables.cpp.
#include "reports/mat_exporter.h"

#include <algorithm>
#include <cmath>

#include "base/localizer.h"

namespace tessaro {

namespace {

using VexLib::CollectionRef;
using VexLib::Variant;

constexpr char kSetupNode[] = "Setup";
constexpr char kUnitsField[] = "Units";
constexpr char kSoftwareVersion[] = "Software Version";
constexpr char kMovingBoatNode[] = "MovingBoat";
constexpr char kExtrapolationPrefix[] = "riverExtrapolationSettings";

// Plain ASCII ranges, so the process locale has no say in what counts as a letter.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameChar(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

constexpr char kObservationTime[] = "GaugeHeightObservationTime";

// The field names of the site texts that are no valid names as they stand; the
// stationary file also renames its gauge height and gives numbered station nodes a
// prefix.
std::string SiteFieldName(const std::string& entry, bool stationary) {
    // Without this line MatFieldNames::Take would drop the blank and give "GaugeHeight", which is
    // what the moving-boat file gets.
    if (stationary && entry == "Gauge Height") return "Gauge_Height";
    // A leading digit would otherwise get just the "p" of MatFieldNames::Take: station node "0"
    // becomes "item_0" here, not "p0".
    if (stationary && !entry.empty() && entry[0] >= '0' && entry[0] <= '9') return "item_" + entry;
    if (entry == "Site Name") return "Site_Name";
    if (entry == "Station Number") return "Station_Number";
    if (entry == "Boat/Motor") return "Boat_Motor";
    if (entry == "Meas. Number") return "Meas_Number";
    return entry;
}

// The entries of a node that become fields ("Software Version" is never exported).
int FieldEntries(const CollectionRef& node) {
    // The count declares a MATStruct's fields, so it must skip the same entry as
    // FillStructFromNode: MATStruct::Write refuses a structure with fewer fields than declared.
    int n = 0;
    for (int i = 0; i < node.Count(); ++i)
        if (node.GetName(i) != kSoftwareVersion) ++n;
    return n;
}

bool RoundedSetupValue(const std::string& name) {
    return name == "sensorDepth" || name == "screeningDistance";
}

// A number of the value's own type.
Variant SameType(const Variant& like, double x) {
    // Whole types round halves away from zero. The unsigned ones are clamped before the cast, so
    // 300.4 as VT_UI1 becomes 255 instead of wrapping to 44.
    switch (like.Type()) {
        case VexLib::VT_I4: return Variant::I4(int32_t(std::lround(x)));
        case VexLib::VT_R4: return Variant::R4(float(x));
        case VexLib::VT_UI1: return Variant::UI1(uint8_t(std::clamp<long>(std::lround(x), 0, 255)));
        case VexLib::VT_UI2:
            return Variant::UI2(uint16_t(std::clamp<long>(std::lround(x), 0, 65535)));
        default: return Variant::R8(x);
    }
}

}  // namespace

// Filters, falls back, prefixes, cuts and then makes unique, in that order. The names handed out
// stay in used_, so one object serves one structure.
std::string MatFieldNames::Take(const std::u16string& name, const std::string& fallback) {
    std::string clean;
    for (char16_t c : name)
        if (c < 0x80 && IsNameChar(char(c))) clean.push_back(char(c));
    if (clean.empty()) clean = fallback;
    if (clean.empty() || !IsLetter(clean[0])) clean.insert(clean.begin(), 'p');
    // The cut comes before the search for repeats, so two long names that agree in their first 31
    // characters are still told apart below.
    clean.resize(std::min<size_t>(clean.size(), 31));
    std::string unique = clean;
    for (int n = 2; used_.count(unique) != 0; ++n) {
        // The suffix takes its room from the base: a 31-character name keeps 29 characters before
        // "_2" and 28 before "_10".
        const std::string suffix = "_" + std::to_string(n);
        unique = clean.substr(0, 31 - suffix.size()) + suffix;
    }
    used_.insert(unique);
    return unique;
}

void MatExporter::Init(const IExportValues& values, const MatExportOptions& options) {
    // Ends a previous export first: an open file is flushed and closed and the buffer freed. The
    // time from SetCreatedOn is left alone, so it may be set before or after Init, but before the
    // file is opened.
    Clear();
    values_ = &values;
    transects_ = options.transects;
    transectRecord_ = options.transectRecord;
    transectReference_ = options.transectReference;
    onCommand_ = options.onCommand;
    stationary_ = options.stationary;
    progress_ = options.progress;
    dischargeMethod_ = options.dischargeMethod;
    // Ended() tests this value, so an exporter whose last export failed can write again.
    error_ = MatExportError::kNone;
}

void MatExporter::Clear() { file_.Release(); }

bool MatExporter::Write(MATElement& element) {
    if (Ended()) return false;
    if (file_.WriteElement(element)) return true;
    // With error_ still kNone, false means that this one element was refused and the export goes
    // on; a failed stream sets error_, and Ended() then stops the rest.
    if (file_.StreamFailed()) error_ = MatExportError::kStream;
    return false;
}

std::u16string MatExporter::CleanFieldName(std::u16string name) {
    // "Speed (m/s)" is "Speed_(m_s)" after the loop and "Speed_m_s" once the brackets are gone.
    // Neighbouring separators each give their own "_".
    std::u16string out;
    for (char16_t c : name) {
        switch (c) {
            case u' ':
            case u'#':
            case u'\u00B0':
            case u'!':
            case u'\\':
            case u'/':
            case u':':
            case u';':
            case u',':
            case u'-': out.push_back(u'_'); break;
            case u'%': out += u"Percent"; break;
            default: out.push_back(c);
        }
    }
    const size_t first = out.find_first_not_of(u'_');
    // An empty name, or one of separators alone, has no first character to keep; substr would
    // throw on npos.
    if (first == std::u16string::npos) return {};
    out = out.substr(first, out.find_last_not_of(u'_') - first + 1);
    // The brackets go after the trim, so a "_" right inside them stays: "(/s)" gives "_s".
    std::erase(out, u'(');
    std::erase(out, u')');
    return out;
}

// The position is the entry's index in the "Setup" node, so the table depends on the order of that
// node's entries: 17 gives kAliases[7], "riverExtrapolationSettings.Top.nFitType". On an empty
// answer the callers use the entry's own name.
std::string MatExporter::GetSetupAlias(int position) {
    static const char* const kAliases[] = {
        "Edges[0].DistanceToBank",
        "Edges[0].EstimatedQ",
        "Edges[0].Method",
        "Edges[1].DistanceToBank",
        "Edges[1].EstimatedQ",
        "Edges[1].Method",
        nullptr,
        "riverExtrapolationSettings.Top.nFitType",
        "riverExtrapolationSettings.Top.nEntireProfile",
        "riverExtrapolationSettings.Top.dExponent",
        "riverExtrapolationSettings.Top.nCells",
        "riverExtrapolationSettings.Bottom.nFitType",
        "riverExtrapolationSettings.Bottom.nEntireProfile",
        "riverExtrapolationSettings.Bottom.dExponent",
        "riverExtrapolationSettings.Bottom.nCells",
        "riverExtrapolationSettings.nDiscardType",
        "riverExtrapolationSettings.nDiscardCells",
        "riverExtrapolationSettings.dDiscardPercent",
    };
    if (position < 10 || position > 27 || kAliases[position - 10] == nullptr) return {};
    return kAliases[position - 10];
}

// Changes the names in the caller's tree itself. The paths of GetSetupAlias keep the long prefix
// and are found by position, so those look-ups do not depend on the renaming.
void MatExporter::RenameExtrapolationEntries(CollectionRef node) {
    if (node.IsNull()) return;
    const size_t prefix = sizeof kExtrapolationPrefix - 1;
    for (VexLib::CollectionEntry& entry : node.Get()->entries) {
        // A match anywhere in the name counts, yet the cut is at the front:
        // "riverExtrapolationSettings.Top" becomes "extrapolation.Top".
        if (entry.name.find(kExtrapolationPrefix) != std::string::npos &&
            entry.name.size() >= prefix)
            entry.name = "extrapolation" + entry.name.substr(prefix);
        if (!entry.child.IsNull()) RenameExtrapolationEntries(entry.child);
    }
}

float MatExporter::RoundTo2Decimals(double value) {
    const double x = value * 100.0;
    const double t = std::trunc(x);
    // 1.236 gives x = 123.6 and t = 123; the remaining 0.6 moves it on to 124, so 1.24. trunc cuts
    // towards zero, hence the step down for negative values: -1.236 gives -1.24.
    if (std::fabs(x - t) < 0.5) return float(t / 100.0);
    return float((x >= 0 ? t + 1 : t - 1) / 100.0);
}

// Calls itself for child nodes. On false, error_ tells whether the whole export is over or just
// this variable is lost.
bool MatExporter::FillStructFromNode(CollectionRef node, MATStruct& out, const SetupModel& setup,
                                     const std::string& nodeName) {
    // Child nodes and the unit labels come in with an empty node name, so conversion and rounding
    // touch just the direct values of "Setup".
    const bool isSetup = nodeName == kSetupNode;
    const bool metric = values_->UnitSystem() != kUnitsEnglish;
    MatFieldNames names;
    for (int i = 0; i < node.Count(); ++i) {
        const std::string entryName = node.GetName(i);
        if (entryName == kSoftwareVersion) continue;
        // An entry whose name has no usable character is named after its index: "p4" for the fifth
        // entry.
        const std::string field =
            names.Take(Utf8ToUtf16(SiteFieldName(entryName, stationary_)), "p" + std::to_string(i));
        std::unique_ptr<MATElement> element;
        CollectionRef child = node.GetChildAt(i);
        if (!child.IsNull()) {
            // The field's element carries no name of its own; the parent structure holds it in its
            // name block.
            auto sub = std::make_unique<MATStruct>("", FieldEntries(child));
            if (!FillStructFromNode(child, *sub, setup, "")) return false;
            element = std::move(sub);
        } else {
            Variant value = node.GetValueAt(i);
            // Microseconds since 2000-01-01, as seconds.
            if (stationary_ && entryName == kObservationTime)
                value = Variant::R8(double(value.ToInt64()) / 1000000.0);
            if (isSetup) {
                const uint16_t type = value.Type();
                if (!metric &&
                    (type == VexLib::VT_I4 || type == VexLib::VT_R4 || type == VexLib::VT_R8 ||
                     type == VexLib::VT_UI1 || type == VexLib::VT_UI2)) {
                    // The index also counts a skipped software version, so it is the true position
                    // in the node that the alias table expects.
                    std::string path = GetSetupAlias(i);
                    if (path.empty()) path = entryName;
                    const ZtsValue english =
                        setup.ConvertToEnglishUnits(path.c_str(), ZtsValue(value.ToDouble()));
                    // Without an English value the number stays as it is. SameType keeps the
                    // variable's MATLAB class the same in both unit systems.
                    if (!english.IsNoData()) value = SameType(value, english.ToDouble());
                }
                // Comes after the conversion, so that the value in the exported unit is the one
                // rounded.
                if (!stationary_ && value.Type() == VexLib::VT_R4 && RoundedSetupValue(entryName))
                    value = Variant::R4(RoundTo2Decimals(value.ToDouble()));
            }
            std::unique_ptr<MATArray> array;
            if (CreateArrayFromVariant("", value, array) != kMatOk) {
                // A value the format cannot hold ends the export.
                error_ = MatExportError::kUnsupportedValue;
                return false;
            }
            element = std::move(array);
        }
        if (out.AddField(field, std::move(element)) != kMatOk) return false;
    }
    return true;
}

bool MatExporter::WriteSettingsNode(const std::string& name, CollectionRef node,
                                    const SetupModel& setup) {
    const bool isSetup = name == kSetupNode;
    // "Setup" declares one field more than its entries, for the "Units" structure added last.
    const int fields = FieldEntries(node);
    MatFieldNames variableName;
    MATStruct variable(variableName.Take(Utf8ToUtf16(name), "Settings"),
                       fields + (isSetup ? 1 : 0));
    if (!FillStructFromNode(node, variable, setup, name)) return false;
    if (isSetup) {
        // One unit label per setup value, under the same names.
        CollectionRef units;
        for (int i = 0; i < node.Count(); ++i) {
            std::string path = GetSetupAlias(i);
            if (path.empty()) path = node.GetName(i);
            const int32_t id = setup.IdFromName(path.c_str());
            // An entry without a catalogue id gets an empty label, which is written as a 1 x 0
            // text, so the label still has its field.
            const std::u16string label = id < 0 ? std::u16string() : values_->SetupUnitLabel(id);
            units.Get()->entries.push_back(
                {node.GetName(i), Variant::Text(Utf16ToUtf8(label)), CollectionRef(nullptr)});
        }
        auto unitsStruct = std::make_unique<MATStruct>("", units.Count());
        if (!FillStructFromNode(units, *unitsStruct, setup, "")) return false;
        if (variable.AddField(kUnitsField, std::move(unitsStruct)) != kMatOk) return false;
    }
    return Write(variable);
}

bool MatExporter::OpenFile(IFileStream& stream, size_t samples) {
    // 4 samples ask for 64000 bytes and get the minimum of 65536; 10 samples get 160000.
    const size_t capacity = std::max(kMinimumCapacity, kBytesPerSample * samples);
    // Open builds the header from this time, so it has to be set first.
    file_.createdOn = createdOn_;
    if (file_.Open(&stream, capacity, capacity / 2)) return true;
    error_ = MatExportError::kOpen;
    // Open takes the stream before it can fail, so Close is still needed to close it.
    file_.Close();
    return false;
}

void MatExporter::WriteSettingsVariables(CollectionRef& settings, const SetupModel& setup) {
    // Field names are read from the entries, so the renaming has to come before the first
    // variable.
    RenameExtrapolationEntries(settings);
    for (int i = 0; i < settings.Count() && !Ended(); ++i) {
        CollectionRef child = settings.GetChildAt(i);
        const std::string name = settings.GetName(i);
        // Top-level entries that are plain values are skipped too. The answer of WriteSettingsNode
        // is not used: a refused variable is left out, and Ended() in the loop condition catches
        // the errors that stop the export.
        if (child.IsNull() || (!stationary_ && name == kMovingBoatNode)) continue;
        WriteSettingsNode(name, child, setup);
    }
}

bool MatExporter::CloseFile() {
    // Close runs even after an earlier error, and that first error is kept as the reason.
    if (!file_.Close() && !Ended()) error_ = MatExportError::kStream;
    return !Ended();
}

namespace {

int32_t GreatestCellCount(const IExportRecords& records) {
    int32_t cells = 0;
    for (int i = 0; i < records.Count(); ++i) cells = std::max(cells, records.RecordedCells(i));
    return cells;
}

}  // namespace

bool MatExporter::WriteFile(IFileStream& stream, CollectionRef& settings, const SampleList& samples,
                            const SetupModel& setup) {
    const RiverExportRecords records(samples);
    if (!OpenFile(stream, size_t(records.Count()))) return false;
    WriteSettingsVariables(settings, setup);
    // SystemBlock(0) needs a first record; without samples the file holds the settings alone.
    if (records.Count() > 0 && !Ended()) {
        const int32_t maxCells = GreatestCellCount(records);
        WriteTransformationMatrices(records.SystemBlock(0));
        for (int32_t group = 11000; group <= 11012 && !Ended(); ++group)
            if (group != 11005) WriteParameterGroup(group, records, maxCells);
        if (!Ended()) WriteRawGps(records);
    }
    return CloseFile();
}

bool MatExporter::WriteStationFile(IFileStream& stream, CollectionRef& settings,
                                   const IExportRecords& stations, const IExportRecords& samples,
                                   const SetupModel& setup) {
    if (!OpenFile(stream, size_t(samples.Count()))) return false;
    WriteSettingsVariables(settings, setup);
    // One step before the groups, 13 for each of the two passes and a final one: 1 + 26 + 1 = 28.
    // The last call reports 28 of 28 even when the export ended early.
    constexpr uint32_t kSteps = 2 + 2 * 13;
    uint32_t step = 1;
    auto progressed = [&] {
        if (progress_) progress_->SetProgress(step++, kSteps);
    };
    progressed();
    if (samples.Count() > 0 && !Ended()) {
        // One cell count serves the station and the raw structures.
        const int32_t maxCells = GreatestCellCount(samples);
        WriteTransformationMatrices(samples.SystemBlock(0));
        // The progress call sits in the loop's increment, so it also runs after a group that could
        // not be written.
        for (int32_t group = 11000; group <= 11012 && !Ended(); ++group, progressed())
            WriteParameterGroup(group, stations, maxCells, u"Station");
        for (int32_t group = 11000; group <= 11012 && !Ended(); ++group, progressed())
            WriteParameterGroup(group, samples, maxCells, u"Raw");
    }
    const bool closed = CloseFile();
    if (progress_) progress_->SetProgress(kSteps, kSteps);
    return closed;
}

}  // namespace tessaro
