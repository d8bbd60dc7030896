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

// Each script of the table is refused at its line with its message.
template <std::size_t N>
void ExpectErrors(const BadScript (&table)[N]) {
  for (const auto& c : table) {
    SCOPED_TRACE(c.text);
    const auto error = ErrorOf(c.text);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->line, c.line);
    EXPECT_EQ(error->message, c.message);
  }
}

TEST(ScriptCheck, ReportsTheFirstProblemWithItsLine) {
  const BadScript table[] = {
      {"Foo", 1, "unknown operation 'Foo'"},
      {"entermode4", 1, "unknown operation 'entermode4'; did you mean EnterMode4?"},
      {"EnterMode4 1", 1, "EnterMode4 takes no arguments, got 1"},
      {"SetBackdrop", 1, "SetBackdrop takes colour, got 0"},
      {"SetViewport 1 2 3", 1, "SetViewport takes x1 y1 x2 y2, got 3"},
      {"DrawSegment 1 2 3", 1, "DrawSegment takes x1 y1 x2 y2 colour, got 3"},
      {"SetBackdrop 65536", 1, "argument 1 of SetBackdrop: 65536 is out of range -32768..65535"},
      {"SetBackdrop -32769", 1, "argument 1 of SetBackdrop: -32769 is out of range -32768..65535"},
      {"SetBackdrop 0x10000", 1,
       "argument 1 of SetBackdrop: 0x10000 is out of range -32768..65535"},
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
      {"ReadKey space", 1, "ReadKey takes no arguments, got 1"},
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
      {"Pattern b 1 2 3 4 5 6 7 8\nShowBlock b", 2, "unknown block 'b' (b is a pattern)"},
      // Blank lines and comments count for the line number; the first bad line wins.
      {"# start\n\n  \t\nEnterMode4\n  Foo 1\nBar", 5, "unknown operation 'Foo'"},
      {"EnterMode4\r\nSetBackdrop 1\r\nSetBackdrop 1 2\r\n", 3, "SetBackdrop takes colour, got 2"},
  };
  ExpectErrors(table);
  EXPECT_EQ(script::Describe({7, "unknown operation 'X'"}),
            "umo-script: line 7: unknown operation 'X'");
  EXPECT_EQ(script::Describe({2, "unknown operation 'X'"}, "title.script"),
            "umo-script: title.script: line 2: unknown operation 'X'");
}

TEST(ScriptCheck, UnknownNamesGetTheNearestKnownOnes) {
  const BadScript table[] = {
      // A letter exchanged, missing, added or changed; another letter case.
      {"DrawCirlce 1 2 3 4", 1, "unknown operation 'DrawCirlce'; did you mean DrawCircle?"},
      {"drawcircle 1 2 3 4", 1, "unknown operation 'drawcircle'; did you mean DrawCircle?"},
      {"TurtleForwad 5", 1, "unknown operation 'TurtleForwad'; did you mean TurtleForward?"},
      {"SetInc 1", 1, "unknown operation 'SetInc'; did you mean SetInk?"},
      {"state", 1, "unknown operation 'state'; did you mean State?"},
      // Only the other letter case when there is such a name, though others are near too.
      {"entermode5", 1, "unknown operation 'entermode5'; did you mean EnterMode5?"},
      {"EnterMode7", 1,
       "unknown operation 'EnterMode7'; did you mean EnterMode4, EnterMode5 or EnterMode6?"},
      {"TurnRigthBy 5", 1, "unknown operation 'TurnRigthBy'; did you mean TurnRightBy?"},
      // Nothing near: no guess.
      {"Foo", 1, "unknown operation 'Foo'"},
      {"Turn 5", 1, "unknown operation 'Turn'"},
      {"Block tree 1\nShowBlock tre", 2, "unknown block 'tre'; did you mean tree?"},
      {"Pattern bricks 1 2 3 4 5 6 7 8\nSetPattern brick", 2,
       "unknown pattern 'brick'; did you mean bricks?"},
      {"Block b 1\nSetPattern b", 2, "unknown pattern 'b' (b is a block)"},
      // Nothing near, and no block of that name: how a pattern is made.
      {"SetPattern p", 1, "unknown pattern 'p' (Pattern NAME b0..b7 makes one)"},
  };
  ExpectErrors(table);
}

