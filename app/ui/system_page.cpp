#include "app/ui/system_page.h"

#include <charconv>
#include <cstdio>

#include "app/ui/application.h"
#include "app/ui/panel_texts.h"
#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/text.h"
#include "base/time_base.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/site_information.h"
#include "measurement/session.h"
#include "platform/ui/html/html_dom.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr PanelText kSystemPageTexts[] = {
    {"aPrint", 26892},
    {"spanFile", 26830},
    {"divPage", 26788},
    {"divCompleteSteps", 26789},
    {"spanSystemConfigurationStep", 26797},
    {"spanSystemConfiguration", 26798},
    {"spanRecorderStep", 26812},
    {"spanRecorder", 26813},
    {"aDownloadAll", 26814},
    {"aDownloadSelected", 26815},
    {"aFormatRecorder", 26817},
    {"tdName", 26818},
    {"tdDate", 26819},
    {"tdSize", 26820},
    {"spanUtilitiesStep", 26821},
    {"spanUtilities", 26822},
    {"aBeamCheck", 26825},
    {"aUpdateFirmware", 26827},
    {"aChooseGpsApp", 26828},
    {"spanDownloadRawData", 26816},
    {"aLoopMethod", 26091},
    {"aSmbaMethod", 26094},
};
constexpr uint32_t kStringSystemType = 26784;
constexpr uint32_t kStringSerialNumber = 26785;
constexpr uint32_t kStringFirmware = 26786;
constexpr uint32_t kStringTotalSpace = 25232;
constexpr uint32_t kStringFreeSpace = 25233;
constexpr uint32_t kStringFreePercent = 25234;
// The recorder reports its space only while it holds fewer files than this.
constexpr uint32_t kMaxFilesWithSpace = 100001;

ui::HtmlElement* Find(ui::HtmlDocument& page, const char* id) { return page.FindById(id); }

std::string SystemPageDecimal(int64_t n) { return std::to_string(n); }

void AddInfoRow(ui::HtmlElement* table, const std::string& label, const std::string& value) {
    ui::HtmlElement* row = table->AppendElement("tr");
    row->SetAttribute("valign", "top");
    for (const std::string* text : {&label, &value}) {
        ui::HtmlElement* cell = row->AppendElement("td");
        cell->SetAttribute("width", "50%");
        cell->SetText(*text);
    }
}

// The program's version into the site block, and the block to the instrument: only
// once the instrument's own block was read (a block never read would overwrite its
// site texts with empty fields) and only when the field does not hold it already.
void StoreSoftwareVersion(Session& session, IStatusHandler* status) {
    SiteInformation& site = session.Transect().siteInfo;
    const uint16_t version = session.SystemInfo().definitionVersion;
    const std::u16string ours = Utf8ToUtf16(Application::GetSoftwareVersionText());
    std::u16string stored;
    site.GetField(kSiteSoftwareVersion, stored, version);
    if (stored == ours) return;
    if (site.SetField(kSiteSoftwareVersion, ours, version)) session.PutSiteInfoToInstrument(status);
}

std::string DateTimeText(int64_t stamp, const Localizer& language) {
    char16_t out[Localizer::kMaxString];
    language.FormatDateTime(StampToSystemTime(stamp), out, Localizer::kMaxString);
    return Utf16ToUtf8(out);
}

// True when the name starts with the prefix (letter case ignored) and goes on after it.
bool ExtendsPrefix(const std::string& name, const char* prefix) {
    return name.size() > std::char_traits<char>::length(prefix) &&
           StartsWithNoCase(name.c_str(), prefix);
}

// Recorder files the page leaves out: the instrument's own diagnostics files outside
// the diagnostics mode, raw-data files without an administrator level. A file named
// just like the prefix is an ordinary file.
bool IsHiddenFile(const std::string& name, const SystemPageState& state) {
    if (ExtendsPrefix(name, "RiverAdp") && state.diagnosticsMode == 0) return true;
    return ExtendsPrefix(name, "rawData") && state.adminLevel == 0;
}

}  // namespace

std::string FormatByteSize(uint64_t bytes) {
    constexpr uint64_t kKb = 1024, kMb = kKb * 1024, kGb = kMb * 1024;
    double value = double(bytes);
    uint32_t unit = 26644;
    if (bytes > kGb) value /= double(kGb), unit = 26641;
    else if (bytes > kMb) value /= double(kMb), unit = 26642;
    else if (bytes > kKb) value /= double(kKb), unit = 26643;
    char number[32];
    const auto r =
        std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 2);
    return Localizer::LoadStringUtf8(unit, std::string(number, r.ptr));
}

uint32_t FreePercent(uint64_t freeSpace, uint64_t totalSpace) {
    return totalSpace == 0 ? 0 : uint32_t(freeSpace * 100 / totalSpace);
}

