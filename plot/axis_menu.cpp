/*
 * Turns a right click on a graph into a menu, and the picked command into a settings change. The
 * constructor maps the hit area and menu kind to an ordered list of axis choices; Build encodes
 * the position in that list together with a style, colour or parameter into one command number,
 * and Apply splits the number by the same arithmetic. A command therefore has to be applied by a
 * model with the same hit, kind and source as the one that built the menu. Apply stores the
 * setting first and notifies the catalogue's listeners last.
 */
#include "plot/axis_menu.h"

#include <algorithm>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "plot/graph_canvas.h"
#include "plot/legend_layer.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// String ids of the menu texts.
constexpr uint32_t kTextSaveToClipboard = 27105;
constexpr uint32_t kTextLegendPosition = 27108;
constexpr uint32_t kTextLegendNone = 27109;  // .. 27113 "Bottom Right"
constexpr uint32_t kTextStyle = 27116;
constexpr uint32_t kTextColor = 27117;
constexpr uint32_t kTextColumns = 27118;  // 27119 "Lines", 27120 "Arrows"
constexpr uint32_t kTextLeftAxis = 27123;
constexpr uint32_t kTextRightAxis = 27124;

// What the catalogue's listeners are told: the layout of a graph changed (its id, -5
// for the common x axis), the display settings of a parameter changed (its id).
constexpr int32_t kNotifyGraph = 3;
constexpr int32_t kNotifyParameter = 5;

constexpr int32_t kNone = 10000;
// Parameters in this group get no submenu; the whole group becomes the single direct entry kNone.
constexpr int32_t kGroupNone = 11000;
constexpr int32_t kSetupFirst = 20000;
constexpr int32_t kSetupLast = 20057;
constexpr int32_t kValueKindComponents = 4;

std::string Text(uint32_t id) { return Localizer::LoadStringUtf8(id); }

unsigned Checked(bool on) { return on ? ui::kMenuChecked : 0u; }

// The caption of a parameter in the grouped list; the three code parameters have
// texts of their own.
std::string GroupedCaption(const IAxisMenuCatalog& menu, int32_t id) {
    const ParameterTable& catalog = menu.MenuTable();
    switch (id) {
        case 10147: return Text(26711);  // "Track Reference Code"
        case 10148: return Text(26712);  // "Depth Reference Code"
        case 10146: return Text(26713);  // "Water Profiling Code"
        default: break;
    }
    if (id >= 10000 && id <= 10199)
        return Utf16ToUtf8(catalog.GetCaptionById(id, false, false, -2, 0));
    if (id >= kSetupFirst && id <= kSetupLast) return Utf16ToUtf8(menu.MenuSetupCaption(id));
    // An id outside both ranges has no caption. AppendParameterItems repeats these two ranges to
    // leave such ids out, so a new range has to be added in both places.
    return {};
}

}  // namespace

const ParameterTable& ParameterCatalogMenu::MenuTable() const { return catalog_; }

LegendItem* ParameterCatalogMenu::MenuLegendItem(int32_t id) { return catalog_.UpdateCaption(id); }

std::u16string ParameterCatalogMenu::MenuSetupCaption(int32_t id) const {
    return catalog_.GetSetupCaptionById(id, false, false);
}

void ParameterCatalogMenu::SetCommonXParameter(int32_t id) {
    catalog_.GetDisplaySettings().xAxisParameter = id;
}

void ParameterCatalogMenu::NotifyMenuChange(int32_t code, int32_t value) {
    catalog_.Notify(code, value);
}

// The order of the result matters, because the position becomes the choice index in the command
// numbers. A click on a band fixes the axis; a valid kind then makes a difference just for the
// side bands, where kMenuBothY offers left and right together.
std::vector<int32_t> AxisChoicesFor(int32_t hit, int32_t kind) {
    if (kind < kMenuX || kind > kMenuColor) return {};
    switch (hit) {
        case kHitNothing: return {};
        case kHitBottomBand:
        case kHitTopBand: return {kChoiceX};
        case kHitLeftBand:
            return kind == kMenuBothY ? std::vector<int32_t>{kChoiceLeftY, kChoiceRightY}
                                      : std::vector<int32_t>{kChoiceLeftY};
        case kHitRightBand:
            return kind == kMenuBothY ? std::vector<int32_t>{kChoiceLeftY, kChoiceRightY}
                                      : std::vector<int32_t>{kChoiceRightY};
        default: break;
    }
    // Layer indexes, zero and up, count as clicks in the plot; a negative code not handled above
    // and different from kHitPlot offers nothing.
    if (hit != kHitPlot && hit < 0) return {};
    switch (kind) {
        case kMenuX: return {kChoiceX};
        case kMenuLeftY: return {kChoiceLeftY};
        case kMenuBothY: return {kChoiceLeftY, kChoiceRightY};
        default: return {kChoiceColor};
    }
}

