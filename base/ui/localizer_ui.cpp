/*
 * Puts the Localizer's strings and number formats into windows, converting between the UTF-8 text
 * that controls take and the UTF-16 that the number routines work on. Captions, controls, message
 * boxes and tooltips look their text up by string id at the moment of the call, so text already
 * set in a window stays as it is until it is translated again. A number field is written either in
 * the plain form or in the locale's, and is read back by the getter of the same form.
 */
#include "base/ui/localizer_ui.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Added to a button's id: id 2, Cancel, shows string 25002.
constexpr uint32_t kButtonStringBase = 25000;
constexpr uint32_t kLoadLoopMethodFileTool = 27258;
constexpr uint32_t kLoadMovingBedMethodFileText = 27191;

// However long the field's text is, at most kMaxString - 1 UTF-16 units reach the number readers.
std::u16string ItemText(const ui::Window& dialog, int item) {
    return Utf8ToUtf16(dialog.GetItemText(item)).substr(0, Localizer::kMaxString - 1);
}

}  // namespace

void LocalizerUi::InstallStringSource() {
    ui::SetStringSource([](uint32_t id) { return Localizer::LoadStringUtf8(id); });
}

void LocalizerUi::SetWindowTextFromString(ui::Window& window, uint32_t id) {
    window.SetText(Localizer::LoadStringUtf8(id));
}

void LocalizerUi::TranslateControl(ui::Window& parent, int controlId) {
    // The sign is tested before the cast to uint32_t, which would turn -1 into 4294967295.
    if (controlId > 0 && parent.HasItem(controlId))
        parent.SetItemText(controlId, Localizer::LoadStringUtf8(uint32_t(controlId)));
}

void LocalizerUi::TranslateDialog(ui::Window& window, uint32_t captionId) {
    SetWindowTextFromString(window, captionId);
    for (int id : window.ItemIds()) TranslateControl(window, id);
}

int LocalizerUi::MessageBox(ui::Window* owner, const std::string& text, const std::string& caption, unsigned type) {
    return ui::MessageBox(owner, text, caption, type,
                          [](int id) { return Localizer::LoadStringUtf8(kButtonStringBase + uint32_t(id)); });
}

int LocalizerUi::MessageBoxFromStrings(ui::Window* owner, uint32_t textId, uint32_t captionId, unsigned type) {
    return MessageBox(owner, Localizer::LoadStringUtf8(textId), Localizer::LoadStringUtf8(captionId), type);
}

void LocalizerUi::LocalizeTooltipText(ui::Notify& request) {
    const uint32_t id = uint32_t(request.item) == kLoadLoopMethodFileTool ? kLoadMovingBedMethodFileText
                                                                           : uint32_t(request.item);
    std::u16string text = Localizer::LoadStringW(id);
    // A maxText of 80 gives 79 UTF-16 units, one less for the terminator; zero or a negative
    // maxText leaves the text empty.
    const size_t limit = request.maxText > 0 ? size_t(request.maxText - 1) : 0;
    if (text.size() > limit) text.resize(limit);
    request.text = Utf16ToUtf8(text);
}

void LocalizerUi::SetDlgItemNumber(ui::Window& dialog, int item, double x, int decimals) {
    dialog.SetItemText(item, Utf16ToUtf8(Localizer::NumberText(x, decimals)));
}

void LocalizerUi::SetDlgItemLocalNumber(ui::Window& dialog, int item, double x, int decimals,
                                        const Localizer& localizer) {
    dialog.SetItemText(item, Utf16ToUtf8(localizer.LocalNumberText(x, decimals)));
}

double LocalizerUi::GetDlgItemNumber(const ui::Window& dialog, int item) {
    return Localizer::ReadNumber(ItemText(dialog, item));
}

double LocalizerUi::GetDlgItemLocalNumber(const ui::Window& dialog, int item, const Localizer& localizer) {
    return localizer.ReadLocalNumber(ItemText(dialog, item));
}

}  // namespace tessaro
