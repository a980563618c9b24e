// ContourLayer and ContourLegendLayer: the cells of a contour plot and its colour bar.
//
// A contour is a list of columns, one per drawn sample, each a stack of equal cells
// with one value and one validity flag per cell. The layer paints every cell as an
// opaque rectangle in the colour the scale gives its value (the invalid colour for a
// flagged cell), leaves white cells unpainted and, for speed on dense transects, skips
// a cell that falls inside the pixels the previous column already painted unless it
// lies wholly inside the plot rectangle. The legend layer draws the scale as a
// gradient bar with numbers and a title in one corner of the plot.
//
// A column may leave its values to the layer's column source: it then holds only its
// extent and cell count, and the source fills its values the first time a draw paints
// one of its pixels or a hit test or value lookup lands in it. A long transect with
// many columns to a pixel thus reads the cells of the columns the picture shows only.
//
// The layer owns its columns; the colour scale and the column source are borrowed from
// the handler, which keeps them alive while the layers draw. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/node_storage.h"
#include "plot/axes.h"
#include "plot/color_scale.h"
#include "plot/graphics_layer.h"

namespace tessaro {

struct ContourColumn {
    double xLeft = 0, xRight = 0;  // data units
    double yTop = 0, yBottom = 0;  // the first cell's top and the last cell's bottom
    double cellHeight = 0;
    std::vector<float> values;   // one per cell
    std::vector<uint8_t> flags;  // one per cell; non-zero: no valid value
    // A column whose values the layer's source gives: its key for the source and its
    // number of cells (pending while the values are not filled yet).
    int32_t sourceKey = -1;
    size_t pendingCells = 0;
    bool pending = false;

    // The column's number of cells, filled or not.
    size_t CellCount() const { return pending ? pendingCells : values.size(); }

    // A day's contour holds a column per sample: the columns come from node storage, so
    // building one touches a few huge pages rather than thousands of small ones.
    static void* operator new(size_t bytes) { return NodeStorage::Take(bytes); }
    static void operator delete(void* column, size_t bytes) noexcept {
        NodeStorage::Give(column, bytes);
    }
};

// Gives the values of columns left to it (see ContourColumn::pending).
class ContourColumnSource {
public:
    virtual ~ContourColumnSource() = default;
    // Fills the column's values and flags for its key; false leaves them empty (the
    // column is then drawn as empty).
    virtual bool FillColumn(int32_t key, ContourColumn& column) = 0;
};

class ContourLayer : public IGraphicsLayer {
public:
    explicit ContourLayer(const ColorScale* scale = nullptr)
        : IGraphicsLayer(kContour), scale_(scale) {}

    void Clear() override { columns_.clear(); }
    void Draw(platform::ui::Graphics& g, int left, int top, int right, int bottom,
              int rotation) override;
    // The data point under the pixel, and the first column (in list order) whose cells
    // hold it with the cell index and the cell's stored value (its flag is not looked
    // at). False when no column holds the point (the data point is still written).
    bool HitTest(int x, int y, LayerHit* result) override { return HitTest(x, y, true, result); }
    // The same for columns laid out in either direction: with increasing a column holds
    // xLeft <= x < xRight, otherwise xRight < x <= xLeft (a station list whose
    // locations decrease has each column's start to the right of its end).
    bool HitTest(int x, int y, bool increasing, LayerHit* result);
    bool Contains(int x, int y) override { return true; }

    // Appends the column (the layer takes it) and answers it; null for a null column.
    ContourColumn* AddColumn(std::unique_ptr<ContourColumn> column);
    // Deletes count columns from index on, the count cut to the end; a bad index or a
    // count below 1 changes nothing.
    void RemoveColumns(int index, int count);
    void RemoveColumn(int index) { RemoveColumns(index, 1); }
    // Room for n more columns.
    void Reserve(size_t n) { columns_.reserve(columns_.size() + n); }
    void ShrinkToFit() { columns_.shrink_to_fit(); }
    // The cell's value widened to double; false outside the list, for a negative cell
    // or one at or past the column's cell count, and for a flagged cell.
    bool GetCellValue(int column, int cell, double* value) const;
    // The source of the pending columns' values (borrowed; null: pending columns stay
    // empty).
    void SetColumnSource(ContourColumnSource* source) { source_ = source; }

    const std::vector<std::unique_ptr<ContourColumn>>& Columns() const { return columns_; }
    const ColorScale* colorScale() const { return scale_; }
    void SetColorScale(const ColorScale* scale) { scale_ = scale; }
    // The colour reference of flagged cells (white: left unpainted).
    uint32_t invalidColor() const { return invalidColor_; }
    void SetInvalidColor(uint32_t colorRef) { invalidColor_ = colorRef; }

private:
    // The column's values from the source when they are pending (a column is asked once).
    void FillPending(ContourColumn& column) const;

    const ColorScale* scale_;
    std::vector<std::unique_ptr<ContourColumn>> columns_;
    uint32_t invalidColor_ = 0;
    ContourColumnSource* source_ = nullptr;
};

class ContourLegendLayer : public IGraphicsLayer {
public:
    explicit ContourLegendLayer(const ColorScale* scale = nullptr);

    // Keeps the plot font, and gives the colour bar's numbers an 8-point "Arial" of the
    // layer's own.
    void SetFont(const platform::ui::Font* font) override;
    void Draw(platform::ui::Graphics& g, int left, int top, int right, int bottom,
              int rotation) override;
    // Inside the legend of the last draw (also after the corner was set to 0).
    bool Contains(int x, int y) override { return rect_.Contains({x, y}); }

    void SetNumberFormat(const LabelNumberFormat& format) {
        axis_.SetNumberFormat(format.digits, format.leadingZero, format.grouping, format.decimalSep,
                              format.thousandSep, format.negativeOrder);
    }
    const LabelNumberFormat& numberFormat() const { return axis_.numberFormat(); }
    void SetTitle(const std::u16string& title) { title_ = title; }
    const std::u16string& title() const { return title_; }
    int32_t corner() const { return corner_; }
    void SetCorner(int32_t corner) { corner_ = corner; }
    int32_t inset() const { return inset_; }
    void SetInset(int32_t pixels) { inset_ = pixels; }
    void SetBackground(uint32_t colorRef) { background_ = colorRef; }
    void SetColorScale(const ColorScale* scale) { scale_ = scale; }
    const platform::ui::Rect& rect() const { return rect_; }
    // The colour bar of the last draw (empty without one).
    const platform::ui::Rect& barRect() const { return bar_; }
    const XAxis& axis() const { return axis_; }
    // The tick step of the colour bar's numbers in the last draw.
    double tickStep() const { return axisRange_.step; }

private:
    // step, doubled until the bar's numbers in the layer's font leave room between them.
    double LegibleTickStep(platform::ui::Graphics& g, double lo, double hi, double step,
                           int barWidth) const;

    const ColorScale* scale_;
    int32_t corner_ = 1;
    int32_t inset_ = 4;
    uint32_t background_ = 0xFFFFFF;
    XAxis axis_;
    AxisRange axisRange_;
    platform::ui::Rect rect_;
    platform::ui::Rect bar_;
    platform::ui::Font ownFont_;
    std::u16string title_;
};

// The width of the colour-bar legend for a plot width: the larger of 100 and a fifth of
// it, truncated.
int ContourLegendWidth(int plotWidth);

}  // namespace tessaro
