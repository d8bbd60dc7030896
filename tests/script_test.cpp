// umo-script: the checker's errors, the named caller memory that operation rows receive, the
// ShowBlock layout, and the program's exit codes and files.

#include "tools/umo-script/script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace umo::testing {
namespace {

using script::Check;
using script::CheckError;
using script::Op;
using script::Operation;
using script::Script;

std::optional<CheckError> ErrorOf(std::string_view text,
                                  std::span<const Operation> table = script::Operations()) {
  auto checked = Check(text, table);
  if (auto* error = std::get_if<CheckError>(&checked)) return *error;
  return std::nullopt;
}

struct BadScript {
  const char* text;
  int line;
  const char* message;
};

TEST(ScriptCheck, ReportsTheFirstProblemWithItsLine) {
  const BadScript table[] = {
      {"Foo", 1, "unknown operation 'Foo'"},
      {"entermode4", 1, "unknown operation 'entermode4'"},
      {"EnterMode4 1", 1, "EnterMode4 takes 0 arguments, got 1"},
      {"SetBackdrop", 1, "SetBackdrop takes 1 argument, got 0"},
      {"SetViewport 1 2 3", 1, "SetViewport takes 4 arguments, got 3"},
      {"SetBackdrop 65536", 1, "argument 1 of SetBackdrop: 65536 is out of range -32768..65535"},
      {"SetBackdrop -32769", 1, "argument 1 of SetBackdrop: -32769 is out of range -32768..65535"},
      {"SetBackdrop 0x10000", 1, "argument 1 of SetBackdrop: 0x10000 is out of range -32768..65535"},
      {"SetBackdrop 99999999999999999999999", 1,
       "argument 1 of SetBackdrop: 99999999999999999999999 is out of range -32768..65535"},
      {"SetViewport 0 0 1x 5", 1, "argument 3 of SetViewport: '1x' is not an integer"},
      {"SetBackdrop 0x", 1, "argument 1 of SetBackdrop: '0x' is not an integer"},
      {"SetBackdrop -0x1", 1, "argument 1 of SetBackdrop: '-0x1' is not an integer"},
      {"SetBackdrop -", 1, "argument 1 of SetBackdrop: '-' is not an integer"},
      {"SetBackdrop 1.5", 1, "argument 1 of SetBackdrop: '1.5' is not an integer"},
      {"SetBackdrop 0xg", 1, "argument 1 of SetBackdrop: '0xg' is not an integer"},
      {"State 1", 1, "State takes no arguments, got 1"},
      {"Adapter x y", 1, "Adapter takes no arguments, got 2"},
      {"Pattern p 1 2 3", 1, "Pattern takes a NAME and 8 bytes (9 arguments), got 4"},
      {"Pattern p 1 2 3 4 5 6 7 256", 1, "byte 7: 256 is out of range 0..255"},
      {"Pattern p -1 2 3 4 5 6 7 8", 1, "byte 0: -1 is out of range 0..255"},
      {"Pattern p 1 2 3 4 five 6 7 8", 1, "byte 4: 'five' is not an integer"},
      {"Block", 1, "Block takes a NAME and its bytes, got no arguments"},
      {"Block b 0xff 0x100", 1, "byte 1: 0x100 is out of range 0..255"},
      {"ShowBlock", 1, "ShowBlock takes 1 argument (a NAME), got 0"},
      {"ShowBlock b", 1, "unknown block 'b'"},
      // A name is known only from the line after the one that defines it, and patterns and
      // blocks are separate.
      {"ShowBlock b\nBlock b 1", 1, "unknown block 'b'"},
      {"Pattern b 1 2 3 4 5 6 7 8\nShowBlock b", 2, "unknown block 'b'"},
      // Blank lines and comments count for the line number; the first bad line wins.
      {"# start\n\n  \t\nEnterMode4\n  Foo 1\nBar", 5, "unknown operation 'Foo'"},
      {"EnterMode4\r\nSetBackdrop 1\r\nSetBackdrop 1 2\r\n", 3, "SetBackdrop takes 1 argument, got 2"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.text);
    const auto error = ErrorOf(c.text);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->line, c.line);
    EXPECT_EQ(error->message, c.message);
  }
  EXPECT_EQ(script::Describe({7, "unknown operation 'X'"}),
            "umo-script: line 7: unknown operation 'X'");
}

