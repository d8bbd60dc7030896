// The interactive session of umo-script without a terminal: lines taken one at a time, the
// session's commands, what :script writes and :load reads, stopping a drawing, completion, and
// the history: where it goes, what it keeps and what it leaves alone.

#include "tools/umo-script/interactive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/display.h"
#include "tests/program_run.h"

namespace umo::testing {
namespace {

using platform::Adapter;
using platform::Display;
using platform::Keyboard;
using script::Interactive;
using script::Session;

// A display that never sleeps and counts the milliseconds it was asked to wait.
class CountingDisplay final : public Display {
 public:
  // Waits return at once here, so a delay costs a test no time and shows up only in the counters
  // below.
  std::string_view Name() const override { return "counting"; }
  void FrameDue(const Adapter&) override { ++framesDue; }
  // Gives a space when no key is queued, so an operation that waits for a key goes on without
  // anyone typing. A key already queued is left to be read first.
  void WaitForKey(const Adapter&, Keyboard& keyboard) override {
    if (keyboard.Empty()) keyboard.Push(platform::spaceKey);
  }
  // Adds the milliseconds to one total and counts the call, so a test can tell one long wait from
  // the same time asked for in slices.
  void Wait(const Adapter&, Keyboard&, std::uint16_t milliseconds) override {
    waited += milliseconds;
    ++waits;
  }
  long waited = 0;
  int waits = 0;
  int framesDue = 0;
};

// Read as binary, so the bytes of a PNG or a screen compare unchanged. A file that cannot be
// opened reads as an empty string, which makes the comparison fail instead of throwing.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A session on a counting display, fed lines as a person would type them.
struct Typed {
  // The display is made as a plain pointer first and then handed to the session, which owns it
  // from there on. Numbered stands for input from a pipe, where messages carry their line number.
  explicit Typed(bool numbered = false)
      : display(new CountingDisplay),
        session(std::unique_ptr<Display>(display)),
        interactive(session, out, err, numbered) {}

  // Takes each line; the output and messages they gave, and whether the session goes on.
  bool Type(std::initializer_list<std::string> lines) {
    // Both streams are emptied first, so what a test reads afterwards comes from this call alone.
    // Output wanted later must be copied before the next call.
    out.str("");
    err.str("");
    bool goOn = true;
    // Each line is taken whatever the one before it answered, and the answer returned is that of
    // the last line.
    for (const std::string& line : lines) goOn = interactive.Take(line);
    return goOn;
  }

