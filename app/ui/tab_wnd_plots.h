// The two session pages that are plots only, stacked in rows of equal height:
// - TabWndTimeSeries ("Time Series", 3072): five time-series plots of sample values:
//   depths, speeds, voltage and temperature, GPS quality, pitch and roll;
// - TabWndTransect ("Transect", 512): the depths as a time series, the boat track and
//   the velocity contour, their plot areas lined up one under the other.
// Each plot's handler listens to the page's session itself and redraws on its own; the
// page only makes the plots (with the axis choices stored in the page's layout, or the
// defaults appended to it), places them and deletes them with its window. The page
// itself ignores session and catalogue events.
//
// Lifecycle as every ITabWindow: Init -> window created (plots made once; the page never
// rebuilds them) -> resized (rows) -> destroyed (the plots with it).
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/ui/tab_window.h"
#include "platform/ui/graphics.h"

namespace tessaro {

class ContourHandler;
class TimeSeriesHandler;
class TrackHandler;

// The rows of a page of count stacked plots: the client rectangle less the margin on
// every side in count rows of the integer quotient's height; what is left over stays
// empty at the bottom. None for a count of 0.
std::vector<platform::ui::Rect> StackPlotRows(const platform::ui::Rect& client, int margin,
                                              int count);

// What both pages share: the plot font, the graph ids and the rows.
class PlotStackPage : public ITabWindow {
public:
    // The kind bits of a graph id: page id | plots already made | kind.
    static constexpr int32_t kTimeSeriesBit = 0x40;
    static constexpr int32_t kTrackBit = 0x50;
    static constexpr int32_t kContourBit = 0x20;

    // The next plot's graph id for the kind bit.
    int32_t NextGraphId(int32_t kindBit) const { return Kind() | int32_t(GraphCount()) | kindBit; }
    // Appends a time-series plot of the stored (or these default) axes; x is the
    // catalogue's common horizontal axis.
    TimeSeriesHandler* AddTimeSeries(int32_t left, int32_t right);

protected:
    bool OnPageCreate() override;
    void OnPageSize() override;
    // Makes the page's plots, in their order.
    virtual void CreatePlots() = 0;

    platform::ui::Font font_;
};

class TabWndTimeSeries final : public PlotStackPage {
public:
    static constexpr int32_t kPageId = 3072;

protected:
    void CreatePlots() override;
};

class TabWndTransect final : public PlotStackPage {
public:
    static constexpr int32_t kPageId = 512;

    TimeSeriesHandler* Depths() const;
    TrackHandler* Track() const;
    ContourHandler* Contour() const;

protected:
    void CreatePlots() override;
};

}  // namespace tessaro
