// The radio modem's transmit power as both measurement programs' sessions keep it.
#pragma once

#include <cstdint>

namespace tessaro {

class SystemConnection;

// A session's radio transmit power (10 low, 19 medium, others high): a level equal to
// current sends nothing (0). Otherwise without send it becomes current (0); with send it
// goes through the connection's status channel and becomes current, answering the
// reply's state byte (0x82 on failure; without a connection nothing changes).
uint8_t ApplyRadioTransmitPower(SystemConnection* connection, int32_t& current, int32_t level,
                                bool send);

}  // namespace tessaro
