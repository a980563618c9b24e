// Opens the utilities program's main dialog connected to a serial port without the
// "Select a System" dialog, as the tests of its tools start.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/ui/application.h"
#include "utilities/ui/main_dlg.h"

namespace tessaro {

// The instrument on comPort at baud; waits up to 10 s for the connection and its probe
// (the simulated instrument has no sampling service: its status is not waited for).
inline ::testing::AssertionResult OpenConnected(CMainDlg& main, uint16_t comPort,
                                                uint32_t baud = 115200) {
    ScanTableEntry entry;
    entry.linkKind = kScanLinkSerialPort;
    entry.port = comPort;
    entry.baud = baud;
    main.SetPresetDevice(entry);
    main.Session().Sampling().SetStatusWaits(100, 100);
    if (!main.Open()) return ::testing::AssertionFailure() << "the main dialog was not made";
    platform::ui::Application::Instance()->PumpEvents(10000, nullptr,
                                                      [&] { return main.Connector().Connected(); });
    if (!main.Connector().Connected())
        return ::testing::AssertionFailure() << "waited 10 s for the connection";
    return ::testing::AssertionSuccess();
}

}  // namespace tessaro
