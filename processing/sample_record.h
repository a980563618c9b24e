// One sample of a measurement as the session keeps it in its sample lists: the Use
// mark, the decoded instrument sample (the 10360-byte SampleData of records/) and the
// PC-side processing results (ProcessedSample), one ConfigurationResult per processing
// configuration that was computed.
//
// In-memory records, not a file format (only SampleData is one). Not thread-safe: the
// session's lists are used on the user-interface thread. A record owns its results;
// copying a record copies them (deep), so resetting a copy never touches the original.
// Appends that cannot allocate answer false (or -1, null) and leave the list as it was.
//
// A result keeps its address while results are added to its sample (and a pass that
// recomputes the sample computes a result it keeps in place), so a pointer to a result
// stays valid until a pass drops that result or the record is reset. A transect that
// kept only some configurations' results in a sample computes the others when a reader
// asks for one (the sample's result source, see ResultSource).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/node_storage.h"
#include "records/sample_data.h"

namespace tessaro {

// Size of the setup block ("RiverUserSetup") a configuration copies.
inline constexpr size_t kUserSetupBlockSize = 164;

// A processing configuration: a copy of the setup block. Its four 16-bit words
// coordinate system, reference slot (the velocity reference), track reference and depth
// reference form the key of a result; two keys are equal when all four words are.
struct ProcessingConfiguration {
    // Byte offsets of the key words in the setup block.
    static constexpr size_t kCoordinateSystemOffset = 20;
    static constexpr size_t kReferenceSlotOffset = 22;  // "velocityReference"
    static constexpr size_t kTrackReferenceOffset = 24;
    static constexpr size_t kDepthReferenceOffset = 26;

    std::array<uint8_t, kUserSetupBlockSize> setup{};

    uint16_t CoordinateSystem() const { return Word(kCoordinateSystemOffset); }
    uint16_t ReferenceSlot() const { return Word(kReferenceSlotOffset); }
    uint16_t TrackReference() const { return Word(kTrackReferenceOffset); }
    uint16_t DepthReference() const { return Word(kDepthReferenceOffset); }
    void SetKey(uint16_t coordinateSystem, uint16_t trackReference, uint16_t referenceSlot,
                uint16_t depthReference);
    bool SameKey(const ProcessingConfiguration& other) const;

    uint16_t Word(size_t offset) const;
    void SetWord(size_t offset, uint16_t value);
};

// The results of one sample under one configuration. Lengths in metres, velocities in
// m/s, discharges in m^3/s, angles in degrees unless a field says otherwise.
struct ConfigurationResult {
    ProcessingConfiguration configuration;
    int32_t beamCount = 0;
    int32_t cellCount = 0;

    float firstCellDepth = 0;  // top of cell 0 below the surface
    float cellSize = 0;
    float transducerDepth = 0;
    float waterDepth = 0;         // the depth used
    float bottomTrackDepth = 0;   // mean, below the transducer
    float verticalBeamDepth = 0;  // below the transducer
    float shallowestBtDepth = 0;
    float blankPlusPulse = 0;
    int32_t samplesWithoutBt = 0;  // consecutive count

    // East, north, up, error per cell relative to the reference; 32767.0 when invalid.
    double waterVelocity[kSampleBeams][kSampleCells] = {};
    float unitDischarge[kSampleCells] = {};
    uint8_t cellInvalid[kSampleCells] = {};
    int32_t firstGoodCell = 0;  // -1, -1 and 0 once processed with no good cell
    int32_t lastGoodCell = 0;
    int32_t goodCellCount = 0;

    float topThickness = 0, measuredThickness = 0, bottomThickness = 0;
    float waterSpeed = 0;
    float meanFlowVelocity[2] = {};  // east, north
    float topVelocity[2] = {}, measuredVelocity[2] = {}, bottomVelocity[2] = {};