TEST(ScriptCheck, IntegersTakeTheSixteenBitValueTheyStandFor) {
  auto checked = Check("SetViewport 65535 -1 0x8000 -32768\nSetViewport 0XfF +7 00012 0x0");
  const Script* s = std::get_if<Script>(&checked);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->lines.size(), 2u);
  EXPECT_EQ(s->lines[0].values, (std::vector<std::int16_t>{-1, -1, -32768, -32768}));
  EXPECT_EQ(s->lines[1].values, (std::vector<std::int16_t>{255, 7, 12, 0}));
  EXPECT_EQ(s->lines[1].written, (std::vector<std::string>{"0XfF", "+7", "00012", "0x0"}));
  EXPECT_EQ(s->lines[1].number, 2);
}

// A line is split into no more tokens than its command takes; the rest are only counted, so
// that a line of a million tokens is refused with its count and nothing else kept.
TEST(ScriptCheck, ExtraTokensAreCountedNotKept) {
  std::string ones;
  for (int i = 0; i < 1'000'000; ++i) ones += " 1";
  const std::pair<std::string, std::string> cases[] = {
      {"EnterMode4" + ones, "EnterMode4 takes 0 arguments, got 1000000"},
      {"SetViewport" + ones, "SetViewport takes 4 arguments, got 1000000"},
      {"Pattern p" + ones, "Pattern takes a NAME and 8 bytes (9 arguments), got 1000001"},
      {"ShowBlock b" + ones, "ShowBlock takes 1 argument (a NAME), got 1000001"},
      {"State" + ones, "State takes no arguments, got 1000000"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    const auto error = ErrorOf(text);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, message);
  }
  // A block takes any number of bytes.
  auto checked = Check("Block b" + ones);
  ASSERT_NE(std::get_if<Script>(&checked), nullptr);
  EXPECT_EQ(std::get<Script>(checked).lines[0].bytes, std::vector<std::uint8_t>(1'000'000, 1));
}

// Block storage is counted while the script is checked: at most 4,096 names and 64 MiB in all,
// a new GrabPicture name taking 16,006 bytes, a Block exactly its bytes, and a replaced block
// giving its old bytes back. The line that would go past a limit is the one reported.
TEST(ScriptCheck, BlockStorageIsLimited) {
  auto grabs = [](int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) {
      text += "GrabPicture g" + std::to_string(i) + " 0 0 9 9\n";
    }
    return text;
  };
  auto block = [](const std::string& name, std::size_t bytes) {
    std::string text = "Block " + name;
    for (std::size_t i = 0; i < bytes; ++i) text += " 7";
    return text + "\n";
  };
  // 4,096 names fit, a 4,097th does not; grabbing into a name that exists takes nothing new.
  EXPECT_FALSE(ErrorOf(grabs(0, 4096) + grabs(0, 4096)));
  auto error = ErrorOf(grabs(0, 4096) + "Block tiny 1\n");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 4097);
  EXPECT_EQ(error->message,
            "block 'tiny' would be one name too many: a script has at most 4096 block names");
  error = ErrorOf(grabs(0, 4096) + grabs(4096, 1));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 4097);

  // 4,090 grabs hold 65,464,540 bytes; 1,644,324 more reach 64 MiB exactly, one more does not.
  const std::size_t room = (std::size_t{64} << 20) - 4090 * 16006;
  EXPECT_FALSE(ErrorOf(grabs(0, 4090) + block("big", room)));
  error = ErrorOf(grabs(0, 4090) + block("big", room + 1));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 4091);
  EXPECT_EQ(error->message,
            "block 'big' would bring block storage to 67108865 bytes: a script has at most "
            "67108864 bytes (64 MiB) of blocks");
  // Replacing a grabbed block with a short one gives its bytes back.
  EXPECT_FALSE(ErrorOf(grabs(0, 4090) + "Block g0 1\n" + block("big", room + 16005)));
  // A block replaced by a bigger one counts at its new size.
  error = ErrorOf(block("big", room) + grabs(0, 4090) + block("big", room + 1));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 4092);
}

