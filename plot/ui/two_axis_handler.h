// TwoAxisGraphHandler: the base of the graph handlers whose plot has a left and a right
// y axis, each with a quantity of its own over a shared x axis (the time series and the
// discharge series). It keeps one grid, element and line layer per side and the legend,
// the right axis's range (the left one is the base's y range), and rebuilds the plot the
// same way for every such handler: both sides drawn in turn, the legend put in its
// corner, the right grid shown only while the left axis shows "None", each side's axis
// and layers pointed at its own range.
//
// Lifecycle and ownership as IGraphHandler: the layers belong to the plot window, the
// legend items to whoever gives them. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "plot/ui/graph_handler.h"

namespace tessaro {

class ElementLayer;
class GridLayer;
class LegendLayer;
class LineLayer;
class YAxis;

class TwoAxisGraphHandler : public IGraphHandler {
public:
    ~TwoAxisGraphHandler() override;

    // Catalogue codes: 1 rebuilds; 3 with -5 takes the common x-axis parameter into the
    // layout (when the plot can lay its samples out along it) and rebuilds, 3 with this
    // graph's id rebuilds; 5 for the left or right y parameter rebuilds.
    int32_t OnUiEvent(int32_t code, int32_t value) override;

    const AxisRange& xRange() const { return xRange_; }
    const AxisRange& yRange() const { return yRange_; }
    const AxisRange& rightRange() const { return rightRange_; }
    LineLayer* leftLines() const { return lineLeft_; }
    LineLayer* rightLines() const { return lineRight_; }
    ElementLayer* leftElements() const { return elementsLeft_; }
    ElementLayer* rightElements() const { return elementsRight_; }
    GridLayer* leftGrid() const { return gridLeft_; }
    GridLayer* rightGrid() const { return gridRight_; }
    LegendLayer* legendLayer() const { return legend_; }

protected:
    // Whether the plot can take the common x-axis parameter; every one by default.
    virtual bool TakesCommonX(int32_t parameter) const { return true; }

    // One y axis with its parameter, range and layers.
    struct Side {
        int32_t parameter;
        AxisRange* range;
        YAxis* axis;
        LineLayer* lines;
        ElementLayer* elements;
        GridLayer* grid;

        // The axis and the three layers take the x range and the side's range.
        void TakeRanges(AxisRange* x) const;
    };

    // Attach, all three ranges 0 to 0 with step 1 and 1 decimal, and the layers in
    // drawing order "gridlayerleft", "gridlayerright", "elementlayerleft",
    // "elementlayerright", "linelayerleft", "linelayerright" and the legend under its
    // name.
    void CreateSideLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph,
                          const char* legendName);
    // The same over a catalogue that calls its listeners its own way (the stationary
    // one): the plot window set up from graphs, the common x-axis parameter read from
    // display, no catalogue listener (the owner hands its events to OnUiEvent).
    void CreateSideLayers(IGraphCatalog* graphs, DisplaySettings* display,
                          std::unique_ptr<IGraph> graph, const char* legendName);
    // Clears the layers, zeroes the x range when both sides show "None", draws the left
    // and then the right side, places the legend, shows the right grid only without a
    // left quantity, points each side at its range and redraws. Needs the plot window,
    // the layout and the layers (the caller checks).
    void RebuildSides(const std::function<void(const Side&)>& drawSide);
    // The y-axis double-click: over the left band the left y parameter, over the right
    // band the right one gets the scale dialog (10000 "None" gets none); its second
    // parameter is the other side's with otherSideSecond, else 10000. Answers 0.
    int32_t SideAxisDoubleClick(int x, int y, bool otherSideSecond);

    AxisRange rightRange_;
    // Where the common x-axis parameter of code 3 with -5 is read (the catalogue's).
    DisplaySettings* commonDisplay_ = nullptr;
    GridLayer* gridLeft_ = nullptr;
    GridLayer* gridRight_ = nullptr;
    ElementLayer* elementsLeft_ = nullptr;
    ElementLayer* elementsRight_ = nullptr;
    LineLayer* lineLeft_ = nullptr;
    LineLayer* lineRight_ = nullptr;
    LegendLayer* legend_ = nullptr;

private:
    void AddSideLayers(ParameterCatalog* legendCatalog, const char* legendName);
};

}  // namespace tessaro
