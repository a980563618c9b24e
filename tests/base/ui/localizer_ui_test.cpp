/*
 * Checks that dialogs, message boxes, tooltips and number fields take their texts and separators
 * from the current language. Each test makes its own Localizer and picks a language by number
 * before calling LocalizerUi. Dialog texts arrive in two ways: translated after creation by
 * control id, or looked up during creation through an installed string source.
 */
#include <gtest/gtest.h>

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/window.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Each control's id doubles as its string id, while the caption's id is passed separately; the
// placeholder "x" must be gone everywhere.
TEST(LocalizerUi, TranslateDialogControlByControl) {
    Localizer loc;
    loc.SetLanguage(2);
    ui::Dialog dlg;
    ui::DialogTemplate t;
    t.cx = 100;
    t.cy = 60;
    t.items = {
        {ui::ControlKind::Button, 25002, 5, 5, 40, 12, "x"},
        {ui::ControlKind::Static, 128, 5, 20, 80, 10, "x"},   // no Spanish text: English
        {ui::ControlKind::Static, 4242, 5, 35, 80, 10, "x"},  // no text at all: empty
    };
    ASSERT_TRUE(dlg.Create(nullptr, t));
    LocalizerUi::TranslateDialog(dlg, 27086);
    EXPECT_EQ(dlg.GetText(), "Resumen de caudal");
    EXPECT_EQ(dlg.GetItemText(25002), "Cancelar");
    EXPECT_EQ(dlg.GetItemText(128), "Tessaro Dido");
    EXPECT_EQ(dlg.GetItemText(4242), "");
}

TEST(LocalizerUi, TemplateTextsByStringId) {
    Localizer loc;
    loc.SetLanguage(5);
    // Has to come before Create, which resolves the ids. The button's control id is 2, but its
    // text comes from string 25002.
    LocalizerUi::InstallStringSource();
    ui::DialogTemplate t;
    t.captionId = 128;
    t.cx = 100;
    t.cy = 40;
    t.items = {{ui::ControlKind::Button, 2, 5, 5, 40, 12, "", ui::kStyleVisible, 25002}};
    ui::Dialog dlg;
    ASSERT_TRUE(dlg.Create(nullptr, t));
    EXPECT_EQ(dlg.GetText(), "Tessaro Dido");
    EXPECT_EQ(dlg.GetItemText(2), "Annuler");
    // The source would otherwise stay installed for later tests.
    ui::SetStringSource(nullptr);
}

TEST(LocalizerUi, MessageBoxButtonsAndTooltips) {
    Localizer loc;
    loc.SetLanguage(2);
    ui::MessageBoxRequest seen;
    // Answers Yes in place of a visible box and keeps the request for the checks below.
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        seen = r;
        return ui::kIdYes;
    });
    EXPECT_EQ(LocalizerUi::MessageBoxFromStrings(nullptr, 27086, 128, ui::kMbYesNo), ui::kIdYes);
    ui::ClearTestHooks();
    ASSERT_EQ(seen.buttons.size(), 2u);
    EXPECT_EQ(seen.buttons[0].second, "Sí");
    EXPECT_EQ(seen.buttons[1].second, "No");
    EXPECT_EQ(seen.text, "Resumen de caudal");
    EXPECT_EQ(seen.caption, "Tessaro Dido");

    loc.SetLanguage(0);
    ui::Notify request;
    request.code = ui::kTtnGetDispInfo;
    request.item = 27258;
    LocalizerUi::LocalizeTooltipText(request);
    EXPECT_EQ(request.text, "Load Moving Bed Method File");
    request.item = 27260;
    // A limit of 5 leaves four characters, as in a buffer whose last place holds a terminator.
    request.maxText = 5;
    LocalizerUi::LocalizeTooltipText(request);
    EXPECT_EQ(request.text, "Load");
}

TEST(LocalizerUi, NumberFields) {
    Localizer loc;
    ui::Window w;
    ASSERT_TRUE(w.Create(nullptr, {0, 0, 100, 40}, "", 0));
    w.CreateControl(ui::ControlKind::Edit, 10, {0, 0, 80, 20}, "");
    LocalizerUi::SetDlgItemNumber(w, 10, 3.14159, 2);
    EXPECT_EQ(w.GetItemText(10), "3.14");
    // Reads back the rounded text, not the 3.14159 that was written.
    EXPECT_DOUBLE_EQ(LocalizerUi::GetDlgItemNumber(w, 10), 3.14);
    loc.SetLanguage(2);
    // In Spanish the point groups thousands and the comma marks decimals; the English text further
    // down swaps them and must give the same 5678.9.
    w.SetItemText(10, "5.678,9");
    EXPECT_DOUBLE_EQ(LocalizerUi::GetDlgItemLocalNumber(w, 10, loc), 5678.9);
    LocalizerUi::SetDlgItemLocalNumber(w, 10, 1234.5, 2, loc);
    EXPECT_EQ(w.GetItemText(10), "1.234,50");
    loc.SetLanguage(0);
    w.SetItemText(10, "5,678.9");
    EXPECT_DOUBLE_EQ(LocalizerUi::GetDlgItemLocalNumber(w, 10, loc), 5678.9);
}

}  // namespace

}  // namespace tessaro
