/*
 * Turns the bytes an instrument sends into display text and a timed transcript, sends typed and
 * scripted lines back, and keeps the command history and recent scripts. On the receiving side,
 * the thread in Run reads a chunk, writes it to the log and the transcript, queues it and calls
 * notify; the owner then empties the queue with Take and passes the bytes to the display. Outgoing
 * lines go through SendTerminalLine, which shares the transcript with the reader thread. The
 * transcript's lock guards its file and line state, while a separate lock in the reader guards the
 * stop flag, the queue and the drop count.
 */
#include "utilities/terminal_core.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/localizer.h"
#include "base/text.h"
#include "base/time_base.h"

namespace tessaro {

namespace {

// Counted after the line feeds are put in, so the limit applies to the characters shown and not to
// the bytes received.
constexpr size_t kMaxChunkChars = 1024;
constexpr size_t kScriptPiece = 511;
constexpr size_t kMaxRecent = 200;
// Chunks the window has not taken yet; past this the oldest are dropped (and counted).
constexpr size_t kMaxQueuedChunks = 4096;

bool SameNoCase(const std::string& a, const std::string& b) {
    return CompareTextNoCase(a.c_str(), b.c_str()) == 0;
}

// Searching backwards from position 0 can match only at the very start, so a "#" after a leading
// space does not make a comment.
bool IsComment(const std::string& line) {
    return line.rfind('#', 0) == 0 || line.rfind('@', 0) == 0 || line.rfind("//", 0) == 0;
}

// "hh:mm:ss.mmm " of a local time.
std::string TranscriptTime(int64_t localTimeUs) {
    const int64_t ms = localTimeUs / 1000;
    // What is left after whole days is the time of day: 45296789 ms prints as "12:34:56.789 ".
    const int64_t day = ms % 86400000;
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d ", int(day / 3600000),
                  int(day / 60000 % 60), int(day / 1000 % 60), int(day % 1000));
    return text;
}

}  // namespace

// ---- display ---------------------------------------------------------------------------

std::string TerminalDisplayChunk(const uint8_t* data, size_t n) {
    std::string out;
    // A byte gives at most two characters, a carriage return and its added line feed, so the
    // string does not grow again.
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        const char c = data[i] == 0 ? ' ' : char(data[i]);
        out += c;
        // "A\rB\r\n" becomes "A\r\nB\r\n": the bare return gains a line feed, and the pair stays
        // as it is.
        if (c == '\r' && (i + 1 == n || data[i + 1] != '\n')) out += '\n';
    }
    if (out.size() > kMaxChunkChars) out.resize(kMaxChunkChars);
    return out;
}

