#include "plot/legend_layer.h"

#include <algorithm>
#include <cstring>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "plot/ticks.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr int32_t kLegendPitch = 10002;
constexpr int32_t kLegendRoll = 10003;
constexpr int32_t kMagneticError = 10192;
constexpr int32_t kBottomTrackVelocity = 10101;
constexpr int32_t kVelocity = 10001;
constexpr int kLegendSymbol = 10;  // symbol box and line step, pixels
constexpr size_t kMaxEntryText = 260;

// How many lines the name of an item takes (the code legends list their codes).
int NameLines(int32_t id) {
    switch (id) {
        case 10146: return 6;
        case 10147: return 7;
        case 10148: return 5;
        default: return 1;
    }
}

int TextWidth(ui::Graphics& g, const std::string& text, const ui::Font& font) {
    return text.empty() ? 0 : int(g.MeasureString(text, font).width);
}

}  // namespace

uint32_t GetSeriesColor(int32_t code) {
    switch (code) {
        case 0: return 0xFF0000;  // blue
        case 1: return 0x0000FF;  // red
        case 2: return 0x800000;  // navy
        case 3: return 0x008000;  // green
        case 4: return 0x00A5FF;  // orange
        case 5: return 0x00FFFF;  // yellow
        case 7: return 0xC80050;  // purple
        case 8: return 0xFFFF00;  // cyan
        default: return 0;        // black
    }
}

int SessionCoordinateSystem(Session* session) {
    if (!session) return 0;
    SetupBlock setup;
    std::memcpy(&setup, session->Transect().setup.CurrentBlock().data(), sizeof setup);
    return setup.coordinateSystem;
}

const ui::Font& LayerFont(const IGraphicsLayer& layer) {
    static const ui::Font kDefault;
    return layer.font() ? *layer.font() : kDefault;
}

ui::Rect CornerBox(const ui::Rect& area, int32_t corner, int w, int h) {
    const bool right = corner == kCornerTopRight || corner == kCornerBottomRight;
    const bool bottom = corner == kCornerBottomLeft || corner == kCornerBottomRight;
    const int left = right ? area.right - w : area.left;
    const int top = bottom ? area.bottom - h : area.top;
    return {left, top, left + w, top + h};
}

void DrawLegendSymbol(ui::Graphics& g, int x, int y, int width, int height, int32_t style,
                      uint32_t colorRef) {
    const ui::Color c = ui::Color::FromColorRef(colorRef);
    ui::Pen pen(c, 4.0f);
    switch (style) {
        case 0:
            g.FillRectangle(ui::Brush::Solid(c), {float(x), float(y), float(width), float(height)});
            break;
        case 1:
            g.DrawLine(pen, {float(x), float(y + height / 2)},
                       {float(x + width), float(y + height / 2)});
            break;
        case 2:
            pen.endCap = ui::LineCap::ArrowAnchor;
            g.DrawLine(pen, {float(x + width / 2), float(y + height)},
                       {float(x + width / 2), float(y)});
            break;
        default: break;
    }
}

void LegendLayer::Clear() {
    items_.clear();
    maximumEntries_ = kAllEntries;
}

LegendItem* LegendLayer::Add(LegendItem* item) {
    if (item) items_.push_back(item);
    return item;
}

bool LegendLayer::IsOneSymbolItem(const LegendItem& item) const {
    if (item.kind == kLegendTitle) return false;
    return item.kind == kLegendOneComponent || item.id == kLegendPitch || item.id == kLegendRoll ||
           item.id == kMagneticError;
}