  // Not owned: it points at the display the session holds, and must be used only while the session
  // lives. It is declared before session because the constructor passes it on, and members are
  // built in the order they are declared.
  CountingDisplay* display;
  Session session;
  std::ostringstream out;
  std::ostringstream err;
  // Declared after session, out and err, since it is built from all three.
  Interactive interactive;
  TempDir dir;
};

TEST(Interactive, EachLineRunsAtOnceAndABadOneGetsItsMessage) {
  Typed t;
  // The circle's centre is 160, 100 and its radius 50, so its rightmost dot is at 160 + 50 = 210
  // on row 100, in colour 2.
  EXPECT_TRUE(t.Type({"EnterMode4", "DrawCircle 160 100 50 2", "ReadDot 210 100"}));
  EXPECT_EQ(t.out.str(), "ReadDot 210 100 = 2\n");
  EXPECT_EQ(t.err.str(), "");

  // A bad line changes nothing and the next one runs as if it had not been typed.
  EXPECT_TRUE(t.Type({"DrawCirlce 1 2 3 4", "ReadDot 210 100", "PutDot 5"}));
  EXPECT_EQ(t.err.str(),
            "unknown operation 'DrawCirlce'; did you mean DrawCircle?\n"
            "PutDot takes x y colour, got 1\n");
  EXPECT_EQ(t.out.str(), "ReadDot 210 100 = 2\n");

  // Names count from the line after the one that made them, as in a script.
  EXPECT_TRUE(t.Type({"ShowBlock b", "Block b 1 0x2 3 # three bytes", "ShowBlock b", "  ", "# x"}));
  // The first ShowBlock comes before the block is made and fails; the one after it prints. Numbers
  // may be decimal or 0x hex, a comment may end a line, and blank or comment lines give no
  // message.
  EXPECT_EQ(t.err.str(), "unknown block 'b'\n");
  EXPECT_EQ(t.out.str(), "Block b: 01 02 03\n");
}

TEST(Interactive, LinesFromAPipeAreNumberedInTheirMessages) {
  Typed t(true);
  EXPECT_TRUE(t.Type({"EnterMode4", "", "Frob 1", ":frob"}));
  EXPECT_EQ(t.err.str(),
            "umo-script: line 3: unknown operation 'Frob'\n"
            "umo-script: line 4: unknown command ':frob' (:help lists the commands)\n");
}

TEST(Interactive, SessionCommandsBeginWithAColon) {
  Typed t;
  EXPECT_TRUE(t.Type({":hlep"}));
  EXPECT_EQ(t.err.str(),
            "unknown command ':hlep'; did you mean :help? (:help lists the commands)\n");
  EXPECT_TRUE(t.Type({":quit now"}));
  EXPECT_EQ(t.err.str(), ":quit takes no arguments\n");
  // Every one of these misuses is answered with one usage line, and the messages gather in err in
  // the order typed.
  EXPECT_TRUE(t.Type({":reset 1", ":save", ":script", ":load a b"}));
  EXPECT_EQ(t.err.str(),
            ":reset takes no arguments\n"
            ":save takes FILE.png [screen|4:3], FILE.pic or FILE.screen\n"
            ":script takes one FILE\n"
            ":load takes one FILE\n");
  // Blanks before the colon do not matter, and :quit is what makes Take answer false.
  EXPECT_FALSE(t.Type({"  :quit"}));
}

TEST(Interactive, HelpListsEveryOperationAndCommandAndTellsMoreOfOne) {
  Typed t;
  t.Type({":help"});
  const std::string all = t.out.str();
  for (const script::Operation& op : script::Operations()) {
    // The newline and two spaces tie the match to the start of a list entry, so a name that is
    // merely mentioned in another entry's text does not count.
    EXPECT_NE(all.find("\n  " + std::string(op.name)), std::string::npos) << op.name;
  }
  for (const script::ScriptCommand& c : script::ScriptCommands()) {
    EXPECT_NE(all.find("\n  " + std::string(c.name)), std::string::npos) << c.name;
  }
  for (const script::SessionCommand& c : script::SessionCommands()) {
    EXPECT_NE(all.find("\n  " + std::string(c.name)), std::string::npos) << c.name;
  }

  t.Type({":help ReadDot"});
  // Searching backwards from position 0 can match only at 0, so this asks whether the text begins
  // with the name.
  EXPECT_EQ(t.out.str().rfind("ReadDot", 0), 0u) << t.out.str();
  EXPECT_NE(t.out.str().find("prints its result"), std::string::npos) << t.out.str();
  t.Type({":help Pattern"});
  EXPECT_EQ(t.out.str().rfind("Pattern NAME b0 b1 b2 b3 b4 b5 b6 b7\n", 0), 0u) << t.out.str();
  // A session command's help is found with its colon or without it.
  for (const char* name : {":help :save", ":help save"}) {
    t.Type({name});
    EXPECT_EQ(t.out.str().rfind(":save FILE.png", 0), 0u) << name << ": " << t.out.str();
  }
  // The help of docs/reference.md: wrap-around off clips the tracks; it does not stop the turtle.
  t.Type({":help DisableWrap"});
  EXPECT_EQ(
      t.out.str(),
      "DisableWrap\n  Wrap-around off: the tracks are clipped at the viewport's edges, and the "
      "turtle goes on past them.\n");
  // What a script writes otherwise comes after it.
  t.Type({":help WriteText"});
  EXPECT_EQ(t.out.str().rfind("WriteText text\n  Writes the text at the cursor", 0), 0u)
      << t.out.str();
  // Help text is broken into lines indented by two spaces. Joining them again lets the sentence
  // below be found wherever the breaks fall. The loop ends because each replacement removes a
  // newline and adds none.
  std::string unwrapped = t.out.str();
  for (std::size_t at; (at = unwrapped.find("\n  ")) != std::string::npos;) {
    unwrapped.replace(at, 3, " ");
  }
  EXPECT_NE(unwrapped.find(" In a script the text is in double quotes, with \\r \\n \\\" \\\\ "
                           "\\xNN inside.\n"),
            std::string::npos)
      << t.out.str();
  // Names are matched by case: drawcircle is not DrawCircle, but it is near enough for the
  // suggestion.
  t.Type({":help drawcircle", ":help A B"});
  EXPECT_EQ(t.err.str(),
            "no help on 'drawcircle'; did you mean DrawCircle?\n:help takes one NAME at most\n");
}

// Width and height from a PNG's header.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& png) {
  // Four bytes, highest first: 00 00 01 40 gives 1 * 256 + 64 = 320. A file too short for its
  // header makes at() throw instead of reading past the end.
  auto word = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(png.at(at + i));
    return v;
  };
  // A PNG starts with 8 signature bytes, then the first chunk's 4-byte length and 4-byte type, so
  // the width is at 16 and the height at 20.
  return {word(16), word(20)};
}