    // Track part, carried from the sample before.
    float startPosition[2] = {}, endPosition[2] = {};  // m east and north from the start
    float startTrackDistance = 0, endTrackDistance = 0;
    float distanceMadeGood = 0;
    float verticalDisplacement = 0;
    float startDistanceMadeGood = 0;
    uint8_t startFixCarried[8] = {};
    double startUtc = 0;  // hhmmss.ss
    double startLatitude = 0, startLongitude = 0;
    uint8_t endFixCarried[8] = {};
    double endUtc = 0;
    double endLatitude = 0, endLongitude = 0;
    float duration = 0;  // s
    double startUtmEasting = 0, startUtmNorthing = 0;
    double endUtmEasting = 0, endUtmNorthing = 0;
    uint16_t utmZoneLetter = 0;
    uint16_t utmZoneNumber = 0;
    int32_t referenceKindUsed = 0;
    double referenceVelocity[4] = {};  // east, north, up, fourth component

    // Per-sample part, zeroed at the start of each sample.
    double topDischarge = 0, measuredDischarge = 0, bottomDischarge = 0;
    double sampleTotal = 0;
    double leftDischarge = 0, rightDischarge = 0;
    float velocityAlongTrack = 0;   // edge records
    float velocityAcrossTrack = 0;  // edge records; otherwise the mean flow speed
    float topSpeed = 0, measuredSpeed = 0, bottomSpeed = 0;
    float boatSpeed = 0, waterSpeedPerSample = 0;

    // Running totals.
    float area = 0;  // m^2
    float sweptArea[2] = {};
    double totalTop = 0, totalMeasured = 0, totalBottom = 0;
    double total = 0;
    double totalLeft = 0, totalRight = 0;
    float rotatedMeanVelocity[2] = {}, rotatedTopVelocity[2] = {};
    float rotatedMeasuredVelocity[2] = {}, rotatedBottomVelocity[2] = {};
    float weightedVelocitySum[2] = {};
    float meanFlowAngle = 0;

