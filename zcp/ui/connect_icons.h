// The drawn 16 by 16 icons of the connection dialogs: ports (303 a port, 304 a port
// that answered) and devices (421 serial, 422 Bluetooth, 424 radio modem, 425 bridge or
// direct Bluetooth), 237 a system found by a Bluetooth inquiry, 240..244 and 262 the
// link-state dots. User-interface thread only.
#pragma once

#include "platform/ui/graphics.h"

namespace tessaro {

platform::ui::Bitmap ConnectIcon(int resource);

}  // namespace tessaro