void FillRecorderFiles(ui::HtmlDocument& page, Session& session, const SystemPageState& state,
                       const Localizer& language) {
    ui::HtmlElement* table = Find(page, "tblFiles");
    // The parser puts a table's rows into its body.
    if (table)
        for (const auto& child : table->Children())
            if (child->Tag() == "tbody") {
                table = child.get();
                break;
            }
    if (table) {
        // Every row after the header row goes.
        bool first = true;
        std::vector<ui::HtmlElement*> rows;
        for (const auto& child : table->Children()) {
            if (child->IsText() || child->Tag() != "tr") continue;
            if (first) first = false;
            else rows.push_back(child.get());
        }
        for (ui::HtmlElement* row : rows) row->Remove();
    }
    const RecorderFileList& files = session.RecorderFiles();
    session.recorderSelected.assign(files.size(), 0);
    for (size_t i = 0; table && i < files.size(); ++i) {
        const ZfsFileEntry& file = files[i];
        if (IsHiddenFile(file.name, state)) continue;
        // The row's value is the entry's position in the whole list, hidden ones counted.
        const std::string position = SystemPageDecimal(int64_t(i));
        ui::HtmlElement* row = table->AppendElement("tr");
        row->SetAttribute("role", "option");
        row->SetAttribute("value", position);
        row->SetAttribute("class", "RecorderRow");
        row->SetAttribute("selected", "1");
        ui::HtmlElement* box = row->AppendElement("td")->AppendElement("input");
        box->SetAttribute("type", "checkbox");
        box->SetAttribute("href", "SelectFile");
        box->SetAttribute("param1", position);
        row->AppendElement("td")->SetText(file.name);
        row->AppendElement("td")->SetText(DateTimeText(file.time, language));
        row->AppendElement("td")->SetText(FormatByteSize(file.size));
    }
    if (table && files.empty()) {
        ui::HtmlElement* row = table->AppendElement("tr");
        row->SetAttribute("class", "FileRow");
        row->AppendElement("td");
    }
    const Session::RecorderVolume& volume = session.recorderVolume;
    char percent[16];
    std::snprintf(percent, sizeof percent, "%u%%",
                  FreePercent(volume.freeSpace, volume.totalSpace));
    SetPanelText(page, "divDisplayRecorderSpace",
                 Localizer::LoadStringUtf8(kStringTotalSpace) + FormatByteSize(volume.totalSpace) +
                     Localizer::LoadStringUtf8(kStringFreeSpace) +
                     FormatByteSize(volume.freeSpace) +
                     Localizer::LoadStringUtf8(kStringFreePercent, percent));
    SetPanelHidden(page, "divDisplayRecorderSpace", volume.fileCount >= kMaxFilesWithSpace);
}

void FillSystemPage(ui::HtmlDocument& page, Session& session, const SystemPageState& state,
                    const Localizer& language, IStatusHandler* status) {
    SetPanelTexts(page, kSystemPageTexts);
    if (state.firmwareLinkHidden) SetPanelText(page, "aUpdateFirmware", "");

    if (ui::HtmlElement* table = Find(page, "tblSystemInfo")) {
        table->RemoveChildren();
        const ZcpSystemInfo& info = session.SystemInfo();
        // The first text names the system type; the serial number is the fifth (the
        // short information's second text, the key that tells instruments apart), as the
        // beam check, the system test, the recorder and the reports name it. The
        // firmware is the definition version in hundredths.
        const std::string& type = info.texts[0];
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits,
                                       info.definitionVersion / 100.0, std::chars_format::fixed, 2);
        const std::string firmware(digits, end.ptr);
        AddInfoRow(table, Localizer::LoadStringUtf8(kStringSystemType), type);
        AddInfoRow(table, Localizer::LoadStringUtf8(kStringSerialNumber), info.texts[4]);
        AddInfoRow(table, Localizer::LoadStringUtf8(kStringFirmware), firmware);
        SiteInformation& site = session.Transect().siteInfo;
        if (const SiteField* field = site.FindEntry(kSiteSoftwareVersion)) {
            if (state.connected && session.siteInfoRead) StoreSoftwareVersion(session, status);
            std::u16string value;
            site.GetField(kSiteSoftwareVersion, value, info.definitionVersion);
            if (!value.empty())
                AddInfoRow(table, Localizer::LoadStringUtf8(uint32_t(field->labelStringId)),
                           Utf16ToUtf8(value));
        }
    }
    FillRecorderFiles(page, session, state, language);

    SetPanelText(page, "spanFileName", Utf16ToUtf8(session.Name()));
    SetPanelHidden(page, "divFileName", state.connected);
    SetPanelHidden(page, "divRecorder", !(state.connected && !state.running));
    SetPanelHidden(page, "divUtilities", !(state.connected && !state.running));
    SetPanelHidden(page, "divStartHere", !state.connected);
    // The page is no sequence of steps: its headings carry no step numbers.
    for (const char* step :
         {"spanSystemConfigurationStep", "spanRecorderStep", "spanUtilitiesStep"})
        SetPanelHidden(page, step, true);
    SetPanelHidden(page, "divDownloadRawData", state.adminLevel < 1);
    ApplyTabletFontSize(page.Root(), kSystemPageLinks);
}

}  // namespace tessaro