ui::Bitmap ColorSwatch(int32_t code) {
    ui::Bitmap picture(16, 16, ui::Color(0x00000000u));
    ui::Graphics g(picture);
    g.SetSmoothingMode(ui::SmoothingMode::None);
    g.FillRectangle(ui::Brush::Solid(ui::Color::FromColorRef(GetSeriesColor(code))),
                    {1, 1, 14, 14});
    g.DrawRectangle(ui::Pen(ui::Color(0xFF000000), 1.0f), {1, 1, 13, 13});
    return picture;
}

AxisMenuModel::AxisMenuModel(const AxisMenuSource& source, int32_t hit, int32_t kind, bool commonX)
    : source_(source), hit_(hit), commonX_(commonX), choices_(AxisChoicesFor(hit, kind)) {
    // Without a catalogue the choices are emptied, so Offered() is false and both Build and Apply
    // return before they would dereference the null pointer.
    if (!source_.catalog) choices_.clear();
}

// Reading and writing share this mapping: CurrentParameter reads through the pointer and Apply
// stores through it, so an axis choice is tied to its field in one place. The pointer leads into
// the handler's layout and is null without one.
int32_t* AxisMenuModel::LayoutField(int32_t choice) const {
    GraphLayout* l = source_.layout;
    if (!l) return nullptr;
    switch (choice) {
        case kChoiceX: return &l->xAxis;
        case kChoiceLeftY: return &l->yAxisLeft;
        case kChoiceRightY: return &l->yAxisRight;
        default: return &l->zAxis;
    }
}

int32_t AxisMenuModel::CurrentParameter(int32_t choice) const {
    const int32_t* field = LayoutField(choice);
    return field ? *field : kNone;
}

const std::vector<int32_t>& AxisMenuModel::Parameters(int32_t choice) const {
    static const std::vector<int32_t> kEmpty;
    const std::vector<int32_t>* list = choice == kChoiceX       ? source_.xParameters
                                       : choice == kChoiceColor ? source_.zParameters
                                                                : source_.yParameters;
    return list ? *list : kEmpty;
}

ui::Menu AxisMenuModel::Build() const {
    ui::Menu menu;
    if (!Offered()) return menu;
    const bool two = choices_.size() > 1;
    // Two choices arise just for the left and right Y axes, in that order, so index 0 takes the
    // left title. With a single choice the title goes unused and the items stand directly in the
    // menu.
    for (size_t i = 0; i < choices_.size(); ++i)
        AppendChoice(menu, int(i), two, i == 0 ? kTextLeftAxis : kTextRightAxis);
    menu.AppendSeparator();
    AppendLegendPositions(menu);
    menu.AppendSeparator();
    menu.Append(kCmdCopy, Text(kTextSaveToClipboard));
    return menu;
}

void AxisMenuModel::AppendChoice(ui::Menu& menu, int index, bool ownSubmenu,
                                 uint32_t titleId) const {
    ui::Menu& target = ownSubmenu ? menu.AppendSubmenu(Text(titleId)) : menu;
    // Choice 1 with colour code 2 becomes 1000000 + 4001 + 2 = 1004003; Apply gets index 1 and
    // rest 4003 back from it, hence colour 2.
    const int32_t base = index * kChoiceOffset;
    const int32_t current = CurrentParameter(choices_[size_t(index)]);
    if (source_.components <= 1) {
        if (const LegendItem* item = source_.catalog->MenuLegendItem(current)) {
            ui::Menu& style = target.AppendSubmenu(Text(kTextStyle));
            for (int32_t s = 0; s < 3; ++s)
                style.Append(base + kCmdStyleFirst + s, Text(kTextColumns + uint32_t(s)),
                             Checked(item->drawStyle == s));
            ui::Menu& color = target.AppendSubmenu(Text(kTextColor));
            // -1 matches no swatch, so a legend without stops shows no colour as checked; Apply
            // refuses a colour for it as well.
            const int32_t code = item->stops.empty() ? -1 : item->stops.front().colour;
            for (int32_t c = 0; c < kCmdColorCount; ++c)
                color.AppendPicture(base + kCmdColorFirst + c, ColorSwatch(c), {},
                                    Checked(code == c));
            target.AppendSeparator();
        }
    }
    AppendParameterItems(target, index);
}

