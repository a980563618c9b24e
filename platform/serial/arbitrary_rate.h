// The kernel's arbitrary-rate interface (termios2 with BOTHER). Kept apart from
// serial_port.cpp because its kernel header clashes with <termios.h>.
#pragma once

#include <cstdint>

namespace platform::serial_detail {

// Sets input and output rate to baud on the open terminal fd; true when the kernel
// took it and reports it back unchanged.
bool SetArbitraryRate(int fd, uint32_t baud);

// The output rate the kernel reports, in bits per second; false when the interface
// is not supported.
bool GetActualRate(int fd, uint32_t* baud);

}  // namespace platform::serial_detail
