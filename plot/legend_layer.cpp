/*
 * Draws a plot's legend box: named items with coloured symbols and entry texts, stacked in columns
 * in one corner. Draw first turns the items into text lines and measures them, then splits them
 * into columns, sizes and places the box, and paints the text last, over the background. It leaves
 * the box in rect_ and one rectangle per item in itemRects_. Symbol and background colours have
 * red in the low byte, while the text colour is ARGB.
 */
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

// Red sits in the low byte, the order Color::FromColorRef takes, so 0xFF0000 is blue here and must
// be converted before use as ARGB. Code 6 has no case and comes out black, like unknown codes.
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

// Answers 0 without a session. The current block must hold at least sizeof setup bytes, as that
// many are copied.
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

// The box keeps its full size even when the area is smaller: 120 high at the bottom of an area
// from 4 to 104, it gets the top -16, which Draw then corrects.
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
    // Drops the pointers without deleting the items. An item must stay alive while it is listed,
    // since Draw reads through its pointer.
    items_.clear();
    maximumEntries_ = kAllEntries;
}

// A null item is passed back without being stored, which lets Draw follow the pointers unchecked.
LegendItem* LegendLayer::Add(LegendItem* item) {
    if (item) items_.push_back(item);
    return item;
}

// The title is tested first, so a title with one of these ids still gets no symbol. An item
// accepted here shows one symbol beside its first name line and gets no entry lines from
// EntryTexts.
bool LegendLayer::IsOneSymbolItem(const LegendItem& item) const {
    if (item.kind == kLegendTitle) return false;
    return item.kind == kLegendOneComponent || item.id == kLegendPitch || item.id == kLegendRoll ||
           item.id == kMagneticError;
}

