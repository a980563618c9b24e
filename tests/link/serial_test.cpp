/*
 * Runs the COM port driver against a pseudo-terminal pair: the test sends and receives at the
 * master end while the driver opens the slave end, by path or by a COM number registered for it.
 * What the driver reports is compared with the termios settings read back from the slave, since a
 * pseudo-terminal refuses some formats. Open failures are checked through the driver's last error
 * and the captured log. Format parsing, port names and the closed driver are tested without a
 * fixture.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "link/com_port_driver.h"
#include "platform/kernel/stopwatch.h"
#include "platform/serial/com_port_table.h"
#include "tests/support/child_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_folder.h"

namespace tessaro {

namespace {

// Records the size of every Read the driver's compound operations make.
class RecordingDriver : public ComPortDriver {
public:
    // Notes the requested size before passing the call on, so a failing read is recorded too. It
    // sees the driver's internal reads because Read is virtual.
    bool Read(void* buffer, uint32_t n, uint32_t* got) override {
        reads.push_back(n);
        return ComPortDriver::Read(buffer, n, got);
    }
    std::vector<uint32_t> reads;
};

// Gives each test a fresh pseudo-terminal under a COM number of its own. The record of logged open
// failures outlives a single driver, so SetUp clears it to keep one test's failures from silencing
// another's.
class SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        com = platform::RegisterComPortPath(pty.slavePath());
        ASSERT_NE(com, 0);
        ComPortDriver::ForgetLoggedOpenFailures();  // each test starts with a quiet log
    }
    // Runs even after a test has unregistered the port itself, so a second call for the same
    // number has to be harmless.
    void TearDown() override { platform::UnregisterComPort(com); }

    PtyPair pty;
    uint16_t com = 0;
};

TEST_F(SerialTest, OpensAt57600EightNoneOneAndReadsWhatArrives) {
    RecordingDriver d;
    ASSERT_TRUE(d.Open(com, 57600, 2));
    EXPECT_EQ(d.PortNumber(), com);
    EXPECT_EQ(d.GetBaudRate(), 57600u);
    const termios t = pty.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&t), B57600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << "the line must be raw";

    std::string block(300, '\0');
    // The values run 0 to 255 and then 0 to 43, so the block includes control characters that a
    // line in cooked mode would act on instead of delivering.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i);
    ASSERT_TRUE(pty.Send(block));
    EXPECT_TRUE(d.WaitForBytes(300, 2000));
    EXPECT_EQ(d.BytesAvailable(), 300u);
    d.DiscardInput();
    // DiscardInput empties the line in pieces of at most 128 bytes: 300 = 128 + 128 + 44. The last
    // read asks only for the remainder, not for a full piece.
    EXPECT_EQ(d.reads, (std::vector<uint32_t>{128, 128, 44}));
    EXPECT_EQ(d.BytesAvailable(), 0u);

    ASSERT_TRUE(pty.Send("hello\r\n"));
    ASSERT_TRUE(d.WaitForBytes(7, 2000));
    char buf[16] = {};
    // The buffer size limits the read; the other four bytes stay queued for the next call.
    EXPECT_EQ(d.ReadAvailable(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "hel");
    EXPECT_EQ(d.ReadAvailable(buf, sizeof buf), 4u);
    EXPECT_EQ(std::string(buf, 4), "lo\r\n") << "no CR/LF mapping on a raw line";
    EXPECT_EQ(d.ReadAvailable(buf, sizeof buf), 0u);

    // CR, LF and 0xff must leave unchanged as well, which output processing on the line could
    // prevent.
    ASSERT_TRUE(d.Write("\x01\x0d\x0a\xff", 4));
    EXPECT_EQ(pty.Receive(4), std::string("\x01\x0d\x0a\xff", 4));
    d.DrainOutput();
    EXPECT_EQ(d.BytesPendingOut(), 0u);
    d.SetBreak(true);
    d.SetBreak(false);
    EXPECT_FALSE(d.IsSerialLine()) << "a pseudo-terminal has no modem lines";
}

using platform::SerialParity;
using platform::SerialSettings;

TEST(LineFormat, CodesAndNamesMapToLineSettings) {
    // Every case starts from odd parity, checking on and 8 data bits, so a field that was left
    // alone can be told from one that was set.
    const SerialSettings odd{57600, 8, SerialParity::Odd, true, false, false};
    struct Case {
        uint8_t parity, bits, stop;
        bool ok;
        SerialParity want;
        bool check;
    } codes[] = {
        {kParityEven, 7, 2, true, SerialParity::Even, true},
        {kParityNone, 8, 1, true, SerialParity::None, false},
        {kParityMark, 9, 1, true, SerialParity::Mark, true},  // 9 is passed on to the port
        {kParitySpace, 4, 1, true, SerialParity::Space, true},
        {7, 8, 1, true, SerialParity::Odd, true},  // unknown code: parity kept, checking on
        {kParityEven, 3, 1, false, SerialParity::Odd, true},
        {kParityEven, 10, 1, false, SerialParity::Odd, true},
    };
    for (const auto& c : codes) {
        SCOPED_TRACE(testing::Message() << int(c.parity) << "/" << int(c.bits) << "/" << int(c.stop));
        SerialSettings s = odd;
        // Data bits 4 to 9 are accepted here, and 3 and 10 are refused. A refusal must leave the
        // whole structure as it was, hence the 8 data bits and single stop bit expected below.
        EXPECT_EQ(LineFormatFromCode(&s, c.parity, c.bits, c.stop), c.ok);
        EXPECT_EQ(s.parity, c.want);
        EXPECT_EQ(s.parityCheck, c.check);
        EXPECT_EQ(s.dataBits, c.ok ? c.bits : 8);
        EXPECT_EQ(s.twoStopBits, c.ok && c.stop == 2);
    }
    // Names match in any case, and an empty or null name means no parity. An unknown name keeps
    // the old parity, yet the call succeeds. Unlike the numeric form, the text form refuses 9 data
    // bits.
    const struct {
        const char* name;
        uint8_t bits;
        bool ok;
        SerialParity want;
        bool check;
    } names[] = {
        {"even", 7, true, SerialParity::Even, true},  {"NONE", 8, true, SerialParity::None, false},
        {"", 8, true, SerialParity::None, false},     {nullptr, 8, true, SerialParity::None, false},
        {"Mark", 8, true, SerialParity::Mark, true},  {"SPACE", 8, true, SerialParity::Space, true},
        {"bogus", 8, true, SerialParity::Odd, true},  {"EVEN", 9, false, SerialParity::Odd, true},
        {"ODD", 4, true, SerialParity::Odd, true},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name ? n.name : "(null)");
        SerialSettings s = odd;
        EXPECT_EQ(LineFormatFromText(&s, n.name, n.bits, 2), n.ok);
        EXPECT_EQ(s.parity, n.want);
        EXPECT_EQ(s.parityCheck, n.check);
        // Each call asks for two stop bits, so the flag is set exactly when the format was
        // accepted.
        EXPECT_EQ(s.twoStopBits, n.ok);
    }
}

// A pseudo-terminal keeps 8 data bits without parity whatever it is told: formats it
// cannot carry must be reported as refused and leave the line as it was.
TEST_F(SerialTest, LineFormatIsTakenOnlyWhenThePortCarriesIt) {
    ComPortDriver d;
    ASSERT_TRUE(d.Open(com, 9600, 1));
    // The rows build on each other, so their order matters. The first sets two stop bits, and the
    // four refused rows after it must still show them. The row with code 7 goes back to one stop
    // bit and turns input parity checking on, and the last row turns checking off again.
    struct Case {
        uint8_t parity, bits, stop;
        bool ok;
        bool twoStop, check;  // the line afterwards
    } cases[] = {
        {kParityNone, 8, 2, true, true, false},
        {kParityNone, 3, 1, false, true, false},   // refused before writing
        {kParityNone, 10, 1, false, true, false},  // refused before writing
        {kParityNone, 9, 1, false, true, false},   // passed on, refused by the port
        {kParityEven, 7, 1, false, true, false},   // refused by the pseudo-terminal
        {7, 8, 1, true, false, true},              // parity kept (none), checking on
        {kParityNone, 8, 1, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.parity) << "/" << int(c.bits) << "/" << int(c.stop));
        EXPECT_EQ(d.SetLineFormat(c.parity, c.bits, c.stop), c.ok);
        const termios t = pty.SlaveSettings();
        EXPECT_EQ(t.c_cflag & (PARENB | CSIZE), static_cast<tcflag_t>(CS8));
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop);
        EXPECT_EQ((t.c_iflag & INPCK) != 0, c.check);
    }
    EXPECT_EQ(d.GetBaudRate(), 9600u);
    EXPECT_FALSE(d.SetLineFormatText("EVEN", 7, 1, false));
    EXPECT_TRUE(d.SetLineFormatText("none", 8, 2, true));
    EXPECT_NE(pty.SlaveSettings().c_cflag & CSTOPB, 0u);
}

TEST_F(SerialTest, SetsAndReadsBackRates) {
    ComPortDriver d;
    ASSERT_TRUE(d.Open(com, 9600, 1));
    for (uint32_t rate : {9600u, 19200u, 38400u, 57600u, 115200u, 230400u, 460800u, 921600u,
                          1000000u, 2000000u}) {
        d.SetBaudRate(rate);
        EXPECT_EQ(d.GetBaudRate(), rate);
    }
    // Sets a known rate first, so that a refused 250000 can be recognised by 115200 still being
    // there.
    d.SetBaudRate(115200);
    // 250000 has no termios constant: it goes through the arbitrary-rate interface.
    // Where the kernel does not offer that for this device the old rate must stay.
    d.SetBaudRate(250000);
    const uint32_t rate = d.GetBaudRate();
    EXPECT_TRUE(rate == 250000u || rate == 115200u) << rate;
    if (rate == 250000u) {
        EXPECT_TRUE(d.SetLineFormat(kParityNone, 8, 2));
        EXPECT_EQ(d.GetBaudRate(), 250000u) << "a format change keeps an arbitrary rate";
        // Coming back from an arbitrary rate must also restore the ordinary termios speed
        // constant, not just the number the driver reports.
        d.SetBaudRate(57600);
        EXPECT_EQ(d.GetBaudRate(), 57600u);
        const termios t = pty.SlaveSettings();
        EXPECT_EQ(cfgetospeed(&t), B57600);
    }
}

TEST_F(SerialTest, FailedOpensLeaveTheDriverClosed) {
    ComPortDriver first;
    // The third argument is the number of attempts; with zero the open fails although the port is
    // free.
    EXPECT_FALSE(first.Open(com, 57600, 0)) << "no attempt is made";
    EXPECT_EQ(first.PortNumber(), ComPortDriver::kClosedPort);
    ASSERT_TRUE(first.Open(com, 57600, 1));

    ComPortDriver second;
    platform::Stopwatch sw;
    EXPECT_FALSE(second.Open(com, 57600, 3)) << "the port is held by the first driver";
    // Two pauses of 20 ms would give only about 40 ms, so the limit of 55 relies on a pause after
    // the last failed attempt as well.
    EXPECT_GE(sw.ElapsedMs(), 55u) << "three attempts 20 ms apart";
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.PortNumber(), ComPortDriver::kClosedPort);
    // Opening by path meets the same lock as opening by number, and the failed open must not leave
    // the path behind.
    EXPECT_FALSE(second.OpenByPath(pty.slavePath().c_str()));
    EXPECT_STREQ(second.DevicePath(), "");

    first.Close();
    EXPECT_EQ(first.PortNumber(), ComPortDriver::kClosedPort);
    first.Close();  // closing twice is harmless
    EXPECT_TRUE(second.Open(com, 57600, 1)) << "free again after Close";

    ComPortDriver unknown;
    EXPECT_FALSE(unknown.Open(0xFFF0, 57600, 1));
}

TEST_F(SerialTest, APortThatKeepsFailingIsLoggedOnceUntilItsStateChanges) {
    LogCapture log;
    ComPortDriver held;
    ASSERT_TRUE(held.Open(com, 57600, 1));
    auto openFailures = [&] {
        size_t n = 0;
        // rfind with start position 0 can match only at the beginning, so this counts messages
        // that start with the text.
        for (const auto& line : log.Lines()) n += line.message.rfind("cannot open ", 0) == 0 ? 1 : 0;
        return n;
    };
    ComPortDriver probe;
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(probe.Open(com, 57600, 1));  // a scanner's second
    ComPortDriver other;
    // The record of logged failures belongs to the port, not to the driver object, so a second
    // driver adds no line.
    EXPECT_FALSE(other.Open(com, 57600, 1));  // another driver, the same port
    EXPECT_EQ(openFailures(), 1u);
    EXPECT_FALSE(probe.Open(0xFFF0, 57600, 1));  // another port
    EXPECT_EQ(openFailures(), 2u);

    // The port opens once: its next failure is news again.
    held.Close();
    // A successful open clears the port's record, so the failure that follows is logged and the
    // count goes from 2 to 3.
    ASSERT_TRUE(probe.Open(com, 57600, 1));
    EXPECT_FALSE(other.Open(com, 57600, 1));
    EXPECT_EQ(openFailures(), 3u);
}

TEST_F(SerialTest, FailedOpenSaysWhy) {
    using platform::SerialOpenError;
    LogCapture log;
    // In a folder of its own: other test runs on the machine use the same name.
    const TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // The file is written in a scope of its own, so the stream is flushed and closed before a
    // driver tries the path.
    const std::string file = folder.File("tessaro_not_a_port");
    { std::ofstream(file) << "x"; }

    ComPortDriver held;
    ASSERT_TRUE(held.Open(com, 57600, 1));
    EXPECT_EQ(held.LastOpenError(), SerialOpenError::None);
    EXPECT_EQ(held.LastOpenErrorText(), "");

    struct Case { const char* legend; std::function<bool(ComPortDriver&)> open; SerialOpenError error; std::string text; };
    // A registered port is named by number and path together; a number with no device behind it
    // appears as the bare "COM65520".
    const std::string comName = "COM" + std::to_string(com) + " (" + pty.slavePath() + ")";
    const Case cases[] = {
        {"missing device", [](ComPortDriver& d) { return d.OpenByPath("/dev/tessaro-no-such-port"); },
         SerialOpenError::Missing, "/dev/tessaro-no-such-port: no such device"},
        {"COM number without a device", [](ComPortDriver& d) { return d.Open(0xFFF0, 57600, 1); },
         SerialOpenError::Missing, "COM65520: no such device"},
        {"regular file", [&](ComPortDriver& d) { return d.OpenByPath(file.c_str()); },
         SerialOpenError::NotATerminal, file + ": not a terminal device"},
        {"character device that is no terminal", [](ComPortDriver& d) { return d.OpenByPath("/dev/null"); },
         SerialOpenError::NotATerminal, "/dev/null: not a terminal device"},
        {"port held by another driver", [&](ComPortDriver& d) { return d.Open(com, 57600, 1); },
         SerialOpenError::Busy, comName + ": the port is in use by another program"},
        {"no attempt", [&](ComPortDriver& d) { return d.Open(com, 57600, 0); },
         SerialOpenError::Other, comName + ", no attempt asked: system error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        ComPortDriver d;
        // Cleared for each row, so the single line expected belongs to this open. The last two
        // rows fail on the same port and still log one line each, because the reason changes from
        // Busy to Other.
        log.Clear();
        EXPECT_FALSE(c.open(d));
        EXPECT_FALSE(d.IsOpen());
        EXPECT_EQ(d.LastOpenError(), c.error);
        EXPECT_EQ(d.LastOpenErrorText(), c.text);
        const auto lines = log.Lines();
        // Has to be an ASSERT, since the checks below index the first line.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Error);
        EXPECT_EQ(lines[0].tag, "serial");
        EXPECT_EQ(lines[0].message, "cannot open " + c.text);
    }

    // A port the user may not open: as the superuser, drop to an unprivileged user in a
    // child process (the terminal belongs to root); otherwise use an unreadable file.
    const pid_t child = fork();
    if (child == 0) {
        std::string path = pty.slavePath();
        if (geteuid() == 0) {
            // The group must be changed first: once the user is dropped, the process may no longer
            // change its group. Exit code 2 tells this failure from a failed check, which gives 1.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        } else {
            // Mode 0 stops an ordinary user but not the superuser, which is why the two cases take
            // different paths.
            path = file;
            chmod(path.c_str(), 0);
        }
        LogCapture inner;
        ComPortDriver d;
        const bool ok = !d.OpenByPath(path.c_str()) &&
                        d.LastOpenError() == SerialOpenError::PermissionDenied &&
                        inner.Has("serial", "permission denied: is the user in the dialout group?");
        // _exit ends the child here without running exit handlers. Returning instead would let it
        // carry on with the remaining tests as a second copy of the test program.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_TRUE(WaitForkedChild(child, std::chrono::seconds(20), &status))
        << "the child opening the refused port did not end within 20 s";
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
}

// Without an open port, queries give zero and transfers fail at once. The one success is a write
// of no bytes, which needs neither a port nor a buffer.
TEST(SerialClosed, ClosedDriverLooksLikeASilentLine) {
    ComPortDriver d;
    EXPECT_FALSE(d.IsOpen());
    EXPECT_EQ(d.PortNumber(), ComPortDriver::kClosedPort);
    EXPECT_TRUE(d.Write(nullptr, 0));
    EXPECT_FALSE(d.Write("x", 1));
    // Starts at 7 to prove that a failed Read sets the count to 0 and does not leave it untouched.
    uint32_t got = 7;
    char c;
    EXPECT_FALSE(d.Read(&c, 1, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(d.BytesAvailable(), 0u);
    EXPECT_EQ(d.BytesPendingOut(), 0u);
    EXPECT_EQ(d.GetBaudRate(), 0u);
    EXPECT_EQ(d.ReadAvailable(&c, 1), 0u);
    EXPECT_FALSE(d.SetLineFormat(0, 8, 1));
    d.DiscardInput();
    d.DrainOutput();
}

TEST_F(SerialTest, WaitForBytesTimeOuts) {
    ComPortDriver d;
    ASSERT_TRUE(d.Open(com, 57600, 1));
    // A time-out of 0 makes the call a plain check of what has already arrived.
    EXPECT_FALSE(d.WaitForBytes(1, 0));
    ASSERT_TRUE(pty.Send("ab"));
    ASSERT_TRUE(d.WaitForBytes(2, 2000));
    EXPECT_TRUE(d.WaitForBytes(2, 0)) << "true at once when the bytes are waiting";
    platform::Stopwatch sw;
    // 65536 + 30 is taken modulo 65536: a 30 ms wait, not 65 s.
    EXPECT_FALSE(d.WaitForBytes(3, 65536 + 30));
    EXPECT_LT(sw.ElapsedMs(), 5000u);
    EXPECT_GE(sw.ElapsedMs(), 30u);
}

TEST_F(SerialTest, OpenByPathKeepsTheLineSettings) {
    termios t = pty.SlaveSettings();
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    t.c_cflag |= CSTOPB;
    // On Linux, settings applied through the master end act on the slave's line, so the port has
    // 19200 baud and two stop bits before the driver opens it.
    ASSERT_EQ(tcsetattr(pty.master(), TCSANOW, &t), 0);

    ComPortDriver d;
    ASSERT_TRUE(d.OpenByPath(pty.slavePath().c_str()));
    // A port opened by path has no COM number and reports 0. No rate is passed either, so the one
    // found on the line stays in force.
    EXPECT_EQ(d.PortNumber(), 0);
    EXPECT_EQ(std::string(d.DevicePath()), pty.slavePath());
    EXPECT_EQ(d.GetBaudRate(), 19200u);
    const termios now = pty.SlaveSettings();
    EXPECT_NE(now.c_cflag & CSTOPB, 0u);
    d.Close();
    EXPECT_STREQ(d.DevicePath(), "");
    EXPECT_FALSE(d.OpenByPath("/nonexistent/tty"));
}

TEST_F(SerialTest, ParityModeAndFlowControl) {
    ComPortDriver d;
    ASSERT_TRUE(d.Open(com, 57600, 1));
    EXPECT_FALSE(d.SetParityMode(1)) << "a pseudo-terminal carries no parity";
    // This succeeds where mode 1 fails because the settings written are those the pseudo-terminal
    // already carries.
    EXPECT_TRUE(d.SetParityMode(5)) << "writes the settings back unchanged";
    EXPECT_TRUE(d.SetParityMode(0));
    EXPECT_EQ(pty.SlaveSettings().c_iflag & INPCK, 0u);
    EXPECT_TRUE(d.SetFlowControl(true, true));
    EXPECT_NE(pty.SlaveSettings().c_cflag & CRTSCTS, 0u);
    // The first flag alone is enough to keep hardware handshaking on; it goes off when both are
    // false.
    EXPECT_TRUE(d.SetFlowControl(true, false));
    EXPECT_NE(pty.SlaveSettings().c_cflag & CRTSCTS, 0u);
    EXPECT_TRUE(d.SetFlowControl(false, false));
    EXPECT_EQ(pty.SlaveSettings().c_cflag & CRTSCTS, 0u);
    EXPECT_TRUE(d.ReapplyState());
    EXPECT_EQ(d.GetBaudRate(), 57600u);
}

// The text before the digits is not checked, so "X07" gives 7, and reading stops at the next
// non-digit, so "COM3x4" gives 3. A number too large for int is held at 2147483647, and a name
// without digits, or a null one, gives -1.
TEST(PortNames, NumberBeginsAtTheFirstDigit) {
    const struct {
        const wchar_t* name;
        int number;
    } cases[] = {{L"COM12", 12}, {L"COM1", 1}, {L"COM", -1}, {L"", -1},
                 {L"COM3x4", 3}, {L"X07", 7}, {L"COM99999999999", 2147483647}};
    for (const auto& c : cases) EXPECT_EQ(PortNumberFromName(c.name), c.number);
    EXPECT_EQ(PortNumberFromName(nullptr), -1);
}

TEST_F(SerialTest, RegisteredPortsAreEnumeratedOnceWithTheDeviceMap) {
    PortList with;
    EXPECT_TRUE(ListComPorts(&with));
    EXPECT_EQ(std::count(with.begin(), with.end(), com), 1);
    EXPECT_EQ(with.GetGrowthStep(), 20);

    PortList without;
    // With false the registered ports are left out, so the pseudo-terminal must not appear.
    EnumerateComPorts(&without, false);
    EXPECT_EQ(std::count(without.begin(), without.end(), com), 0);

    PortList again;
    // The list already holds the number, so enumeration has to look for it before adding.
    again.Add(com);
    EnumerateComPorts(&again, true);
    EXPECT_EQ(std::count(again.begin(), again.end(), com), 1) << "not listed twice";

    platform::UnregisterComPort(com);
    PortList gone;
    ListComPorts(&gone);
    EXPECT_EQ(std::count(gone.begin(), gone.end(), com), 0);
}

}  // namespace

}  // namespace tessaro
