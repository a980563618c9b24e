// TabWndEdges: the page of the two river edges of a moving-boat measurement: the
// samples taken at the left bank and at the right bank side by side, each as a track
// plot over a profile and a velocity contour. The page draws only the two bank titles
// and the shadow lines; every plot follows the session itself. Above the plots it keeps
// one statistics list per bank (ids 4006 and 4007: parameter, minimum, maximum, range,
// standard deviation), created hidden with "0" in every value cell: the titles and the
// shadow lines are placed from them.
//
// Lifecycle as every ITabWindow: Init -> window created (lists, six plots, lists
// hidden) -> resized -> destroyed (the plots with it). User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ui/tab_window.h"
#include "platform/ui/graphics.h"

namespace tessaro {

class ContourHandler;
class ProfileHandler;
class TrackHandler;

class TabWndEdges final : public ITabWindow {
public:
    static constexpr int32_t kPageId = 2816;
    static constexpr int kLeftListId = 4006;
    static constexpr int kRightListId = 4007;
    static constexpr int32_t kContourKind = 0x20;
    static constexpr int32_t kProfileKind = 0x30;
    static constexpr int32_t kTrackKind = 0x50;
    static constexpr int kListColumns = 5;

    TabWndEdges() = default;
    ~TabWndEdges() override;

    // While shown: events 1, 2, 12 and 3 (not the announcement of a new step) refresh
    // both lists.
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    // Code 1 (units, language) refreshes both lists.
    int32_t OnUiEvent(int32_t code, int32_t value) override;

    // The plots in the page's order: left-bank track, right-bank track, left-bank
    // profile, left-bank contour, right-bank profile, right-bank contour.
    TrackHandler* Track(int bank) const;
    ProfileHandler* Profile(int bank) const;
    ContourHandler* Contour(int bank) const;
    // The parameters of the two lists: "Sample", "Depth", "# Cells", "Track", "DMG".
    const std::vector<int32_t>& ListParameters() const { return parameters_; }

protected:
    bool OnPageCreate() override;
    void OnPageDestroy() override;
    void OnPageSize() override;
    void OnPaint(platform::ui::Graphics& g) override;

private:
    void CreateList(int id);
    void SetupList(int id);
    void RefreshList(int id);
    void FitColumns(int id);
    void CreateGraphs();

    std::vector<int32_t> parameters_;
    platform::ui::Font font_;
    size_t first_ = 0;  // index of the left-bank track among the page's graphs
};

// Where the page puts its lists and plots in a client rectangle with the margin, the
// lists' header height h leaving a band above them for the bank titles. graphs in the
// page's order (tracks, then left profile, left contour, right profile, right contour).
struct EdgesPageLayout {
    platform::ui::Rect leftList;
    platform::ui::Rect rightList;
    std::array<platform::ui::Rect, 6> graphs;
};
EdgesPageLayout LayOutEdgesPage(const platform::ui::Rect& client, int margin, int headerHeight);

}  // namespace tessaro