void AxisMenuModel::AppendParameterItems(ui::Menu& menu, int index) const {
    const ParameterTable& catalog = source_.catalog->MenuTable();
    const int32_t base = index * kChoiceOffset;
    const int32_t current = CurrentParameter(choices_[size_t(index)]);
    const std::vector<int32_t>& parameters = Parameters(choices_[size_t(index)]);
    if (source_.components < 2) {
        // Groups appear in the order in which their first parameter is listed: parameters of
        // groups A, B, A give submenus A and B, with both A parameters in the first.
        std::vector<int32_t> groups;
        for (int32_t id : parameters)
            if (std::find(groups.begin(), groups.end(), catalog.GetGroup(id)) == groups.end())
                groups.push_back(catalog.GetGroup(id));
        for (int32_t group : groups) {
            if (group == kGroupNone) {
                menu.Append(base + kNone,
                            Utf16ToUtf8(catalog.GetCaptionById(kNone, false, false, -2, 0)),
                            Checked(current == kNone));
                continue;
            }
            ui::Menu& sub = menu.AppendSubmenu(Utf16ToUtf8(catalog.GetGroupName(group)));
            for (int32_t id : parameters) {
                if (catalog.GetGroup(id) != group) continue;
                const std::string caption = GroupedCaption(*source_.catalog, id);
                const bool known =
                    (id >= 10000 && id <= 10199) || (id >= kSetupFirst && id <= kSetupLast);
                if (known) sub.Append(base + id, caption, Checked(id == current));
            }
        }
        return;
    }
    // -2 equals no component index, so without a layout no component is checked.
    const int32_t component = source_.layout ? source_.layout->component : -2;
    for (int32_t id : parameters) {
        const ParameterEntry* entry = catalog.FindEntry(id);
        if (!entry) continue;
        const std::string caption = Utf16ToUtf8(catalog.GetCaption(entry, false, false, -2, 0));
        if (entry->kind != kValueKindComponents) {
            menu.Append(base + id, caption, Checked(id == current));
            continue;
        }
        ui::Menu& sub = menu.AppendSubmenu(caption);
        // Id 10020 with component 2 becomes 210020, which Apply splits into 210020 / 100000 = 2
        // and remainder 10020. Components have to stay below 10, since ten component offsets make
        // one choice offset and would read as the next axis choice.
        for (int32_t j = 0; j < source_.components; ++j)
            sub.Append(base + id + j * kComponentOffset,
                       Utf16ToUtf8(catalog.GetComponentLabel(id, j, source_.coordinateSystem)),
                       Checked(id == current && j == component));
    }
}

void AxisMenuModel::AppendLegendPositions(ui::Menu& menu) const {
    if (source_.legendCorner < 0) return;
    ui::Menu& sub = menu.AppendSubmenu(Text(kTextLegendPosition));
    for (int32_t c = 0; c <= kCornerBottomRight; ++c)
        sub.Append(kCmdLegendFirst + c, Text(kTextLegendNone + uint32_t(c)),
                   Checked(source_.legendCorner == c));
}

AxisMenuModel::Outcome AxisMenuModel::Apply(int32_t command) const {
    if (command <= 0 || !Offered()) return Outcome::kNothing;
    IAxisMenuCatalog& catalog = *source_.catalog;
    const size_t index = size_t(command / kChoiceOffset);
    const int32_t rest = command % kChoiceOffset;
    // Copy and legend commands carry no choice offset, so they are handled before the index is
    // checked against the choices.
    if (rest == kCmdCopy) return Outcome::kCopy;
    if (rest >= kCmdLegendFirst && rest <= kCmdLegendFirst + kCornerBottomRight) {
        if (!source_.layout) return Outcome::kNothing;
        source_.layout->legendPos = rest - kCmdLegendFirst;
        // Listeners may rebuild the graph during this call, so the new value is stored beforehand
        // and nothing of the layout is read afterwards.
        catalog.NotifyMenuChange(kNotifyGraph, source_.layout->graphId);
        return Outcome::kChanged;
    }
    if (index >= choices_.size()) return Outcome::kNothing;
    const int32_t choice = choices_[index];
    const int32_t parameter = CurrentParameter(choice);
    if (rest >= kCmdStyleFirst && rest < kCmdStyleFirst + 3) {
        LegendItem* item = catalog.MenuLegendItem(parameter);
        if (!item) return Outcome::kNothing;
        item->drawStyle = rest - kCmdStyleFirst;
        catalog.NotifyMenuChange(kNotifyParameter, parameter);
        return Outcome::kChanged;
    }
    if (rest >= kCmdColorFirst && rest < kCmdColorFirst + kCmdColorCount) {
        LegendItem* item = catalog.MenuLegendItem(parameter);
        if (!item || item->stops.empty()) return Outcome::kNothing;
        item->stops.front().colour = rest - kCmdColorFirst;
        catalog.NotifyMenuChange(kNotifyParameter, parameter);
        return Outcome::kChanged;
    }
    const int32_t id = rest % kComponentOffset;
    if (id < kParameterIdFirst || id > kParameterIdLast) return Outcome::kNothing;
    // With a common x axis, a click on an X band sets the parameter in the display settings and
    // leaves this graph's own layout alone; -5 takes the place of the graph id in the
    // notification.
    if (commonX_ && (hit_ == kHitBottomBand || hit_ == kHitTopBand)) {
        catalog.SetCommonXParameter(id);
        catalog.NotifyMenuChange(kNotifyGraph, -5);
        return Outcome::kChanged;
    }
    int32_t* field = LayoutField(choice);
    if (!field) return Outcome::kNothing;
    *field = id;
    // A non-null field implies a layout, so the layout needs no further test here.
    source_.layout->component = rest / kComponentOffset;
    catalog.NotifyMenuChange(kNotifyGraph, source_.layout->graphId);
    return Outcome::kChanged;
}

}  // namespace tessaro