std::string TerminalPaneText(const std::string& display) {
    std::string out;
    out.reserve(display.size());
    // Taken as unsigned, because a signed char above 0x7F would be negative and pass the test for
    // ASCII below.
    for (unsigned char c : display) {
        if (c == '\r') continue;
        if (c < 0x80) {
            out += char(c);
        } else {  // the 8-bit character as its code point
            // Two UTF-8 bytes are enough for any value up to 0xFF: 0xE9 becomes 0xC3 0xA9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string TerminalWireText(const std::string& typed) {
    std::string out;
    out.reserve(typed.size());
    // Going through UTF-16 gives one unit per character of the code page, and that unit's value is
    // the byte to send.
    const std::u16string units = Utf8ToUtf16(typed);
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        // A character beyond the code page, a pair of surrogates among them, is one "?".
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
            ++i;
        // After a skipped pair, c still holds the first surrogate, which is above 0xFF, so the two
        // units together give a single "?".
        out += c <= 0xFF ? char(c) : '?';
    }
    return out;
}

std::string TerminalDisplay::Append(const uint8_t* data, size_t n) {
    std::string added = TerminalDisplayChunk(data, n);
    text_ += added;
    // Set anew at each append, so it tells about the latest one alone. With 8000 characters held
    // and 300 added, the oldest 108 go and the flag is set; the returned text is not shortened by
    // this.
    trimmed_ = text_.size() > kMaxChars;
    if (trimmed_) text_.erase(0, text_.size() - kMaxChars);
    return added;
}

std::string TerminalDisplay::Echo(const std::string& line) {
    // On a line of its own, so that the reply below it reads as the answer to it.
    std::string echo = text_.empty() || text_.back() == '\n' ? "" : "\r";
    // The carriage returns become CR LF inside Append, which is why none of them carries a line
    // feed here. The cut at 260 bytes keeps the echo well under the chunk limit.
    echo += "> " + TerminalWireText(line.substr(0, 260)) + "\r";
    return Append(reinterpret_cast<const uint8_t*>(echo.data()), echo.size());
}

// ---- sending ---------------------------------------------------------------------------

bool SendTerminalLine(ICommunicationStream& stream, const std::string& line,
                      TerminalTranscript* transcript) {
    // A comment counts as success and leaves no trace in the transcript, so a caller does not take
    // it for a failed write.
    if (IsComment(line)) return true;
    const std::string out = TerminalWireText(line) + "\r";
    // Noted before it goes, so that a quick reply cannot come before it in the transcript.
    if (transcript) transcript->Sent(line, LocalTimeUs());
    if (stream.Write(out.data(), uint32_t(out.size()))) return true;
    // The line itself is already in the transcript by now, so this second entry tells the reader
    // that it did not go out.
    if (transcript) transcript->Sent("[not sent]", LocalTimeUs());
    return false;
}

void RunTerminalCommands(ICommunicationStream& stream, const std::vector<std::string>& lines,
                         TerminalTranscript* transcript) {
    for (const std::string& line : lines) {
        std::string text = line.substr(0, 260);
        // The whole line is compared, so "AB" is still sent.
        if (SameNoCase(text, "A")) continue;
        // The result is not looked at: after a failed write the remaining lines are still tried,
        // and the transcript, if there is one, shows which failed.
        SendTerminalLine(stream, text, transcript);
    }
}

// ---- transcript ------------------------------------------------------------------------

std::string TerminalTranscript::PathFor(const std::string& logPath) {
    std::string stem = logPath;
    // The ending is matched with its letter case: "run.txt" gives "run_transcript.txt", but
    // "run.TXT" gives "run.TXT_transcript.txt".
    if (stem.size() >= 4 && stem.compare(stem.size() - 4, 4, ".txt") == 0)
        stem.resize(stem.size() - 4);
    return stem + "_transcript.txt";
}

bool TerminalTranscript::Open(const std::string& logPath) {
    std::lock_guard<std::mutex> hold(lock_);
    // An earlier transcript is closed before any check, so a failed Open leaves none open and
    // later calls of Received and Sent do nothing.
    file_.Close();
    midLine_ = afterCr_ = false;
    const std::string path = PathFor(logPath);
    // With an error code passed, the status query reports trouble through it instead of throwing.
    // The query does not follow links, so a link whose target is missing still counts as an
    // existing file.
    std::error_code ec;
    if (logPath.empty() || std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return false;
    // Mode 2 creates the file when missing; a file made meanwhile by someone else is kept.
    if (!file_.Open(path.c_str(), 2, 0)) return false;
    // Content here means the file was made after the check above, so it is closed without a write.
    if (file_.GetSize() != 0) {
        file_.Close();
        return false;
    }
    return true;
}

void TerminalTranscript::Close() {
    std::lock_guard<std::mutex> hold(lock_);
    // The last reply ends its line too.
    if (file_.IsOpen() && midLine_) file_.Write("\r\n", 2);
    midLine_ = false;
    file_.Close();
}

bool TerminalTranscript::IsOpen() {
    std::lock_guard<std::mutex> hold(lock_);
    return file_.IsOpen();
}

// Both flags outlive the call because a line, or a CR LF pair, may be split between chunks. "OK\r"
// followed by "\nV" writes one finished line "OK", drops the line feed and starts a newly stamped
// line with "V".
void TerminalTranscript::Received(const uint8_t* data, size_t n, int64_t localTimeUs) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!file_.IsOpen()) return;
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const char c = char(data[i]);
        if (c == '\n' && afterCr_) {
            afterCr_ = false;  // the LF of CR LF: the line has ended already
            continue;
        }
        afterCr_ = c == '\r';
        if (c == '\r' || c == '\n') {
            // An empty line has had no character to put the stamp there, so it gets time and mark
            // here before it ends.
            if (!midLine_) out += TranscriptTime(localTimeUs) + "< ";
            out += "\r\n";
            midLine_ = false;
            continue;
        }
        // The stamp is that of the chunk holding the line's first character; later chunks that
        // continue the line add none.
        if (!midLine_) out += TranscriptTime(localTimeUs) + "< ";
        midLine_ = true;
        out += c == '\0' ? ' ' : c;
    }
    // The chunk goes out in one write under the lock, so a sent line cannot land in the middle of
    // it.
    file_.Write(out.data(), uint32_t(out.size()));
}

