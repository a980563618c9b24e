/*
 * Holds what a pass computes for each sample: results and velocity planes in separately allocated
 * nodes, looked up by configuration key. Lookups go through IndexOfConfig, which may ask the
 * sample's result source to compute a missing result before searching again, so even const calls
 * can grow the list. The current result is kept as an index, so each operation that drops or
 * reorders results has to find it again by key. List growth catches allocation failures and
 * reports them through return values.
 */
#include "processing/sample_record.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace tessaro {

// The node was built by placement new in NodeStorage, so it is destroyed by hand and returned with
// the size it was taken with.
void ResultNodes::GiveBack::operator()(ConfigurationResult* r) const noexcept {
    r->~ConfigurationResult();
    NodeStorage::Give(r, sizeof *r);
}

ResultNodes::Node ResultNodes::NewNode(const ConfigurationResult* from) {
    void* storage = NodeStorage::Take(sizeof(ConfigurationResult));
    // Value-initialised (padding too) or a copy.
    return Node(from ? new (storage) ConfigurationResult(*from)
                     : new (storage) ConfigurationResult());
}

ResultNodes::ResultNodes(const ResultNodes& other) {
    nodes_.reserve(other.nodes_.size());
    for (const Node& n : other.nodes_) nodes_.push_back(NewNode(n.get()));
}

ResultNodes& ResultNodes::operator=(const ResultNodes& other) {
    if (this != &other) {
        ResultNodes copy(other);
        nodes_.swap(copy.nodes_);
    }
    return *this;
}

// The reserve is the one allocation and comes before the first move, so a failure leaves both
// lists whole. With A and B held and B and C here, the outcome is the held A, the held B, then C;
// the B computed since is destroyed, and pointers to it end there.
void ResultNodes::PutBack(ResultNodes& held) {
    std::vector<Node> merged;
    merged.reserve(held.nodes_.size() + nodes_.size());
    for (Node& n : held.nodes_) merged.push_back(std::move(n));
    const auto heldEnd = merged.begin() + std::ptrdiff_t(held.nodes_.size());
    for (Node& n : nodes_) {
        const bool heldKey = std::any_of(merged.begin(), heldEnd, [&](const Node& h) {
            return h->configuration.SameKey(n->configuration);
        });
        if (!heldKey) merged.push_back(std::move(n));  // a result held before replaces it
    }
    held.nodes_.clear();
    nodes_.swap(merged);
}

// Both allocations, the pointer's room and the node, are made before the list grows. Growing moves
// pointers, not results.
ConfigurationResult& ResultNodes::emplace_back() {
    nodes_.reserve(nodes_.size() + 1);
    Node node = NewNode(nullptr);
    nodes_.push_back(std::move(node));  // room reserved: cannot throw
    return *nodes_.back();
}

const VelocityPlanes::Plane VelocityPlanes::kZeros = {};

// A plane is plain integers, so there is no destructor to run.
void VelocityPlanes::GiveBack::operator()(Plane* p) const noexcept {
    NodeStorage::Give(p, sizeof *p);
}

VelocityPlanes::Node VelocityPlanes::NewPlane(const Plane* from) {
    auto* plane = static_cast<Plane*>(NodeStorage::Take(sizeof(Plane)));
    if (from) std::memcpy(plane, from, sizeof(Plane));
    else std::memset(plane, 0, sizeof(Plane));
    return Node(plane);
}

VelocityPlanes::VelocityPlanes(const VelocityPlanes& other) {
    for (size_t i = 0; i < kCoordinateSlots; ++i)
        if (other.planes_[i]) planes_[i] = NewPlane(other.planes_[i].get());
}

VelocityPlanes& VelocityPlanes::operator=(const VelocityPlanes& other) {
    if (this != &other) {
        VelocityPlanes copy(other);
        planes_.swap(copy.planes_);
    }
    return *this;
}

void VelocityPlanes::Release() noexcept {
    for (Node& plane : planes_) plane.reset();
}

// Copies the bytes because the setup array promises no 16-bit alignment. The offset is unchecked:
// offset plus two must stay within the block.
uint16_t ProcessingConfiguration::Word(size_t offset) const {
    uint16_t value = 0;
    std::memcpy(&value, setup.data() + offset, sizeof value);
    return value;
}

void ProcessingConfiguration::SetWord(size_t offset, uint16_t value) {
    std::memcpy(setup.data() + offset, &value, sizeof value);
}

// The arguments are not in block order: the track reference comes before the reference slot here,
// but after it in the block. All four share a type, so the compiler won't notice a swap.
void ProcessingConfiguration::SetKey(uint16_t coordinateSystem, uint16_t trackReference,
                                     uint16_t referenceSlot, uint16_t depthReference) {
    SetWord(kCoordinateSystemOffset, coordinateSystem);
    SetWord(kTrackReferenceOffset, trackReference);
    SetWord(kReferenceSlotOffset, referenceSlot);
    SetWord(kDepthReferenceOffset, depthReference);
}

// The rest of the setup block is ignored: configurations that differ only there share one result.
bool ProcessingConfiguration::SameKey(const ProcessingConfiguration& other) const {
    return CoordinateSystem() == other.CoordinateSystem() &&
           TrackReference() == other.TrackReference() && ReferenceSlot() == other.ReferenceSlot() &&
           DepthReference() == other.DepthReference();
}