// Tokens in messages are escaped and long ones cut, so that a script cannot write escape
// sequences or megabytes to the terminal through its error.
TEST(ScriptCheck, MessagesShowTokensEscaped) {
  const std::string longName(100'000, 'n');
  const BadScript table[] = {
      {"Draw\x1b[2JCircle", 1, "unknown operation 'Draw\\x1b[2JCircle'"},
      {"\xc3\xa4 1", 1, "unknown operation '\\xc3\\xa4'"},
      {"SetInk 1\x07", 1, "argument 1 of SetInk: '1\\x07' is not an integer"},
      {"ShowBlock \x01", 1, "unknown block '\\x01'"},
      {"Block b 1 \x7f", 1, "byte 1: '\\x7f' is not an integer"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.message);
    const auto error = ErrorOf(c.text);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, c.message);
  }
  auto error = ErrorOf("StampPicture " + longName + " 0 0");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "unknown block '" + std::string(64, 'n') + "'... (100000 bytes)");
  error = ErrorOf("SetInk " + std::string(100'000, '9'));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "argument 1 of SetInk: " + std::string(64, '9') +
                                "...(100000 bytes) is out of range -32768..65535");
}

// Rows that stand in for the operations taking caller memory: they see exactly what
// SetPattern, PatternBox, GrabPicture and StampPicture will see.
void KeepPattern(Unit& unit, const FillPattern& pattern) { unit.state.patternRef = &pattern; }
std::int16_t KeptByte(Unit& unit, std::int16_t index) {
  return (*unit.state.patternRef)[static_cast<std::size_t>(index)];
}
std::int16_t WriteBlock(Unit&, std::span<std::uint8_t> block, std::int16_t value) {
  block[0] = static_cast<std::uint8_t>(value);
  block[block.size() - 1] = static_cast<std::uint8_t>(value);
  return static_cast<std::int16_t>(block.size());
}
std::int16_t BlockSize(Unit&, std::span<const std::uint8_t> block) {
  return static_cast<std::int16_t>(block.size());
}
bool Yes(Unit&) { return true; }
bool No(Unit&) { return false; }

const std::vector<Operation>& TestTable() {
  static const std::vector<Operation> table = {
      Op("KeepPattern", KeepPattern), Op("KeptByte", KeptByte), Op("WriteBlock", WriteBlock),
      Op("BlockSize", BlockSize),     Op("Yes", Yes),           Op("No", No),
      Op("Add", +[](Unit&, std::int16_t a, std::int16_t b) { return Wrap16(a + b); }),
  };
  return table;
}

std::string RunScript(std::string_view text) {
  auto checked = Check(text, TestTable());
  if (auto* error = std::get_if<CheckError>(&checked)) return script::Describe(*error);
  script::Session session;
  std::ostringstream out;
  session.Run(std::get<Script>(checked), out);
  return out.str();
}

TEST(ScriptOperations, RowKindsFollowTheSignature) {
  const auto& t = TestTable();
  using script::ArgKind;
  EXPECT_EQ(t[0].kinds, (std::vector<ArgKind>{ArgKind::Pattern}));
  EXPECT_FALSE(t[0].hasResult);
  EXPECT_EQ(t[2].kinds, (std::vector<ArgKind>{ArgKind::NewBlock, ArgKind::Integer}));
  EXPECT_EQ(t[3].kinds, (std::vector<ArgKind>{ArgKind::Block}));
  EXPECT_TRUE(t[3].hasResult);
}