TEST(Interactive, SaveWritesTheKindOfFileItsNameSays) {
  Typed t;
  t.Type({"EnterMode4", "FillViewport 2"});
  const std::string base = (t.dir.Path() / "s").string();
  // The extension picks the format whatever its case, as the .PNG among these shows.
  for (const std::string& line : {":save " + base + ".png", ":save " + base + "-big.PNG 4:3",
                                  ":save " + base + ".pic", ":save " + base + ".screen"}) {
    EXPECT_TRUE(t.Type({line}));
    // The confirmation goes to the message stream, which keeps it out of the operations' output.
    EXPECT_EQ(t.err.str().rfind("saved ", 0), 0u) << line << ": " << t.err.str();
  }
  EXPECT_EQ(PngSize(ReadText(base + ".png")), std::make_pair(320u, 200u));
  // At 4:3 each pixel of the 320 by 200 screen becomes a block 5 wide and 6 high: 320 * 5 = 1600
  // and 200 * 6 = 1200.
  EXPECT_EQ(PngSize(ReadText(base + "-big.PNG")), std::make_pair(1600u, 1200u));
  const std::string screen(t.session.Screen().begin(), t.session.Screen().end());
  EXPECT_EQ(ReadText(base + ".screen"), screen);
  // The length 7 is needed because the header has zero bytes in it: built from the literal alone,
  // the string would end after its first byte.
  EXPECT_EQ(ReadText(base + ".pic"), std::string("\xFD\x00\xB8\x00\x00\x00\x40", 7) + screen);

  // What cannot be saved is said, and the session goes on.
  EXPECT_TRUE(t.Type({":save " + base + ".gif"}));
  EXPECT_EQ(t.err.str(),
            ":save writes FILE.png, FILE.pic or FILE.screen, not '" + base + ".gif'\n");
  EXPECT_TRUE(t.Type({":save " + base + ".pic 4:3", ":save " + base + ".png 16:9"}));
  EXPECT_EQ(t.err.str(),
            ":save: only a PNG has a size\n:save: the size must be screen or 4:3, not '16:9'\n");
  EXPECT_TRUE(t.Type({":save " + (t.dir.Path() / "no/such/s.png").string()}));
  // Only the start is compared, so the reason that follows the path may be worded in any way.
  EXPECT_EQ(t.err.str().rfind("cannot write '", 0), 0u) << t.err.str();
  EXPECT_TRUE(t.Type({"EnterMode6", ":save " + base + "-640.png 4:3"}));
  // Mode 6 is 640 pixels wide, so its blocks are 5 by 12: 640 * 5 = 3200 and 200 * 12 = 2400,
  // again 4:3.
  EXPECT_EQ(PngSize(ReadText(base + "-640.png")), std::make_pair(3200u, 2400u));
}