std::vector<std::string> LegendLayer::EntryTexts(const LegendItem& item) const {
    std::vector<std::string> texts;
    if (IsOneSymbolItem(item)) return texts;  // the symbol sits on the name line
    if (item.kind == kLegendTitle || !showEntries_) return texts;
    const size_t n = std::min<size_t>(item.stops.size(), size_t(std::max(maximumEntries_, 0)));
    const std::string unit = Utf16ToUtf8(item.unit);
    const int coordinates = SessionCoordinateSystem(session_);
    for (size_t i = 0; i < n; ++i) {
        std::string text;
        if (item.id == kBottomTrackVelocity) {
            if (catalog_)
                text = Utf16ToUtf8(catalog_->GetComponentLabel(kVelocity, int(i), coordinates));
        } else if (item.kind == kLegendThresholds) {
            // Value ranges: below the second stop, between neighbours, above the last shown.
            if (i + 1 == n && (n > 1 || item.stops.size() < 2))
                text = "> " + PlainNumberText(item.stops[i].value, 1);
            else if (i == 0) text = "< " + PlainNumberText(item.stops[1].value, 1);
            else
                text = PlainNumberText(item.stops[i].value, 1) + " <> " +
                       PlainNumberText(item.stops[i + 1].value, 1);
            text += unit;
        } else if (item.kind == kLegendPerComponent) {
            text = " " + std::to_string(i + 1);
        }
        if (text.size() > kMaxEntryText - 1) text.resize(kMaxEntryText - 1);
        texts.push_back(std::move(text));
    }
    return texts;
}

void LegendLayer::Draw(ui::Graphics& g, int left, int top, int right, int bottom, int rotation) {
    if (corner_ == kCornerNone) return;
    // The plot window's clip is kept for the layers drawn after this one.
    g.Save();
    g.IntersectClip({float(left), float(top), float(right - left), float(bottom - top)});
    const int s = spacing_;
    const ui::Rect area{left + 2 * s, top + 2 * s, right - 2 * s, bottom - 2 * s};
    if (!items_.empty()) {
        const ui::Font& font = LayerFont(*this);
        struct Shown {
            const LegendItem* item;
            std::string name;
            bool oneSymbol;
            std::vector<std::string> entries;
        };
        std::vector<Shown> shown;
        int h = 2 * s, w = 0;
        for (const LegendItem* item : items_) {
            Shown one{item, Utf16ToUtf8(item->caption), IsOneSymbolItem(*item), EntryTexts(*item)};
            h += NameLines(item->id) * (s + kLegendSymbol) +
                 int(one.entries.size()) * (s + kLegendSymbol);
            w = std::max(w, TextWidth(g, one.name, font) + (one.oneSymbol ? kLegendSymbol : 0));
            for (const std::string& e : one.entries)
                w = std::max(w, TextWidth(g, e, font) + kLegendSymbol);
            shown.push_back(std::move(one));
        }
        rect_ = CornerBox(area, corner_, w + 3 * s, h);
        OpaqueBox(g, rect_, background_);
        const ui::Brush text = ui::Brush::Solid(ui::Color(color()));
        const int x0 = rect_.left + 2 * s;
        int y = rect_.top + s;
        for (const Shown& one : shown) {
            const int firstCode = one.item->stops.empty() ? 0 : one.item->stops.front().colour;
            if (one.oneSymbol)
                DrawLegendSymbol(g, x0, y + 1, kLegendSymbol, kLegendSymbol, one.item->drawStyle,
                                 GetSeriesColor(firstCode));
            g.DrawString(one.name, font, text,
                         {float(x0 + (one.oneSymbol ? kLegendSymbol : 0)), float(y), 0, 0});
            y += NameLines(one.item->id) * (s + kLegendSymbol);
            for (size_t i = 0; i < one.entries.size(); ++i) {
                DrawLegendSymbol(g, x0, y + 1, kLegendSymbol, kLegendSymbol, one.item->drawStyle,
                                 GetSeriesColor(one.item->stops[i].colour));
                g.DrawString(one.entries[i], font, text,
                             {float(x0 + kLegendSymbol), float(y), 0, 0});
                y += s + kLegendSymbol;
            }
        }
    }
    g.Restore();
}

void OpaqueBox(ui::Graphics& g, const ui::Rect& r, uint32_t backgroundRef) {
    const ui::SmoothingMode saved = g.GetSmoothingMode();
    g.SetSmoothingMode(ui::SmoothingMode::None);
    g.FillRectangle(ui::Brush::Solid(ui::Color::FromColorRef(backgroundRef)),
                    {float(r.left), float(r.top), float(r.Width()), float(r.Height())});
    g.DrawRectangle(ui::Pen(ui::Color(0xFF000000), 1.0f),
                    {float(r.left), float(r.top), float(r.Width() - 1), float(r.Height() - 1)});
    g.SetSmoothingMode(saved);
}

}  // namespace tessaro
