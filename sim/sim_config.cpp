/*
 * Turns a line-based script into the settings of a SimConfig. LoadFile reads a whole file and
 * hands its text to ApplyScript, which splits it and gives each line to ApplyLine; there the first
 * word picks a branch and the local helpers parse the rest. A failure travels back as false with a
 * reason, which ApplyScript prefixes with the line number. Lines take effect as they are read, so
 * those before a bad one stay applied.
 */
#include "sim/sim_config.h"

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/text.h"

namespace tessaro {

namespace sim {

namespace {

struct TypeName {
    const char* name;
    uint8_t code;
};
// ZTS type codes of the member types a script may name.
constexpr TypeName kTypes[] = {{"char", 3},  {"byte", 4},   {"short", 5}, {"word", 6},
                               {"long", 7},  {"dword", 8},  {"int64", 9}, {"qword", 10},
                               {"float", 11}, {"double", 12}, {"time64", 13}};

// Takes what is left of the line after the words already read, without leading blanks but with
// inner and trailing ones kept. If only blanks are left, the result is empty.
std::string RestOf(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    const size_t first = rest.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : rest.substr(first);
}

// Base 0 lets the prefix choose the base: "16" is 16, "0x10" is also 16 and "010" is 8. The number
// must end with the string and fit 32 bits; on failure *out is not written.
bool ParseUInt(const std::string& s, uint32_t* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str(), &end, 0);
    if (*end != '\0' || v > 0xFFFFFFFFul) return false;
    *out = uint32_t(v);
    return true;
}

// Reads hex words to the end of the line and appends them, so "01 7C" adds 1 and 124. A line with
// no words left succeeds with nothing added, so a caller that needs a fixed count checks the size
// itself.
bool ParseHexBytes(std::istringstream& in, std::vector<uint8_t>* out) {
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(word.c_str(), &end, 16);
        if (*end != '\0' || v > 0xFF) return false;
        out->push_back(uint8_t(v));
    }
    return true;
}

bool Fail(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
    return false;
}

}  // namespace

// Serves as the order of the maps, so names that differ only in case share one entry and a later
// line replaces the earlier value.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return CompareTextNoCase(a.c_str(), b.c_str()) < 0;
}

std::vector<uint8_t> SimConfig::BlobBytes(uint32_t size, uint32_t used) {
    std::vector<uint8_t> bytes(size, 0);
    // The pattern runs from 1 to 251 and starts over (i = 250 gives 251, i = 251 gives 1), so a
    // used byte is never zero and stands out from the fill. BlobBytes(5, 3) gives 1, 2, 3, 0, 0.
    for (uint32_t i = 0; i < used && i < size; ++i) bytes[i] = uint8_t(i % 251 + 1);
    return bytes;
}

