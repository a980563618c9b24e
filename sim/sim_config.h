// What a simulated instrument is: its identity, services, variables, commands, type
// definitions and the rate it listens at, from code or from a small script.
//
// Script lines (names without spaces; '#' starts a comment line):
//   rate 115200                  the rate the instrument listens at
//   text <1..5> <text...>        system texts; 2 is the system name, 5 the short second text
//   version 3                    definition version
//   services 01 02 7C            the service list bytes (hex)
//   number-b 7 / clock on|off    short-information extras
//   value-c <8 hex bytes>        the short information's value C (two uint32 stamps)
//   var <name> <kind> <hex...>   a variable holding one value of a ZTS kind (3..13)
//   text-var <name> <text...>    a text variable (kind 1)
//   blob <name> <size> <used>    custom data: bytes i % 251 + 1 up to used, then zeros
//   command <name> <text...>     a command answering with a text result
//   command-error <name> <code> <text...>
//   struct <name> <member>:<type> ...   a structure definition for getInfo; types are
//                                byte char short word long dword float double int64 time64
//   events <key>:<text> ...      the list the instrument answers an event request with;
//                                \n in a text stands for a line feed
//   radio-link <power>           the line is a radio modem's: status command 22 opens the
//                                radio link (state 3 connecting, then 4 connected), 23
//                                closes it, 204 sets the transmit power reported in byte
//                                24 of the state block (starting at <power>)
//   ascii-reply <text...>        every ASCII line is answered with this text
//   ascii on                     the ASCII command interface: every line is answered "OK"
//                                (unless ascii-reply says otherwise) and kept in order;
//                                "river_setdefault" and the "riveradpsetup.<member>" queries
//                                and sets of the acquisition profiles are answered as the
//                                instrument does ("OK:riveradpsetup.LFICcellCount=100")
//   radio-connecting <n>         state queries answered "connecting" (3) after command 22
//                                before the link stands (4); default 1, "never" keeps 3
//   battery <millivolts>         the battery voltage of status report 5 (bytes 10 and 11)
//   sensor-test <text...>        the ASCII reply (packet type 6) to "River_SensorTest";
//                                default "12,0,0,140" (14.0 V in the fourth number)
//   refuse <rate>                the instrument refuses to change to this rate
//   fault silent | late <ms> | drop <n> | corrupt <n> | corrupt-echo
//   fault repeat <n> [<bytes>]   each chunk of that many bytes the instrument sends goes
//                                out n times in all, as a modem resending what it passes
//                                on: the bytes go out as written and, once a chunk's worth
//                                has gone, that chunk again; without <bytes> each write is
//                                a chunk ("fault repeat 4 4096": every 4 KiB four times)
//   fault refuse-pairing         status command 34 (pairing) gets no acknowledgement
//   fault early-event <key>      an event entry "early" with this key goes out before the
//                                acknowledgement of an event request (a bridge still
//                                reporting from before the request)
//   fault refuse-key <key>       an ASCII settings line "<key>=..." (key compared without
//                                regard to case) is answered "ERR refused" (turns the
//                                ASCII interface on)
//   bit <battery> <sd> <compass> <temperature>
//                                the result of "River_BIT": battery in tenths of a volt, then
//                                the three flags (1: that part failed); default 131 0 0 0
//   fault bit-silent             "River_BIT" is taken but no result ever comes
//   ping-frequencies <kHz>...    the beam check's frequencies by index: a raw-ping start
//                                with a higher index is refused "Invalid Parameters."
//                                (empty, the default: every index runs at 3000 kHz)
//   fault ping-never-refuses     every index is taken (the list repeats)
//   gps-app <running> <other>    the GPS receiver's two applications (for example LOCRTK
//                                WAAS): "$JAPP" is answered "$>JAPP,<running>,<other>",
//                                "$JAPP,OTHER" swaps them, "$JOFF" stops its sentences
//                                and "$JASC,..." starts them again
//   fault gps-silent             the GPS receiver answers no "$J" command
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tessaro {

namespace sim {

struct SimVariable {
    uint8_t kind = 15;           // ZTS kind of the value
    std::vector<uint8_t> bytes;  // the value as it goes on the wire
};

struct SimCommand {
    bool isError = false;
    uint32_t code = 0;
    std::string text;
};

struct SimMember {
    std::string name;
    uint8_t code = 0;
};

struct SimStructure {
    std::string name;
    std::vector<SimMember> members;
};

struct SimEvent {
    uint64_t key = 0;
    std::string text;
    uint16_t durationMs = 5000;  // how long the entry is valid from its arrival
    uint32_t lists = 0;          // listed in the first this many event lists only; 0: in all
};

struct SimFaultConfig {
    bool silent = false;
    uint32_t lateMs = 0;
    uint32_t dropEvery = 0;
    uint32_t corruptEvery = 0;
    uint32_t repeatTimes = 0;  // each chunk sent this many times in all (0: once)
    uint32_t repeatChunk = 0;  // bytes of a chunk (0: each write)
    bool corruptEcho = false;
    uint64_t earlyEventKey = 0;  // 0: none
    std::vector<std::string> refusedKeys;  // ASCII settings keys answered "ERR refused"
    bool refusePairing = false;
    bool bitSilent = false;
    bool pingNeverRefuses = false;
    bool gpsSilent = false;
};

// Names are compared without regard to ASCII case, as the instrument does.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct SimConfig {
    uint32_t rate = 115200;
    std::string texts[5] = {"TQ-K4", "SIM-0001", "1.00", "simulated", "K4"};
    uint16_t definitionVersion = 1;
    uint16_t numberB = 0;
    uint8_t valueC[8] = {};
    bool sendClock = true;
    std::vector<uint8_t> services = {0x01, 0x02, 0x03, 0x7C};
    std::map<std::string, SimVariable, NoCaseLess> variables;
    std::map<std::string, SimCommand, NoCaseLess> commands;
    std::map<std::string, SimStructure, NoCaseLess> structures;
    // getInfo items given ready-encoded, for definitions with nested members (the
    // "struct" line gives flat ones); asked before structures.
    std::map<std::string, std::vector<uint8_t>, NoCaseLess> structureItems;
    std::vector<SimEvent> events;
    std::vector<uint32_t> refusedRates;
    bool radioLink = false;
    uint8_t radioPower = 0;
    bool answerAscii = false;
    std::string asciiReply = "OK";
    static constexpr uint32_t kRadioNeverLinks = 0xFFFFFFFF;
    uint32_t radioConnectingQueries = 1;
    uint16_t batteryMillivolts = 0;
    std::string sensorTestReply = "12,0,0,140";
    int16_t systemTest[4] = {131, 0, 0, 0};  // battery (tenths of a volt), SD, compass, temperature
    std::vector<uint16_t> pingFrequencies;   // kHz by index; empty: every index at 3000
    std::string gpsApplications[2] = {"LOCRTK", "WAAS"};
    SimFaultConfig faults;

    // Applies one script line; false (with a reason) for a line it cannot use.
    bool ApplyLine(const std::string& line, std::string* reason);
    // Applies every line of the text; stops at the first bad one.
    bool ApplyScript(const std::string& script, std::string* reason);
    bool LoadFile(const std::string& path, std::string* reason);

    // The bytes of a custom-data variable as the blob line makes them.
    static std::vector<uint8_t> BlobBytes(uint32_t size, uint32_t used);
};

}  // namespace sim

}  // namespace tessaro
