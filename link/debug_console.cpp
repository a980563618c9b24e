/*
 * Runs a text console over one attached stream, and offers formatted output and timed reading on a
 * stream the caller passes in. The console functions share one Console record; without a stream
 * they do nothing or answer 0, -1 or null, and LogToDebugConsole falls back to LogToStderr.
 * Console line reading is built on the single-character calls, which wait without limit, while the
 * Stream reading functions poll, sleep between looks and give up after the caller's time.
 */
#include "link/debug_console.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/stopwatch.h"
#include "platform/kernel/sync.h"

namespace tessaro {

namespace {

constexpr size_t kLineSize = 512;
// A line buffer needs 81 bytes: this many characters and the closing zero.
constexpr int kMaxReadLine = 80;
// Bytes of the console dialogue.
constexpr int kBackspace = 0x08;    // removes the last character of a line being read
constexpr char kLineEnd = '\r';     // ends a line written by ConsolePutLine and StreamPrintLine
constexpr char kFailedRead = '\xFF'; // stands in a line for a byte that could not be read
// Hex dump: bytes a line, and the byte before which "| " splits it in two halves.
constexpr uint16_t kDumpBytesPerLine = 16;
constexpr uint16_t kDumpHalf = 8;

// Output and input have separate locks, so a thread waiting for a key does not hold up printing.
// The stream is borrowed and must outlive its use here.
struct Console {
    ICommunicationStream* stream = nullptr;
    platform::CriticalSection output;
    platform::CriticalSection input;
    char line[kLineSize] = {};
};

Console& TheConsole() {
    static Console c;
    return c;
}

// The caller holds c.input and has checked the stream. Waits for as long as no byte comes, in
// steps of 17 ms; -1 means the read itself failed.
int GetCharLocked(Console& c) {
    while (c.stream->BytesAvailable() == 0) c.stream->WaitForBytes(1, 17);
    uint8_t b = 0;
    uint32_t got = 0;
    if (!c.stream->Read(&b, 1, &got) || got != 1) return -1;
    return b;
}

// Backspace takes back one character and does nothing on an empty line: a, b, backspace, c, CR
// gives "ac".
char* ReadLine(char* buffer, bool echo) {
    int n = 0;
    for (;;) {
        int c = echo ? ConsoleGetCharEcho() : ConsoleGetChar();
        if (c == '\r' || c == '\n') break;
        if (c == kBackspace) {
            if (n > 0) --n;
            continue;
        }
        buffer[n++] = c < 0 ? kFailedRead : static_cast<char>(c);
        // Ends the line without waiting for CR or LF, leaving buffer[80] for the zero; what is
        // typed next belongs to the next line.
        if (n == kMaxReadLine) break;
    }
    buffer[n] = 0;
    return buffer;
}

// An empty text never matches, which lets ReadUntil run without a terminator.
bool EndsWith(const char* data, size_t n, const char* text, size_t len, bool noCase = true) {
    if (len == 0 || n < len) return false;
    for (size_t i = 0; i < len; ++i) {
        const auto a = static_cast<unsigned char>(data[n - len + i]);
        const auto b = static_cast<unsigned char>(text[i]);
        if (noCase ? std::tolower(a) != std::tolower(b) : a != b) return false;
    }
    return true;
}

// Reads the next byte when one is waiting; false when none is.
bool NextByte(ICommunicationStream* s, uint8_t* b) {
    if (s->BytesAvailable() == 0) return false;
    uint32_t got = 0;
    return s->Read(b, 1, &got) && got == 1;
}

// Formats into buffer; the length kept (at most size - 1), or -1 on a format error.
int FormatInto(char* buffer, size_t size, const char* format, va_list args) {
    const int r = std::vsnprintf(buffer, size, format, args);
    if (r < 0) return -1;
    // vsnprintf answers the length the whole text needed: 600 characters for a 512-byte buffer
    // come back as 511, the number really stored.
    return static_cast<size_t>(r) < size ? r : static_cast<int>(size - 1);
}

}  // namespace

// The pointer is swapped without a lock, so attach before other threads use the console. Null
// detaches it.
int AttachDebugConsole(ICommunicationStream* stream) {
    TheConsole().stream = stream;
    return 1;
}

void LogToDebugConsole(LogLevel level, const char* tag, const char* message) {
    const std::string line = std::string(LogLevelName(level)) + " " + tag + ": " + message + "\r\n";
    // The line is never empty, so 0 can only mean no stream or a failed write. ConsolePuts takes
    // no format, so a % in the message goes out as it is.
    if (!ConsolePuts(line.c_str())) LogToStderr(level, tag, message);
}

int ConsolePrintf(const char* format, ...) {
    Console& c = TheConsole();
    if (c.stream == nullptr) return 0;
    platform::CriticalSectionLock lock(c.output);
    va_list args;
    va_start(args, format);
    const int len = FormatInto(c.line, kLineSize, format, args);
    va_end(args);
    return len >= 0 && c.stream->Write(c.line, static_cast<uint32_t>(len)) ? len : 0;
}

int ConsolePuts(const char* text) {
    Console& c = TheConsole();
    if (c.stream == nullptr || text == nullptr) return 0;
    platform::CriticalSectionLock lock(c.output);
    const uint32_t len = static_cast<uint32_t>(std::strlen(text));
    return c.stream->Write(text, len) ? static_cast<int>(len) : 0;
}

int ConsolePutLine(const char* text) {
    Console& c = TheConsole();
    if (c.stream == nullptr || text == nullptr) return 0;
    platform::CriticalSectionLock lock(c.output);
    // The + 1 sends the closing zero too: "ab" goes out as a, b, 0, CR.
    const bool ok = c.stream->Write(text, static_cast<uint32_t>(std::strlen(text)) + 1);
    return ok && c.stream->Write(&kLineEnd, 1) ? 1 : 0;
}

int ConsoleWrite(const void* data, uint32_t n) {
    Console& c = TheConsole();
    if (c.stream == nullptr) return 0;
    platform::CriticalSectionLock lock(c.output);
    return c.stream->Write(data, n) ? 1 : 0;
}

int ConsolePutChar(int ch) {
    const uint8_t b = static_cast<uint8_t>(ch);
    return ConsoleWrite(&b, 1) ? ch : 0;
}

void ConsoleFlush() {
    Console& c = TheConsole();
    if (c.stream == nullptr) return;
    platform::CriticalSectionLock lock(c.output);
    c.stream->DrainOutput();
}

uint32_t ConsoleBytesAvailable() {
    Console& c = TheConsole();
    if (c.stream == nullptr) return 0;
    // Waits while another thread sits in ConsoleGetChar, which holds the same lock until a byte
    // comes.
    platform::CriticalSectionLock lock(c.input);
    return c.stream->BytesAvailable();
}

int ConsoleGetChar() {
    Console& c = TheConsole();
    if (c.stream == nullptr) return -1;
    platform::CriticalSectionLock lock(c.input);
    return GetCharLocked(c);
}

int ConsoleGetCharEcho() {
    // The input lock is released before the echo takes the output lock, so this call never holds
    // both.
    const int ch = ConsoleGetChar();
    if (ch >= 0) ConsolePutChar(ch);
    return ch;
}

char* ConsoleReadLine(char* buffer) {
    if (TheConsole().stream == nullptr || buffer == nullptr) return nullptr;
    return ReadLine(buffer, true);
}

char* ConsoleReadLineNoEcho() {
    if (TheConsole().stream == nullptr) return nullptr;
    // The result lies in the console's shared line, which ConsolePrintf and ConsoleHexDump
    // overwrite; use or copy it before they run.
    return ReadLine(TheConsole().line, false);
}

void ConsoleHexDump(const void* data, uint32_t n) {
    Console& c = TheConsole();
    if (c.stream == nullptr) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint16_t count = static_cast<uint16_t>(n);
    size_t len = static_cast<size_t>(std::snprintf(c.line, kLineSize, "\r\n "));
    for (uint16_t i = 0; i < count; ++i) {
        if (i % kDumpBytesPerLine == kDumpHalf) len += static_cast<size_t>(std::snprintf(c.line + len, kLineSize - len, "| "));
        len += static_cast<size_t>(std::snprintf(c.line + len, kLineSize - len, "%02X ", bytes[i]));
        // Each full row is sent and the buffer started afresh, so it never holds more than 56
        // characters. 20 bytes give a row of 16, split after the eighth, and a row of 4 sent after
        // the loop.
        if (i % kDumpBytesPerLine == kDumpBytesPerLine - 1) {
            len += static_cast<size_t>(std::snprintf(c.line + len, kLineSize - len, "\r\n "));
            c.stream->Write(c.line, static_cast<uint32_t>(len));
            len = 0;
        }
    }
    len += static_cast<size_t>(std::snprintf(c.line + len, kLineSize - len, "\r\n"));
    c.stream->Write(c.line, static_cast<uint32_t>(len));
}

bool StreamPrintf(ICommunicationStream* s, const char* format, ...) {
    char buffer[kLineSize];
    va_list args;
    va_start(args, format);
    const int n = FormatInto(buffer, sizeof buffer, format, args);
    va_end(args);
    const auto len = static_cast<uint32_t>(n);
    return n >= 0 && s->Write(buffer, len);
}

bool StreamPrintLine(ICommunicationStream* s, const char* format, ...) {
    // Text is cut at 127 characters; the CR is written separately and so is not lost.
    char buffer[128];
    va_list args;
    va_start(args, format);
    const int n = FormatInto(buffer, sizeof buffer, format, args);
    va_end(args);
    const auto len = static_cast<uint32_t>(n);
    return n >= 0 && s->Write(buffer, len) && s->Write(&kLineEnd, 1);
}

namespace {

// Reads into buffer until it ends with the terminator (termLen bytes), the abort byte,
// a full buffer or the time; the buffer stays zero-terminated.
int ReadUntil(ICommunicationStream* s, char* buffer, uint32_t size, const char* terminator,
              size_t termLen, bool noCase, uint8_t abortByte, uint32_t ms) {
    if (buffer == nullptr || size == 0) return 0;
    uint32_t n = 0;
    buffer[0] = 0;
    platform::Stopwatch sw;
    for (;;) {
        uint8_t b;
        // Takes what is waiting before looking at the clock, so ms 0 still reads bytes already
        // there.
        while (NextByte(s, &b)) {
            if (abortByte != 0 && b == abortByte) {
                buffer[n] = 0;
                return 0;
            }
            buffer[n++] = static_cast<char>(b);
            // Tested before the full-buffer check, so a terminator in the last usable place still
            // counts: with size 4, "ab" and CR give "ab" and 1, while "abc" gives 0.
            if (EndsWith(buffer, n, terminator, termLen, noCase)) {
                buffer[n - termLen] = 0;
                return 1;
            }
            if (n + 1 >= size) {  // room for the terminating zero only
                buffer[n] = 0;
                return 0;
            }
        }
        buffer[n] = 0;
        if (sw.ElapsedMs() >= ms) return 0;
        platform::SleepMs(1);
    }
}

}  // namespace

int StreamReadLine(ICommunicationStream* s, char* buffer, uint32_t size, uint8_t end, uint32_t ms) {
    const char term = static_cast<char>(end);
    return ReadUntil(s, buffer, size, &term, 1, false, 0, ms);
}

int StreamReadUntilText(ICommunicationStream* s, char* buffer, uint32_t size,
                        const char* terminator, uint8_t abortByte, uint32_t ms) {
    // A null terminator has length 0 and never matches; reading then ends by the abort byte, a
    // full buffer or the time, and answers 0.
    return ReadUntil(s, buffer, size, terminator, terminator ? std::strlen(terminator) : 0, true,
                     abortByte, ms);
}

int StreamWaitForChar(ICommunicationStream* s, uint8_t c, uint32_t ms) {
    platform::Stopwatch sw;
    for (;;) {
        uint8_t b;
        // Bytes before c are dropped; those after it stay in the stream for the next read.
        while (NextByte(s, &b))
            if (b == c) return 1;
        if (sw.ElapsedMs() >= ms) return 0;
        platform::SleepMs(1);
    }
}

int StreamWaitForText(ICommunicationStream* s, const char* text, uint32_t ms) {
    constexpr size_t kWindow = 255;
    const size_t len = text ? std::strlen(text) : 0;
    if (len == 0 || len >= kWindow) return 0;
    char window[kWindow];
    size_t n = 0;
    platform::Stopwatch sw;
    for (;;) {
        uint8_t b;
        while (NextByte(s, &b)) {
            if (n == kWindow) {  // keep the last len bytes, which may begin the text
                // With a 5-byte text, at 255 bytes the last 5 move to the front and n becomes 5,
                // so a text that straddles the move is still found.
                std::memmove(window, window + kWindow - len, len);
                n = len;
            }
            window[n++] = static_cast<char>(b);
            if (EndsWith(window, n, text, len)) return 1;
        }
        if (sw.ElapsedMs() >= ms) return 0;
        // A short time-out gets short sleeps, so a wait of 5 ms is not stretched to 10.
        platform::SleepMs(ms < 21 ? 2 : 10);
    }
}

}  // namespace tessaro
