/*
 * Turns one sample into a list of tables and passes it to the file writer in a single call. The
 * sample holds its cell data by beam, the file by cell, so BuildCellRows first regroups it into
 * two member vectors. The table list then points into those vectors and into the sample itself
 * without copying, so neither may change until the call returns. Since each call refills the
 * vectors, two threads must not share one writer object.
 */
#include "stationary/measurement/station_sample_writer.h"

#include <algorithm>
#include <iterator>

namespace tessaro {

namespace {

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

}  // namespace

void StationSampleWriter::BuildCellRows(const StationSampleData& sample) {
    // The count comes with the sample and may exceed the arrays, so it is capped at their length.
    // A count of 0 empties both vectors, and the two cell tables go out with no rows.
    const size_t cells = std::min<size_t>(sample.adpProfile.ncells, kSampleCells);
    // Resizing keeps the rows in place; growing appends zeroed rows, every row in use
    // is filled below.
    rawRows_.resize(cells);
    averagedRows_.resize(cells);
    for (size_t i = 0; i < cells; ++i) {
        StationRawCellRow& raw = rawRows_[i];
        StationAveragedCellRow& avg = averagedRows_[i];
        // Rows always carry the four beam planes of the record, whatever Nbeams says.
        for (size_t b = 0; b < kSampleBeams; ++b) {
            // The indices swap sides: beam 2 of cell 5 is read from vel[2][5] and lands in row 5
            // as vel[2].
            raw.vel[b] = sample.vel[b][i];
            raw.velStd[b] = sample.velStd[b][i];
            raw.velCorrelation[b] = sample.velCorrelation[b][i];
            raw.amp[b] = sample.amp[b][i];
            avg.vel[b] = sample.avgVel[b][i];
            avg.velStd[b] = sample.avgVelStd[b][i];
            avg.velCorrelation[b] = sample.avgVelCorrelation[b][i];
            avg.amp[b] = sample.avgAmp[b][i];
        }
    }
}

bool StationSampleWriter::WriteSample(MeasurementFileWriter& file,
                                      const StationSampleData& sample) {
    BuildCellRows(sample);
    // Serves tables 146 and 160 alike, because both vectors were resized to the same capped count.
    const uint16_t cells = uint16_t(rawRows_.size());
    // The record has room for 50 GPS entries; a larger count must not read past it.
    const uint16_t gpsRows = std::min<uint16_t>(sample.gpsNavCount, uint16_t(kSampleGpsNavEntries));
    // Each entry gives the code, the number of rows, the bytes per row and the first byte. Table
    // 133, with 5 rows of 144, covers 720 bytes from survey[0][0], so a literal size must follow
    // any change to its member.
    const SampleTableRows tables[] = {
        {131, 1, 304, sample.system},
        {132, 1, 4, Bytes(&sample.waterDepth)},
        {133, 5, 144, &sample.survey[0][0]},
        {143, 1, 9, sample.systemStatus},
        {144, 2, 44, &sample.edgeStatistics[0][0]},
        {147, 1, 8, Bytes(&sample.screen)},
        {150, 1, 128, sample.velocityMask},
        {134, 1, uint32_t(kStationUserSetupSize), sample.userSetup},
        {135, 1, 28, Bytes(&sample.adpProfile)},
        {146, cells, sizeof(StationRawCellRow), Bytes(rawRows_.data())},
        {136, 1, 64, sample.adpBtrack},
        {137, 1, 52, sample.adpSensors},
        {139, 1, 16, sample.depthSounder},
        {141, 1, 212, sample.gps},
        {148, gpsRows, 64, &sample.gpsNav[0][0]},
        {149, 1, 36, sample.extrapolationSetup},
        {138, 1, sizeof(StationSetup), Bytes(&sample.stationSetup)},
        {142, 1, sizeof(StationMeasurement), Bytes(&sample.stationMeasurement)},
        {160, cells, sizeof(StationAveragedCellRow), Bytes(averagedRows_.data())},
        {161, 1, sizeof(StationMovingResult), Bytes(&sample.movingResult)},
        {162, 1, 28, sample.compassExtras},
        {163, 1, 12, sample.pcmStats},
    };
    // Adding or removing an entry without adjusting the constant stops the build.
    static_assert(std::size(tables) == kStationSampleTableCount);
    return file.WriteSampleTables(Bytes(&sample), tables, std::size(tables));
}

}  // namespace tessaro
