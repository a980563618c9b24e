// The stationary program's sample decoder: the layout through which the sample assembler
// of the live path (measurement/sample_assembler.h) copies every table of an incoming
// sample, and of a station record read back from a file, into a StationSampleData.
// Against the moving-boat layout it keeps "StationSetup" (138) whole at 128 bytes,
// "UserSetup" (134) at 204, and fills the blocks only the stationary sample has:
// "StationMeasurement" (142), the averaged cells "AdpRiverCells" (160) and
// "MovingResult" (161). Other codes (159 "BathDs02" among them) are not kept.
//
// Both cell tables take the sample's "AdpProfile" cell count of rows; a table shorter
// than that reads as zeros for the rows it lacks, and cells from 128 on are dropped.
// "GpsNav" keeps at most the 50 entries the record has room for.
//
// A constant table with static storage; pure data, any thread.
#pragma once

#include "measurement/sample_layout.h"

namespace tessaro {

const SampleLayout& StationSampleLayout();

}  // namespace tessaro
