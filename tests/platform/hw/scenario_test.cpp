/*
 * Tests the scenario language that describes an emulated board and its changes over time. Text is
 * first parsed into a board kind and timed steps, and a board is then built from those, with a
 * clock that decides which steps have taken effect. Loading from a path goes through the same
 * errors and adds those of the file itself. Messages have the form name:line: reason, so the tests
 * compare whole strings and a change of wording shows up here.
 */
#include "platform/hw/emulated/scenario.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/hw/winbond_registers.h"
#include "tests/support/test_files.h"

namespace {

// Runs both stages and returns the first error, or an empty string when the text parses and the
// board can be built. Mistakes in the text and statements that do not suit the board can thus
// share one table, whichever stage finds them.
std::string ErrorOf(const std::string& text) {
    Scenario s;
    std::string error;
    if (!ParseScenario(text, "t.scn", s, &error)) return error;
    if (!BuildScenarioBoard(s, {}, &error)) return error;
    return "";
}

TEST(ScenarioReader, ReportsFileLineAndWhatIsWrong) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "t.scn:1: no \"board\" statement"},
        {"# only a comment\n\n", "t.scn:3: no \"board\" statement"},
        {"jitter on\n", "t.scn:1: the first statement must be \"board\" and the board's kind"},
        {"board ibm\n", "t.scn:1: unknown board \"ibm\" (winbond, via596, via686, winbond+via686 or none)"},
        {"board Winbond\n", "t.scn:1: unknown board \"Winbond\" (winbond, via596, via686, winbond+via686 or none)"},
        {"board winbond extra\n", "t.scn:1: unexpected \"extra\" after board KIND"},
        {"board winbond\nboard via686\n", "t.scn:2: the board is already given"},
        {"board winbond\njitter maybe\n", "t.scn:2: jitter is \"on\" or \"off\", not \"maybe\""},
        {"board winbond\nVCore\n", "t.scn:2: incomplete statement: LABEL VALUE"},
        {"board winbond\nVCore 2,8\n", "t.scn:2: not a number: \"2,8\""},
        {"board winbond\nVCore 1e3\n", "t.scn:2: not a number: \"1e3\""},
        {"board winbond\nvcore 2.8\n", "t.scn:2: unknown statement \"vcore\""},
        {"board winbond\nTemp1 stalled\n", "t.scn:2: only a fan can be stalled, not Temp1"},
        {"board winbond\n\n  VCore 9 # too high\n", "t.scn:3: VCore 9 is outside what the chip can show (0 to 4.08)"},
        {"board via686\nM12V -12\n", "t.scn:2: the board's chip has no channel M12V"},
        {"board via596\nFan3 4000\n", "t.scn:2: the board's chip has no channel Fan3"},
        {"board none\nVCore 2\n", "t.scn:2: the board's chip has no channel VCore"},
        {"board via686\nwinbond 0x20 1\n", "t.scn:2: the board has no Winbond-class chip"},
        {"board winbond\nvia 0x20 1\n", "t.scn:2: the board has no VIA monitor"},
        {"board winbond\npci 0x70 0\n", "t.scn:2: the board has no VIA monitor function"},
        {"board winbond\nwinbond 0x80 1\n", "t.scn:2: a Winbond-class register is 0x00 to 0x7F"},
        {"board winbond\nwinbond 1:0x20 1\n", "t.scn:2: banks 1 and 2 hold only registers 0x50 to 0x5F"},
        {"board winbond\nwinbond 3:0x50 1\n", "t.scn:2: the bank is 0, 1 or 2, not \"3\""},
        {"board winbond\nwinbond 0x20 256\n", "t.scn:2: a register value is 0 to 255"},
        {"board winbond\nwinbond 0xZ0 1\n", "t.scn:2: not a register number: \"0xZ0\""},
        {"board winbond\nwinbond 0X20 1\n", "t.scn:2: not a register number: \"0X20\""},
        {"board winbond\nwinbond 0x 1\n", "t.scn:2: not a register number: \"0x\""},
        {"board winbond\nwinbond 0x20 -1\n", "t.scn:2: not a whole number: \"-1\""},
        {"board via686\nvia 0x80 1\n", "t.scn:2: a VIA monitor register is an offset of 0x00 to 0x7F holding 0 to 255"},
        {"board via686\npci 0x70 0x10000\n", "t.scn:2: a configuration word is at 0x00 to 0xFE and holds 0 to 0xFFFF"},
        {"board via686\nfault smoke\n",
         "t.scn:2: unknown fault \"smoke\" (busy-stuck, pci-missing, pci-find-fails, pci-read-fails, pci-write-fails "
         "or none)"},
        {"board winbond\nat soon\n", "t.scn:2: not a time in seconds: \"soon\""},
        {"board winbond\nat -1\n", "t.scn:2: not a time in seconds: \"-1\""},
        {"board winbond\nat 10\nat 5\n", "t.scn:3: time goes backwards: \"5\" comes after a later time"},
        {"board winbond\nat 10\nVCore 7\n", "t.scn:3: VCore 7 is outside what the chip can show (0 to 4.08)"},
        {"board winbond\n\x01\xff\n", "t.scn:2: unknown statement \"\\x01\\xFF\""},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
}