void TerminalTranscript::Sent(const std::string& line, int64_t localTimeUs) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!file_.IsOpen()) return;
    // A reply still on its line ends there: the command gets a line of its own.
    std::string out = midLine_ ? "\r\n" : "";
    // With no line open any more, the next received character starts a stamped line of its own
    // below the command.
    midLine_ = afterCr_ = false;
    out += TranscriptTime(localTimeUs) + "> " + line + "\r\n";
    file_.Write(out.data(), uint32_t(out.size()));
}

// ---- history ---------------------------------------------------------------------------

void TerminalHistory::Load(VexLib::CollectionRef settingsRoot) {
    node_ = settingsRoot.GetNode("RecentCommands");
    while (size_t(node_.Count()) > kMaxEntries) node_.RemoveAt(node_.Count() - 1);
    entries_.clear();
    // Cut to the same 260 bytes as in Add, so that a long command compares equal to its stored
    // form.
    for (int i = 0; i < node_.Count(); ++i)
        entries_.push_back(node_.GetValueAt(i).ToText().substr(0, 260));
}

// Load has to come first, since node_ refers to no settings node before it.
void TerminalHistory::Add(const std::string& command) {
    const std::string text = command.substr(0, 260);
    bool found = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (SameNoCase(entries_[i], text)) {
            // The old spelling leaves the memory list and the new one is appended: adding "b" to
            // A, B, C gives A, C, b, while the settings node keeps "B".
            entries_.erase(entries_.begin() + long(i));
            found = true;
            break;
        }
    }
    entries_.push_back(text);
    // One entry is added per call, so removing one is enough to return to the limit.
    if (entries_.size() > kMaxEntries) entries_.erase(entries_.begin());
    if (!found) {
        node_.InsertAt(0, VexLib::Variant::Text(text));
        while (size_t(node_.Count()) > kMaxEntries) node_.RemoveAt(node_.Count() - 1);
    }
}

std::vector<std::string> TerminalHistory::Matching(const std::string& typed) const {
    std::vector<std::string> out;
    // Walks from the back, where Add puts its entries.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (typed.empty() ||
            (it->size() >= typed.size() &&
             CompareTextNoCaseN(it->c_str(), typed.c_str(), uint32_t(typed.size())) == 0))
            out.push_back(*it);
    }
    return out;
}

// ---- scripts ---------------------------------------------------------------------------

bool LoadTerminalScript(const std::string& path, std::vector<std::string>* lines) {
    // Emptied before the file is opened, so a failure leaves no lines of an earlier script behind.
    lines->clear();
    File file;
    if (!file.Open(path.c_str(), 0, 1)) return false;
    std::string all;
    char buffer[4096];
    uint32_t got = 0;
    while (file.Read(buffer, sizeof buffer, &got) && got > 0) all.append(buffer, got);
    size_t start = 0;
    // Text after the last line feed still counts as a line, while a file that ends in a line feed
    // gives no extra empty one.
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        const size_t next = end == std::string::npos ? all.size() : end + 1;
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        // Text before the first CR (CR LF and CR CR LF ends).
        if (const size_t cr = line.find('\r'); cr != std::string::npos) line.resize(cr);
        // The loop below adds nothing for an empty line, so it is kept here; when sent it goes out
        // as a lone carriage return.
        if (line.empty()) lines->push_back({});
        // A line of 1200 characters becomes pieces of 511, 511 and 178.
        for (size_t at = 0; at < line.size(); at += kScriptPiece)
            lines->push_back(line.substr(at, kScriptPiece));
        start = next;
    }
    return true;
}

bool SaveTerminalScript(const std::string& path, const std::vector<std::string>& lines) {
    File file;
    if (!file.Open(path.c_str(), 1, 0)) return false;
    std::string all;
    for (const std::string& line : lines) all += line + "\r\n";
    // Flush is reached only after a successful write, and its own failure also counts as a failed
    // save.
    return file.Write(all.data(), uint32_t(all.size())) && file.Flush();
}

