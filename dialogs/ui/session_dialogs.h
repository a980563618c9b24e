// What the dialogs library hands the session windows of the program: the GPS receiver
// set-up each window asks while it reads a newly connected instrument.
#pragma once

#include <memory>

#include "app/gps_receiver.h"
#include "dialogs/gps_receiver_setup.h"

namespace tessaro {

inline std::unique_ptr<IGpsReceiverSetup> MakeGpsReceiverSetup() {
    return std::make_unique<GpsReceiverSetup>();
}

}  // namespace tessaro