TEST(ScenarioReader, AcceptsTheWholeLanguage) {
    // The text mixes the permitted forms: a comment after a statement, a leading tab, a carriage
    // return before the newline, decimal and hex numbers, and a bank before the register. Several
    // checks below depend on the order of these lines, so inserting one shifts the expected
    // indexes and line numbers.
    const char* text =
        "board winbond+via686   # both chips\n"
        "jitter off\n"
        "VCore 2.80\n"
        "\tFan1 4500\r\n"
        "Fan2 stalled\n"
        "Temp1 0x23\n"
        "M5V -5\n"
        "winbond 0x20 175\n"
        "winbond 1:0x50 40\n"
        "winbond 2:0x5f 41\n"
        "via 0x22 192\n"
        "via 0x4b 0xC0\n"
        "pci 0x70 0x0000\n"
        "fault busy-stuck\n"
        "fault none\n"
        "at 10\n"
        "Fan2 stalled\n"
        "at 10.5\n"
        "fault pci-read-fails\n"
        "at 0x14\n";
    Scenario s;
    std::string error;
    ASSERT_TRUE(ParseScenario(text, "x", s, &error)) << error;
    EXPECT_EQ(s.board, BoardKind::WINBOND_VIA686);
    // What comes before the first "at" is the step at time 0, and three "at" lines follow. The
    // last has no statements after it and still counts as a step.
    ASSERT_EQ(s.steps.size(), 4u);
    EXPECT_EQ(s.steps[0].atMs, 0u);
    EXPECT_EQ(s.steps[0].actions.size(), 14u);
    EXPECT_EQ(s.steps[1].atMs, 10000u);
    EXPECT_EQ(s.steps[2].atMs, 10500u);
    // 0x14 is 20 seconds, kept as 20000 ms.
    EXPECT_EQ(s.steps[3].atMs, 20000u);
    EXPECT_EQ(s.steps[1].actions.at(0).first, 17) << "each change remembers its line";
    EXPECT_EQ(s.steps[0].actions.at(8).second.bank, 2);
    EXPECT_EQ(s.steps[0].actions.at(8).second.reg, 0x5F) << "hex digits in either case";
    ASSERT_TRUE(BuildScenarioBoard(s, {}, &error)) << error;
}

TEST(ScenarioReader, RawStatementsSetRegistersExactlyAndTheTimelineRunsOnTheClock) {
    uint64_t now = 0;
    Scenario s;
    std::string error;
    ASSERT_TRUE(
        ParseScenario("board winbond\nwinbond 0x27 0xE7\nwinbond 1:0x50 40\nat 10\nwinbond 0x27 50\n", "x", s, &error));
    // The clock reads now by reference, so assigning to now moves the board through its timeline
    // without any waiting.
    auto board = BuildScenarioBoard(
        s, [&] { return now; }, &error);
    ASSERT_TRUE(board) << error;
    EXPECT_EQ(board->Winbond()->Register(0, 0x27), 0xE7);
    EXPECT_EQ(board->Winbond()->Register(1, 0x50), 40);
    // One millisecond before the step at 10 s, the old value must still be there.
    now = 9999;
    board->Out(WINBOND_INDEX_PORT, 0x27);
    EXPECT_EQ(board->In(WINBOND_DATA_PORT), 0xE7);
    now = 10000;
    // The step applies at exactly 10000 ms. The index port is not written again, so the register
    // chosen earlier must stay selected while the timeline changes its value.
    EXPECT_EQ(board->In(WINBOND_DATA_PORT), 50);
}

TEST(ScenarioReader, FileThatCannotBeOpenedOrReadIsReportedWithItsName) {
    std::string error;
    EXPECT_EQ(LoadScenarioBoard("/nonexistent/board.scn", {}, &error), nullptr);
    EXPECT_EQ(error, "/nonexistent/board.scn:0: cannot open the scenario (No such file or directory)");
    EXPECT_EQ(LoadScenarioBoard(::testing::TempDir(), {}, &error), nullptr);
    EXPECT_EQ(error, ::testing::TempDir() + ":0: cannot read the scenario (it is a directory, not a regular file)");
}