// Every public operation has its row, with a name for each parameter and a line on what it
// does: what --list shows and messages about a line quote.
TEST(ScriptOperations, EveryOperationHasARowThatNamesItsParameters) {
  const std::set<std::string_view> forty = {
      "EnterMode4",    "EnterMode5",     "EnterMode6",     "SetBackdrop",       "SelectPalette",
      "CenterViewport", "SetViewport",   "SetInk",         "SetColorMap",       "PutDot",
      "ReadDot",       "DrawSegment",    "FillViewport",   "ClearViewport",     "SetPattern",
      "PatternBox",    "FloodFill",      "DrawCircle",     "DrawArc",           "GrabPicture",
      "StampPicture",  "TurtleHome",     "PlaceTurtle",    "TurtleSkip",        "TurtleForward",
      "TurtleBackward", "TurnLeftBy",    "TurnRightBy",    "SetCompassHeading", "TurtleXPos",
      "TurtleYPos",    "CompassHeading", "LowerPen",       "LiftPen",           "SetStepDelay",
      "EnableWrap",    "DisableWrap",    "TurtleShown",    "ConcealTurtle",     "RevealTurtle"};
  ASSERT_EQ(forty.size(), 40u);
  std::set<std::string_view> rows;
  for (const script::Operation& op : script::Operations()) {
    SCOPED_TRACE(std::string(op.name));
    EXPECT_TRUE(rows.insert(op.name).second) << "two rows";
    EXPECT_EQ(op.parameters.size(), op.kinds.size());
    EXPECT_FALSE(op.summary.empty());
    for (std::size_t i = 0; i < op.kinds.size() && i < op.parameters.size(); ++i) {
      const bool block = op.kinds[i] == script::ArgKind::Block ||
                         op.kinds[i] == script::ArgKind::NewBlock;
      EXPECT_EQ(block, op.parameters[i] == "block");
      EXPECT_EQ(op.kinds[i] == script::ArgKind::Pattern, op.parameters[i] == "pattern");
    }
  }
  EXPECT_EQ(rows, forty);
  const auto table = script::Operations();
  const auto segment = std::find_if(table.begin(), table.end(), [](const script::Operation& op) {
    return op.name == "DrawSegment";
  });
  ASSERT_NE(segment, table.end());
  EXPECT_EQ(segment->parameters,
            (std::vector<std::string_view>{"x1", "y1", "x2", "y2", "colour"}));
}

TEST(ScriptOperations, ListLinesUpTheSummariesAfterTheLongestParameterList) {
  const std::vector<script::Operation> table = {
      Op("Add", +[](Unit&, std::int16_t a, std::int16_t b) { return Wrap16(a + b); },
         {"first", "second"}, "adds two numbers"),
      Op("Yes", Yes, {}, "always 1"),
      Op("Unnamed", Yes),
  };
  EXPECT_EQ(script::ListOperations(table),
            "Add first second  adds two numbers\n"
            "Yes               always 1\n"
            "Unnamed\n");
}

TEST(ScriptOperations, ResultLinesRepeatTheArgumentsAsWritten) {
  EXPECT_EQ(RunScript("Yes\nNo\nAdd 0x10   -1\nAdd\t65535 1\n"),
            "Yes = 1\nNo = 0\nAdd 0x10 -1 = 15\nAdd 65535 1 = 0\n");
}

TEST(ScriptOperations, PatternIsKeptByReferenceAndOverwrittenInPlace) {
  std::string text = "Pattern p 1 2 3 4 5 6 7 8\nKeepPattern p\nKeptByte 7\n";
  // Many more patterns around it must not move it.
  for (int i = 0; i < 200; ++i) text += "Pattern q" + std::to_string(i) + " 0 0 0 0 0 0 0 0\n";
  text += "Pattern p 9 10 11 12 13 14 15 0xf0\nKeptByte 0\nKeptByte 7\n";
  EXPECT_EQ(RunScript(text), "KeptByte 7 = 8\nKeptByte 0 = 9\nKeptByte 7 = 240\n");
}

TEST(ScriptOperations, WrittenBlocksAreMadeNewOrUsedAtTheirLength) {
  // A new name gets 16,006 zero bytes and is known from the next line on.
  EXPECT_EQ(RunScript("BlockSize g"), "umo-script: line 1: unknown block 'g'");
  EXPECT_EQ(RunScript("WriteBlock g 0xab\nBlockSize g\nShowBlock g\n"),
            "WriteBlock g 0xab = 16006\nBlockSize g = 16006\nBlock g: ab 00 00 00 00 00\n");
  // An existing block is written as it is, at its own length; Block replaces it.
  EXPECT_EQ(RunScript("Block s 1 2 3\nWriteBlock s 7\nShowBlock s\nBlock s 4\nBlockSize s\n"
                "WriteBlock s 5\nShowBlock s\nBlock s\nShowBlock s\n"),
            "WriteBlock s 7 = 3\nBlock s: 07 02 07\nBlockSize s = 1\nWriteBlock s 5 = 1\n"
            "Block s: 05\nBlock s:\n");
}

