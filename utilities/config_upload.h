// Programming the instrument from text files through its ASCII command interface: a
// configuration file (".ini") whose keys go out as settings lines, framed by the system
// access line, the switching off and on of the instrument's automatic saving and a final
// configuration reset; and a custom output format (".txt") sent in pieces through the
// named commands "OutFormat_Reset" and "OutFormat_Add".
//
// What is refused before anything is sent: a configuration file that cannot be read, is
// no text or holds no key, a missing or malformed access number, a custom output file
// that cannot be read, is no text or is empty, a custom output line that does not fit
// one piece. The access number is a setting of the program; it goes to the
// instrument only and is never shown or logged.
//
// User-interface thread only; the connection, the front end and the status handler are
// not owned and must outlive the uploader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/collection_data.h"
#include "base/handlers.h"
#include "measurement/system_connection.h"
#include "utilities/instrument_connector.h"

namespace tessaro {

namespace upload_text {
inline constexpr uint32_t kSuccess = 25123;
inline constexpr uint32_t kConfigFiles = 25124;
inline constexpr uint32_t kSystemAccess = 25125;
inline constexpr uint32_t kProgramDone = 25126;
inline constexpr uint32_t kProgramFailed = 25127;
inline constexpr uint32_t kCustomOutputFiles = 25128;
inline constexpr uint32_t kResetOutput = 25129;
inline constexpr uint32_t kResetOutputFailed = 25130;
inline constexpr uint32_t kProgramOutput = 25131;
inline constexpr uint32_t kSetOutputFailed = 25132;
inline constexpr uint32_t kOutputSent = 25133;
inline constexpr uint32_t kConfigUnreadable = 25134;
inline constexpr uint32_t kNoAccessNumber = 25135;
inline constexpr uint32_t kOutputLineTooLong = 25136;
inline constexpr uint32_t kKeyRefused = 25140;
inline constexpr uint32_t kOutputNotText = 25141;
inline constexpr uint32_t kOutputUnreadable = 25142;
}  // namespace upload_text

// Text a settings or format file may hold: no control characters but tab, CR and LF.
bool IsSettingsText(const std::string& bytes);
// The access number of the instrument's command interface: exactly three decimal digits.
bool IsValidAccessNumber(const std::string& number);

// Fills the tree from an ".ini" file: a section header "[name]" opens the root's child
// node of that name (letter case ignored, made when missing), every other line that is
// not empty or a ";" comment is "key = value" (both trimmed of spaces and tabs; no "="
// gives an empty value); keys before the first header go into the root. A later key of
// the same name replaces the value. False when the file cannot be opened (tree as it was).
bool ReadIniFile(VexLib::CollectionRef tree, const std::string& path);
// The number of keys in the tree (root and sections).
int CountIniKeys(const VexLib::CollectionRef& tree);
// Whether the file can be sent as a configuration: it reads, is text and holds a key.
bool IsUsableConfigFile(const std::string& path);

// The text of a custom output file: every line (up to its first CR or LF) followed by
// "\r". False when the file cannot be opened.
bool ReadCustomOutputFile(const std::string& path, std::string* text);
// Cuts the text at line ends into pieces of at most kPiece bytes, nothing trimmed;
// false when a single line (with its "\r") is longer than a piece.
inline constexpr size_t kCustomOutputPiece = 2048;
bool SplitCustomOutput(const std::string& text, std::vector<std::string>* pieces);

class ConfigUploader {
public:
    ConfigUploader(SystemConnection& connection, IUtilitiesFrontEnd& ui, IStatusHandler* status)
        : connection_(connection), ui_(ui), status_(status) {}

    // Reads the file into the tree and sends it (access line, autoSavecfg=0, the keys,
    // autoSavecfg=1, resetCfg). A refused key stops the keys: automatic saving is
    // switched on again, no reset follows and the final message names the key. True
    // when every line was accepted; the final message says so.
    bool SendConfigFile(const std::string& path, const std::string& accessNumber);
    // The keys of one node: "<prefix>.<key>=<value>\r"; false at the first refused line.
    bool SendConfigNode(std::string prefix, const VexLib::CollectionRef& node);
    // Sends the custom output file; true when the instrument took every piece.
    bool SendCustomOutputFile(const std::string& path);

    VexLib::CollectionRef& Tree() { return tree_; }

private:
    bool SendLine(const std::string& line);

    SystemConnection& connection_;
    IUtilitiesFrontEnd& ui_;
    IStatusHandler* status_;
    VexLib::CollectionRef tree_;
    std::string refused_;  // the key the instrument refused
};

}  // namespace tessaro