TEST(Interactive, TheScriptOfASessionDoesItAllAgain) {
  Typed t;
  t.Type({"EnterMode4", "SetBackdrop 1", "Pattern p 0x81 0x42 0x24 0x18 0x18 0x24 0x42 0x81",
          "SetPatern p", "SetPattern p", "PatternBox 10 10 100 80 2  # a patterned box",
          "GrabPicture g 0 0 40 30", "StampPicture g 200 100", "ShowBlock q", "TurtleXPos",
          "RevealTurtle", "TurtleForward 30", "ReadDot 159 70"});
  // Copied now, because the next Type empties out.
  const std::string typedOut = t.out.str();
  const std::string misnamed = (t.dir.Path() / "typed.png").string();
  t.Type({":script " + misnamed});
  EXPECT_EQ(t.err.str(), ":script: '" + misnamed +
                             "' is named as a PNG picture, but what is written is a script: name "
                             "it .script\n");
  // The refusal comes before the file is made, so a wrong name leaves nothing behind.
  EXPECT_FALSE(std::filesystem::exists(misnamed));
  const std::string path = (t.dir.Path() / "typed.script").string();
  t.Type({":script " + path});
  // Thirteen lines were typed and two failed, the misspelt SetPatern and ShowBlock of a block that
  // was not made, which leaves 11.
  EXPECT_EQ(t.err.str(), "wrote 11 lines to " + path + "\n");
  const std::string text = ReadText(path);
  // The newlines on both sides show that the typed comment and the blanks before it are not
  // written.
  EXPECT_NE(text.find("\nPatternBox 10 10 100 80 2\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("SetPatern"), std::string::npos) << text;

  // The written text must pass the same check as any script and, run in a new session, give the
  // same output and the same screen.
  auto checked = script::Check(text);
  ASSERT_TRUE(std::holds_alternative<script::Script>(checked));
  Session replay(std::make_unique<CountingDisplay>());
  std::ostringstream out;
  replay.Run(std::get<script::Script>(checked), out);
  EXPECT_EQ(out.str(), typedOut);
  EXPECT_EQ(replay.Screen(), t.session.Screen());
}

TEST(Interactive, LoadChecksTheWholeFileWithTheNamesMadeSoFar) {
  Typed t;
  t.Type({"EnterMode4", "Block b 1 2 3"});
  const std::filesystem::path bad = t.dir.Path() / "bad.script";
  std::ofstream(bad) << "FillViewport 3\nShowBlock b\nShowBlock c\n";
  const ScreenImage before = t.session.Screen();
  EXPECT_TRUE(t.Type({":load " + bad.string()}));
  EXPECT_EQ(t.err.str(), "umo-script: " + bad.string() + ": line 3: unknown block 'c'\n");
  EXPECT_EQ(t.out.str(), "");
  // The good first line would have filled the viewport. An unchanged screen shows that nothing
  // runs until the whole file has passed.
  EXPECT_EQ(t.session.Screen(), before);

  const std::filesystem::path good = t.dir.Path() / "good.script";
  std::ofstream(good) << "FillViewport 3\nShowBlock b\nBlock c 9\n";
  EXPECT_TRUE(t.Type({":load " + good.string(), "ShowBlock c"}));
  EXPECT_EQ(t.err.str(), "");
  EXPECT_EQ(t.out.str(), "Block b: 01 02 03\nBlock c: 09\n");
  // Two lines typed at the start, three from the good file and the last ShowBlock make 6. The
  // refused file adds none, and :load itself is not counted.
  EXPECT_EQ(t.interactive.Ran().size(), 6u);

  EXPECT_TRUE(t.Type({":load " + (t.dir.Path() / "none.script").string()}));
  EXPECT_EQ(t.err.str().rfind("cannot read '", 0), 0u) << t.err.str();
}

TEST(Interactive, AStoppedLoadKnowsOnlyTheNamesOfTheLinesThatRan) {
  Typed t;
  int asked = 0;
  bool stop = false;
  t.session.SetStopCheck([&] {
    ++asked;
    // The first question is answered no and the later ones yes, so one line of the file runs
    // before the stop.
    return stop && asked > 1;
  });
  const std::filesystem::path file = t.dir.Path() / "names.script";
  std::ofstream(file) << "Block a 1\nBlock b 2\nPattern p 1 2 3 4 5 6 7 8\n";
  stop = true;
  EXPECT_TRUE(t.Type({":load " + file.string()}));
  EXPECT_EQ(t.err.str(), "stopped after 1 of 3 lines of " + file.string() + "\n");
  stop = false;
  EXPECT_TRUE(t.Type({"ShowBlock a", "ShowBlock b", "SetPattern p"}));
  EXPECT_EQ(t.out.str(), "Block a: 01\n");
  // The whole file passed its check, yet b and p stay unknown: a name counts once the line that
  // makes it has run.
  EXPECT_EQ(t.err.str(),
            "unknown block 'b'\nunknown pattern 'p' (Pattern NAME b0..b7 makes one)\n");
  // The line that ran from the file is kept as if typed, while the lines that failed and the :load
  // are not.
  EXPECT_EQ(t.interactive.Ran(), (std::vector<std::string>{"Block a 1", "ShowBlock a"}));
}

TEST(Interactive, AStopCutsTheStepDelayShort) {
  Typed t;
  bool stop = false;
  t.session.SetStopCheck([&] { return stop; });
  // The delay is for the whole move, not for each of its 10 steps: the total below is 1000, not
  // 10000.
  t.Type({"EnterMode4", "RevealTurtle", "SetStepDelay 1000", "TurtleForward 10"});
  EXPECT_EQ(t.display->waited, 1000);  // waited whole, in slices
  EXPECT_GT(t.display->waits, 1);
  // The stop comes while the turtle waits: the rest of the wait is not waited, the step is done.
  t.display->waited = 0;
  int slices = 0;
  // This replaces the earlier check and says stop from the fourth question on, while the wait is
  // still under way.
  t.session.SetStopCheck([&] { return ++slices > 3; });
  t.Type({"TurtleForward 10", "TurtleYPos"});
  EXPECT_LT(t.display->waited, 1000);
  // Both moves of 10 count in full, the cut one too, and the line after the stop still runs.
  EXPECT_EQ(t.out.str(), "TurtleYPos = 20\n");
}

TEST(Interactive, NoDelayLeavesTheDisplayUnwaitedButShowsFrames) {
  Typed t;
  t.session.GetMachine().GetConsole().SetWaitsFree(true);
  t.Type({"EnterMode4", "RevealTurtle", "SetStepDelay 1000", "TurtleForward 10", "TurnLeftBy 5"});
  // The same move at the same delay waits in the test above; with waits free, Wait is not called
  // at all, while frames still fall due.
  EXPECT_EQ(t.display->waits, 0);
  EXPECT_GE(t.display->framesDue, 2);
}

TEST(Interactive, ResetStartsAgainOnTheSameDisplay) {
  Typed t;
  t.Type({"EnterMode6", "FillViewport 1", "Block b 1", "Pattern p 1 2 3 4 5 6 7 8"});
  // The address is taken before the reset, to show afterwards that the same display object is
  // still in use and not an equal new one.
  const Display* shown = &t.session.GetMachine().GetDisplay();
  EXPECT_TRUE(t.Type({":reset", "Adapter", "State", "ShowBlock b", "SetPattern p"}));
  EXPECT_EQ(&t.session.GetMachine().GetDisplay(), shown);
  // The adapter is back in mode 3 and the state equals a newly made one, so nothing of mode 6 is
  // left.
  EXPECT_EQ(t.out.str(),
            "Adapter mode=3 palette=0 color=0\n" + script::FormatState(GraphState{}) + "\n");
  EXPECT_EQ(t.err.str(),
            "unknown block 'b'\nunknown pattern 'p' (Pattern NAME b0..b7 makes one)\n");
  // The reset also empties the list of lines that ran, so a script written now would start from
  // here.
  EXPECT_EQ(t.interactive.Ran(), (std::vector<std::string>{"Adapter", "State"}));
  EXPECT_EQ(t.session.Screen(), ScreenImage{});
}

TEST(Interactive, CompletesOperationsCommandsAndTheNamesAnOperationTakes) {
  Typed t;
  t.Type({"Block tree 1", "Block tower 2", "Pattern bricks 1 2 3 4 5 6 7 8"});
  struct Case {
    const char* line;
    // Where the word being completed begins in the line: 13 in "StampPicture t", after the 12
    // letters and the space.
    std::size_t wordStart;
    std::vector<std::string> words;
    // True where file names are wanted; the words are then empty, as no file is listed here.
    bool files = false;
  };
  // The order of the words is compared too. Block names come sorted, tower before tree although
  // tree was made first, while the operations are not in alphabetical order. Each operation is
  // offered the kind of name it takes: blocks for StampPicture, patterns for SetPattern.
  const Case cases[] = {
      {"DrawS", 0, {"DrawSegment"}},
      {"Draw", 0, {"DrawSegment", "DrawCircle", "DrawArc"}},
      {"  Sho", 2, {"ShowBlock"}},
      {":s", 0, {":save", ":script"}},
      {"StampPicture t", 13, {"tower", "tree"}},
      {"StampPicture tr", 13, {"tree"}},
      {"GrabPicture ", 12, {"tower", "tree"}},
      {"SetPattern ", 11, {"bricks"}},
      {"ShowBlock to", 10, {"tower"}},
      {"StampPicture tree ", 18, {}},  // x: an integer
      {"SetBackdrop ", 12, {}},
      {":help TurtleF", 6, {"TurtleForward"}},
      {"WriteT", 0, {"WriteText"}},
      {"SetT", 0, {"SetTextColour"}},
      {"WriteText \"two words", 15, {}},  // inside a text nothing completes
      {":save x.png ", 12, {"screen", "4:3"}},
      {":save ", 6, {}, true},
      {":load sc", 6, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Interactive::Completion got = t.interactive.Complete(c.line, c.wordStart);
    EXPECT_EQ(got.words, c.words);
    EXPECT_EQ(got.files, c.files);
  }
  // An empty line offers the operations and script commands but not the session's own, which need
  // their colon first.
  EXPECT_EQ(t.interactive.Complete("", 0).words.size(),
            script::Operations().size() + script::ScriptCommands().size());
}

TEST(Interactive, TheHistoryGoesIntoTheStateFolder) {
  platform::Settings s;
  // With neither a home nor a state folder set there is no path at all, rather than one relative
  // to the current folder.
  EXPECT_EQ(script::HistoryPath(s), std::nullopt);
  s.home = "/home/ada";
  EXPECT_EQ(script::HistoryPath(s), std::filesystem::path("/home/ada/.local/state/umo/history"));
  s.stateHome = "state";  // not absolute: not taken
  EXPECT_EQ(script::HistoryPath(s), std::filesystem::path("/home/ada/.local/state/umo/history"));
  s.stateHome = "/var/ada";
  EXPECT_EQ(script::HistoryPath(s), std::filesystem::path("/var/ada/umo/history"));
}

TEST(Interactive, TheHistoryKeepsTheLastLinesTyped) {
  TempDir dir;
  const std::filesystem::path path = dir / "state/umo/history";
  std::ostringstream err;
  {
    script::History history(path, err);  // none yet: the first line makes it, folder and all
    EXPECT_TRUE(history.Add("EnterMode4"));
    EXPECT_FALSE(history.Add("EnterMode4"));  // not the same line twice running
    EXPECT_FALSE(history.Add("  \t"));
    EXPECT_TRUE(history.Add("PutDot 1 2 3"));
  }
  // The repeated line and the blank one, which Add refused, are not in the file either.
  EXPECT_EQ(ReadText(path), "EnterMode4\nPutDot 1 2 3\n");
  std::string many;
  for (int i = 0; i <= 1000; ++i) many += "TurtleForward " + std::to_string(i) + "\n";
  std::ofstream(path, std::ios::binary) << many;
  script::History history(path, err);
  // An assertion and not an expectation, since front() below needs a list that is not empty.
  ASSERT_EQ(history.Lines().size(), script::History::historyLines);
  EXPECT_EQ(history.Lines().front(), "TurtleForward 1");
  EXPECT_EQ(err.str(), "");
}

// Something at the history's path that cannot be read (a pipe, which is never opened and so
// cannot hold the session up; a folder; a file longer than a history may be) is left as it is,
// and the session says once that it keeps no history.
TEST(Interactive, AHistoryThatCannotBeReadIsLeftAsItIs) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  std::ofstream(dir / "long") << "EnterMode4\n";
  // Grows the file to one byte over the limit without writing that much: 64 * 1024 * 1024 + 1 =
  // 67108865, the number in the message.
  std::filesystem::resize_file(dir / "long", script::mostScriptBytes + 1);
  const std::pair<const char*, const char*> cases[] = {
      {"pipe", "not a regular file"},
      {"folder", "it is a folder"},
      {"long", "67108865 bytes, longer than 67108864 bytes (64 MiB), the most a script may have"},
  };
  for (const auto& [name, why] : cases) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = dir / name;
    // Noted before the history is opened, to show at the end that the pipe or folder was not
    // replaced by a file.
    const auto type = std::filesystem::status(path).type();
    std::ostringstream err;
    script::History history(path, err);
    EXPECT_TRUE(history.Lines().empty());
    // Add still answers true when nothing can be stored, so the session need not treat its lines
    // differently. Comparing the whole of err after two calls shows that the message came once.
    EXPECT_TRUE(history.Add("EnterMode4"));
    EXPECT_TRUE(history.Add("PutDot 1 2 3"));
    EXPECT_EQ(err.str(), "umo-script: no history in this session: cannot read '" + path.string() +
                             "': " + why + "\n");
    EXPECT_EQ(std::filesystem::status(path).type(), type);
  }
  // The size is as it was, so neither of the two added lines was appended to the file.
  EXPECT_EQ(std::filesystem::file_size(dir / "long"), script::mostScriptBytes + 1);
}

}  // namespace
}  // namespace umo::testing
