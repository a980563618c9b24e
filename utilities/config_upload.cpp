/*
 * Turns text files into commands for the instrument and stops before sending if the input does not
 * hold up. A configuration file is read whole, split into lines and gathered in a tree, which is
 * then walked to send one settings line per key. A custom output file is brought to uniform line
 * ends, cut into pieces and sent by named commands. The uploader keeps the tree and the name of a
 * refused key between these steps, and clears both at the start of each configuration upload.
 */
#include "utilities/config_upload.h"

#include "base/file.h"
#include "base/localizer.h"
#include "zcp/zcp_client.h"

namespace tessaro {

namespace {

// Strips only the ends: " a b " becomes "a b", and a text of nothing but blanks becomes empty.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The whole file; false when it cannot be opened or read.
bool ReadAll(const std::string& path, std::string* all) {
    all->clear();
    File file;
    if (!file.Open(path.c_str(), 0, 1)) return false;
    char buffer[4096];
    uint32_t got = 0;
    for (;;) {
        if (!file.Read(buffer, sizeof buffer, &got)) return false;
        // A successful read of zero bytes is the end of the file; a failed read is reported as an
        // error, even if part of the text has already been gathered.
        if (got == 0) return true;
        all->append(buffer, got);
    }
}

// Each line of the text, up to its first CR or LF (a CR LF pair ends one line).
std::vector<std::string> Lines(const std::string& all) {
    // Empty lines are kept, but a line end at the very end adds no extra line: "a", CR LF, LF, "b"
    // gives "a", "" and "b".
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find_first_of("\r\n", start);
        if (end == std::string::npos) end = all.size();
        lines.push_back(all.substr(start, end - start));
        start = end;
        if (start < all.size() && all[start] == '\r') ++start;
        if (start < all.size() && all[start] == '\n') ++start;
    }
    return lines;
}

}  // namespace

bool IsSettingsText(const std::string& bytes) {
    // The unsigned type matters: as signed values, bytes from 0x80 up would be negative and fail
    // the test against 0x20, which would refuse UTF-8 text. An empty string passes, so callers
    // check for content themselves.
    for (unsigned char c : bytes)
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return false;
    return true;
}

bool IsValidAccessNumber(const std::string& number) {
    if (number.size() != 3) return false;
    for (char c : number)
        if (c < '0' || c > '9') return false;
    return true;
}

bool ReadIniFile(VexLib::CollectionRef tree, const std::string& path) {
    std::string all;
    if (!ReadAll(path, &all)) return false;
    VexLib::CollectionRef current = tree;
    for (std::string line : Lines(all)) {
        // The cut comes before the trimming, so leading blanks count towards the 4095 bytes. The
        // rest of the line is dropped and does not become a line of its own.
        if (line.size() > 4095) line.resize(4095);
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line.erase(0, first);
        if (line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // The node is looked up from the root, not from the current section, so one header
            // never nests under another. A header without "]" is skipped and the keys after it
            // stay in the section before.
            if (close != std::string::npos) current = tree.GetNode(line.substr(1, close - 1));
            continue;
        }
        // Only the first "=" separates, so "a=b=c" gives the key "a" and the value "b=c". A line
        // such as "=5" has an empty key and is ignored below.
        const size_t equals = line.find('=');
        const std::string key = Trim(line.substr(0, equals));
        const std::string value = equals == std::string::npos ? "" : Trim(line.substr(equals + 1));
        if (!key.empty()) current.SetValue(key, VexLib::Variant::Text(value));
    }
    return true;
}

int CountIniKeys(const VexLib::CollectionRef& tree) {
    int keys = 0;
    for (int i = 0; i < tree.Count(); ++i) {
        const VexLib::CollectionRef child = tree.GetChildAt(i);
        // A null child marks a plain value and counts as one key. A section adds only what it
        // contains, so a file of bare headers gives 0.
        keys += child.IsNull() ? 1 : CountIniKeys(child);
    }
    return keys;
}

bool ReadCustomOutputFile(const std::string& path, std::string* text) {
    std::string all;
    if (!ReadAll(path, &all)) return false;
    text->clear();
    // The last line gets its "\r" even if the file lacks one, and SplitCustomOutput finds its
    // cutting points by these marks.
    for (const std::string& line : Lines(all)) *text += line + "\r";
    return true;
}

bool SplitCustomOutput(const std::string& text, std::vector<std::string>* pieces) {
    pieces->clear();
    std::string piece;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\r', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const size_t length = end - start;
        // With this check a line fits an empty piece, so the flush below makes enough room and
        // never pushes an empty piece. Lines of 1500, 500 and 100 bytes give pieces of 2000 and
        // 100, since 2100 would exceed 2048.
        if (length > kCustomOutputPiece) return false;
        if (piece.size() + length > kCustomOutputPiece) {
            pieces->push_back(std::move(piece));
            // A moved-from string has no specified content, so it is emptied before reuse.
            piece.clear();
        }
        piece.append(text, start, length);
        start = end;
    }
    if (!piece.empty()) pieces->push_back(std::move(piece));
    return true;
}

bool ConfigUploader::SendLine(const std::string& line) {
    std::string reply;
    // The reply text is dropped; callers act only on whether the command was accepted. They must
    // supply the closing "\r" themselves.
    return connection_.SendAsciiCommand(line, &reply, status_);
}

