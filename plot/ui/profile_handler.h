// ProfileHandler: the vertical profile of one sample. The profiled quantity (velocity
// by default) on x against depth on y, one line per component, a translucent band of
// one standard deviation round each velocity line, the water below the bed greyed out,
// a legend naming the components, coloured bars for the signal level ("Vb Signal") and,
// for the discharge profile, the fitted curves of the top, middle and bottom zones.
//
// Which sample is shown follows the session's cursor, or on the edges page the last
// edge sample of one bank up to the cursor (the step mode). Lifecycle as the contour
// handler: CreateLayers, SetLayout, SetSession; updates from session and catalogue
// events, deferred while the page is hidden and caught up at event 12. The layers
// belong to the plot window; the colour scale and the legend entries it builds to the
// handler. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "catalogue/display_settings.h"
#include "plot/color_scale.h"
#include "plot/ui/graph_handler.h"
#include "processing/sample_record.h"

namespace tessaro {

class ElementLayer;
class GridLayer;
class LegendLayer;
class LineLayer;

class ProfileHandler : public IGraphHandler {
public:
    ProfileHandler() = default;
    ~ProfileHandler() override;

    // Attach, the right-axis band 2 pixels wide, the layers "elementlayer1",
    // "gridlayer", "elementlayer2", "linelayer" (profile mode) and "legendlayer", the
    // signal colour scale, right y axis off, step mode 0, both ranges 0 to 0 with step
    // 1 and 1 decimal, and the parameter choices.
    void CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph);

    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t code, int32_t value) override;
    void Update() override;

    int32_t OnLButtonDblClk(int x, int y, bool* handled) override { return AxisDoubleClick(x, y); }
    int32_t OnRButtonDown(int x, int y, bool* handled) override;

    // 0 the sample at the cursor; 1 the last start-edge sample up to the cursor; 2 the
    // last end-edge sample; 5 and 6 the left-bank and right-bank edge (by the start
    // edge).
    int32_t stepMode() const { return stepMode_; }
    void SetStepMode(int32_t mode) { stepMode_ = mode; }
    // The index of the sample the mode shows in the list (-1 when none qualifies).
    static int PickSample(const SampleList& list, int32_t mode, int32_t startEdge);

    const ColorScale& colorScale() const { return scale_; }
    LineLayer* lineLayer() const { return line_; }
    ElementLayer* lowerElements() const { return lower_; }
    ElementLayer* upperElements() const { return upper_; }
    LegendLayer* legendLayer() const { return legend_; }
    const std::vector<LegendItem>& legendEntries() const { return entries_; }
    const AxisRange& xRange() const { return xRange_; }
    const AxisRange& yRange() const { return yRange_; }

private:
    void AddExtrapolationCurve(const SampleRecord& sample, int32_t fit, double& xMin, double& xMax);

    ColorScale scale_;
    GridLayer* grid_ = nullptr;
    LineLayer* line_ = nullptr;
    ElementLayer* lower_ = nullptr;
    ElementLayer* upper_ = nullptr;
    LegendLayer* legend_ = nullptr;
    std::vector<LegendItem> entries_;
    int32_t stepMode_ = 0;
};

// The text an SNR legend title carries for a water-profiling mode (0 to 4; others
// add nothing).
std::u16string WaterModeText(int mode);

// The 20 values of a fitted zone of a sample's discharge profile, top first, and the
// depth of each (display units: 10138 and 10059 scales given); false for a sample
// without a result. fit: 10140 top, 10139 power law (middle), 10141 bottom.
bool ExtrapolationCurve(const SampleRecord& sample, int32_t fit, double valueScale,
                        double depthScale, std::vector<double>& values,
                        std::vector<double>& depths);

}  // namespace tessaro
