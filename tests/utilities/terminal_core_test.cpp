// The terminal without its window: the display text of received chunks and its cap, the
// lines sent, the command history, command scripts, and the reader thread against a
// pseudo-terminal peer (log, queue, stop and join).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "link/com_port_driver.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_folder.h"
#include "utilities/terminal_core.h"

namespace tessaro {
namespace {

// Feeds the terminal's parts with literal input and compares what comes out, from text conversion
// up to live serial traffic. The display, history and script tests run on plain objects, a
// settings collection and files in a temporary folder. The peer tests open one end of a
// pseudo-terminal as the port and play the instrument on the other end. There a started
// TerminalReader queues what arrives, and Received drains that queue on the test's own thread, so
// a test starts the reader, sends, collects and then stops it.
std::string Show(const std::string& bytes) {
    return TerminalDisplayChunk(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TerminalDisplay, ChunksGetLineFeedsAfterLoneReturnsAndSpacesForZeros) {
    EXPECT_EQ(Show("AB\rCD"), "AB\r\nCD");
    EXPECT_EQ(Show("AB\r\nCD\r"), "AB\r\nCD\r\n");
    // The length is given because a string built from the bare literal would end at the zero byte.
    EXPECT_EQ(Show(std::string("a\0b", 3)), "a b");
    // One call returns at most 1024 characters, so 2000 bytes lose their tail here.
    EXPECT_EQ(Show(std::string(2000, 'x')).size(), 1024u);
    // The pane form turns CR LF into a bare LF and the single byte E9 into its two UTF-8 bytes.
    EXPECT_EQ(TerminalPaneText("AB\r\nCD\xE9"), "AB\nCD\xC3\xA9");
}

TEST(TerminalDisplay, KeepsExactlyTheLast8192Characters) {
    TerminalDisplay display;
    const std::string chunk(1000, 'a');
    // Eight chunks make 8000 characters, still below the cap; thirty more of ten characters make
    // 8300 and cross it.
    for (int i = 0; i < 8; ++i)
        display.Append(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    EXPECT_FALSE(display.Trimmed());
    const std::string last = "0123456789";
    for (int i = 0; i < 30; ++i)
        display.Append(reinterpret_cast<const uint8_t*>(last.data()), last.size());
    EXPECT_TRUE(display.Trimmed());
    ASSERT_EQ(display.Text().size(), TerminalDisplay::kMaxChars);
    // The newest ten characters survive, so trimming takes the oldest text from the front.
    EXPECT_EQ(display.Text().substr(display.Text().size() - 10), last);
}

TEST(TerminalDisplay, ASentCommandIsEchoedOnALineOfItsOwn) {
    TerminalDisplay display;
    EXPECT_EQ(display.Echo("Help"), "> Help\r\n");
    const std::string reply = "OK";  // a reply that ends without a line end
    display.Append(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    // The reply left the text in the middle of a line, so the echo starts with a line end; on the
    // empty display above it did not.
    EXPECT_EQ(display.Echo("Start"), "\r\n> Start\r\n");
    EXPECT_EQ(display.Text(), "> Help\r\nOK\r\n> Start\r\n");
}

TEST(TerminalDisplay, TypedTextGoesOutInThe8BitCodePageAndIsEchoedAsTyped) {
    struct Case {
        std::string typed;  // UTF-8
        std::string wire;
    };
    // The wire strings are joined from pieces because a hex escape swallows all hex digits after
    // it: "\xDFe" would be read as one escape, not as DF followed by "e".
    const Case cases[] = {
        {"Help", "Help"},
        {"Grüße °C", std::string("Gr\xFC\xDF") + "e \xB0" + "C"},
        // Beyond the code page: one "?" a character, also for one outside the 16-bit plane.
        {"€5 😀!", "?5 ?!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(TerminalWireText(c.typed), c.wire);
        TerminalDisplay display;
        // The echo shows what the wire carries, so a character sent as "?" also appears as "?".
        EXPECT_EQ(TerminalPaneText(display.Echo(c.typed)), "> " + TerminalPaneText(c.wire) + "\n");
    }
    TerminalDisplay display;
    EXPECT_EQ(TerminalPaneText(display.Echo("Grüße °C")), "> Grüße °C\n");
}

TEST(TerminalHistory, MatchesByPrefixNewestFirstAndStoresEachCommandOnce) {
    VexLib::CollectionRef root;
    TerminalHistory history;
    history.Load(root);
    // "abc" comes twice to test repetition, and "ABd" differs in case to test that the prefix "ab"
    // matches it too.
    for (const char* c : {"abc", "xyz", "ABd", "a", "abc"}) history.Add(c);
    EXPECT_EQ(history.Matching("ab"), (std::vector<std::string>{"abc", "ABd"}));
    EXPECT_EQ(history.Matching(""), (std::vector<std::string>{"abc", "a", "ABd", "xyz"}));
    // The repeated command did not change the stored list (newest first).
    VexLib::CollectionRef stored = root.GetNode("RecentCommands");
    // The session list moved the repeated "abc" to the newest place, while the stored one keeps it
    // last, where its first use put it.
    ASSERT_EQ(stored.Count(), 4);
    EXPECT_EQ(stored.GetValueAt(0).ToText(), "a");
    EXPECT_EQ(stored.GetValueAt(3).ToText(), "abc");
    // The stored list is capped.
    for (int i = 0; i < 250; ++i) history.Add("cmd" + std::to_string(i));
    EXPECT_EQ(stored.Count(), int(TerminalHistory::kMaxEntries));
    EXPECT_EQ(history.Entries().size(), TerminalHistory::kMaxEntries);
    // Entries runs from oldest to newest, the reverse of Matching and of the stored list.
    EXPECT_EQ(history.Entries().back(), "cmd249");
}

TEST(TerminalScripts, LongLinesSplitCrCrLfReadsAndWritesGoOutWithCrLf) {
    TempFolder dir;
    const std::string path = dir.File("s.cmd");
    std::ofstream(path, std::ios::binary) << std::string(600, 'x') << "\r\r\nHelp\r\n\nlast";
    std::vector<std::string> lines;
    ASSERT_TRUE(LoadTerminalScript(path, &lines));
    ASSERT_EQ(lines.size(), 5u);
    // The 600 characters are cut at 511 and the remaining 89 become the next line, so nothing is
    // lost.
    EXPECT_EQ(lines[0].size(), 511u);
    EXPECT_EQ(lines[1].size(), 89u);
    EXPECT_EQ(lines[2], "Help");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "last");
    ASSERT_TRUE(SaveTerminalScript(path, {"# note", "Help"}));
    EXPECT_EQ(ReadWhole(path), "# note\r\nHelp\r\n");
    EXPECT_FALSE(LoadTerminalScript(dir.File("missing.cmd"), &lines));
    // Saving does not create missing folders; it reports failure.
    EXPECT_FALSE(SaveTerminalScript(dir.File("no/such/folder.cmd"), {"x"}));

    VexLib::CollectionRef root;
    RememberTerminalScript(root, "/a.cmd");
    RememberTerminalScript(root, "/b.cmd");
    // Remembering a known path moves it to the front instead of listing it twice.
    RememberTerminalScript(root, "/a.cmd");
    EXPECT_EQ(RecentTerminalScripts(root), (std::vector<std::string>{"/a.cmd", "/b.cmd"}));
}

class TerminalPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(port.OpenByPath(pty.slavePath().c_str()));
    }
    // Waits (at most 3 s) until the reader queued n bytes; returns what it queued.
    std::string Received(size_t n) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // Whole chunks are appended, so the result can be longer than n; after a timeout it is
        // shorter, and the caller's comparison reports that.
        while (got.size() < n && std::chrono::steady_clock::now() < until) {
            for (const auto& chunk : reader.Take()) got.append(chunk.begin(), chunk.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return got;
    }

    // Members are destroyed in reverse order: the reader goes first, then the port it reads from,
    // then the pseudo-terminal.
    PtyPair pty;
    ComPortDriver port;
    TerminalReader reader;
};

TEST_F(TerminalPeerTest, TheReaderLogsTheBytesAsTheyCameAndStopsByJoining) {
    TempFolder dir;
    File log;
    ASSERT_TRUE(log.Open(dir.File("log.txt").c_str(), 1, 0));
    std::atomic<int> notified{0};
    ASSERT_TRUE(reader.Start(&port, &log, [&] { ++notified; }));
    ASSERT_TRUE(pty.Send("AB\rCD"));
    const std::string got = Received(5);
    EXPECT_EQ(got, "AB\rCD") << "waited 3 s for the five bytes";
    TerminalDisplay display;
    display.Append(reinterpret_cast<const uint8_t*>(got.data()), got.size());
    EXPECT_EQ(display.Text(), "AB\r\nCD");
    reader.Stop();
    EXPECT_FALSE(reader.Running());
    EXPECT_GE(notified.load(), 1);
    // The reader may write to the log until Stop has joined it, so the file is closed after that
    // and read back only then.
    log.Close();
    // The log keeps the lone return; the line feed is added for the display alone.
    EXPECT_EQ(ReadWhole(dir.File("log.txt")), "AB\rCD");
}

TEST_F(TerminalPeerTest, AFastStreamArrivesWholeInOrder) {
    ASSERT_TRUE(reader.Start(&port, nullptr, nullptr));
    std::string sent;
    for (int i = 0; i < 64 * 1024; ++i) sent += char('a' + i % 26);
    // Sending 64 KiB can block until the other end is read, so it runs beside Received instead of
    // before it.
    std::thread writer([&] { pty.Send(sent); });
    const std::string got = Received(sent.size());
    writer.join();
    reader.Stop();
    EXPECT_EQ(got.size(), sent.size()) << "waited 3 s for 64 KiB";
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 64 KiB strings.
    EXPECT_TRUE(got == sent);
    EXPECT_EQ(reader.Dropped(), 0u);
}

TEST_F(TerminalPeerTest, LinesAndRunCommandsGoOutWithCarriageReturnsAndSkipComments) {
    EXPECT_TRUE(SendTerminalLine(port, "Info"));
    EXPECT_TRUE(SendTerminalLine(port, "// not sent"));
    // An empty line still sends its return, while the comment line sends nothing yet reports
    // success: "Info", its return and this one make the six bytes.
    EXPECT_TRUE(SendTerminalLine(port, ""));
    EXPECT_EQ(pty.Receive(6), "Info\r\r");
    // Of these four, the comment and the one-letter "a" are skipped; the empty entry sends a bare
    // return.
    RunTerminalCommands(port, {"# note", "a", "", "Help"});
    EXPECT_EQ(pty.Receive(6), "\rHelp\r");
    EXPECT_EQ(pty.Receive(1, 100), "");
    // Typed text reaches the instrument one byte a character.
    RunTerminalCommands(port, {"T=20 °C"});
    // Seven typed characters and the return make eight bytes, the degree sign being the single
    // byte B0.
    EXPECT_EQ(pty.Receive(8), std::string("T=20 \xB0") + "C\r");
    EXPECT_EQ(pty.Receive(1, 100), "");
}

}  // namespace
}  // namespace tessaro
