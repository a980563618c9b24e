/*
 * Exercises the debug console and the stream text helpers over a pseudo-terminal pair: the code
 * under test works on the slave side through a ComPortDriver, while the test plays the remote
 * terminal on the other side. The console is one process-wide attachment, so the fixture attaches
 * its port before each test and detaches it afterwards. Input left unread by one step is still
 * there for the next, which makes the order of the steps within a test matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "link/com_port_driver.h"
#include "link/debug_console.h"
#include "tests/support/pty_pair.h"

namespace tessaro {

namespace {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(port.OpenByPath(pty.slavePath().c_str()));
        AttachDebugConsole(&port);
    }
    // Detaches before the port member is destroyed, so that the console is not left with a pointer
    // to a dead port.
    void TearDown() override { AttachDebugConsole(nullptr); }

    PtyPair pty;
    ComPortDriver port;
};

TEST(ConsoleDetached, EveryCallAnswersForAMissingConsole) {
    AttachDebugConsole(nullptr);
    EXPECT_EQ(ConsolePrintf("x%d", 1), 0);
    EXPECT_EQ(ConsolePuts("x"), 0);
    EXPECT_EQ(ConsolePutLine("x"), 0);
    EXPECT_EQ(ConsoleGetChar(), -1);
    EXPECT_EQ(ConsoleBytesAvailable(), 0u);
    char buf[81];
    EXPECT_EQ(ConsoleReadLine(buf), nullptr);
    EXPECT_EQ(ConsoleReadLineNoEcho(), nullptr);
    // These two return nothing; the test only asks that they come back without a console.
    ConsoleHexDump("abc", 3);
    ConsoleFlush();
}

TEST_F(ConsoleTest, OutputCalls) {
    EXPECT_EQ(ConsolePrintf("v=%d;", 42), 5);
    EXPECT_EQ(ConsolePuts("ab"), 2);
    EXPECT_EQ(ConsolePutLine("cd"), 1);
    EXPECT_EQ(ConsolePutChar('Z'), 'Z');
    // The length 12 is given because the text holds a zero byte, at which a plain literal would
    // end.
    EXPECT_EQ(pty.Receive(12), std::string("v=42;abcd\0\rZ", 12)) << "the line goes with its zero byte";
    const std::string big(600, 'q');
    EXPECT_EQ(ConsolePrintf("%s", big.c_str()), 511) << "at most 511 characters";
    // Asks for more than the 511 expected bytes, so that a surplus byte would show up.
    EXPECT_EQ(pty.Receive(600, 200).size(), 511u);
}

TEST_F(ConsoleTest, LogLinesGoToTheConsoleElseToStandardError) {
    LogSink previous = SetLogSink(&LogToDebugConsole);
    Log(LogLevel::Error, "serial", "cannot open %s", "COM3");
    EXPECT_EQ(pty.Receive(32, 500), "error serial: cannot open COM3\r\n");
    // Without a console the same sink falls back to standard error, where the line ends in \n
    // alone instead of \r\n.
    AttachDebugConsole(nullptr);
    testing::internal::CaptureStderr();
    Log(LogLevel::Warning, "zcp", "no console");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning zcp: no console\n");
    SetLogSink(std::move(previous));
}

// A full line has two groups of eight with a bar between them. The four bytes left over, B0 to B3,
// never reach the bar.
TEST_F(ConsoleTest, HexDumpOfTwentyBytesWritesTwoLines) {
    uint8_t data[20];
    for (int i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
    ConsoleHexDump(data, 20);
    const std::string want =
        "\r\n A0 A1 A2 A3 A4 A5 A6 A7 | A8 A9 AA AB AC AD AE AF \r\n "
        "B0 B1 B2 B3 \r\n";
    EXPECT_EQ(pty.Receive(want.size()), want);
}

TEST_F(ConsoleTest, ReadLineEchoesAndHandlesBackspace) {
    ASSERT_TRUE(pty.Send("abx\bc\r"));
    char buf[81];
    ASSERT_NE(ConsoleReadLine(buf), nullptr);
    EXPECT_STREQ(buf, "abc");
    // The echo repeats each received byte, the erased x and the backspace included, so six bytes
    // come back for a line of three.
    EXPECT_EQ(pty.Receive(6), "abx\bc\r");
    ASSERT_TRUE(pty.Send("\bq\n"));
    EXPECT_STREQ(ConsoleReadLineNoEcho(), "q") << "backspace on an empty line does nothing";
    // A line ends by itself at 80 characters, without a line end; the other 5 of the 85 wait for
    // the next read.
    ASSERT_TRUE(pty.Send(std::string(85, 'x')));
    EXPECT_EQ(std::string(ConsoleReadLineNoEcho()), std::string(80, 'x'));
    EXPECT_EQ(ConsoleBytesAvailable(), 5u);
}

TEST_F(ConsoleTest, StreamTextHelpers) {
    EXPECT_TRUE(StreamPrintLine(&port, "ID %s", "7"));
    EXPECT_EQ(pty.Receive(5), "ID 7\r");
    EXPECT_TRUE(StreamPrintf(&port, "%03d", 5));
    EXPECT_EQ(pty.Receive(3), "005");

    char buf[16];
    ASSERT_TRUE(pty.Send("line1\nrest"));
    EXPECT_EQ(StreamReadLine(&port, buf, sizeof buf, '\n', 1000), 1);
    EXPECT_STREQ(buf, "line1");
    // On a time-out the characters read so far stay in the buffer, with a zero at the end.
    EXPECT_EQ(StreamReadLine(&port, buf, sizeof buf, '\n', 30), 0) << "time-out";
    EXPECT_STREQ(buf, "rest");
    ASSERT_TRUE(pty.Send("0123456789abcdefXYZ"));
    EXPECT_EQ(StreamReadLine(&port, buf, sizeof buf, '\n', 1000), 0) << "full buffer";
    // 16 bytes hold 15 characters and the closing zero. What is left of the 19 sent is discarded
    // so that it cannot reach the next step.
    EXPECT_EQ(std::string(buf), "0123456789abcde");
    port.DiscardInput();

    ASSERT_TRUE(pty.Send("value 12 ok>"));
    // The search ignores case, and the text found is cut from the result.
    EXPECT_EQ(StreamReadUntilText(&port, buf, sizeof buf, "OK>", 0, 1000), 1);
    EXPECT_STREQ(buf, "value 12 ");
    ASSERT_TRUE(pty.Send("bad!more"));
    // The stop character ends the read with 0, and the buffer keeps what came before it.
    EXPECT_EQ(StreamReadUntilText(&port, buf, sizeof buf, "OK>", '!', 1000), 0);
    EXPECT_STREQ(buf, "bad");

    // Sends after a delay, so that the wait below is likely to begin on a silent line.
    std::thread late([&] {
        platform::SleepMs(30);
        pty.Send("noise...CONNECT 9600\r");
    });
    EXPECT_EQ(StreamWaitForText(&port, "connect", 2000), 1);
    late.join();
    // The wait for the text stopped right behind the match, so the carriage return is still
    // unread. The next call finds nothing and, with no time to wait, answers 0.
    EXPECT_EQ(StreamWaitForChar(&port, '\r', 1000), 1);
    EXPECT_EQ(StreamWaitForChar(&port, '\r', 0), 0);
    // A long stream of noise slides through the 255-byte window without losing a
    // match that straddles the slide.
    std::string noise(254, '.');
    // The R is byte 255 and EADY follows it, so the window is full after the first letter of the
    // match.
    ASSERT_TRUE(pty.Send(noise + "READY"));
    EXPECT_EQ(StreamWaitForText(&port, "ready", 1000), 1);
}

}  // namespace

}  // namespace tessaro
