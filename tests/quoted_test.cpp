// Input quoted in messages: escaped so that it cannot steer the terminal, and cut when long.

#include "platform/host/quoted.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/displays/choice.h"
#include "platform/files/picture_file.h"
#include "tests/program_run.h"

namespace umo::testing {
namespace {

using namespace std::string_literals;

TEST(Quoted, EscapesEveryByteThatIsNotPrintableAscii) {
  const std::pair<std::string, const char*> cases[] = {
      {"DrawCircle", "'DrawCircle'"},
      {"", "''"},
      {"a b~", "'a b~'"},
      {"\x1b[2J", "'\\x1b[2J'"},
      {"nul\0here"s, "'nul\\x00here'"},
      {"tab\there\r\n", "'tab\\x09here\\x0d\\x0a'"},
      {"\x7f\x80\xff", "'\\x7f\\x80\\xff'"},
      {"gr\xc3\xbc\xc3\x9f", "'gr\\xc3\\xbc\\xc3\\x9f'"},  // UTF-8 is bytes like any others
      {"back\\slash", "'back\\\\slash'"},                  // so that \x1b as text stays apart
      {"it's", "'it's'"},
  };
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(platform::Quoted(text), shown);
    EXPECT_EQ("'" + platform::Escaped(text) + "'", shown);
  }
}

TEST(Quoted, CutsLongTextWithAMarker) {
  EXPECT_EQ(platform::Quoted(std::string(64, 'x')), "'" + std::string(64, 'x') + "'");
  EXPECT_EQ(platform::Quoted(std::string(65, 'x')), "'" + std::string(64, 'x') + "'... (65 bytes)");
  EXPECT_EQ(platform::Escaped(std::string(64, 'x')), std::string(64, 'x'));
  EXPECT_EQ(platform::Escaped(std::string(65, 'x')), std::string(64, 'x') + "...(65 bytes)");
  EXPECT_EQ(platform::Escaped(std::string(120000, '9')),
            std::string(64, '9') + "...(120000 bytes)");
  // The cut counts the text's bytes, not the escapes: 64 bytes of escape become 256 characters.
  EXPECT_EQ(platform::Quoted(std::string(100, '\x1b')).size(), 2 + 64 * 4 + 15u);
  EXPECT_EQ(platform::Quoted("abcdef", 3), "'abc'... (6 bytes)");
  EXPECT_EQ(platform::QuotedPath(std::string(300, 'p')), "'" + std::string(300, 'p') + "'");
}

// A name that a program's output holds is kept as given where it is printable, and escaped
// whole (never cut) where it is not.
TEST(Quoted, NamesInOutputAreKeptWherePrintable) {
  EXPECT_EQ(platform::ShownName("back\\slash it's"), "back\\slash it's");
  EXPECT_EQ(platform::ShownName(std::string(600, 'n')), std::string(600, 'n'));
  EXPECT_EQ(platform::ShownName("a\\b\x1b]2;t\x07"), "a\\\\b\\x1b]2;t\\x07");
  EXPECT_EQ(platform::ShownName(std::string(100, '\x1b')).size(), 400u);
}

// What the programs print of names from outside cannot steer the terminal either: umo-pic
// info's file name, ShowBlock's block name.
TEST(Quoted, ProgramsShowNamesInTheirOutputEscaped) {
  TempDir dir;
  const std::string name = "t\x1b]2;owned\x07\x1b[2J.pic";
  WriteBytes(dir / name, std::vector<std::uint8_t>(platform::pictureFileBytes, 0));
  const ProgramResult info = RunProgram(UMO_PIC_PROGRAM, {{"info", name}, {}, dir.Path()});
  EXPECT_EQ(info.exitCode, 0) << info.standardError;
  EXPECT_EQ(info.standardOutput.rfind("t\\x1b]2;owned\\x07\\x1b[2J.pic: 16,391 bytes\n", 0), 0u)
      << info.standardOutput;

  const std::string script = "Block a\\b 1\nShowBlock a\\b\nBlock \x1b[2Jb 2\nShowBlock \x1b[2Jb\n";
  WriteBytes(dir / "names.script", std::vector<std::uint8_t>(script.begin(), script.end()));
  const ProgramResult shown = RunProgram(UMO_SCRIPT_PROGRAM, {{"names.script"}, {}, dir.Path()});
  EXPECT_EQ(shown.exitCode, 0) << shown.standardError;
  EXPECT_EQ(shown.standardOutput, "Block a\\b: 01\nBlock \\x1b[2Jb: 02\n");
}

// The notes of the emulated machine quote the environment's values the same way.
TEST(Quoted, MachineNotesShowTheEnvironmentEscaped) {
  TempDir dir;
  ProgramRun run{
      {}, {{"UMO_KEYS", "space \x1b]0;owned\x07"}, {"UMO_SKIP_MARKER", "7"}}, dir.Path()};
  const ProgramResult result = RunProgram(UMO_TITLE_PROGRAM, run);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardError,
            "umo: UMO_KEYS: unknown key name '\\x1b]0;owned\\x07' (ignored)\n");

  platform::DisplaySituation situation;
  situation.requested = "\x1b[31m" + std::string(200, 'w');
  std::vector<std::string> notes;
  platform::ChooseDisplay(
      situation,
      [](platform::DisplayKind, std::string& why) -> std::unique_ptr<platform::Display> {
        why = "refused\x1b";
        return nullptr;
      },
      notes);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes[0],
            "umo: UMO_DISPLAY: unknown display '\\x1b[31m" + std::string(59, 'w') +
                "'... (205 bytes) (window, terminal or headless); choosing one by itself");
  for (const std::string& note : notes) {
    EXPECT_EQ(note.find('\x1b'), std::string::npos) << note;
  }
}

// The programs' command lines are input too: what their messages quote from them is escaped.
TEST(Quoted, ProgramsShowTheirCommandLinesEscaped) {
  TempDir dir;
  const std::pair<const char*, std::vector<std::string>> runs[] = {
      {UMO_SCRIPT_PROGRAM, {"--\x1b[2J"}},
      {UMO_SCRIPT_PROGRAM, {"--scale", "\x1b]0;x\x07"}},
      {UMO_SCRIPT_PROGRAM, {(dir / "no\x1b[2J.script").string()}},
      {UMO_PIC_PROGRAM, {"\x1b[2J"}},
      {UMO_PIC_PROGRAM, {"info", (dir / "no\x1b[2J.pic").string()}},
  };
  for (const auto& [program, arguments] : runs) {
    SCOPED_TRACE(arguments.back());
    ProgramRun run{arguments, {}, dir.Path()};
    const ProgramResult result = RunProgram(program, run);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.standardError.find('\x1b'), std::string::npos) << result.standardError;
    EXPECT_NE(result.standardError.find("\\x1b"), std::string::npos) << result.standardError;
  }
}

}  // namespace
}  // namespace umo::testing