    float boatToWaterSpeedRatio = 0;
    int32_t samplesAveraged = 0;
};

// Coordinate slots of the processed velocity arrays.
inline constexpr size_t kCoordinateSlots = 4;  // 0 beam, 1 XYZ, 2 ENU, 3 not filled

// The allocator of the lists' deques: single nodes come from NodeStorage, anything else
// (the deques' maps) from the heap.
template <typename T>
struct NodeAllocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    using value_type = T;
    NodeAllocator() = default;
    template <typename U>
    NodeAllocator(const NodeAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n == 1 && sizeof(T) > 512) return static_cast<T*>(NodeStorage::Take(sizeof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n == 1 && sizeof(T) > 512) return NodeStorage::Give(p, sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <typename U>
    bool operator==(const NodeAllocator<U>&) const {
        return true;
    }
};

// A sample's results, each in a node of its own (from NodeStorage): adding or dropping
// one moves no other, and no room is held beyond the results. Copies are deep.
class ResultNodes {
public:
    ResultNodes() = default;
    ResultNodes(const ResultNodes& other);  // throws std::bad_alloc as a vector copy does
    ResultNodes& operator=(const ResultNodes& other);
    ResultNodes(ResultNodes&&) noexcept = default;
    ResultNodes& operator=(ResultNodes&&) noexcept = default;

    size_t size() const { return nodes_.size(); }
    ConfigurationResult& operator[](size_t i) { return *nodes_[i]; }
    const ConfigurationResult& operator[](size_t i) const { return *nodes_[i]; }
    // A new value-initialised result at the end; throws std::bad_alloc with nothing changed.
    ConfigurationResult& emplace_back();
    // Drops the results the predicate names; the others keep their nodes and order.
    template <typename Predicate>
    void EraseIf(Predicate drop) {
        std::erase_if(nodes_, [&](const Node& n) { return drop(*n); });
    }
    void clear() { nodes_.clear(); }
    // Puts the held results ahead of these, replacing the ones of the same configurations;
    // held is left empty. Throws std::bad_alloc with nothing changed.
    void PutBack(ResultNodes& held);
    void reserve(size_t n) { nodes_.reserve(n); }
    void shrink_to_fit() { nodes_.shrink_to_fit(); }

private:
    struct GiveBack {
        void operator()(ConfigurationResult* r) const noexcept;
    };
    using Node = std::unique_ptr<ConfigurationResult, GiveBack>;
    static Node NewNode(const ConfigurationResult* from);
    std::vector<Node> nodes_;
};

// A sample's processed velocity planes, one per coordinate slot, each made (zeroed)
// when first written: a sample holds only the slots its configurations fill, and a pass
// gives a sample's planes back once the next sample has taken them as its previous
// ones (the planes are what the pass computes the results from; no view reads them). A
// slot without a plane reads as zeros. Copies are deep.
class VelocityPlanes {
public:
    using Plane = int32_t[kSampleBeams][kSampleCells];

    VelocityPlanes() = default;
    VelocityPlanes(const VelocityPlanes& other);  // throws std::bad_alloc as new does
    VelocityPlanes& operator=(const VelocityPlanes& other);
    VelocityPlanes(VelocityPlanes&&) noexcept = default;
    VelocityPlanes& operator=(VelocityPlanes&&) noexcept = default;

    // The slot's plane, made zeroed when there is none yet (throws std::bad_alloc as
    // operator new does, nothing changed then); slot below kCoordinateSlots.
    Plane& operator[](size_t slot) {
        Node& plane = planes_[slot];
        if (!plane) plane = NewPlane(nullptr);
        return *plane;
    }
    // The slot's plane, or a plane of zeros when the slot has none.
    const Plane& operator[](size_t slot) const { return planes_[slot] ? *planes_[slot] : kZeros; }
    bool Holds(size_t slot) const { return slot < kCoordinateSlots && planes_[slot] != nullptr; }
    // Gives every plane back (every slot reads zeros again).
    void Release() noexcept;

private:
    struct GiveBack {
        void operator()(Plane* p) const noexcept;
    };
    using Node = std::unique_ptr<Plane, GiveBack>;
    static Node NewPlane(const Plane* from);
    static const Plane kZeros;
    std::array<Node, kCoordinateSlots> planes_;
};

class ProcessedSample;

// What computes the results a transect's last pass left out of its samples: asked by a
// sample whose lookup finds no result for a configuration (or by a reader counting the
// results), it recomputes its list keeping those configurations too. A result that was
// there keeps its address and its value (the pass is repeatable).
class ResultSource {
public:
    virtual ~ResultSource() = default;
    // Computes the results left out: the configuration's (every one left out for null).
    // False when there is none to compute (the configuration was no configuration of
    // the pass, or is there already) or the source is computing already.
    virtual bool ProvideResults(const ProcessingConfiguration* config) = 0;
};

class ProcessedSample {
public:
    ProcessedSample() = default;

    // Zeroes the header words, the velocity and reference arrays and drops every
    // result; Clear does the same and also releases the results' storage.
    void Reset();
    void Clear();
    // For a pass that computes the sample again: the header words and arrays zeroed and
    // no result current, but every result kept in place, zeroed to its configuration key
    // (as a newly added one), so a pointer to it stays valid.
    void ResetKeepingResults();
    // Drops every result whose configuration is not among the n kept ones (the results
    // before the first dropped one keep their addresses); the current result, when kept,
    // stays current.
    void KeepResults(const ProcessingConfiguration* kept, size_t n);
    // Moves every result out (none current), and puts results moved out before back:
    // each replaces the result of its configuration computed since, or is appended.
    // Ahead of the others, in their order, with their addresses.
    ResultNodes TakeResults();
    void RestoreResults(ResultNodes& held);

    // The source that computes configurations the last pass left out (borrowed; null:
    // none, every lookup answers what the sample holds).
    // Copies hold every word and result but no source (they belong to no pass); an
    // assignment keeps the target's own.
    void SetResultSource(ResultSource* source) { source_.source = source; }
    ResultSource* GetResultSource() const { return source_.source; }

    // Index of the result whose configuration key equals the given one, or -1. A
    // configuration the sample's result source left out is computed first.
    int IndexOfConfig(const ProcessingConfiguration& config) const;
    ConfigurationResult* FindResult(const ProcessingConfiguration& config);
    // The index of the matching result, appending a zeroed one bound to the
    // configuration when none matches; -1 when the results cannot grow.
    int FindOrAddResult(const ProcessingConfiguration& config);
    // FindOrAddResult, and the result becomes the current one; null (the current
    // result unchanged) when the results cannot grow.
    ConfigurationResult* SelectResult(const ProcessingConfiguration& config);
    // Makes the result at the index current (-1: none); false outside the list.
    bool SetCurrent(int index);
    // Room for n results (false when it cannot be had; nothing changes then); TrimResults
    // gives back the room beyond the count. Appending never moves a result.
    bool ReserveResults(size_t n);
    void TrimResults();

    // The result readers use (the configuration on display), or null.
    ConfigurationResult* Current() { return current_ >= 0 ? &results_[size_t(current_)] : nullptr; }
    const ConfigurationResult* Current() const {
        return current_ >= 0 ? &results_[size_t(current_)] : nullptr;
    }
    int CurrentIndex() const { return current_; }
    // The results held, every configuration the result source left out computed first.
    size_t ResultCount() const;
    ConfigurationResult* ResultAt(size_t index) {
        return index < results_.size() ? &results_[index] : nullptr;
    }
    const ConfigurationResult* ResultAt(size_t index) const {
        return index < results_.size() ? &results_[index] : nullptr;
    }

    int32_t beamCount = 0;
    int32_t cellCount = 0;
    int32_t bottomTrackFlag = 0;  // the sample has bottom track or holds the previous one
    int32_t profileFlag = 0;      // the sample has a velocity profile
    int64_t sampleTime = 0;       // µs, copy of SampleTime
    int64_t duration = 0;         // µs since the previous sample
    int64_t ggaInterval = 0;      // µs between the first and last GGA fixes
    int64_t vtgInterval = 0;      // µs
    // Coordinate slot by component by cell, units of VelUnits, 32767 invalid (slots
    // that hold no plane read as zeros).
    VelocityPlanes velocity;
    // Coordinate slot by component, mm/s, 32767 invalid.
    int32_t btVelocity[kCoordinateSlots][kSampleBeams] = {};
    int32_t ggaVelocity[2] = {};  // east, north, mm/s (the apparent ground velocity)
    int32_t vtgVelocity[2] = {};

private:
    void ZeroWords();
    int FindIndex(const ProcessingConfiguration& config) const;

    ResultNodes results_;
    int current_ = -1;  // index into results_; an index survives copies of the record
    // The source pointer, which copies as null and which an assignment leaves alone.
    struct SourceLink {
        ResultSource* source = nullptr;
        SourceLink() = default;
        SourceLink(const SourceLink&) {}
        SourceLink& operator=(const SourceLink&) { return *this; }
    };
    SourceLink source_;
};

struct SampleRecord {
    SampleRecord() { data.Init(); }

    // 1 normally; 0 marks the sample's bottom track as bad.
    int32_t use = 1;
    SampleData data;  // cleared to its "none" markers on construction
    ProcessedSample processed;
};

// A list of sample records with a cursor (-1 when none). Records keep their addresses
// while records are appended (a deque), so a pointer handed out stays valid until the
// list is emptied or a range is removed.
class SampleList {
public:
    // Appends a copy of the record; false, with the list as it was, when the storage
    // cannot grow.
    bool Add(const SampleRecord& record);
    // Appends a new record (Use 1, its data cleared to the "none" markers, no results)
    // to be filled in place, and answers it; null, with the list as it was, when the
    // storage cannot grow.
    SampleRecord* Append();
    // The record at the index, or null outside 0..count-1.
    SampleRecord* At(int index) {
        return index >= 0 && size_t(index) < records_.size() ? &records_[size_t(index)] : nullptr;
    }
    const SampleRecord* At(int index) const {
        return index >= 0 && size_t(index) < records_.size() ? &records_[size_t(index)] : nullptr;
    }
    SampleRecord* Last() { return records_.empty() ? nullptr : &records_.back(); }
    int Count() const { return int(records_.size()); }
    // Removes count records from start on, the count clipped to the end; false for an
    // empty list, a negative start or a non-positive count.
    bool RemoveRange(int start, int count);
    // Storage down to the records held.
    void ShrinkToFit() { records_.shrink_to_fit(); }
    // Exchanges the records and cursors of two lists (no record moves).
    void Swap(SampleList& other) {
        records_.swap(other.records_);
        std::swap(cursor, other.cursor);
    }
    // Removes every record and sets the cursor to -1.
    void RemoveAll() {
        records_.clear();
        records_.shrink_to_fit();
        cursor = -1;
    }

    int cursor = -1;

private:
    std::deque<SampleRecord, NodeAllocator<SampleRecord>> records_;
};

}  // namespace tessaro