struct ShownBlock {
  std::vector<std::uint8_t> bytes;
  const char* shown;
};

TEST(ScriptShowBlock, ShowsTheHeaderAndTheRowsItClaimsWithinTheStorage) {
  const ShownBlock table[] = {
      // pixelBits 2, width 3, height 2: one byte a row.
      {{2, 0, 3, 0, 2, 0, 0xA1, 0xB2, 0xC3}, "Block b: 02 00 03 00 02 00 a1 b2"},
      // pixelBits 1, width 9: two bytes a row; the storage ends first.
      {{1, 0, 9, 0, 3, 0, 1, 2, 3}, "Block b: 01 00 09 00 03 00 01 02 03"},
      // No rows for pixelBits 0, or width or height 0 or negative (signed words).
      {{0, 0, 3, 0, 2, 0, 9}, "Block b: 00 00 03 00 02 00"},
      {{2, 0, 0xFF, 0xFF, 2, 0, 9}, "Block b: 02 00 ff ff 02 00"},
      {{2, 0, 3, 0, 0, 0x80, 9}, "Block b: 02 00 03 00 00 80"},
      // pixelBits is unsigned: 0x8000 bits make 4,096 bytes a row.
      {{0, 0x80, 1, 0, 1, 0, 0xEE}, "Block b: 00 80 01 00 01 00 ee"},
      // Shorter than a header: what there is.
      {{0x12, 0x34}, "Block b: 12 34"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(script::FormatBlock("b", c.bytes), c.shown);
  }
}

// --- The program ----------------------------------------------------------------------------

class ScriptProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/umo-script-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Runs a shell command line with umo-script's path in $U; returns the exit code and keeps
  // standard output and error.
  int Shell(const std::string& command) {
    const std::string line = "U='" UMO_SCRIPT_PROGRAM "'; " + command + " >'" + Path("out") +
                             "' 2>'" + Path("err") + "'";
    const int status = std::system(line.c_str());
    out_ = Read(Path("out"));
    err_ = Read(Path("err"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  std::filesystem::path dir_;
  std::string out_, err_;
};

TEST_F(ScriptProgram, RunsAScriptAndWritesTheScreenAndPicture) {
  const std::string s = Write("ok.script", "EnterMode6\nSetBackdrop 4\nAdapter\n");
  EXPECT_EQ(Shell("\"$U\" --screen " + Path("s.bin") + " --png " + Path("s.png") + " " + s), 0);
  EXPECT_EQ(out_, "Adapter mode=6 palette=0 color=4\n");
  EXPECT_EQ(err_, "");
  EXPECT_EQ(Read(Path("s.bin")), std::string(16384, '\0'));
  EXPECT_TRUE(Exists("s.png"));
}

TEST_F(ScriptProgram, ReadsStandardInput) {
  EXPECT_EQ(Shell("printf 'EnterMode5\\nAdapter\\n' | \"$U\""), 0);
  EXPECT_EQ(out_, "Adapter mode=5 palette=0 color=0\n");
  EXPECT_EQ(Shell("printf 'Adapter\\n' | \"$U\" -"), 0);
  EXPECT_EQ(out_, "Adapter mode=3 palette=0 color=0\n");
}

TEST_F(ScriptProgram, ABadScriptRunsNothingAndWritesNothing) {
  const std::string s = Write("bad.script", "EnterMode4\nAdapter\n\nSetViewport 1 2 3 x\n");
  EXPECT_EQ(Shell("\"$U\" --screen " + Path("s.bin") + " --png " + Path("s.png") + " " + s), 2);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "umo-script: line 4: argument 4 of SetViewport: 'x' is not an integer\n");
  EXPECT_FALSE(Exists("s.bin"));
  EXPECT_FALSE(Exists("s.png"));
}

TEST_F(ScriptProgram, FilesThatCannotBeReadOrWrittenExitOne) {
  EXPECT_EQ(Shell("\"$U\" " + Path("missing.script")), 1);
  EXPECT_EQ(err_, "umo-script: cannot read '" + Path("missing.script") +
                      "': No such file or directory\n");
  EXPECT_EQ(Shell("\"$U\" " + dir_.string()), 1);  // a directory reads as an error
  const std::string s = Write("ok.script", "EnterMode4\n");
  EXPECT_EQ(Shell("\"$U\" --screen " + Path("no/such/dir/s.bin") + " " + s), 1);
  EXPECT_EQ(Shell("\"$U\" --png " + Path("no/such/dir/s.png") + " " + s), 1);
  EXPECT_NE(err_.find("umo-script: cannot write '"), std::string::npos);
}

// A named script is a regular file or a pipe; a device, a folder, or a file past 64 MiB is
// refused before anything runs, and so is standard input that cannot be read or goes on past
// 64 MiB.
TEST_F(ScriptProgram, OnlyFilesAndPipesUpToSixtyFourMebibytesAreRead) {
  const std::string limit = "longer than 67108864 bytes (64 MiB), the most a script may have";
  struct Case {
    std::string command;
    int code;
    std::string error;
  };
  ASSERT_EQ(::truncate(Write("huge.script", "").c_str(), (std::int64_t{64} << 20) + 1), 0);
  ASSERT_EQ(::truncate(Write("just.script", "").c_str(), std::int64_t{64} << 20), 0);
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0644), 0);
  const Case cases[] = {
      {"\"$U\" /dev/zero", 1,
       "umo-script: cannot read '/dev/zero': not a regular file or a pipe\n"},
      {"\"$U\" " + dir_.string(), 1,
       "umo-script: cannot read '" + dir_.string() + "': it is a folder\n"},
      {"\"$U\" " + Path("huge.script"), 1,
       "umo-script: cannot read '" + Path("huge.script") +
           "': 67108865 bytes, longer than 67108864 bytes (64 MiB), the most a script may have\n"},
      // Exactly 64 MiB is read: its NUL bytes are then a bad first line.
      {"\"$U\" " + Path("just.script"), 2, ""},
      {"\"$U\" </dev/zero", 1, "umo-script: cannot read standard input: " + limit + "\n"},
      {"head -c 67108865 /dev/zero | \"$U\"", 1,
       "umo-script: cannot read standard input: " + limit + "\n"},
      {"\"$U\" <&-", 1, "umo-script: cannot read standard input: Bad file descriptor\n"},
      {"\"$U\" <" + dir_.string(), 1, "umo-script: cannot read standard input: Is a directory\n"},
      // Pipes are read, named or not.
      {"printf 'EnterMode6\\nAdapter\\n' >" + Path("pipe") + " & \"$U\" " + Path("pipe"), 0, ""},
      {"\"$U\" <(printf 'EnterMode6\\nAdapter\\n')", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string run = Write("case.sh", c.command + " --png " + Path("s.png") + "\n");
    EXPECT_EQ(Shell("export U; bash " + run), c.code);
    if (c.code == 2) {
      EXPECT_EQ(err_.rfind("umo-script: line 1: unknown operation '\\x00", 0), 0u) << err_;
    } else {
      EXPECT_EQ(err_, c.error);
    }
    EXPECT_EQ(out_, c.code == 0 ? "Adapter mode=6 palette=0 color=15\n" : "");
    EXPECT_EQ(Exists("s.png"), c.code == 0);
    std::filesystem::remove(dir_ / "s.png");
  }
}

// Output lines that cannot be written are an error with the reason, and the files are then
// not written either.
TEST_F(ScriptProgram, FailedStandardOutputSaysSo) {
  const std::string s = Write("ok.script", "EnterMode4\nAdapter\n");
  EXPECT_EQ(Shell("export U; sh -c '\"$U\" --png " + Path("s.png") + " " + s + " >/dev/full'"), 1);
  EXPECT_EQ(err_, "umo-script: cannot write standard output: No space left on device\n");
  EXPECT_FALSE(Exists("s.png"));
  // Without output lines there is nothing to fail.
  EXPECT_EQ(
      Shell("export U; sh -c 'echo EnterMode4 | \"$U\" --png " + Path("s.png") + " >/dev/full'"),
      0);
  EXPECT_TRUE(Exists("s.png"));
}

// Memory that runs out is one line and exit code 1, never an abort: here a copy of the program
// whose allocations past 4 MB fail, reading a 5 MB script from a file and from a pipe.
TEST_F(ScriptProgram, MemoryThatRunsOutIsAMessage) {
  std::string text = "Block b";
  for (int i = 0; i < 2'500'000; ++i) text += " 1";
  const std::string s = Write("big.script", text + "\nShowBlock b\n");
  const std::string budget =
      "UMO_TEST_ALLOCATION_LIMIT=4000000 '" UMO_SCRIPT_BUDGET_PROGRAM "' --png " + Path("s.png");
  for (const std::string& command : {budget + " " + s, "cat " + s + " | " + budget}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(Shell(command), 1);
    EXPECT_EQ(err_, "umo-script: out of memory\n");
    EXPECT_EQ(out_, "");
    EXPECT_FALSE(Exists("s.png"));
  }
  // The same copy with room enough runs the script.
  EXPECT_EQ(Shell("UMO_TEST_ALLOCATION_LIMIT=100000000 '" UMO_SCRIPT_BUDGET_PROGRAM "' " + s), 0);
  EXPECT_EQ(out_.rfind("Block b: 01 01 01 01 01 01 01", 0), 0u);
}

// Width and height from the PNG header, big-endian at offsets 16 and 20.
std::array<std::uint32_t, 2> PngSize(const std::string& png) {
  auto word = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(png.at(at + i));
    return v;
  };
  return {word(16), word(20)};
}

