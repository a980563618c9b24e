// Configuration and custom output uploads against the simulated instrument's ASCII
// command interface over a pseudo-terminal: the lines of an ".ini" file, a refused key,
// what is refused before anything goes out, and the custom output pieces.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial/com_port_table.h"
#include "sim/sim_instrument.h"
#include "tests/support/recording_events.h"
#include "tests/support/temp_folder.h"
#include "tests/utilities/fake_front_end.h"
#include "utilities/config_upload.h"

namespace tessaro {
namespace {

// Checks the two parsing helpers on their own first, then whole uploads through a fixture. An
// upload test calls Start, writes its input into a temporary folder and hands the path to the
// uploader. The outcome is then judged from two sides: what the simulated instrument logged or
// stored, and which final messages the fake front end collected. The refusal tests need both,
// since a false result alone would not show that nothing was sent.
const char kIni[] = "; comment\n[runtimeCfg]\nautoSavecfg = 0\n  [Sys]\nName=\n";

TEST(ReadIniFile, SectionsKeysAndValuesAsTheFileHasThem) {
    TempFolder dir;
    // Section and key names match without regard to case, so "[s]" reopens "S" and "K" overwrites
    // "k". "bare" has no equals sign and becomes a key with empty text, while the unclosed
    // "[broken" neither starts a section nor counts as a key. S therefore holds k, bare and x, and
    // with "top" at the root the total is 4.
    std::ofstream(dir.File("a.ini"))
        << "top=1\r\n[S]\n k \t=  v w \nbare\n[broken\nK=again\n[s]\nx=2\n";
    VexLib::CollectionRef tree;
    ASSERT_TRUE(ReadIniFile(tree, dir.File("a.ini")));
    EXPECT_EQ(tree.PeekValue("top", VexLib::Variant::Null()).ToText(), "1");
    VexLib::CollectionRef s = tree.FindNode("S");
    ASSERT_FALSE(s.IsNull());
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s.GetName(0), "k");
    EXPECT_EQ(s.GetValueAt(0).ToText(), "again");  // the later key wins, the first name stays
    EXPECT_EQ(s.GetValueAt(1).ToText(), "");
    EXPECT_EQ(s.GetName(2), "x");
    EXPECT_EQ(CountIniKeys(tree), 4);
    EXPECT_FALSE(ReadIniFile(tree, dir.File("missing.ini")));
}

TEST(SplitCustomOutput, PiecesEndAtLineEndsAndKeepEverySpace) {
    std::string text;
    // 50 lines of 100 bytes, each with a space at both ends.
    for (int i = 0; i < 50; ++i)
        text += " f" + std::to_string(10 + i) + std::string(94, 'x') + " \r";
    // Each line is 2 + 2 + 94 + 2 = 100 bytes; the index runs from 10 to 59 so that it always has
    // two digits.
    ASSERT_EQ(text.size(), 5000u);
    std::vector<std::string> pieces;
    ASSERT_TRUE(SplitCustomOutput(text, &pieces));
    ASSERT_EQ(pieces.size(), 3u);
    std::string joined;
    for (const std::string& p : pieces) {
        EXPECT_LE(p.size(), kCustomOutputPiece);
        EXPECT_EQ(p.back(), '\r');
        joined += p;
    }
    EXPECT_EQ(joined, text);
    // pieces still holds the three from the call above, so this also shows that the output is
    // replaced and not appended to.
    EXPECT_TRUE(SplitCustomOutput("", &pieces));
    EXPECT_TRUE(pieces.empty());
    // A line is never cut: 2048 characters and the "\r" make 2049 bytes, too many for one piece,
    // so the split fails.
    EXPECT_FALSE(SplitCustomOutput(std::string(2048, 'y') + "\r", &pieces));
}

class UploadTest : public ::testing::Test {
protected:
    // The ASSERTs only return from this helper, so tests wrap the call in ASSERT_NO_FATAL_FAILURE
    // to stop when the set-up failed.
    void Start(const std::string& script) {
        std::string reason;
        ASSERT_TRUE(
            config.ApplyScript("rate 115200\ntext 2 Rio-0042\nversion 412\n" + script, &reason))
            << reason;
        instrument = std::make_unique<sim::SimInstrument>(config);
        ASSERT_TRUE(instrument->Start());
        ASSERT_TRUE(port.OpenByPath(instrument->DevicePath().c_str()));
        port.SetBaudRate(115200);
        session.SetStream(&port);
    }
    void TearDown() override {
        // The session holds a plain pointer to port, so it is detached before the port closes.
        // This also runs after a Start that failed early, hence the null check on instrument.
        session.SetStream(nullptr);
        port.Close();
        if (instrument) instrument->Stop();
    }
    std::string Write(const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before its path is returned.
        std::ofstream(dir.File(name), std::ios::binary) << text;
        return dir.File(name);
    }

    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    ComPortDriver port;
    TempFolder dir;
    RecordingEvents events;
    FakeFrontEnd ui;
    // Declared after events, and uploader after session and ui, because members are built in this
    // order and each initializer uses the earlier ones.
    InstrumentSession session{&events};
    ConfigUploader uploader{session.Connection(), ui, &events};
};

TEST_F(UploadTest, TheIniExampleSendsItsKeysBetweenTheFixedLines) {
    ASSERT_NO_FATAL_FAILURE(Start("ascii on\n"));
    EXPECT_TRUE(uploader.SendConfigFile(Write("c.ini", kIni), "738"));
    // The first autoSavecfg=0 is a fixed line and the second is the file's own key, sent without
    // the spaces around its equals sign. Name has no value and still goes out.
    EXPECT_EQ(instrument->AsciiLines(),
              (std::vector<std::string>{"SystemAccess 738", "runtimeCfg.autoSavecfg=0",
                                        "runtimeCfg.autoSavecfg=0",
                                        "Sys.Name=", "runtimeCfg.autoSavecfg=1", "resetCfg"}));
    EXPECT_EQ(ui.finals, std::vector<uint32_t>{upload_text::kProgramDone});
    // The access number went to the instrument only.
    for (const std::string& text : events.statusTexts)
        EXPECT_EQ(text.find("738"), std::string::npos) << text;
}

TEST_F(UploadTest, ARefusedKeyStopsTheKeysIsNamedAndNoResetFollows) {
    ASSERT_NO_FATAL_FAILURE(Start("fault refuse-key runtimeCfg.autoSavecfg\n"));
    // Sys.Name comes after the refused key in kIni, so its absence from the log shows that the
    // keys stopped there.
    EXPECT_FALSE(uploader.SendConfigFile(Write("c.ini", kIni), "738"));
    // Automatic saving is switched on again; the half-sent configuration is not reset into.
    EXPECT_EQ(instrument->AsciiLines(),
              (std::vector<std::string>{"SystemAccess 738", "runtimeCfg.autoSavecfg=0",
                                        "runtimeCfg.autoSavecfg=0", "runtimeCfg.autoSavecfg=1"}));
    EXPECT_TRUE(ui.finals.empty());
    ASSERT_EQ(ui.finalTexts.size(), 1u);
    EXPECT_NE(ui.finalTexts[0].find("FAILED: the system refused runtimeCfg.autoSavecfg."),
              std::string::npos)
        << ui.finalTexts[0];
}

TEST_F(UploadTest, AnUnreadableOrKeylessFileOrNoAccessNumberSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(Start("ascii on\n"));
    EXPECT_FALSE(uploader.SendConfigFile(dir.File("missing.ini"), "738"));
    EXPECT_FALSE(uploader.SendConfigFile(Write("empty.ini", "; nothing\n[Sys]\n"), "738"));
    // A binary renamed ".ini" is no settings text.
    EXPECT_FALSE(
        uploader.SendConfigFile(Write("bin.ini", std::string("a=1\n\0\x01\x02b=2", 9)), "738"));
    EXPECT_FALSE(uploader.SendConfigFile(Write("c.ini", kIni), ""));
    EXPECT_FALSE(uploader.SendConfigFile(Write("c.ini", kIni), "7 3"));
    // Not even the SystemAccess line went out, so the file and the access number are both checked
    // before the first command.
    EXPECT_TRUE(instrument->AsciiLines().empty());
    EXPECT_EQ(ui.finals,
              (std::vector<uint32_t>{upload_text::kConfigUnreadable, upload_text::kConfigUnreadable,
                                     upload_text::kConfigUnreadable, upload_text::kNoAccessNumber,
                                     upload_text::kNoAccessNumber}));
}

TEST_F(UploadTest, CustomOutputGoesAsLineAlignedPiecesAndTheInstrumentKeepsTheText) {
    ASSERT_NO_FATAL_FAILURE(Start(""));
    std::string file, expected;
    for (int i = 0; i < 50; ++i) {
        const std::string line = "field" + std::to_string(i) + std::string(93, 'x');
        file += line + "\r\n";
        expected += line + "\r";
    }
    EXPECT_TRUE(uploader.SendCustomOutputFile(Write("out.txt", file)));
    const std::vector<std::string> pieces = instrument->OutFormatPieces();
    // The "\r\n" ends shrink to "\r", leaving 10 lines of 100 bytes and 40 of 101: 5040 bytes in
    // three pieces.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(instrument->OutFormatText(), expected);
    EXPECT_EQ(ui.finals, std::vector<uint32_t>{upload_text::kOutputSent});

    // An empty file or a binary one: refused before the reset, so the instrument keeps
    // its format.
    EXPECT_FALSE(uploader.SendCustomOutputFile(Write("empty.txt", "")));
    EXPECT_FALSE(uploader.SendCustomOutputFile(Write("blank.txt", "\r\n  \n")));
    EXPECT_FALSE(uploader.SendCustomOutputFile(Write("bin.txt", std::string("ab\0\x03", 4))));
    EXPECT_EQ(instrument->OutFormatText(), expected);
    EXPECT_EQ(ui.finals.back(), upload_text::kOutputNotText);
    // A line longer than a piece: refused before the reset.
    EXPECT_FALSE(uploader.SendCustomOutputFile(Write("long.txt", std::string(3000, 'z'))));
    EXPECT_EQ(ui.finals.back(), upload_text::kOutputLineTooLong);
    EXPECT_EQ(instrument->OutFormatText(), expected);
    // No file: said so, nothing sent.
    EXPECT_FALSE(uploader.SendCustomOutputFile(dir.File("missing.txt")));
    // A missing file is reported as text with its path, whereas the refusals above arrive as ids
    // in finals. The exact comparison also shows that none of them added a text.
    EXPECT_EQ(ui.finalTexts, std::vector<std::string>{"The file " + dir.File("missing.txt") +
                                                      " could not be read: nothing was sent."});
    EXPECT_EQ(instrument->OutFormatText(), expected);
}

}  // namespace
}  // namespace tessaro
