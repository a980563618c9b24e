// The library's debug console: a communication stream made the target of printf-style
// output and line input, and helpers that format text onto, or wait for text from,
// any communication stream.
//
// The console is process-wide. Until AttachDebugConsole is given a stream every
// console call does nothing and answers its result for a missing console. Output
// calls share one lock, input calls another; ConsoleHexDump takes none.
#pragma once

#include <cstdint>

#include "base/log.h"
#include "base/text.h"
#include "link/communication_stream.h"

namespace tessaro {

// Makes stream the console (null detaches); 1.
int AttachDebugConsole(ICommunicationStream* stream);

// A sink for the log channel (SetLogSink(LogToDebugConsole)): each line goes to the
// console as "<level> <tag>: <message>" with CR LF, or to standard error while no
// console is attached.
void LogToDebugConsole(LogLevel level, const char* tag, const char* message);

int ConsolePrintf(const char* format, ...) TESSARO_PRINTF(1, 2);  // length written, 0 on failure
int ConsolePuts(const char* text);                                 // length, 0 on failure
int ConsolePutLine(const char* text);  // text with its zero byte, then CR; 1 on success
int ConsoleWrite(const void* data, uint32_t n);  // 1 on success
int ConsolePutChar(int c);                       // c, or 0 on failure
void ConsoleFlush();
uint32_t ConsoleBytesAvailable();
int ConsoleGetChar();      // 0..255, -1 without console or on a failed read
int ConsoleGetCharEcho();  // ConsoleGetChar, echoing a byte back
// Reads with echo into buffer (at least 81 bytes) until CR or LF or 80 characters;
// backspace removes the last character. Null without console.
char* ConsoleReadLine(char* buffer);
// The same without echo, into the console's own line buffer.
char* ConsoleReadLineNoEcho();
// Hex dump, 16 bytes a line with "| " after the 8th; n is taken as 16 bits.
void ConsoleHexDump(const void* data, uint32_t n);

// Stream text helpers. Times are in milliseconds on the tick count.
bool StreamPrintf(ICommunicationStream* s, const char* format, ...) TESSARO_PRINTF(2, 3);
bool StreamPrintLine(ICommunicationStream* s, const char* format, ...) TESSARO_PRINTF(2, 3);
// Reads until the end byte (replaced by a zero; 1), the buffer is full (0) or the
// time runs out (0). The buffer is always zero-terminated.
int StreamReadLine(ICommunicationStream* s, char* buffer, uint32_t size, uint8_t end, uint32_t ms);
// Reads until the text read ends with terminator (any case; cut off; 1), the abort
// byte (when not 0; cut off; 0), a full buffer (0) or the time (0).
int StreamReadUntilText(ICommunicationStream* s, char* buffer, uint32_t size,
                        const char* terminator, uint8_t abortByte, uint32_t ms);
// Drops bytes until c came (1) or the time ran out (0).
int StreamWaitForChar(ICommunicationStream* s, uint8_t c, uint32_t ms);
// Collects bytes until they end with text (any case; 1) or the time ran out (0).
int StreamWaitForText(ICommunicationStream* s, const char* text, uint32_t ms);

}  // namespace tessaro
