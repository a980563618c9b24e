// The model of the shared graph context menu: which axis choices a right click
// offers, the menu of parameters, legend styles, colours and legend positions it
// builds, and what a chosen command changes in the catalogue's settings.
//
// Command ids of one axis choice i (0 the first, 1 the second) are offset by
// i x kChoiceOffset: 3001..3003 legend draw style 0..2, 4001..4007 colour code 0..6 of
// the legend's first stop, a parameter id (10000..10198) or parameter id + component j
// x kComponentOffset; without offset 5001..5005 legend corner 0..4 and 5501 the
// clipboard copy. Every change is written into the catalogue's settings (legend
// items, display settings, the graph's layout) and announced to the catalogue's
// listeners: code 3 with the graph id (-5 for the common x axis), code 5 with the
// parameter id. The catalogue is either program's, seen through IAxisMenuCatalog.
// Window-free; user-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/display_settings.h"
#include "platform/ui/graphics.h"
#include "platform/ui/menu.h"

namespace tessaro {

class ParameterCatalog;
class ParameterTable;
struct LegendItem;

// What the menu reads of a parameter catalogue and how it announces a change: the
// entries, captions, groups and component labels of the shared table, the legend of a
// parameter, the captions of set-up ids, the common x-axis parameter of the display
// settings and the catalogue's listeners. Each program's catalogue is adapted to it
// (ParameterCatalogMenu below; the stationary one beside its graphs).
class IAxisMenuCatalog {
public:
    virtual const ParameterTable& MenuTable() const = 0;
    // The parameter's legend with its caption refreshed; null when it has none.
    virtual LegendItem* MenuLegendItem(int32_t id) = 0;
    // The caption of a set-up id (no unit); empty when the catalogue has none.
    virtual std::u16string MenuSetupCaption(int32_t id) const = 0;
    virtual void SetCommonXParameter(int32_t id) = 0;
    // Tells the catalogue's listeners (a listener may rebuild the graph).
    virtual void NotifyMenuChange(int32_t code, int32_t value) = 0;

protected:
    ~IAxisMenuCatalog() = default;
};

// The moving-boat catalogue as the menu's catalogue (borrowed).
class ParameterCatalogMenu final : public IAxisMenuCatalog {
public:
    explicit ParameterCatalogMenu(ParameterCatalog& catalog) : catalog_(catalog) {}
    const ParameterTable& MenuTable() const override;
    LegendItem* MenuLegendItem(int32_t id) override;
    std::u16string MenuSetupCaption(int32_t id) const override;
    void SetCommonXParameter(int32_t id) override;
    void NotifyMenuChange(int32_t code, int32_t value) override;

private:
    ParameterCatalog& catalog_;
};

inline constexpr int32_t kChoiceOffset = 1000000;
inline constexpr int32_t kComponentOffset = 100000;
inline constexpr int32_t kCmdStyleFirst = 3001;  // Columns, Lines, Arrows
inline constexpr int32_t kCmdColorFirst = 4001;  // colour codes 0 to 6
inline constexpr int32_t kCmdColorCount = 7;
inline constexpr int32_t kCmdLegendFirst =
    5001;                                  // None, Top Left, Top Right, Bottom Left, Bottom Right
inline constexpr int32_t kCmdCopy = 5501;  // "Save to Clipboard"

// Menu kinds: the plot area offers the X axis (1), the left Y axis (2), both Y axes
// (3) or the colour quantity (4).
enum AxisMenuKind : int32_t { kMenuX = 1, kMenuLeftY = 2, kMenuBothY = 3, kMenuColor = 4 };
// An axis choice: which axis and which field of the graph's layout it sets.
enum AxisChoice : int32_t { kChoiceX = 0, kChoiceLeftY = 1, kChoiceRightY = 2, kChoiceColor = 3 };

// The axis choices of a click on the hit-test area (GraphHit codes or a layer index);
// empty when there is no menu.
std::vector<int32_t> AxisChoicesFor(int32_t hit, int32_t kind);

// The 16 x 16 picture of colour code 0..6 in the colour sub-menu.
platform::ui::Bitmap ColorSwatch(int32_t code);

// What the menu offers and what it changes. The parameter lists and the layout are the
// handler's; layout may be null (then nothing of it is shown as chosen or changed).
struct AxisMenuSource {
    IAxisMenuCatalog* catalog = nullptr;
    GraphLayout* layout = nullptr;
    const std::vector<int32_t>* xParameters = nullptr;
    const std::vector<int32_t>* yParameters = nullptr;
    const std::vector<int32_t>* zParameters = nullptr;
    int32_t components = 0;        // below 2: parameters grouped by catalogue group
    int32_t coordinateSystem = 0;  // for the component labels
    int32_t legendCorner = -1;     // corner of the graph's legend; -1 without legend
};

class AxisMenuModel {
public:
    AxisMenuModel(const AxisMenuSource& source, int32_t hit, int32_t kind, bool commonX);

    // False when the click offers no menu.
    bool Offered() const { return !choices_.empty(); }
    const std::vector<int32_t>& Choices() const { return choices_; }
    platform::ui::Menu Build() const;

    enum class Outcome { kNothing, kChanged, kCopy };
    // Carries out a chosen command (0: none).
    Outcome Apply(int32_t command) const;

    // The layout's parameter of an axis choice (10000 without layout) and the
    // parameters the handler offers for it.
    int32_t CurrentParameter(int32_t choice) const;
    const std::vector<int32_t>& Parameters(int32_t choice) const;

private:
    void AppendChoice(platform::ui::Menu& menu, int index, bool ownSubmenu, uint32_t titleId) const;
    void AppendParameterItems(platform::ui::Menu& menu, int index) const;
    void AppendLegendPositions(platform::ui::Menu& menu) const;
    int32_t* LayoutField(int32_t choice) const;

    AxisMenuSource source_;
    int32_t hit_;
    bool commonX_;
    std::vector<int32_t> choices_;
};

}  // namespace tessaro
