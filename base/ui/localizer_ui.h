// The window side of the Localizer: dialogs translated control by control (a
// control's string id is its control id), message boxes with translated buttons,
// tooltip texts and number fields in the chosen locale. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "base/localizer.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace tessaro {

class LocalizerUi {
public:
    // Makes the string tables in the current language the source of every text the
    // interface layer takes by string id.
    static void InstallStringSource();

    // The window's caption becomes string id (empty when there is none).
    static void SetWindowTextFromString(platform::ui::Window& window, uint32_t id);
    // A control with a positive id gets the string of that id as its text.
    static void TranslateControl(platform::ui::Window& parent, int controlId);
    // Caption from captionId, then every control of the window.
    static void TranslateDialog(platform::ui::Window& window, uint32_t captionId);

    // A message box whose buttons show strings 25001..25009 of the current language.
    static int MessageBox(platform::ui::Window* owner, const std::string& text, const std::string& caption,
                          unsigned type);
    static int MessageBoxFromStrings(platform::ui::Window* owner, uint32_t textId, uint32_t captionId,
                                     unsigned type);

    // Fills a tooltip request with the string of the tool's id (tool 27258 shows
    // string 27191), cut to the request's 80 characters.
    static void LocalizeTooltipText(platform::ui::Notify& request);

    static void SetDlgItemNumber(platform::ui::Window& dialog, int item, double x, int decimals);
    // Empty when the number cannot be formatted.
    static void SetDlgItemLocalNumber(platform::ui::Window& dialog, int item, double x, int decimals,
                                      const Localizer& localizer);
    static double GetDlgItemNumber(const platform::ui::Window& dialog, int item);
    static double GetDlgItemLocalNumber(const platform::ui::Window& dialog, int item, const Localizer& localizer);
};

}  // namespace tessaro