bool ConfigUploader::SendConfigNode(std::string prefix, const VexLib::CollectionRef& node) {
    // Root keys have an empty prefix and must go out without a leading dot: "key=value", but
    // "section.key=value" inside a section.
    if (!prefix.empty()) prefix += ".";
    for (int i = 0; i < node.Count(); ++i) {
        const VexLib::CollectionRef child = node.GetChildAt(i);
        if (!child.IsNull()) {
            if (!SendConfigNode(node.GetName(i), child)) return false;
            continue;
        }
        std::string value = node.GetValueAt(i).ToText();
        if (value.size() > 259) value.resize(259);
        ShowStatusText(status_, (prefix + "...").c_str());
        if (!SendLine(prefix + node.GetName(i) + "=" + value + "\r")) {
            // Kept for SendConfigFile, which names this key in its final message once the
            // recursion has returned.
            refused_ = prefix + node.GetName(i);
            return false;
        }
        ShowStatusText(status_, Localizer::LoadStringUtf8(upload_text::kSuccess).c_str());
    }
    return true;
}

bool IsUsableConfigFile(const std::string& path) {
    std::string all;
    VexLib::CollectionRef tree;
    // A file that is no text (a binary renamed ".ini") would go out line by line.
    return ReadAll(path, &all) && IsSettingsText(all) && ReadIniFile(tree, path) &&
           CountIniKeys(tree) > 0;
}

bool ConfigUploader::SendConfigFile(const std::string& path, const std::string& accessNumber) {
    // Keys of an earlier file would otherwise be sent again along with the new ones.
    tree_.RemoveAll();
    refused_.clear();
    std::string all;
    // A file that is no text (a binary renamed ".ini") would go out line by line.
    if (!ReadAll(path, &all) || !IsSettingsText(all) || !ReadIniFile(tree_, path) ||
        CountIniKeys(tree_) == 0) {
        ui_.ShowFinalMessageById(upload_text::kConfigUnreadable);
        return false;
    }
    if (!IsValidAccessNumber(accessNumber)) {
        ui_.ShowFinalMessageById(upload_text::kNoAccessNumber);
        return false;
    }
    ui_.ShowStatusById(upload_text::kSystemAccess, true, false, false);
    bool ok = SendLine("SystemAccess " + accessNumber + "\r");
    // SendLine stands before "&& ok" so that the line goes out even after an earlier failure; with
    // the operands swapped, the short circuit would skip it. The failure is still remembered in
    // ok.
    ok = SendLine("runtimeCfg.autoSavecfg=0\r") && ok;
    const bool keys = SendConfigNode({}, tree_);
    // Automatic saving is switched on again in any case; a configuration that was refused
    // part of the way is not applied by the closing reset.
    ok = SendLine("runtimeCfg.autoSavecfg=1\r") && ok;
    if (!keys) {
        ui_.ShowFinalMessage(Localizer::LoadStringUtf8(upload_text::kKeyRefused, refused_));
        return false;
    }
    ok = SendLine("resetCfg\r") && ok;
    ui_.ShowFinalMessageById(ok ? upload_text::kProgramDone : upload_text::kProgramFailed);
    return ok;
}

bool ConfigUploader::SendCustomOutputFile(const std::string& path) {
    std::string all, text;
    if (!ReadAll(path, &all)) {
        ui_.ShowFinalMessage(Localizer::LoadStringUtf8(upload_text::kOutputUnreadable, path));
        return false;
    }
    // The reset below empties the instrument's format: nothing goes unless a format text
    // follows it.
    if (!IsSettingsText(all) || all.find_first_not_of(" \t\r\n") == std::string::npos) {
        ui_.ShowFinalMessageById(upload_text::kOutputNotText);
        return false;
    }
    if (!ReadCustomOutputFile(path, &text)) return false;
    std::vector<std::string> pieces;
    // Splitting comes before the reset, so a line that is too long leaves the instrument's present
    // format untouched.
    if (!SplitCustomOutput(text, &pieces)) {
        ui_.ShowFinalMessageById(upload_text::kOutputLineTooLong);
        return false;
    }
    ui_.ShowStatusById(upload_text::kResetOutput, true, false, false);
    ZcpClient& client = connection_.Client();
    if (!client.SendCommand("OutFormat_Reset") || !connection_.WaitOk(kCommandWaitMs, status_)) {
        ui_.ShowFinalMessageById(upload_text::kResetOutputFailed);
        return false;
    }
    ShowStatusText(status_, Localizer::LoadStringUtf8(upload_text::kProgramOutput).c_str());
    for (const std::string& piece : pieces) {
        // Each piece waits for its confirmation before the next is sent, which keeps the pieces in
        // file order. A failure here comes after the reset, so the old format is already gone.
        if (!client.SendCommand("OutFormat_Add", piece.c_str(), "", "") ||
            !connection_.WaitOk(kCommandWaitMs, status_)) {
            ui_.ShowFinalMessageById(upload_text::kSetOutputFailed);
            return false;
        }
    }
    ui_.ShowFinalMessageById(upload_text::kOutputSent);
    return true;
}

}  // namespace tessaro
