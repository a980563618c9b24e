// COM port numbers and the serial devices behind them.
//
// The dialogs, scan records and stored settings of the suite name serial ports by COM
// number. This table maps a number to a device path:
//   /dev/ttyS<n>   -> COM 1 + n     (n < 100; like COM1 for the first on-board port)
//   /dev/ttyUSB<n> -> COM 101 + n
//   /dev/ttyACM<n> -> COM 201 + n
//   /dev/rfcomm<n> -> COM 301 + n
// and any other path (a setting, a test pseudo-terminal) can be registered under a
// number of its own; a registered number takes precedence over the device naming.
// All functions are safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// First number handed out by RegisterComPortPath(path).
inline constexpr uint16_t kFirstRegisteredComPort = 1001;

// The COM number for a device file name such as "ttyUSB0"; 0 when the name is none
// of the serial device kinds above.
uint16_t ComNumberForDeviceName(const std::string& name);

// The device path of a COM number; empty when the number has none.
std::string ComPortPath(uint16_t number);
// The device path the device naming alone gives a COM number (registrations are not
// looked at), the same in every process; empty outside the device kinds.
std::string DeviceComPortPath(uint16_t number);

// Registers path under number (1..65534), replacing what the number had. False for
// an invalid number or an empty path.
bool RegisterComPortPath(uint16_t number, const std::string& path);
// Registers path under the first free number from kFirstRegisteredComPort on and
// answers it (the number it already has when registered before); 0 when none is free.
uint16_t RegisterComPortPath(const std::string& path);
void UnregisterComPort(uint16_t number);

// Appends the numbers of the serial devices present, in ascending order. On-board
// ports (ttyS) count only when the kernel reports a UART behind them (their "type"
// in sysfs is not 0); the others count when their device file exists.
void ListDeviceComPorts(std::vector<uint16_t>* out, const std::string& devDir = "/dev",
                        const std::string& sysTtyDir = "/sys/class/tty");
// Appends the registered numbers whose path exists, in ascending order.
void ListRegisteredComPorts(std::vector<uint16_t>* out);

}  // namespace platform