TEST(ScriptCheck, AHashAfterTheArgumentsStartsAComment) {
  auto checked = Check(
      "SetBackdrop 1 # blue\nSetBackdrop 2\t#green\nPattern p 1 2 3 4 5 6 7 8 # bricks\n"
      "Block b 1 2 #3 4\n");
  const Script* s = std::get_if<Script>(&checked);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->lines.size(), 4u);
  EXPECT_EQ(s->lines[0].values, (std::vector<std::int16_t>{1}));
  EXPECT_EQ(s->lines[1].written, (std::vector<std::string>{"2"}));
  EXPECT_EQ(s->lines[3].bytes, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(s->lines[3].Text(), "Block b 1 2");

  const BadScript table[] = {
      // The comment is never counted as arguments, nor is a # inside a token a comment.
      {"SetBackdrop # 1", 1, "SetBackdrop takes colour, got 0"},
      {"SetBackdrop 1#blue", 1,
       "argument 1 of SetBackdrop: '1#blue' is not an integer (a comment's # needs a space "
       "before it)"},
      {"Block b 1 2#3", 1,
       "byte 1: '2#3' is not an integer (a comment's # needs a space before it)"},
  };
  ExpectErrors(table);
}

// A text in double quotes is one argument, blanks and # inside it too, its escapes taken; the
// line keeps it as written for its text and its result line.
TEST(ScriptCheck, TextsInQuotes) {
  struct Good {
    const char* line;
    std::string text;
  };
  const Good good[] = {
      {R"(WriteText "SCORE 10")", "SCORE 10"},
      {R"(WriteText "a # b"   # a comment)", "a # b"},
      {R"(WriteText "")", ""},
      {R"(WriteText "\"\\\n\r\t\a\b\x41\xfF")", std::string("\"\\\n\r\t\a\bA\xFF", 9)},
      {R"(WriteText "caf\xC3\xA9")", "caf\xC3\xA9"},
  };
  for (const Good& c : good) {
    SCOPED_TRACE(c.line);
    auto checked = Check(c.line);
    const Script* s = std::get_if<Script>(&checked);
    ASSERT_NE(s, nullptr) << std::get<CheckError>(checked).message;
    ASSERT_EQ(s->lines.size(), 1u);
    EXPECT_EQ(s->lines[0].texts, std::vector<std::string>{c.text});
    const std::string written = s->lines[0].Text();
    EXPECT_EQ(written, std::string(c.line).substr(0, written.size()));
  }
  const BadScript bad[] = {
      {R"(WriteText "open)", 1, R"(argument 1 of WriteText: '"open' has no closing quote)"},
      {R"(WriteText "a\")", 1, R"(argument 1 of WriteText: '"a\\"' has no closing quote)"},
      {"WriteText plain", 1,
       R"(argument 1 of WriteText: 'plain' is not a text: a text is written in double quotes, )"
       R"("like this")"},
      {R"(WriteText "a"b)", 1,
       R"(argument 1 of WriteText: '"a"b' goes on after its closing quote (a space must come )"
       R"(first))"},
      {R"(WriteText "\q")", 1,
       R"(argument 1 of WriteText: unknown escape \q in '"\\q"' (known: \" \\ \n \r \t \a \b )"
       R"(\xNN))"},
      {R"(WriteText "\x4")", 1,
       R"(argument 1 of WriteText: \x in '"\\x4"' needs two hexadecimal digits)"},
      {R"(WriteText "a" "b")", 1, "WriteText takes text, got 2"},
      {R"(MoveCursor "1" 2)", 1, R"(argument 1 of MoveCursor: '"1"' is not an integer)"},
  };
  ExpectErrors(bad);
}

