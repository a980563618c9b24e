/*
 * Lets the user load two result files and hands the texts made from them to the application. Each
 * open button asks for a path through AskFile, passes it to files_ and refreshes the scores or the
 * verdict on screen. The results stay in files_ until OK copies them to the application, so
 * opening a file alone does not change the application's texts.
 */
#include "dialogs/ui/dlg_results.h"

#include <charconv>

#include "app/ui/application.h"
#include "base/localizer.h"
#include "platform/ui/file_dialog.h"

namespace tessaro {

namespace ui = platform::ui;

DlgResults::~DlgResults() { Destroy(); }

ui::DialogTemplate DlgResults::Template() {
    ui::DialogTemplate t;
    t.caption = "Enter Results";
    t.cx = 230;
    t.cy = 128;
    // The two score fields only show values: ShowScores writes them and the user cannot type in
    // them.
    const uint32_t disabled = ui::kStyleVisible | ui::kCtlDisabled;
    t.items = {
        {ui::ControlKind::Button, kOpenCompass, 7, 7, 216, 14, "", ui::kStyleVisible, 26706},
        {ui::ControlKind::Static, kMLabel, 12, 28, 40, 8, "", ui::kStyleVisible, 26708},
        {ui::ControlKind::Edit, kMScore, 54, 26, 50, 12, "", disabled | ui::kCtlReadOnly},
        {ui::ControlKind::Static, kQLabel, 120, 28, 40, 8, "", ui::kStyleVisible, 26709},
        {ui::ControlKind::Edit, kQScore, 162, 26, 50, 12, "", disabled | ui::kCtlReadOnly},
        {ui::ControlKind::Button, kOpenSystemTest, 7, 48, 216, 14, "", ui::kStyleVisible, 26707},
        {ui::ControlKind::Static, kVerdict, 12, 67, 210, 30, ""},
        {ui::ControlKind::DefButton, kOk, 60, 106, 50, 14, "", ui::kStyleVisible, 25001},
        {ui::ControlKind::Button, kCancel, 120, 106, 50, 14, "", ui::kStyleVisible, 25002},
    };
    return t;
}

bool DlgResults::OnInitDialog() {
    CenterOnParent();
    SetText(Localizer::LoadStringUtf8(kStringCaption));
    SetItemText(kMScore, "0");
    SetItemText(kQScore, "0");
    EnableItem(kMScore, false);
    EnableItem(kQScore, false);
    SetItemText(kVerdict, Localizer::LoadStringUtf8(ResultsFiles::kStringNotLoaded));
    return true;
}

// The one string is both the title of the open dialog and the name of its file filter. An empty
// return means that nothing was chosen, and the callers then leave the loaded results as they are.
std::string DlgResults::AskFile(uint32_t title) {
    VexLib::CollectionRef files = app_.Settings().Root().GetNode("Files");
    const std::string name = Localizer::LoadStringUtf8(title);
    ui::OpenFileOptions options;
    options.title = name;
    options.filter = name + "|*.txt|";  // the toolkit adds " (*.txt)"
    options.initialFolder = files.GetValue("DefaultPath", VexLib::Variant::Text("")).ToText();
    const std::vector<std::string> chosen = ui::AskOpenFileNames(this, options);
    if (chosen.empty()) return std::string();
    // The folder is kept with its closing slash: "/data/cal/a.txt" stores "/data/cal/". A path
    // without a slash leaves the setting alone. The setting is written as soon as a file is
    // chosen, so it stays changed even if this dialog is cancelled later.
    const size_t slash = chosen.front().find_last_of('/');
    if (slash != std::string::npos)
        files.SetValue("DefaultPath", VexLib::Variant::Text(chosen.front().substr(0, slash + 1)));
    return chosen.front();
}

void DlgResults::ShowScores() {
    char m[32];
    // to_chars ignores the locale, so the score has a decimal point in every language, with two
    // decimals: 1.5 shows as "1.50". It writes no terminating zero, which is why the string is
    // built from the range up to r.ptr.
    const auto r = std::to_chars(m, m + sizeof m, files_.MScore(), std::chars_format::fixed, 2);
    SetItemText(kMScore, std::string(m, r.ptr));
    SetItemText(kQScore, std::to_string(files_.QScore()));
}

bool DlgResults::OnCommand(int id, int code) {
    switch (id) {
        case kOpenCompass: {
            const std::string path = AskFile(kStringCompassFiles);
            if (path.empty()) return true;
            files_.OpenCompassCalFile(path);
            ShowScores();
            return true;
        }
        case kOpenSystemTest: {
            const std::string path = AskFile(kStringSystemTestFiles);
            if (path.empty()) return true;
            files_.OpenSystemTestFile(path);
            // The verdict changes only when a system test is loaded; otherwise the text already
            // shown stays.
            if (files_.SystemTestLoaded()) SetItemText(kVerdict, files_.VerdictText());
            return true;
        }
        case kOk:
            app_.compassCalResultText = files_.CompassText();
            app_.systemTestResultText = files_.SystemTestText();
            EndDialog(ui::kIdOk);
            return true;
        case kCancel:
        case ui::kIdCancel:
            // Cancel also replaces texts that an earlier OK of this dialog had stored.
            app_.compassCalResultText = Localizer::LoadStringUtf8(ResultsFiles::kStringNotLoaded);
            app_.systemTestResultText = app_.compassCalResultText;
            EndDialog(ui::kIdCancel);
            return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
