// Reads arbitrary bytes as a settings tree and applies it as the stationary program does:
// as a measurement's sidecar to a station model of three stations, and as the "UiAdapter"
// node to the stationary catalogue. Wrong types, odd names and any shape must read
// without a crash; whatever was read must then save, and saving twice must give the same
// tree, so what a damaged file put into the model and the catalogue is stored sound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/collection_data.h"
#include "base/localizer.h"
#include "base/memory_stream.h"
#include "catalogue/setup_entry_table.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"

using namespace tessaro;
using VexLib::CollectionRef;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

std::string Bytes(const CollectionRef& node) {
    MemoryFileStream out;
    Check(node.WriteNode(&out));
    return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFileStream in(std::string(reinterpret_cast<const char*>(data), size));
    CollectionRef sidecar;
    sidecar.ReadNode(&in);  // a damaged file keeps what was read

    static const SetupEntryTable table{SetupLayout::kStationary};
    StationModel model(table, nullptr);
    model.process = 2;
    for (uint16_t id = 1; id <= 3; ++id) {
        StationRecord r;
        r.data.stationSetup.stationId = id;
        model.stations.Add(r);
    }
    Check(model.ReadSettingsTree(sidecar) == 1);
    CollectionRef written;
    Check(model.WriteSettingsTree(written, false, true) == 1);
    model.WriteSystemNode(written);
    (void)Bytes(written);

    MemoryFileStream again(std::string(reinterpret_cast<const char*>(data), size));
    CollectionRef node;
    node.ReadNode(&again);
    static Localizer localizer;
    StationParameterCatalog catalog(localizer, 0);
    Check(catalog.LoadSettings(node) == 1);
    CollectionRef saved;
    Check(catalog.SaveSettings(saved) == 1);
    Check(catalog.SaveSettings(saved) == 1);  // a fresh node settles on the second save
    const std::string settled = Bytes(saved);
    Check(catalog.SaveSettings(saved) == 1);
    Check(Bytes(saved) == settled);
    return 0;
}
