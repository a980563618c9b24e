// The terminal of the utilities program, without its window: what the display shows of
// the bytes the instrument sends, the reader thread that takes them off the link and
// writes them to the log, the lines sent to the instrument, the command history and the
// command scripts (".cmd" files).
//
// The reader runs on its own thread: it only reads the stream, writes the log and hands
// each chunk to a queue; the user-interface thread drains the queue into the display
// (nothing of the window is touched from the reader). Stop signals the reader and joins
// it. Everything else is for the user-interface thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/collection_data.h"
#include "base/file.h"
#include "link/communication_stream.h"

namespace tessaro {

namespace terminal_text {
inline constexpr uint32_t kCaption = 25303;
inline constexpr uint32_t kCommandFiles = 25304;
inline constexpr uint32_t kCommandEditor = 25305;
inline constexpr uint32_t kClearDisplay = 25306;
inline constexpr uint32_t kRunCommands = 25307;
inline constexpr uint32_t kOpenTip = 25312;
inline constexpr uint32_t kHistoryTip = 25313;
inline constexpr uint32_t kSaveTip = 25314;
inline constexpr uint32_t kSaveAsTip = 25315;
}  // namespace terminal_text

// The display text of a received chunk (bytes of the 8-bit code page, one character
// each): a zero byte becomes a space, a line feed follows every carriage return that has
// none (also one at the chunk's end); at most 1024 characters.
std::string TerminalDisplayChunk(const uint8_t* data, size_t n);
// The display's text (8-bit characters) as UTF-8, carriage returns dropped: what the
// window's text pane is given.
std::string TerminalPaneText(const std::string& display);
// What the instrument gets of a text the user typed (UTF-8): one byte of the 8-bit code
// page (ISO 8859-1) per character, "?" for a character it has not.
std::string TerminalWireText(const std::string& typed);

// The display pane's content: appended chunks, never more than kMaxChars characters.
class TerminalDisplay {
public:
    static constexpr size_t kMaxChars = 8192;
    // Appends the chunk's display text; returns that text.
    std::string Append(const uint8_t* data, size_t n);
    // Shows a line the user sent (UTF-8, as typed) as "> <line>" on a line of its own,
    // in the characters that went out; returns what was added. The log keeps only what
    // the instrument sent.
    std::string Echo(const std::string& line);
    void Clear() { text_.clear(); }
    const std::string& Text() const { return text_; }
    // True when the last append cut the front (the window selects the whole text then).
    bool Trimmed() const { return trimmed_; }

private:
    std::string text_;
    bool trimmed_ = false;
};

// The account of a terminal run that a person reads beside its log (the log keeps only
// the bytes exactly as the instrument sent them): every line the instrument sent, marked
// "< ", and every line sent to it, marked "> ", each after the local time of day it came
// or went ("hh:mm:ss.mmm "), each ending in CR LF. A line end is a CR, an LF or CR LF;
// a zero byte is written as a space. Received runs on the reader thread, Sent on the
// window's; they take turns on one lock.
class TerminalTranscript {
public:
    // "<the log's name without .txt>_transcript.txt" beside the log.
    static std::string PathFor(const std::string& logPath);
    // Creates the transcript of the log; false (none kept) when the file exists already
    // or cannot be created.
    bool Open(const std::string& logPath);
    void Close();
    bool IsOpen();
    // A chunk the instrument sent, at the local time given (microseconds since 2000).
    void Received(const uint8_t* data, size_t n, int64_t localTimeUs);
    // A line sent to the instrument (a key such as Escape by its name in brackets).
    void Sent(const std::string& line, int64_t localTimeUs);

private:
    std::mutex lock_;
    File file_;
    bool midLine_ = false;  // a received line has begun and not ended
    bool afterCr_ = false;  // the last received byte ended a line with CR
};

// A comment line ("#", "@" or "//" at its start) is not sent; any other line (UTF-8, as
// typed) goes out in the 8-bit code page (TerminalWireText) with "\r" appended (an empty
// one as a lone "\r"). False when the write failed. A line that went out is noted, as
// typed, in the transcript when one is given.
bool SendTerminalLine(ICommunicationStream& stream, const std::string& line,
                      TerminalTranscript* transcript = nullptr);
// Run Commands: every line in order, a line "A" or "a" skipped, no pause, no waiting.
void RunTerminalCommands(ICommunicationStream& stream, const std::vector<std::string>& lines,
                         TerminalTranscript* transcript = nullptr);

// The command history: in memory oldest first, stored newest first as unnamed text
// values of the settings node "RecentCommands". Both keep at most kMaxEntries.
class TerminalHistory {
public:
    static constexpr size_t kMaxEntries = 200;
    // Loads the node (created when missing).
    void Load(VexLib::CollectionRef settingsRoot);
    // An equal entry (ASCII letter case ignored) moves to the newest place and the stored
    // list stays; a new one is also stored at the front of the node.
    void Add(const std::string& command);
    // What the drop-down offers for the typed text, newest first: every entry for an
    // empty text, else those beginning with it (ASCII letter case ignored).
    std::vector<std::string> Matching(const std::string& typed) const;
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    VexLib::CollectionRef node_{nullptr};
    std::vector<std::string> entries_;
};

// Command scripts. Reading takes LF, CR LF and CR CR LF line ends; a line of more than
// 511 characters becomes several lines. Writing puts CR LF after every line. False when
// the file cannot be opened or written.
bool LoadTerminalScript(const std::string& path, std::vector<std::string>* lines);
bool SaveTerminalScript(const std::string& path, const std::vector<std::string>& lines);
// The recent script files ("RecentFiles", newest first, at most 200): an opened file
// moves to or is put at the front.
void RememberTerminalScript(VexLib::CollectionRef settingsRoot, const std::string& path);
std::vector<std::string> RecentTerminalScripts(VexLib::CollectionRef settingsRoot);

// The reader thread. Start discards nothing; the caller empties the stream's input first.
class TerminalReader {
public:
    static constexpr uint32_t kChunk = 1024;
    TerminalReader() = default;
    ~TerminalReader() { Stop(); }
    TerminalReader(const TerminalReader&) = delete;
    TerminalReader& operator=(const TerminalReader&) = delete;

    // Starts reading the stream; every chunk is written to the log (when it is open)
    // and queued, and then notify runs on the reader thread (it must not block). False
    // when the thread cannot be started.
    bool Start(ICommunicationStream* stream, File* log, std::function<void()> notify);
    // Every chunk also goes to this transcript (set before Start; not owned).
    void SetTranscript(TerminalTranscript* transcript) { transcript_ = transcript; }
    // Signals the reader and waits for it to end (it ends within one pass, about 25 ms).
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // Takes every queued chunk, oldest first.
    std::vector<std::vector<uint8_t>> Take();
    // Chunks dropped because the window took none for a long time (the log has them).
    uint64_t Dropped() {
        std::lock_guard<std::mutex> hold(lock_);
        return dropped_;
    }

private:
    void Run();

    ICommunicationStream* stream_ = nullptr;
    File* log_ = nullptr;
    TerminalTranscript* transcript_ = nullptr;
    std::function<void()> notify_;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::deque<std::vector<uint8_t>> queue_;
    uint64_t dropped_ = 0;
};

}  // namespace tessaro
