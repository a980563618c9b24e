// UtilitiesCatalog: the small parameter catalogue of the utilities program. Its graphs
// (the compass calibration's heading, pitch and roll, the beam check's signal-to-noise
// profiles) know six parameter ids; the catalogue gives their translated names and
// units, one display entry per id for the legends, and the font, margins, axis sizes and
// unit system the graphs copy into their plots. Its graphs read it through the graph
// interface both programs' catalogues implement (catalogue/graph_catalog.h), whose
// legend items mirror the display entries.
//
// The language object is not owned and must outlive the catalogue; the entries are.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/display_settings.h"
#include "catalogue/graph_catalog.h"

namespace tessaro {

class Localizer;

struct UtilitiesParameter {
    uint32_t id = 0;
    uint32_t group = 0;
    uint32_t nameId = 0;
    uint32_t englishUnitId = 0;
    uint32_t metricUnitId = 0;
    double scale = 1;
    double englishFactor = 1;
    double offset = 0;
    bool flag = true;
};

struct UtilitiesDisplaySlot {
    double value = 0;
    int32_t code = 0;
};

struct UtilitiesDisplayEntry {
    uint32_t id = 0;
    std::string name;  // without unit
    std::string unit;  // for the unit system at construction
    bool flag1 = true;
    bool flag2 = true;
    int labelMode = 0;  // 2: the legend numbers the values
    std::vector<UtilitiesDisplaySlot> values;
};

// The plot font: family, size, style (0 regular) and unit (2 pixel).
struct PlotFontSpec {
    std::string family = "Arial";
    float size = 10.0f;
    int style = 0;
    int unit = 2;
};

using PlotSides = PixelEdges;

class UtilitiesCatalog : public IGraphCatalog {
public:
    // The parameter ids.
    static constexpr uint32_t kNone = 10000;
    static constexpr uint32_t kPitch = 10002;
    static constexpr uint32_t kRoll = 10003;
    static constexpr uint32_t kHeading = 10004;
    static constexpr uint32_t kSnr = 10012;
    static constexpr uint32_t kRange = 10065;

    explicit UtilitiesCatalog(Localizer& localizer);
    UtilitiesCatalog(const UtilitiesCatalog&) = delete;
    UtilitiesCatalog& operator=(const UtilitiesCatalog&) = delete;

    // Selects the language (0..16) in the language object and rebuilds the parameter
    // entries; the display entries keep their texts until they are asked for.
    void SetLanguage(int language);

    // The entry's name (at most 260 characters); with the unit, when its label is not
    // empty: "\n" (lineBreak) or " ", then "(unit)". Empty for no entry.
    std::string GetCaption(const UtilitiesParameter* entry, bool withUnit, bool lineBreak) const;
    std::string GetCaptionById(uint32_t id, bool withUnit, bool lineBreak) const;
    // The metric unit with the metric flag set, else the English one; empty for none.
    std::string GetUnitLabel(const UtilitiesParameter* entry) const;
    // The first entry of the id; null when absent.
    const UtilitiesParameter* FindParameter(uint32_t id) const;
    // The first display entry of the id, its name refreshed from the parameter entry's
    // current name; null when either is absent.
    UtilitiesDisplayEntry* FindDisplayEntry(uint32_t id);

    Localizer& Language() { return localizer_; }
    const PlotFontSpec& Font() const { return font_; }
    const PlotSides& Margins() const { return margins_; }
    const PlotSides& AxisSizes() const { return axes_; }
    bool Metric() const { return metric_; }
    const std::vector<UtilitiesParameter>& Parameters() const { return parameters_; }
    const std::vector<UtilitiesDisplayEntry>& DisplayEntries() const { return display_; }

    // ---- what its graphs read (IGraphCatalog) ----
    std::u16string GraphCaption(int32_t id, bool withUnit) const override;
    // The legend item of the display entry (FindDisplayEntry): its name and unit, the
    // colour codes as stops, numbered entries for label mode 2.
    LegendItem* GraphLegendItem(int32_t id) override;
    const CatalogFont& GraphFont() const override { return graphFont_; }
    const PixelEdges& GraphMargins() const override { return margins_; }
    const PixelEdges& GraphAxisSizes() const override { return axes_; }
    const Localizer& GraphLanguage() const override { return localizer_; }

private:
    void BuildParameters();
    void BuildDisplayEntries();

    Localizer& localizer_;
    PlotFontSpec font_;
    CatalogFont graphFont_{font_.family, int32_t(font_.size), false, false};
    // The right margin holds the right half of a three-digit label on the x axis's last
    // tick, which lies on the plot's right edge.
    PlotSides margins_{0, 5, 12, 0};
    PlotSides axes_{40, 0, 40, 30};
    bool metric_ = true;
    std::vector<UtilitiesParameter> parameters_;
    std::vector<UtilitiesDisplayEntry> display_;
    // One per display entry, in the same order; built once, so the legends' pointers
    // stay valid.
    std::vector<LegendItem> legend_;
};

}  // namespace tessaro
