// What the scanners report: one ScanDevice per connectable port, modem or instrument;
// the device scanner's table entry (a ScanDevice with the request's context, the removed
// flag and the Bluetooth address it was found through); a scanner's result snapshot; and
// the parsing of a reported name into model, name and key.
//
// Records own their texts (std::string: copying copies them, an empty text is empty).
// Plain data: no locks; the scanners guard their arrays themselves.
#pragma once

#include <cstdint>
#include <string>

#include "base/dyn_array.h"

namespace tessaro {

// How a device is reached.
enum ScanLinkKind : uint32_t {
    kScanLinkSerialPort = 1,      // a serial port found by the serial-port scanner
    kScanLinkBluetooth = 3,       // found by a Bluetooth inquiry (modem or the computer's stack)
    kScanLinkRadioModem = 6,      // an instrument behind a radio modem on a serial port
    kScanLinkChosenPort = 7,      // a serial port chosen by the user
    kScanLinkChosenBtModem = 8,   // a chosen serial port used through a Bluetooth serial modem
    kScanLinkBluetoothBridge = 9, // an instrument behind a Bluetooth bridge
    kScanLinkBluetoothDirect = 10 // an instrument reached directly over Bluetooth
};

enum ScanState : uint32_t {
    kScanProbing = 1,
    kScanFound = 2,
    kScanNothingFound = 3,
    kScanPortNotOpened = 16,
};

enum ScanDeviceClass : uint32_t {
    kScanClassInstrument = 1,
    kScanClassModem = 3,
    kScanClassUnknown = 16,
};

// Fixed model names of the modems the serial-port scanner recognises.
inline constexpr const char* kRadioModemModel = "BV24-MODEM";
inline constexpr const char* kBtSerialModemModel = "PARANI-BT-MODEM";
inline constexpr const char* kRadioModemAtRestModel = "Bravik24Modem";
// Reported names of instruments reachable over Bluetooth begin with this.
inline constexpr const char* kInstrumentBtPrefix = "VexBT:";

struct ScanDevice {
    uint64_t foundTime = 0;  // microseconds since 2000 (the time base)
    uint32_t linkKind = 0;
    uint32_t state = 0;
    uint32_t deviceClass = 0;
    std::string address;  // "COM5", a Bluetooth address, "0x%04X@%u" behind a radio modem
    uint16_t port = 0;    // COM number, RFCOMM channel or 0
    uint32_t baud = 0;
    std::string rawName;
    std::string model;
    std::string name;
    std::string key;  // identifies the device (compared without regard to ASCII case)
    uint64_t eventKey = 0;
    std::string message;
    uint32_t eventFlags = 0;
    uint32_t expiryFlag = 0;
    uint64_t expiryTime = 0;

    void Reset() { *this = ScanDevice(); }
    void Assign(const ScanDevice& other) { *this = other; }
};

struct ScanTableEntry : ScanDevice {
    ScanTableEntry() = default;
    // Takes the device's fields except the expiry flag and time; context, removed and via
    // address start cleared.
    explicit ScanTableEntry(const ScanDevice& device);

    uint32_t context = 0;
    bool removed = false;
    std::string viaAddress;

    void Reset() { *this = ScanTableEntry(); }
};

using ScanDeviceArray = DynArray<ScanDevice>;
using ScanTableArray = DynArray<ScanTableEntry>;

// A scanner's snapshot for its client.
struct ScanResults {
    uint64_t timeStamp = 0;  // the scanner's last change
    ScanDeviceArray devices;
    uint32_t finished = 0;  // 1 when the scan has ended

    void Clear() {
        timeStamp = 0;
        devices.RemoveAll();
        finished = 0;
    }
    void CopyFrom(const ScanResults& other) {
        timeStamp = other.timeStamp;
        devices.Assign(other.devices);
        finished = other.finished;
    }
};

// Folds only A..Z; the comparison all texts of the scanners use.
bool TextEqualsNoCase(const std::string& a, const std::string& b);

// Fills class, model, name and key of the record from its raw name. A name beginning with
// the prefix (when not empty) is an instrument's and loses the prefix; the text before
// the first '-' is the model (unless keepModemName and the text is the radio modem's
// model name); the last word is the key.
void ParseDeviceName(const char* prefix, ScanDevice& record, bool keepModemName);

// Index of the first element whose key equals the key (ASCII case ignored), or -1.
template <typename Array>
int32_t FindByKey(const Array& list, const std::string& key) {
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (TextEqualsNoCase(list[i].key, key)) return i;
    return -1;
}

// "<device path or COM number>[@<baud>]" as the entry of a serial port (the baud rate
// 57600 when none is given); a device path gets a COM number of the port table. False
// when the text names no port or its rate is not a number.
bool ParseSerialPortEntry(const std::string& text, ScanTableEntry& entry);

}  // namespace tessaro