// Leaves the results, the current index and the source alone; the callers decide on those.
// Released planes read as zeros.
void ProcessedSample::ZeroWords() {
    beamCount = 0;
    cellCount = 0;
    bottomTrackFlag = 0;
    profileFlag = 0;
    sampleTime = 0;
    duration = 0;
    ggaInterval = 0;
    vtgInterval = 0;
    velocity.Release();
    std::memset(btVelocity, 0, sizeof btVelocity);
    std::memset(ggaVelocity, 0, sizeof ggaVelocity);
    std::memset(vtgVelocity, 0, sizeof vtgVelocity);
}

void ProcessedSample::Reset() {
    ZeroWords();
    results_.clear();
    current_ = -1;
}

void ProcessedSample::Clear() {
    Reset();
    results_.shrink_to_fit();
}

void ProcessedSample::ResetKeepingResults() {
    ZeroWords();
    current_ = -1;
    for (size_t i = 0; i < results_.size(); ++i) {
        ConfigurationResult& r = results_[i];
        // Copied out first, since the memset wipes it. The whole setup block is kept, not just the
        // key words.
        const ProcessingConfiguration config = r.configuration;
        // As a newly added result: every byte zero (value-initialised), then its key.
        std::memset(static_cast<void*>(&r), 0, sizeof r);
        r.configuration = config;
    }
}

void ProcessedSample::KeepResults(const ProcessingConfiguration* kept, size_t n) {
    const auto isKept = [&](const ConfigurationResult& r) {
        return std::any_of(kept, kept + n, [&](const ProcessingConfiguration& k) {
            return k.SameKey(r.configuration);
        });
    };
    const ConfigurationResult* current = Current();
    const bool currentKept = current != nullptr && isKept(*current);
    // The key is copied before erasing because the current node may be destroyed and later indices
    // shift: with A, B, C held and C current, keeping A and C moves the current index from 2 to 1.
    const ProcessingConfiguration currentKey =
        current ? current->configuration : ProcessingConfiguration{};
    results_.EraseIf([&](const ConfigurationResult& r) { return !isKept(r); });
    current_ = currentKept ? FindIndex(currentKey) : -1;
}

ResultNodes ProcessedSample::TakeResults() {
    current_ = -1;
    ResultNodes taken = std::move(results_);
    results_ = ResultNodes();
    return taken;
}

void ProcessedSample::RestoreResults(ResultNodes& held) {
    const ConfigurationResult* current = Current();
    const ProcessingConfiguration key =
        current ? current->configuration : ProcessingConfiguration{};
    try {
        results_.PutBack(held);
    } catch (const std::bad_alloc&) {
        held.clear();  // the results computed since stay
    }
    // The old pointer is only tested for null, as its node may be gone. FindIndex is used so that
    // restoring never asks the source to compute.
    current_ = current ? FindIndex(key) : -1;
}

int ProcessedSample::FindIndex(const ProcessingConfiguration& config) const {
    for (size_t i = 0; i < results_.size(); ++i) {
        if (results_[i].configuration.SameKey(config)) return int(i);
    }
    return -1;
}

int ProcessedSample::IndexOfConfig(const ProcessingConfiguration& config) const {
    const int index = FindIndex(config);
    if (index >= 0 || source_.source == nullptr) return index;
    // Left out by the last pass: computed now (the pass runs on this sample too).
    if (!source_.source->ProvideResults(&config)) return -1;
    // Searched again because the source changes this sample's list while it computes.
    return FindIndex(config);
}

// ResultAt does not ask the source, so call this first when walking the results by index.
size_t ProcessedSample::ResultCount() const {
    if (source_.source != nullptr) (void)source_.source->ProvideResults(nullptr);
    return results_.size();
}

ConfigurationResult* ProcessedSample::FindResult(const ProcessingConfiguration& config) {
    const int index = IndexOfConfig(config);
    return index < 0 ? nullptr : &results_[size_t(index)];
}

int ProcessedSample::FindOrAddResult(const ProcessingConfiguration& config) {
    const int index = IndexOfConfig(config);
    if (index >= 0) return index;
    try {
        results_.emplace_back().configuration = config;
    } catch (const std::bad_alloc&) {
        return -1;  // a failed emplace_back leaves the results as they were
    }
    return int(results_.size()) - 1;
}

ConfigurationResult* ProcessedSample::SelectResult(const ProcessingConfiguration& config) {
    const int index = FindOrAddResult(config);
    if (index < 0) return nullptr;
    current_ = index;
    return &results_[size_t(current_)];
}

// The count is cast to int so that -1 compares as a signed number.
bool ProcessedSample::SetCurrent(int index) {
    if (index < -1 || index >= int(results_.size())) return false;
    current_ = index;
    return true;
}

// Makes room for the node pointers only; each result still allocates its own node, so adding one
// can fail after this answered true.
bool ProcessedSample::ReserveResults(size_t n) {
    try {
        results_.reserve(n);
    } catch (const std::exception&) {
        return false;  // bad_alloc or length_error: the results are as they were
    }
    return true;
}

void ProcessedSample::TrimResults() {
    try {
        results_.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        // the room stays: nothing lost
    }
}

bool SampleList::Add(const SampleRecord& record) {
    try {
        records_.push_back(record);  // strong guarantee: nothing changes on failure
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

SampleRecord* SampleList::Append() {
    try {
        return &records_.emplace_back();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool SampleList::RemoveRange(int start, int count) {
    if (records_.empty() || start < 0 || count <= 0 || size_t(start) >= records_.size())
        return false;
    // The sum is formed in size_t, then clipped: with 5 records, start 3 and count 10 give min(5,
    // 13) = 5, which removes records 3 and 4. The cursor is left as it is.
    const size_t end = std::min(records_.size(), size_t(start) + size_t(count));
    records_.erase(records_.begin() + start, records_.begin() + std::ptrdiff_t(end));
    return true;
}

}  // namespace tessaro