TEST(ScriptCheck, ACheckerGoesOnFromTheNamesItKnowsAndLearnsOnlyFromGoodScripts) {
  script::Checker checker;
  auto first = checker.CheckLine("Block b 1 2", 1);
  ASSERT_TRUE(std::holds_alternative<script::Line>(first));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(checker.CheckLine("  # nothing", 2)));
  EXPECT_TRUE(std::holds_alternative<script::Line>(checker.CheckLine("ShowBlock b", 3)));

  // A bad script teaches it nothing, not even the names of the lines before the bad one.
  auto bad = Check("Pattern p 1 2 3 4 5 6 7 8\nShowBlock c\n", checker);
  ASSERT_TRUE(std::holds_alternative<CheckError>(bad));
  EXPECT_FALSE(checker.Patterns().contains("p"));
  auto good = Check("Pattern p 1 2 3 4 5 6 7 8\nShowBlock b\n", checker);
  ASSERT_TRUE(std::holds_alternative<Script>(good));
  EXPECT_TRUE(checker.Patterns().contains("p"));

  checker.Know({}, {{"x", 3}});
  EXPECT_TRUE(std::holds_alternative<CheckError>(checker.CheckLine("ShowBlock b", 1)));
  EXPECT_TRUE(std::holds_alternative<script::Line>(checker.CheckLine("ShowBlock x", 1)));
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
      {"EnterMode4" + ones, "EnterMode4 takes no arguments, got 1000000"},
      {"SetViewport" + ones, "SetViewport takes x1 y1 x2 y2, got 1000000"},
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
  // A checker that goes on from a session's storage counts the blocks it holds.
  std::map<std::string, std::size_t, std::less<>> held;
  for (int i = 0; i < 4095; ++i) held.emplace("h" + std::to_string(i), 16006);
  script::Checker checker;
  checker.Know({}, held);
  EXPECT_TRUE(std::holds_alternative<script::Line>(checker.CheckLine("Block one 1", 1)));
  EXPECT_TRUE(std::holds_alternative<CheckError>(checker.CheckLine("Block two 1", 2)));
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
void KeepPattern(Unit& unit, const FillPattern& pattern) {
  unit.state.patternRef = &pattern;
}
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
bool Yes(Unit&) {
  return true;
}
bool No(Unit&) {
  return false;
}

const std::vector<Operation>& TestTable() {
  static const std::vector<Operation> table = {
      Op("KeepPattern", KeepPattern),
      Op("KeptByte", KeptByte),
      Op("WriteBlock", WriteBlock),
      Op("BlockSize", BlockSize),
      Op("Yes", Yes),
      Op("No", No),
      Op(
          "Add", +[](Unit&, std::int16_t a, std::int16_t b) { return Wrap16(a + b); }),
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
      "EnterMode4",     "EnterMode5",     "EnterMode6",   "SetBackdrop",       "SelectPalette",
      "CenterViewport", "SetViewport",    "SetInk",       "SetColorMap",       "PutDot",
      "ReadDot",        "DrawSegment",    "FillViewport", "ClearViewport",     "SetPattern",
      "PatternBox",     "FloodFill",      "DrawCircle",   "DrawArc",           "GrabPicture",
      "StampPicture",   "TurtleHome",     "PlaceTurtle",  "TurtleSkip",        "TurtleForward",
      "TurtleBackward", "TurnLeftBy",     "TurnRightBy",  "SetCompassHeading", "TurtleXPos",
      "TurtleYPos",     "CompassHeading", "LowerPen",     "LiftPen",           "SetStepDelay",
      "EnableWrap",     "DisableWrap",    "TurtleShown",  "ConcealTurtle",     "RevealTurtle"};
  ASSERT_EQ(forty.size(), 40u);
  std::set<std::string_view> rows;
  for (const script::Operation& op : script::Operations()) {
    SCOPED_TRACE(std::string(op.name));
    EXPECT_TRUE(rows.insert(op.name).second) << "two rows";
    EXPECT_EQ(op.parameters.size(), op.kinds.size());
    EXPECT_FALSE(op.summary.empty());
    for (std::size_t i = 0; i < op.kinds.size() && i < op.parameters.size(); ++i) {
      const bool block =
          op.kinds[i] == script::ArgKind::Block || op.kinds[i] == script::ArgKind::NewBlock;
      EXPECT_EQ(block, op.parameters[i] == "block");
      EXPECT_EQ(op.kinds[i] == script::ArgKind::Pattern, op.parameters[i] == "pattern");
    }
  }
  std::set<std::string_view> operationsAndConsole = forty;
  operationsAndConsole.insert({"WriteText", "MoveCursor", "CursorColumn", "CursorRow",
                               "SetTextColour", "ClearText", "KeyWaiting"});
  EXPECT_EQ(rows, operationsAndConsole);
  const auto table = script::Operations();
  const auto segment = std::find_if(table.begin(), table.end(), [](const script::Operation& op) {
    return op.name == "DrawSegment";
  });
  ASSERT_NE(segment, table.end());
  EXPECT_EQ(segment->parameters, (std::vector<std::string_view>{"x1", "y1", "x2", "y2", "colour"}));
}