TEST(ScenarioReader, OnlyARegularFileIsRead) {
    // A FIFO without a writer would hang an open that waits for one, and a
    // device can be endless: both are refused at once.
    test_support::ScratchDir scratch{"scenario"};
    const std::string fifo = scratch.File("board.scn");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // /dev/null would read as an empty file, yet it is refused by its type like the endless
    // device, and not with the message about a missing board.
    const std::pair<std::string, std::string> cases[] = {
        {fifo, "a FIFO"},
        {"/dev/zero", "a character device"},
        {"/dev/null", "a character device"},
    };
    for (const auto& [path, kind] : cases) {
        std::string error;
        EXPECT_EQ(LoadScenarioBoard(path, {}, &error), nullptr) << path;
        EXPECT_EQ(error, path + ":0: cannot read the scenario (it is " + kind + ", not a regular file)");
    }
}

TEST(ScenarioReader, LinesAndFilesHaveABound) {
    // "board winbond " has 14 characters and the '#' is one more, so the spaces fill the line to
    // exactly the limit. The newline is not counted, and this line must pass.
    const std::string longest = "board winbond " + std::string(SCENARIO_MAX_LINE - 15, ' ') + "#";
    ASSERT_EQ(longest.size(), SCENARIO_MAX_LINE);
    EXPECT_EQ(ErrorOf(longest + "\n"), "");
    // The limit holds inside a comment too: the '#' and 1024 letters make 1025 characters.
    EXPECT_EQ(ErrorOf("board winbond\n#" + std::string(SCENARIO_MAX_LINE, 'x') + "\n"),
              "t.scn:2: the line is longer than 1024 characters");
    // Zero bytes count as characters, and a last line without a newline is measured as well.
    EXPECT_EQ(ErrorOf(std::string(SCENARIO_MAX_LINE + 1, '\0')), "t.scn:1: the line is longer than 1024 characters");
}

TEST(ScenarioReader, AFileLargerThanTheBoundIsReportedAtTheLineWhereItPassesIt) {
    // mkdtemp writes the chosen name into the string itself, hence the call on its data.
    std::string dir = (std::filesystem::temp_directory_path() / "torvis-scn-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string path = dir + "/big.scn";
    const std::string comment = "# " + std::string(97, 'x') + "\n";  // 100 bytes a line
    {
        std::ofstream out(path, std::ios::binary);
        out << "board winbond\n";
        // The loop adds lines while the size is within the bound, so it stops after the one that
        // crosses it. That makes 10486 comment lines and 1048614 bytes.
        for (size_t written = 14; written <= SCENARIO_MAX_SIZE; written += comment.size()) out << comment;
    }
    std::string error;
    EXPECT_EQ(LoadScenarioBoard(path, {}, &error), nullptr);
    // 14 bytes of the first line, then 100 a line: byte 1048576 is in line 10487.
    EXPECT_EQ(error, path + ":10487: the scenario is larger than 1048576 bytes");
    // Cut to exactly the bound, the same file must load. The cut leaves 62 bytes of the last
    // comment without a newline, which is still a valid line.
    std::filesystem::resize_file(path, SCENARIO_MAX_SIZE);
    error.clear();
    EXPECT_NE(LoadScenarioBoard(path, {}, &error), nullptr) << error;
    std::filesystem::remove_all(dir);
}

TEST(ScenarioReader, EveryScenarioShippedWithTheTestsIsReadable) {
    // The environment variable lets the tests run against a source tree in another place than the
    // one fixed at build time.
    const char* source = std::getenv("TORVIS_SOURCE_DIR");
    if (!source) source = TORVIS_SOURCE_ROOT;
    std::string dir = std::string(source) + "/tests/scenarios/";
    // The names are listed by hand, so a file that is renamed or removed fails here, while a new
    // scenario is covered once it is added to the list.
    for (const char* name :
         {"winbond-physical.scn", "winbond-raw.scn", "via686-physical.scn", "via596-raw.scn", "winbond-via686.scn",
          "winbond-via686-busy.scn", "none.scn", "winbond-busy-stuck.scn", "timeline-busy-stuck.scn",
          "via-pci-missing.scn", "via-pci-read-fails.scn", "via-write-fails-unassigned.scn",
          "via-write-fails-assigned.scn", "timeline-fan-stall.scn", "timeline-overheat.scn", "winbond-jitter.scn"}) {
        std::string error;
        EXPECT_TRUE(LoadScenarioBoard(dir + name, {}, &error)) << error;
    }
}

}  // namespace