TEST_F(ScriptProgram, ScaleIsOneToEight) {
  const std::string s = Write("ok.script", "EnterMode4\n");
  for (const char* bad : {"0", "9", "-1", "x", "", "10", "2.5"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Shell("\"$U\" --png " + Path("s.png") + " --scale '" + bad + "' " + s), 2);
    EXPECT_FALSE(Exists("s.png"));
  }
  EXPECT_EQ(Shell("\"$U\" --png " + Path("s.png") + " " + s), 0);
  EXPECT_EQ(PngSize(Read(Path("s.png"))), (std::array<std::uint32_t, 2>{320, 200}));
  EXPECT_EQ(Shell("\"$U\" --png " + Path("s.png") + " --scale 8 " + s), 0);
  EXPECT_EQ(PngSize(Read(Path("s.png"))), (std::array<std::uint32_t, 2>{2560, 1600}));
  EXPECT_EQ(Shell("\"$U\" --scale=1 --png=" + Path("s.png") + " " + s), 0);
  EXPECT_EQ(PngSize(Read(Path("s.png"))), (std::array<std::uint32_t, 2>{320, 200}));
}

TEST_F(ScriptProgram, BadCommandLinesExitTwo) {
  for (const char* args : {"--frobnicate", "--screen", "a.script b.script", "-x"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Shell(std::string("\"$U\" ") + args + " </dev/null"), 2);
    EXPECT_EQ(err_.rfind("umo-script: ", 0), 0u);
  }
  EXPECT_EQ(Shell("\"$U\" --help"), 0);
  EXPECT_EQ(out_.rfind("usage: umo-script", 0), 0u);
  EXPECT_NE(out_.find("--list"), std::string::npos);
}

TEST_F(ScriptProgram, ListPrintsTheOperationTableAndRunsNothing) {
  EXPECT_EQ(Shell("\"$U\" --list </dev/null"), 0);
  EXPECT_EQ(out_, script::ListOperations());
  EXPECT_EQ(std::count(out_.begin(), out_.end(), '\n'), 40);
  EXPECT_NE(out_.find("\nFloodFill x y fillColour borderColour  the region"), std::string::npos);
  EXPECT_EQ(err_, "");
}

}  // namespace
}  // namespace umo::testing
