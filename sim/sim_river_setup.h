// The simulated instrument's measurement set-up record, "RiverUserSetup", as an
// instrument that takes the measurement commands keeps it: the coordinate system, the
// velocity, track and depth references, the edges, the profile extrapolation, the
// sound-speed inputs and the rest of the user set-up, each a member of the name, type
// and units a real instrument's definition gives it (the extrapolation settings and the
// edges as nested members). Its values are the set-up the simulated river's samples
// carry (sim/sim_river_model.h): earth coordinates, the bottom track as reference, the
// vertical beam for depth, sloped banks at the boat's edge distances, the power law of
// the river's exponent at top and bottom. A host that reads the record thus processes
// as the samples say, without changing any setting first.
//
// Pure data: no thread, no file. The definition and the bytes go into a SimConfig
// (structureItems and variables), replacing what a script gave for the name.
#pragma once

#include <memory>
#include <vector>

#include "records/zts_types.h"
#include "sim/sim_config.h"
#include "sim/sim_river_model.h"

namespace tessaro::sim {

// The record's definition (its members in the order an instrument lists them).
std::unique_ptr<ZtsStructureDef> SimRiverUserSetupDefinition();
// The record's bytes for the river's first transect (its start bank and distances).
std::vector<uint8_t> SimRiverUserSetupBytes(const ZtsStructureDef& definition,
                                            const SimRiverModel& river);
// Both into the configuration under "RiverUserSetup".
void AddRiverUserSetup(SimConfig& config, const SimRiverModel& river);
// As an instrument does, a sample carries the set-up record the instrument holds (what
// the host last wrote, else its own): the references, coordinate system, edges, profile
// extrapolation, sound-speed inputs and heading correction go into the sample's user
// set-up and extrapolation blocks. Bytes that are not a whole record of the definition
// leave the sample as it is (false).
bool CarryRiverUserSetup(const ZtsStructureDef& definition, const std::vector<uint8_t>& bytes,
                         SampleData& sample);

}  // namespace tessaro::sim
