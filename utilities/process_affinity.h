// Which processors the utilities program runs on. On a processor whose vendor text begins
// with "Intel" or "GenuineIntel" (letter case ignored) it may run on every processor;
// on any other it is kept to the single processor of the highest bit of the system's
// mask (processor 0 when the mask is empty), as the program has always done on them.
// Processors without a vendor instruction, and masks that cannot be read or set, leave
// the process as it is. Called once at start, before any thread is made (a thread takes
// its mask from the thread that made it).
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

// The mask for the vendor text and the system's mask (bit n: processor n); all ones for
// an Intel processor.
uint64_t ChooseAffinityMask(const std::string& vendor, uint64_t systemMask);

// The processor's vendor text (12 characters of the vendor instruction); empty when the
// processor has no such instruction.
std::string ProcessorVendor();

// Applies the rule to the process; false when nothing was changed (no vendor text, or
// the masks could not be read or set).
bool ApplyProcessAffinity();

}  // namespace tessaro