void RememberTerminalScript(VexLib::CollectionRef settingsRoot, const std::string& path) {
    VexLib::CollectionRef node = settingsRoot.GetNode("RecentFiles");
    for (int i = 0; i < node.Count(); ++i) {
        // Paths are compared exactly, so two spellings of one file are separate entries. Opening c
        // with a, b, c stored gives c, a, b.
        if (node.GetValueAt(i).ToText() == path) {
            node.RemoveAt(i);
            break;
        }
    }
    node.InsertAt(0, VexLib::Variant::Text(path));
    while (size_t(node.Count()) > kMaxRecent) node.RemoveAt(node.Count() - 1);
}

std::vector<std::string> RecentTerminalScripts(VexLib::CollectionRef settingsRoot) {
    std::vector<std::string> out;
    VexLib::CollectionRef node = settingsRoot.GetNode("RecentFiles");
    for (int i = 0; i < node.Count(); ++i) out.push_back(node.GetValueAt(i).ToText());
    return out;
}

// ---- reader ----------------------------------------------------------------------------

bool TerminalReader::Start(ICommunicationStream* stream, File* log, std::function<void()> notify) {
    // A thread still running is joined before its fields are replaced; assigning to a joinable
    // std::thread would end the program. Chunks left in the queue stay there for Take.
    Stop();
    if (!stream) return false;
    stream_ = stream;
    log_ = log;
    notify_ = std::move(notify);
    stop_ = false;
    // The std::thread constructor throws when the system cannot provide a thread.
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        return false;
    }
    return true;
}

void TerminalReader::Stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock, so the reader cannot check the flag, miss the change and then sleep
        // through the wake-up.
        stop_ = true;
    }
    wake_.notify_all();
    // Joined with the lock released, because Run needs it to see the flag. Calling Stop from
    // notify would make the thread join itself.
    if (thread_.joinable()) thread_.join();
}

std::vector<std::vector<uint8_t>> TerminalReader::Take() {
    std::lock_guard<std::mutex> hold(lock_);
    // The buffers are moved and not copied, which keeps the time under the lock short.
    std::vector<std::vector<uint8_t>> out(std::make_move_iterator(queue_.begin()),
                                          std::make_move_iterator(queue_.end()));
    queue_.clear();
    return out;
}

void TerminalReader::Run() {
    using namespace std::chrono_literals;
    std::vector<uint8_t> buffer(kChunk);
    bool full = false;
    for (;;) {
        {
            // A full chunk means more is waiting: the next pass only looks at the stop.
            std::unique_lock<std::mutex> hold(lock_);
            // Returns at once when the stop is set, even with a wait of zero.
            if (wake_.wait_for(hold, full ? 0ms : 20ms, [this] { return stop_; })) return;
        }
        full = false;
        // The stream is used without the lock, so Take does not have to wait for the link.
        uint32_t n = stream_->BytesAvailable();
        if (n == 0) {
            std::unique_lock<std::mutex> hold(lock_);
            // An idle link is thus looked at about every 45 ms, this wait plus the 20 ms one
            // above, and a stop cuts either short.
            if (wake_.wait_for(hold, 25ms, [this] { return stop_; })) return;
            continue;
        }
        // With 3000 bytes waiting, two chunks of 1024 follow each other without a pause, then one
        // of 952 comes and the normal wait returns.
        if (n >= kChunk) n = kChunk, full = true;
        uint32_t got = 0;
        // A failed read is handled like an idle link: the loop waits and tries again, and does not
        // end the thread.
        if (!stream_->Read(buffer.data(), n, &got) || got == 0) {
            std::unique_lock<std::mutex> hold(lock_);
            if (wake_.wait_for(hold, 25ms, [this] { return stop_; })) return;
            continue;
        }
        // The log gets the bytes exactly as they came.
        if (log_ && log_->IsOpen()) log_->Write(buffer.data(), got);
        if (transcript_) transcript_->Received(buffer.data(), got, LocalTimeUs());
        {
            std::lock_guard<std::mutex> hold(lock_);
            queue_.emplace_back(buffer.begin(), buffer.begin() + got);
            if (queue_.size() > kMaxQueuedChunks) {
                // The oldest chunk goes, and it is lost to the display alone, as the log and the
                // transcript were written before the queue.
                queue_.pop_front();
                ++dropped_;
            }
        }
        // Called after the lock is released, so that the receiver can call Take without a
        // deadlock.
        if (notify_) notify_();
    }
}

}  // namespace tessaro
