/*
 * Builds the bytes of one definition item, either from a name and member list or from a finished
 * definition; the second function measures before it writes, because the buffer is laid out from
 * those sizes.
 */
#include "records/zts_binary.h"
#include "records/zts_types.h"
#include "sim/sim_instrument.h"

namespace tessaro {

namespace sim {

std::vector<uint8_t> EncodeStructureItem(const SimStructure& structure) {
    ZtsStructureDef def;
    def.Begin(structure.name.c_str());
    for (const SimMember& m : structure.members) {
        // One refused member discards the whole structure: callers get an empty vector, not a
        // partial item.
        if (!def.AddMember(m.name.c_str(), m.code)) return {};
    }
    return EncodeDefinitionItem(def);
}

std::vector<uint8_t> EncodeDefinitionItem(const ZtsStructureDef& def) {
    uint32_t definitionBytes = 0, textBytes = 0;
    ZtsDefBuffer item;
    if (!MeasureZtsStructure(def, definitionBytes, textBytes) ||
        !item.InitItem(definitionBytes, textBytes) || !def.Write(item)) {
        return {};
    }
    return std::vector<uint8_t>(item.Data(), item.Data() + item.Capacity());
}

}  // namespace sim

}  // namespace tessaro
