// The plot axes: IAxis and its bottom (XAxis) and side (YAxis) forms. They draw tick
// marks, locale-formatted tick labels and the title into the band the plot window
// reserves beside the plot rectangle.
//
// The plot window owns its axes and copies the locale id and number format of the
// settings into them before every draw. A tick step that is not usable (not positive,
// or more than kMaxTicks ticks over the range) is replaced by NiceTickStep for that
// draw. Labels never run into each other: when the band is too short (or too narrow)
// for a label at every tick, only every 2nd, 5th, 10th ... tick is drawn and labelled
// (SpreadTickStep), and a label that would reach past the label
// bounds (the plot window's client area) is moved inside them, or left out when it does
// not fit there or would cover a label drawn before; a strip too small for any label
// draws none. A side axis's title keeps inside the same bounds, cut with an ellipsis
// when it is longer than they are high. User-interface thread only; a range that is missing or has equal ends draws
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/graphics_layer.h"
#include "plot/ticks.h"

namespace tessaro {

class IAxis : public IGraphicsLayer {
public:
    static constexpr size_t kMaxTitle = 255;  // characters of the title

    // Copies the title, cut to kMaxTitle characters.
    void SetTitle(const std::u16string& title);
    const std::u16string& title() const { return title_; }
    uint32_t lineColor() const { return lineColor_; }
    void SetLineColor(uint32_t argb) { lineColor_ = argb; }
    int32_t tickLength() const { return tickLength_; }
    void SetTickLength(int32_t pixels) { tickLength_ = pixels; }

    void SetLocaleId(uint32_t id) { localeId_ = id; }
    uint32_t localeId() const { return localeId_; }
    // digits, leading zero, grouping, decimal separator, thousands separator, negative order.
    void SetNumberFormat(uint32_t digits, uint32_t leadingZero, uint32_t grouping, const std::u16string& decimalSep,
                         const std::u16string& thousandSep, uint32_t negativeOrder);
    const LabelNumberFormat& numberFormat() const { return format_; }

    // The area labels must stay inside (the plot window sets its client area before
    // every draw); an empty rectangle sets no bounds.
    void SetLabelBounds(const platform::ui::Rect& bounds) { labelBounds_ = bounds; }
    // The tick labels of the last draw, in the order drawn.
    const std::vector<DrawnLabel>& drawnLabels() const { return drawn_; }
    // A side axis's title as its last draw gave it (cut with an ellipsis to the label
    // bounds' height) and the box it took; empty text when none was drawn.
    const DrawnLabel& drawnTitle() const { return drawnTitle_; }

    // Pixels kept free between two labels beside each other.
    static constexpr float kLabelGap = 4.0f;
    // Pixels kept free between two labels above each other.
    static constexpr float kLabelRowGap = 1.0f;

protected:
    IAxis() : IGraphicsLayer(kAxis) {}
    const platform::ui::Font& LabelFont() const;
    // Moves the box inside the label bounds; false (nothing recorded) when it does not
    // fit them or covers a label already drawn; true after recording it.
    bool PlaceLabel(const std::string& text, platform::ui::RectF& box);

    std::u16string title_;
    uint32_t lineColor_ = 0xFF000000;
    int32_t tickLength_ = 3;
    uint32_t localeId_ = 0;  // kept for the plot window; the number format decides the text
    LabelNumberFormat format_;
    platform::ui::Rect labelBounds_{};
    std::vector<DrawnLabel> drawn_;
    DrawnLabel drawnTitle_;
};

class XAxis : public IAxis {
public:
    // Tenths: the labels show the tick values divided by 10 (an axis counted in
    // tenths reads in whole units), with the decimals that the divided step needs.
    void SetTenths(bool on) { tenths_ = on; }
    bool tenths() const { return tenths_; }
    // The value and decimals a tick's label shows.
    double LabelValue(double tick) const { return tenths_ ? tick / 10 : tick; }
    int LabelValueDecimals(int decimals, double stepUsed) const;

    void Draw(platform::ui::Graphics& g, int left, int top, int right, int bottom, int rotation) override;

private:
    bool tenths_ = false;
};

class YAxis : public IAxis {
public:
    // True: left of the plot with ticks pointing left; false: right of it.
    bool leftSide() const { return leftSide_; }
    void SetLeftSide(bool left) { leftSide_ = left; }
    void Draw(platform::ui::Graphics& g, int left, int top, int right, int bottom, int rotation) override;

private:
    bool leftSide_ = true;
};

// The tick values an axis draws for a range: the candidates from the smaller end with
// the tolerance the axis allows at each end.
std::vector<double> XAxisTicks(const AxisRange& range, double* stepUsed = nullptr);
std::vector<double> YAxisTicks(const AxisRange& range, double* stepUsed = nullptr);

// The decimals of the labels for a range drawn with a step: the range's own, or, when
// its step was replaced, at least those of the new step.
int LabelDecimals(const AxisRange& range, double stepUsed);

}  // namespace tessaro