bool SimConfig::ApplyLine(const std::string& line, std::string* reason) {
    std::istringstream in(line);
    // When a branch below asks for a word and the line has ended, word keeps its old content, the
    // keyword. A bare "rate" therefore fails in ParseUInt with "bad rate".
    std::string word;
    if (!(in >> word) || word[0] == '#') return true;
    uint32_t n = 0;
    if (word == "rate") {
        in >> word;
        if (!ParseUInt(word, &rate) || rate == 0) return Fail(reason, "bad rate");
    } else if (word == "text") {
        in >> word;
        if (!ParseUInt(word, &n) || n < 1 || n > 5) return Fail(reason, "text number 1..5");
        // Script numbers start at 1, the array at 0: "text 2 My Unit" puts "My Unit" into
        // texts[1].
        texts[n - 1] = RestOf(in);
    } else if (word == "version") {
        in >> word;
        if (!ParseUInt(word, &n) || n > 0xFFFF) return Fail(reason, "bad version");
        definitionVersion = uint16_t(n);
    } else if (word == "number-b") {
        in >> word;
        if (!ParseUInt(word, &n) || n > 0xFFFF) return Fail(reason, "bad number");
        numberB = uint16_t(n);
    } else if (word == "value-c") {
        // Parsed into a local list first, so a line with a bad byte or a wrong count leaves valueC
        // as it was.
        std::vector<uint8_t> bytes;
        if (!ParseHexBytes(in, &bytes) || bytes.size() != 8) return Fail(reason, "value-c <8 hex bytes>");
        std::copy(bytes.begin(), bytes.end(), valueC);
    } else if (word == "clock") {
        in >> word;
        sendClock = word == "on";
    } else if (word == "services") {
        services.clear();
        if (!ParseHexBytes(in, &services)) return Fail(reason, "bad service bytes");
    } else if (word == "var") {
        std::string name, kind;
        in >> name >> kind;
        SimVariable v;
        // Kinds 1 and 15 are left to the text-var and blob lines, which build the bytes
        // themselves.
        if (!ParseUInt(kind, &n) || n < 3 || n > 13 || !ParseHexBytes(in, &v.bytes)) {
            return Fail(reason, "var <name> <kind 3..13> <hex bytes>");
        }
        v.kind = uint8_t(n);
        variables[name] = v;
    } else if (word == "text-var") {
        std::string name;
        in >> name;
        const std::string text = RestOf(in);
        SimVariable v;
        v.kind = 1;
        // The value starts with a 16-bit length, low byte first, that counts the closing zero:
        // "abc" becomes 04 00 61 62 63 00.
        const size_t count = text.size() + 1;
        v.bytes = {uint8_t(count), uint8_t(count >> 8)};
        v.bytes.insert(v.bytes.end(), text.begin(), text.end());
        v.bytes.push_back(0);
        variables[name] = v;
    } else if (word == "blob") {
        std::string name, size, used;
        in >> name >> size >> used;
        uint32_t s = 0, u = 0;
        if (!ParseUInt(size, &s) || !ParseUInt(used, &u) || s > 0xFFFF || u > s) {
            return Fail(reason, "blob <name> <size> <used>");
        }
        variables[name] = SimVariable{15, BlobBytes(s, u)};
    } else if (word == "command" || word == "command-error") {
        std::string name;
        in >> name;
        SimCommand c;
        // Only command-error has a code between name and text: "command-error Go 5 Not ready"
        // gives code 5 and the text "Not ready".
        c.isError = word == "command-error";
        if (c.isError) {
            in >> word;
            if (!ParseUInt(word, &c.code)) return Fail(reason, "command-error <name> <code> <text>");
        }
        c.text = RestOf(in);
        commands[name] = c;
    } else if (word == "struct") {
        SimStructure s;
        in >> s.name;
        while (in >> word) {
            const size_t colon = word.find(':');
            if (colon == std::string::npos) return Fail(reason, "member:type expected");
            // Code 0 means no type found yet, since no entry of kTypes uses it; a type the table
            // lacks leaves it at 0 and the line is refused.
            SimMember m{word.substr(0, colon), 0};
            const std::string type = word.substr(colon + 1);
            for (const TypeName& t : kTypes) {
                if (type == t.name) m.code = t.code;
            }
            if (m.code == 0) return Fail(reason, "unknown member type " + type);
            s.members.push_back(m);
        }
        if (s.name.empty() || s.members.empty()) return Fail(reason, "struct needs members");
        // Stored only after every member has parsed, so a bad line leaves an earlier structure of
        // that name in place.
        structures[s.name] = s;
    } else if (word == "events") {
        // The line replaces the whole list. Its words are split at blanks, so an event text cannot
        // hold a space.
        events.clear();
        while (in >> word) {
            const size_t colon = word.find(':');
            uint32_t key = 0;
            if (colon == std::string::npos || !ParseUInt(word.substr(0, colon), &key)) {
                return Fail(reason, "key:text expected");
            }
            // "\n" in the script stands for a line feed in the text.
            std::string text = word.substr(colon + 1);
            for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) {
                text.replace(at, 2, "\n");
            }
            events.push_back(SimEvent{key, text});
        }
    } else if (word == "radio-link") {
        in >> word;
        if (!ParseUInt(word, &n) || n > 255) return Fail(reason, "bad power level");
        radioLink = true;
        radioPower = uint8_t(n);
    } else if (word == "ascii-reply") {
        std::string rest;
        std::getline(in, rest);
        // Drops just the one separating space, so a reply can begin with further spaces, which
        // RestOf would strip.
        if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
        asciiReply = rest;
        answerAscii = true;
    } else if (word == "ascii") {
        in >> word;
        if (word != "on") return Fail(reason, "ascii on");
        answerAscii = true;
    } else if (word == "radio-connecting") {
        in >> word;
        if (word == "never") radioConnectingQueries = kRadioNeverLinks;
        else if (!ParseUInt(word, &n)) return Fail(reason, "bad query count");
        else radioConnectingQueries = n;
    } else if (word == "battery") {
        in >> word;
        if (!ParseUInt(word, &n) || n > 65535) return Fail(reason, "bad battery voltage");
        batteryMillivolts = uint16_t(n);
    } else if (word == "sensor-test") {
        std::string rest;
        std::getline(in, rest);
        if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
        sensorTestReply = rest;
    } else if (word == "bit") {
        for (int16_t& v : systemTest) {
            // All four numbers must be present; the limit of 32767 keeps the cast to int16_t from
            // changing a value.
            if (!(in >> word) || !ParseUInt(word, &n) || n > 32767) return Fail(reason, "bit <battery> <sd> <compass> <temperature>");
            v = int16_t(n);
        }
    } else if (word == "ping-frequencies") {
        pingFrequencies.clear();
        while (in >> word) {
            if (!ParseUInt(word, &n) || n == 0 || n > 65535) return Fail(reason, "bad frequency");
            pingFrequencies.push_back(uint16_t(n));
        }
    } else if (word == "gps-app") {
        if (!(in >> gpsApplications[0]) || !(in >> gpsApplications[1])) return Fail(reason, "gps-app <running> <other>");
    } else if (word == "refuse") {
        in >> word;
        if (!ParseUInt(word, &n)) return Fail(reason, "bad rate");
        refusedRates.push_back(n);
    } else if (word == "fault") {
        in >> word;
        // Read for every fault but checked only by those that need it: "fault late" without a
        // number matches no branch and is reported as "unknown fault late".
        std::string value;
        in >> value;
        if (word == "silent") {
            faults.silent = true;
        } else if (word == "bit-silent") {
            faults.bitSilent = true;
        } else if (word == "ping-never-refuses") {
            faults.pingNeverRefuses = true;
        } else if (word == "gps-silent") {
            faults.gpsSilent = true;
        } else if (word == "refuse-pairing") {
            faults.refusePairing = true;
        } else if (word == "corrupt-echo") {
            faults.corruptEcho = true;
        } else if (word == "late" && ParseUInt(value, &n)) {
            faults.lateMs = n;
        } else if (word == "drop" && ParseUInt(value, &n)) {
            faults.dropEvery = n;
        } else if (word == "corrupt" && ParseUInt(value, &n)) {
            faults.corruptEvery = n;
        } else if (word == "repeat" && ParseUInt(value, &n)) {
            faults.repeatTimes = n;
            // The chunk size is optional: left out, it stays 0, which makes each write a chunk.
            uint32_t bytes = 0;
            std::string chunk;
            if (in >> chunk && !ParseUInt(chunk, &bytes))
                return Fail(reason, "fault repeat takes a chunk size in bytes");
            faults.repeatChunk = bytes;
        } else if (word == "early-event" && ParseUInt(value, &n) && n != 0) {
            faults.earlyEventKey = n;
        } else if (word == "refuse-key" && !value.empty()) {
            faults.refusedKeys.push_back(value);
            answerAscii = true;
        } else {
            return Fail(reason, "unknown fault " + word);
        }
    } else {
        return Fail(reason, "unknown line " + word);
    }
    return true;
}

bool SimConfig::ApplyScript(const std::string& script, std::string* reason) {
    std::istringstream in(script);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in the reason is the line's place in
        // the script, from 1.
        ++number;
        std::string why;
        if (!ApplyLine(line, &why)) {
            return Fail(reason, "line " + std::to_string(number) + ": " + why);
        }
    }
    return true;
}

bool SimConfig::LoadFile(const std::string& path, std::string* reason) {
    std::ifstream file(path);
    if (!file) return Fail(reason, "cannot open " + path);
    std::stringstream text;
    // An empty file inserts nothing, so the script has no lines and loading succeeds without a
    // change.
    text << file.rdbuf();
    return ApplyScript(text.str(), reason);
}

}  // namespace sim

}  // namespace tessaro
