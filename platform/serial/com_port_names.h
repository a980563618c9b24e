// Friendly names of serial ports, as the system's device database knows them: for a USB
// serial adapter its maker and product ("FTDI FT232R USB UART"), for an on-board port its
// driver. Safe to call from any thread; an empty answer means nothing is known (a port
// that is not a device, a pseudo-terminal, a system without the device database).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The friendly name of the serial device at the path ("/dev/ttyUSB0").
std::string SerialDeviceFriendlyName(const std::string& devicePath);
// The same for a COM number (through the port table).
std::string ComPortFriendlyName(uint16_t number);

}  // namespace platform