// A summary too long for the list goes on in lines of its own, in its column.
TEST(ScriptOperations, ListLinesUpTheSummariesAfterTheLongestParameterList) {
  static const std::string longSummary =
      "a summary that goes past the width of the list, so that it goes on in lines of its own "
      "that start where it starts, " +
      std::string(90, 'w') + " and one more";
  const std::vector<script::Operation> table = {
      Op(
          "Add", +[](Unit&, std::int16_t a, std::int16_t b) { return Wrap16(a + b); },
          {"first", "second"}, "adds two numbers"),
      Op("Yes", Yes, {}, "always 1"),
      Op("Unnamed", Yes),
      Op("Long", Yes, {}, longSummary),
  };
  EXPECT_EQ(script::ListOperations(table),
            "Add first second  adds two numbers\n"
            "Yes               always 1\n"
            "Unnamed\n"
            "Long              a summary that goes past the width of the list, so that it goes on "
            "in lines of its\n"
            "                  own that start where it starts,\n"
            "                  " +
                std::string(90, 'w') +
                "\n"
                "                  and one more\n");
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

TEST(ScriptSession, ReadKeyTakesTheWaitingKeyElseTheHeadlessSpace) {
  auto checked = Check("ReadKey\nReadKey\nReadKey\n");
  ASSERT_TRUE(std::holds_alternative<Script>(checked));
  script::Session session;
  session.GetMachine().GetKeyboard().Push(platform::Key{false, 'a'});
  session.GetMachine().GetKeyboard().Push(platform::ExtendedKey(platform::scan::left));
  std::ostringstream out;
  session.Run(std::get<Script>(checked), out);
  // A key without a character is 0, then its scan code, without a wait.
  EXPECT_EQ(out.str(), "ReadKey = 97\nReadKey = 0\nReadKey = 75\n");
}

TEST(ScriptSession, LineByLineRunsAsTheWholeScript) {
  const std::string text =
      "EnterMode4\nPattern p 1 2 4 8 16 32 64 128\nSetPattern p\nPatternBox 0 0 40 30 3\n"
      "GrabPicture g 0 0 20 20\nStampPicture g 100 100\nReadDot 101 101\nState\n";
  auto checked = Check(text);
  ASSERT_TRUE(std::holds_alternative<Script>(checked));
  const Script& s = std::get<Script>(checked);
  script::Session whole;
  std::ostringstream wholeOut;
  whole.Run(s, wholeOut);
  script::Session stepped;
  std::ostringstream steppedOut;
  for (const script::Line& line : s.lines) stepped.RunLine(line, steppedOut);
  EXPECT_EQ(steppedOut.str(), wholeOut.str());
  EXPECT_EQ(stepped.Screen(), whole.Screen());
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
  EXPECT_EQ(err_,
            "umo-script: " + s + ": line 4: argument 4 of SetViewport: 'x' is not an integer\n");
  // Standard input has no name to lead the message.
  EXPECT_EQ(Shell("\"$U\" <" + s), 2);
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
      EXPECT_EQ(err_.rfind(
                    "umo-script: " + Path("just.script") + ": line 1: unknown operation '\\x00", 0),
                0u)
          << err_;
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

// What every program prints on standard output is an output too: where it cannot be written,
// the program says so and fails, --help and --version included.
TEST_F(ScriptProgram, EveryProgramFailsWhereItsStandardOutputCannotBeWritten) {
  const std::string s = Write("ok.script", "EnterMode4\n");
  ASSERT_EQ(Shell("\"$U\" --pic " + Path("p.pic") + " " + s), 0);
  ASSERT_EQ(Shell("\"$U\" --png " + Path("p.png") + " " + s), 0);
  const std::pair<const char*, std::string> runs[] = {
      {UMO_TITLE_PROGRAM, "--help"},
      {UMO_TITLE_PROGRAM, "--version"},
      {UMO_SCRIPT_PROGRAM, "--help"},
      {UMO_SCRIPT_PROGRAM, "--version"},
      {UMO_SCRIPT_PROGRAM, "--list"},
      {UMO_SCRIPT_PROGRAM, "-i <<< Adapter"},
      {UMO_PIC_PROGRAM, "--help"},
      {UMO_PIC_PROGRAM, "--version"},
      {UMO_PIC_PROGRAM, "info " + Path("p.pic")},
      {UMO_PIC_PROGRAM, "make " + Path("p.png") + " " + Path("q.pic") + " --backdrop auto"},
  };
  for (const auto& [program, args] : runs) {
    const std::string name = std::filesystem::path(program).filename().string();
    SCOPED_TRACE(name + " " + args);
    EXPECT_EQ(Shell("UMO_DISPLAY=headless bash -c \"'" + std::string(program) + "' " + args +
                    " >/dev/full\""),
              1);
    EXPECT_EQ(err_, name + ": cannot write standard output: No space left on device\n");
  }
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

// A script whose turtle is shown and waits at every step.
constexpr const char* walkingTurtle =
    "EnterMode4\nSetBackdrop 1\nRevealTurtle\nSetStepDelay 40\n"
    "TurtleForward 20\nTurnRightBy 60\nTurtleForward 20\nTurnRightBy 60\n"
    "TurtleForward 20\nTurnRightBy 60\nTurtleXPos\nTurtleYPos\nState\n";

TEST_F(ScriptProgram, NoDelayChangesNoOutputLineAndNoScreenByte) {
  const std::string s = Write("walk.script", walkingTurtle);
  ASSERT_EQ(Shell("\"$U\" --screen " + Path("a.bin") + " --png " + Path("a.png") + " " + s), 0);
  const std::string delayed = out_;
  ASSERT_EQ(
      Shell("\"$U\" --no-delay --screen " + Path("b.bin") + " --png " + Path("b.png") + " " + s),
      0);
  EXPECT_EQ(out_, delayed);
  EXPECT_NE(out_.find("TurtleXPos = "), std::string::npos);
  EXPECT_EQ(err_, "");
  EXPECT_EQ(Read(Path("b.bin")), Read(Path("a.bin")));
  EXPECT_EQ(Read(Path("b.png")), Read(Path("a.png")));
}

TEST_F(ScriptProgram, ShowRunsOnTheDisplayAndWaitsForAKeyAtTheEnd) {
  const std::string s = Write("walk.script", walkingTurtle);
  const std::string env = "UMO_DISPLAY=headless UMO_SNAPSHOT=" + Path("snap") + " ";
  // The key read at the end takes the snapshot of a key read; the end snapshot follows.
  EXPECT_EQ(Shell(env + "UMO_KEYS=a \"$U\" --show --no-delay --screen " + Path("s.bin") + " " + s),
            0);
  EXPECT_NE(out_.find("State turtleX="), std::string::npos);
  EXPECT_EQ(Read(Path("snap.screen")), Read(Path("s.bin")));
  EXPECT_EQ(Read(Path("snap-end.screen")), Read(Path("s.bin")));
  // --no-hold: no key read.
  std::filesystem::remove(Path("snap.screen"));
  EXPECT_EQ(Shell(env + "\"$U\" --show --no-hold --no-delay " + s), 0);
  EXPECT_FALSE(Exists("snap.screen"));
  EXPECT_TRUE(Exists("snap-end.screen"));
  // A break at the end ends it with 255, the files written before the wait.
  std::filesystem::remove(Path("s.bin"));
  EXPECT_EQ(Shell(env + "UMO_KEYS=ctrl-break \"$U\" --show --no-delay --screen " + Path("s.bin") +
                  " " + s),
            255);
  EXPECT_TRUE(Exists("s.bin"));
  // Without --show the environment's keys and snapshots change nothing, as before, and each is
  // named once.
  std::filesystem::remove(Path("snap-end.screen"));
  const std::string keyed = Write("key.script", "EnterMode4\nReadKey\n");
  EXPECT_EQ(Shell(env + "UMO_KEYS=a \"$U\" --no-delay " + keyed), 0);
  EXPECT_EQ(out_, "ReadKey = 32\n");
  EXPECT_EQ(err_,
            "umo-script: UMO_KEYS: a run without --show answers every key read as if space was "
            "pressed (--show takes the keys)\n"
            "umo-script: UMO_SNAPSHOT: a run without --show takes no snapshots (--show takes "
            "them; --screen and --png save the last screen)\n");
  EXPECT_FALSE(Exists("snap-end.screen"));
}

TEST_F(ScriptProgram, PngAtFourToThreeIsTheScreenshotSize) {
  const std::string four = Write("four.script", "EnterMode4\nFillViewport 2\n");
  const std::string two = Write("two.script", "EnterMode6\nFillViewport 1\n");
  EXPECT_EQ(Shell("\"$U\" --png " + Path("a.png") + " --size 4:3 " + four), 0);
  EXPECT_EQ(PngSize(Read(Path("a.png"))), (std::array<std::uint32_t, 2>{1600, 1200}));
  EXPECT_EQ(Shell("\"$U\" --size=4:3 --png " + Path("b.png") + " " + two), 0);
  EXPECT_EQ(PngSize(Read(Path("b.png"))), (std::array<std::uint32_t, 2>{3200, 2400}));
  EXPECT_EQ(Shell("\"$U\" --size screen --png " + Path("c.png") + " " + two), 0);
  EXPECT_EQ(PngSize(Read(Path("c.png"))), (std::array<std::uint32_t, 2>{640, 200}));
  // --scale goes with the screen's own size only.
  EXPECT_EQ(Shell("\"$U\" --size 4:3 --scale 2 --png " + Path("d.png") + " " + four), 2);
  EXPECT_EQ(Shell("\"$U\" --size 16:9 --png " + Path("d.png") + " " + four), 2);
  EXPECT_FALSE(Exists("d.png"));
}

TEST_F(ScriptProgram, AnInteractiveSessionFromAPipeGoesOnAfterABadLine) {
  const std::string lines =
      "EnterMode4\nDrawCirlce 160 100 40 2\nDrawCircle 160 100 40 2\nReadDot 200 100\n"
      ":frob\nReadDot 200 100 1\n:save " +
      Path("saved.pic") + "\nTurtleXPos";  // the last line has no line break
  EXPECT_EQ(Shell("printf '%s' '" + lines + "' | \"$U\" -i --screen " + Path("s.bin")), 0);
  EXPECT_EQ(out_, "ReadDot 200 100 = 2\nTurtleXPos = 0\n");
  EXPECT_NE(err_.find("umo-script: line 2: unknown operation 'DrawCirlce'; did you mean "
                      "DrawCircle?\n"),
            std::string::npos)
      << err_;
  EXPECT_NE(err_.find("umo-script: line 5: unknown command ':frob'"), std::string::npos) << err_;
  EXPECT_NE(err_.find("umo-script: line 6: ReadDot takes "), std::string::npos) << err_;
  EXPECT_EQ(Read(Path("saved.pic")).substr(7), Read(Path("s.bin")));
  // :quit ends it before the lines after it.
  EXPECT_EQ(Shell("printf 'Adapter\\n:quit\\nAdapter\\n' | \"$U\" --interactive"), 0);
  EXPECT_EQ(out_, "Adapter mode=3 palette=0 color=0\n");
}

TEST_F(ScriptProgram, BadCommandLinesExitTwo) {
  const std::string s = Write("ok.script", "EnterMode4\n");
  // An output named as another format than the one written is refused before anything runs.
  const std::string misnamed[] = {"--png " + Path("x.jpg"), "--record " + Path("x.png"),
                                  "--screen " + Path("x.png"), "--pic=" + Path("x.screen")};
  for (const std::string& args : misnamed) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Shell("\"$U\" " + args + " " + s), 2);
    EXPECT_NE(err_.find("named as"), std::string::npos) << err_;
    EXPECT_FALSE(Exists("x.jpg") || Exists("x.png") || Exists("x.screen"));
  }
  for (const char* args : {"--frobnicate", "--screen", "a.script b.script", "-x", "--no-hold",
                           "-i a.script", "--show=yes", "--size", "--size big"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Shell(std::string("\"$U\" ") + args + " </dev/null"), 2);
    // The problem and where help is, in one line.
    EXPECT_EQ(err_.rfind("umo-script: ", 0), 0u);
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << err_;
    EXPECT_TRUE(err_.ends_with(" (umo-script --help tells more)\n")) << err_;
  }
  EXPECT_EQ(Shell("\"$U\" --frobnicate"), 2);
  EXPECT_EQ(err_, "umo-script: unknown option '--frobnicate' (umo-script --help tells more)\n");
  EXPECT_EQ(Shell("\"$U\" --help"), 0);
  EXPECT_EQ(out_.rfind("usage: umo-script", 0), 0u);
  EXPECT_NE(out_.find("--list"), std::string::npos);
  EXPECT_EQ(Shell("\"$U\" --version"), 0);
  EXPECT_EQ(out_.rfind("umo-script 0.", 0), 0u);
}

TEST_F(ScriptProgram, ListPrintsTheOperationTableAndRunsNothing) {
  EXPECT_EQ(Shell("\"$U\" --list </dev/null"), 0);
  EXPECT_EQ(out_, script::ListOperations());
  // The forty operations and the seven console lines, each summary as docs/reference.md has it.
  int rows = 0;
  for (std::size_t at = 0; at < out_.size(); at = out_.find('\n', at) + 1) rows += out_[at] != ' ';
  EXPECT_EQ(rows, 47);
  EXPECT_NE(out_.find("\nFloodFill x y fillColour borderColour  Paints the region"),
            std::string::npos);
  EXPECT_NE(out_.find("\nWriteText text "), std::string::npos);
  EXPECT_EQ(err_, "");
}

}  // namespace
}  // namespace umo::testing
