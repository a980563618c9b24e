// Reading the BlueZ daemon's answer to GetManagedObjects (a{oa{sa{sv}}}): the
// org.bluez.Device1 objects that are paired, with their address and name (the alias
// when the name is missing). Split out of the bus call so that a built reply can be read
// without a daemon.
#pragma once

#include <string>
#include <vector>

#include "link/bt_scanner.h"

struct sd_bus_message;

namespace tessaro {

// Appends the paired devices whose names begin with the prefix (ASCII case ignored;
// empty: all), at most IBtDiscovery::kMaxDevices. The sd-bus result: negative when the
// message does not have the answer's layout.
int ReadBlueZManagedObjects(sd_bus_message* reply, const std::string& prefix,
                            std::vector<BtRawDevice>& out);

}  // namespace tessaro