// For thresholds, stops 1, 2 and 3 all shown read below 2, 2 to 3 and above 3. Limited to two
// entries they read below 2 and above 2, because the last range shown is left open. A lone stop
// reads above its value; one entry shown out of several reads below the second stop.
std::vector<std::string> LegendLayer::EntryTexts(const LegendItem& item) const {
    std::vector<std::string> texts;
    if (IsOneSymbolItem(item)) return texts;  // the symbol sits on the name line
    if (item.kind == kLegendTitle || !showEntries_) return texts;
    // A negative maximum is raised to 0 before the cast, which would otherwise turn it into a huge
    // count.
    const size_t n = std::min<size_t>(item.stops.size(), size_t(std::max(maximumEntries_, 0)));
    const std::string unit = Utf16ToUtf8(item.unit);
    const int coordinates = SessionCoordinateSystem(session_);
    // One text is stored per stop, even an empty one, because Draw pairs entry e with stops[e] for
    // its colour.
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

// An empty caption still gives one empty line, and a line break at the end gives an empty last
// one; both take up height in Draw.
std::vector<std::string> LegendLayer::NameLinesOf(const LegendItem& item) {
    std::vector<std::string> lines;
    const std::string name = Utf16ToUtf8(item.caption);
    for (size_t from = 0;;) {
        const size_t end = name.find('\n', from);
        lines.push_back(name.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return lines;
}

void LegendLayer::Draw(ui::Graphics& g, int left, int top, int right, int bottom, int rotation) {
    // This return has to stay ahead of Save: leaving between Save and Restore would keep the
    // legend's clip on the graphics.
    if (corner_ == kCornerNone) return;
    // The plot window's clip is kept for the layers drawn after this one.
    g.Save();
    g.IntersectClip({float(left), float(top), float(right - left), float(bottom - top)});
    const int s = spacing_;
    const int pitch = s + kLegendSymbol;
    const ui::Rect area{left + 2 * s, top + 2 * s, right - 2 * s, bottom - 2 * s};
    itemRects_.clear();
    if (!items_.empty()) {
        const ui::Font& font = LayerFont(*this);
        struct Shown {
            const LegendItem* item;
            std::vector<std::string> name;
            bool oneSymbol;
            std::vector<std::string> entries;
            int lines = 0, width = 0;
        };
        // A name takes as many lines as it has (the code legends list their codes on
        // lines of their own), and never fewer than its parameter reserves.
        std::vector<Shown> shown;
        for (const LegendItem* item : items_) {
            Shown one{item, NameLinesOf(*item), IsOneSymbolItem(*item), EntryTexts(*item)};
            one.lines = std::max(NameLines(item->id), int(one.name.size()));
            for (size_t k = 0; k < one.name.size(); ++k)
                one.width = std::max(one.width, TextWidth(g, one.name[k], font) +
                                                    (k == 0 && one.oneSymbol ? kLegendSymbol : 0));
            for (const std::string& e : one.entries)
                one.width = std::max(one.width, TextWidth(g, e, font) + kLegendSymbol);
            shown.push_back(std::move(one));
        }
        // Items go down a column while they fit the plot's height; the next one starts a
        // column beside it, so that no item is drawn over another or cut off at the top.
        struct Column {
            size_t first = 0, last = 0;  // items [first, last)
            int width = 0, height = 0;
        };
        std::vector<Column> columns(1);
        columns[0].height = 2 * s;
        for (size_t i = 0; i < shown.size(); ++i) {
            const int h = (shown[i].lines + int(shown[i].entries.size())) * pitch;
            // A column that is still empty takes its item whatever the height, so an oversized
            // item never leaves an empty column behind. With spacing 2 the pitch is 12: in an area
            // 100 high, two items of four lines fill 4 + 48 + 48 = 100 and stay together, and a
            // third starts a new column.
            if (columns.back().last > columns.back().first &&
                columns.back().height + h > area.Height()) {
                columns.push_back({i, i, 0, 2 * s});
            }
            Column& c = columns.back();
            c.last = i + 1;
            c.height += h;
            c.width = std::max(c.width, shown[i].width);
        }
        int w = 0, h = 0;
        for (const Column& c : columns) {
            w += c.width;
            h = std::max(h, c.height);
        }
        // Two spacings separate neighbouring columns; the 3 * s below leaves two at the left edge
        // and one at the right. With spacing 2 and columns 40 and 30 wide, the box is 70 + 4 + 6 =
        // 80 wide and the second column starts 4 + 40 + 4 = 48 in.
        w += 2 * s * int(columns.size() - 1);
        rect_ = CornerBox(area, corner_, w + 3 * s, h);
        // Taller than the plot: its names stay in view, its last lines are cut.
        if (rect_.top < area.top) rect_ = {rect_.left, area.top, rect_.right, area.top + h};
        OpaqueBox(g, rect_, background_);
        const ui::Brush text = ui::Brush::Solid(ui::Color(color()));
        int x0 = rect_.left + 2 * s;
        for (const Column& c : columns) {
            int y = rect_.top + s;
            for (size_t i = c.first; i < c.last; ++i) {
                const Shown& one = shown[i];
                const int itemTop = y;
                const int firstCode = one.item->stops.empty() ? 0 : one.item->stops.front().colour;
                if (one.oneSymbol)
                    DrawLegendSymbol(g, x0, y + 1, kLegendSymbol, kLegendSymbol,
                                     one.item->drawStyle, GetSeriesColor(firstCode));
                for (size_t k = 0; k < one.name.size(); ++k)
                    g.DrawString(one.name[k], font, text,
                                 {float(x0 + (k == 0 && one.oneSymbol ? kLegendSymbol : 0)),
                                  float(y + int(k) * pitch), 0, 0});
                // Moves past the reserved lines even when the name has fewer, to match the height
                // the columns were sized with.
                y += one.lines * pitch;
                for (size_t e = 0; e < one.entries.size(); ++e) {
                    DrawLegendSymbol(g, x0, y + 1, kLegendSymbol, kLegendSymbol,
                                     one.item->drawStyle, GetSeriesColor(one.item->stops[e].colour));
                    g.DrawString(one.entries[e], font, text,
                                 {float(x0 + kLegendSymbol), float(y), 0, 0});
                    y += pitch;
                }
                // Covers name and entries at the item's own width, not the column's. Items are
                // visited in list order across the columns, so an index here is also the index in
                // items_.
                itemRects_.push_back({x0, itemTop, x0 + one.width, y});
            }
            x0 += c.width + 2 * s;
        }
    }
    g.Restore();
}

void OpaqueBox(ui::Graphics& g, const ui::Rect& r, uint32_t backgroundRef) {
    const ui::SmoothingMode saved = g.GetSmoothingMode();
    g.SetSmoothingMode(ui::SmoothingMode::None);
    g.FillRectangle(ui::Brush::Solid(ui::Color::FromColorRef(backgroundRef)),
                    {float(r.left), float(r.top), float(r.Width()), float(r.Height())});
    // One less in width and height puts the right and bottom edges on the fill's last column and
    // row, not beyond them.
    g.DrawRectangle(ui::Pen(ui::Color(0xFF000000), 1.0f),
                    {float(r.left), float(r.top), float(r.Width() - 1), float(r.Height() - 1)});
    g.SetSmoothingMode(saved);
}

}  // namespace tessaro
