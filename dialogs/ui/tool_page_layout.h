// What the processing-tool pages of both programs (dialogs/ui/tool_page_windows.h and
// the stationary toolbox's pages) share in their windows: the right-hand column of value
// controls that follows the page's width, the bars of buttons that stay pressed, and the
// thresholds page's controls (the moving-boat page has the composite-tracks box, the
// stationary one not; the ids differ). Each function works on the page given and keeps
// nothing. User-interface thread only.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "base/localizer.h"
#include "dialogs/tool_pages.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window.h"

namespace tessaro {

// A value control and its label (0 when it has none).
struct ToolPageRow {
    int label;
    int control;
};

// The value controls keep their width at the right edge (margin pixels inside the
// page's width), their labels end before them.
void AlignToolPageRightColumn(platform::ui::Window& page, const std::vector<ToolPageRow>& rows,
                              int width, int margin);

// A toolbar of labelled buttons that stay pressed, one per command id.
void MakeToolPageCheckBar(platform::ui::ToolBar& bar, platform::ui::Window& page, int id,
                          const platform::ui::Rect& place,
                          std::initializer_list<std::pair<int, const char*>> buttons);

// The thresholds page's controls.
struct ThresholdsControlIds {
    int minBeamSnrText, minBeamSnr, cellScreening;
    int compositeTracks;  // 0: the page has no such box
    int correlationGroup, correlationScreening;
    int methodText, method, minimumText, minimum, maximumText, maximum;
    int strengthText, strengthBar, strength;
};
// Creates them (the correlation group under the boxes) with the slider's range.
void CreateThresholdsControls(platform::ui::Window& page, const ThresholdsControlIds& ids,
                              int strengthMax);
// Shows a form's values (the number in the page's language) and reads them back.
void ShowThresholdsForm(platform::ui::Window& page, const ThresholdsControlIds& ids,
                        const ThresholdsForm& form, const Localizer& language);
ThresholdsForm ReadThresholdsForm(const platform::ui::Window& page, const ThresholdsControlIds& ids,
                                  const Localizer& language);
// Enables the page, shows the correlation group and enables its parts as e says.
void ApplyThresholdsEnables(platform::ui::Window& page, const ThresholdsControlIds& ids,
                            const ThresholdsEnables& e);

}  // namespace tessaro
