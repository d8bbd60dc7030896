// Recordings of the display: what the frames show and for how long, decoded again with giflib,
// and how a recording ends with the program however it ends.

#include "platform/outputs/recording.h"

#include <gif_lib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

#include "graphics/internals.h"
#include "platform/machine/machine.h"
#include "platform/outputs/gif.h"
#include "tests/program_run.h"
#include "tools/umo-script/script.h"

namespace umo::platform {
namespace {

using ::testing::Each;
using ::testing::ElementsAreArray;
using ::testing::Ge;
using ::testing::HasSubstr;
using umo::testing::ProgramRun;
using umo::testing::ReadBytes;
using umo::testing::RunProgram;
using umo::testing::TempDir;
using umo::testing::WriteBytes;

constexpr PictureSize fourByThree{PictureSize::Kind::fourByThree};

// --- decoding ------------------------------------------------------------------------------

struct DecodedFrame {
  int left = 0, top = 0, width = 0, height = 0;
  int delay = 0;  // hundredths of a second
  int disposal = 0;
  bool ownColors = false;             // carries a colour table of its own
  std::vector<std::uint32_t> colors;  // the table the frame is drawn with
  std::vector<std::uint32_t> canvas;  // the whole picture once this frame is drawn
};

struct DecodedGif {
  bool ok = false;
  std::string error;
  int width = 0, height = 0;
  bool loops = false;
  std::vector<std::uint32_t> fileColors;  // the file's own colour table
  std::vector<DecodedFrame> frames;

  int TotalDelay() const {
    int total = 0;
    for (const DecodedFrame& f : frames) total += f.delay;
    return total;
  }
  std::vector<int> Delays() const {
    std::vector<int> delays;
    for (const DecodedFrame& f : frames) delays.push_back(f.delay);
    return delays;
  }
};

struct Reader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  const std::size_t n =
      std::min(static_cast<std::size_t>(length), reader->bytes->size() - reader->at);
  std::memcpy(out, reader->bytes->data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

std::vector<std::uint32_t> Colors(const ColorMapObject* map) {
  std::vector<std::uint32_t> colors;
  for (int i = 0; i < map->ColorCount; ++i) {
    const GifColorType& c = map->Colors[i];
    colors.push_back(std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue);
  }
  return colors;
}

// Every frame's picture is kept, or only the last one's (`everyCanvas` false: large pictures).
DecodedGif Decode(const std::vector<std::uint8_t>& bytes, bool everyCanvas = true) {
  DecodedGif decoded;
  Reader reader{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
  if (!gif) {
    decoded.error = GifErrorString(error);
    return decoded;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    decoded.error = GifErrorString(gif->Error);
    DGifCloseFile(gif, nullptr);
    return decoded;
  }
  decoded.width = gif->SWidth;
  decoded.height = gif->SHeight;
  if (gif->SColorMap) decoded.fileColors = Colors(gif->SColorMap);
  std::vector<std::uint32_t> canvas(static_cast<std::size_t>(gif->SWidth * gif->SHeight), 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
        decoded.loops = true;
      }
    }
    DecodedFrame frame;
    GraphicsControlBlock control;
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
      frame.delay = control.DelayTime;
      frame.disposal = control.DisposalMode;
    }
    const GifImageDesc& d = image.ImageDesc;
    frame.left = d.Left;
    frame.top = d.Top;
    frame.width = d.Width;
    frame.height = d.Height;
    frame.ownColors = d.ColorMap != nullptr;
    frame.colors = Colors(d.ColorMap ? d.ColorMap : gif->SColorMap);
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const GifByteType index = image.RasterBits[y * d.Width + x];
        canvas[static_cast<std::size_t>((d.Top + y) * gif->SWidth + d.Left + x)] =
            index < frame.colors.size() ? frame.colors[index] : 0xDEADBEEF;
      }
    }
    if (everyCanvas || i + 1 == gif->ImageCount) frame.canvas = canvas;
    decoded.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, nullptr);
  decoded.ok = true;
  return decoded;
}

// The screen as the adapter shows it, blown up to a picture of this size.
std::vector<std::uint32_t> Scaled(const RgbImage& image, int width, int height) {
  std::vector<std::uint32_t> pixels;
  const int across = width / image.width;
  const int down = height / image.height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(image.At(x / across, y / down));
  }
  return pixels;
}

// --- running ---------------------------------------------------------------------------------

// A recording's frames kept in memory, as they are finished.
struct KeptFrames final : FrameSink {
  void Take(RecordedFrame&& frame) override { frames.push_back(std::move(frame)); }
  std::vector<RecordedFrame> frames;
};

// A recorder for a file, or a failure of the test.
std::unique_ptr<Recorder> MakeRecorder(RecordingOptions options) {
  std::string error;
  auto recorder = Recorder::Make(std::move(options), error);
  EXPECT_TRUE(recorder) << error;
  return recorder;
}

// A display that never sleeps and notes the picture at every wait and key read: what a window
// would have shown, without the time.
class WatchingDisplay final : public Display {
 public:
  std::string_view Name() const override { return "watching"; }
  void FrameDue(const Adapter&) override {}
  void WaitForKey(const Adapter& adapter, Keyboard& keyboard) override {
    seen.push_back(adapter.Render());
    if (keyboard.Empty()) keyboard.Push(spaceKey);
  }
  void Wait(const Adapter& adapter, Keyboard&, std::uint16_t milliseconds) override {
    seen.push_back(adapter.Render());
    waited.push_back(milliseconds);
  }

  std::vector<RgbImage> seen;
  std::vector<int> waited;
};

// A machine with a recorder, its unit, and a program run on it as the no-unit forms run: every
// operation is followed by the end-of-operation call. The console's exit notes the exit code, and
// from then on the program's operations are not run: its process has ended.
struct RecordedMachine {
  explicit RecordedMachine(RecordingOptions options = {},
                           std::unique_ptr<Display> shown = std::make_unique<WatchingDisplay>())
      : display(shown.get()), machine(std::move(shown)) {
    if (options.path.empty()) options.path = (dir / "out.gif").string();
    path = options.path;
    auto made = MakeRecorder(options);
    recorder = made.get();
    machine.GetEvents().Attach(std::move(made));
    machine.GetConsole().SetExitHandler([this](int code) {
      if (exitCode < 0) exitCode = code;
    });
    machine.GetConsole().StartUp();
  }

  template <typename F>
  void Do(F&& operation) {
    if (exitCode >= 0) return;
    operation(unit);
    machine.OperationEnded();
  }

  // Ends the run as a program's end does and gives the file.
  DecodedGif End() {
    EXPECT_TRUE(machine.EndRun());
    return Decode(ReadBytes(path));
  }

  TempDir dir;
  Display* display;
  Machine machine;
  Unit unit{machine};
  Recorder* recorder = nullptr;
  std::string path;
  int exitCode = -1;
};

// Runs a script through umo-script's session with a recorder, as `umo-script --record` does.
DecodedGif RecordScript(std::string_view text, RecordingOptions options = {},
                        std::vector<std::uint8_t>* bytes = nullptr, bool everyCanvas = true) {
  TempDir dir;
  options.path = (dir / "script.gif").string();
  auto checked = script::Check(text);
  if (auto* error = std::get_if<script::CheckError>(&checked)) {
    ADD_FAILURE() << script::Describe(*error);
    return {};
  }
  script::Session session(std::make_unique<WatchingDisplay>());
  session.GetMachine().GetEvents().Attach(MakeRecorder(options));
  std::ostringstream out;
  session.Run(std::get<script::Script>(checked), out);
  EXPECT_TRUE(session.GetMachine().EndRun());
  const std::vector<std::uint8_t> written = ReadBytes(options.path);
  if (bytes) *bytes = written;
  DecodedGif decoded = Decode(written, everyCanvas);
  EXPECT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.frames.empty() ? 0 : decoded.frames.back().canvas.size(),
            static_cast<std::size_t>(decoded.width * decoded.height));
  return decoded;
}

// The screen a script ends with, run without a recording.
RgbImage EndScreen(std::string_view text) {
  script::Session session(std::make_unique<WatchingDisplay>());
  std::ostringstream out;
  session.Run(std::get<script::Script>(script::Check(text)), out);
  return session.GetMachine().GetAdapter().Render();
}

constexpr std::string_view turtleSteps = R"(EnterMode4
SetBackdrop 1
SelectPalette 1
RevealTurtle
SetStepDelay 30
TurtleForward 40
TurnRightBy 36
TurtleForward 40
TurnRightBy 36
TurtleForward 40
TurnRightBy 36
TurtleForward 40
TurnRightBy 36
TurtleForward 40
)";

// The script's start, then n turtle steps and turns, each ending with the step delay, and after
// each of them what `between` gives for it.
std::string Steps(int delay, int n, const std::function<std::string(int)>& between = {}) {
  std::string text = "EnterMode4\nSetBackdrop 1\nSelectPalette 1\nSetStepDelay " +
                     std::to_string(delay) + "\nRevealTurtle\n";
  for (int i = 0; i < n; ++i) {
    text += "TurtleForward 30\nTurnRightBy 100\n";
    if (between) text += between(i);
  }
  return text;
}

// A circle of its own after each step, drawn without a wait.
std::string Circle(int i) {
  return "DrawCircle 160 100 " + std::to_string(10 + 8 * i) + " 2\n";
}

// --- what the frames show ------------------------------------------------------------------

TEST(Recording, LastFrameIsTheScreenTheProgramEndedWith) {
  struct Case {
    const char* what;
    std::string script;
    PictureSize size;
    int width, height;
  };
  const std::string mixed =
      "EnterMode6\nDrawCircle 320 100 90 1\nSetStepDelay 40\nRevealTurtle\nTurtleForward 50\n"
      "EnterMode4\nSetBackdrop 2\nDrawCircle 160 100 60 3\nFloodFill 160 100 1 3\n"
      "SetStepDelay 40\nRevealTurtle\nTurtleForward 50\n";
  const std::string colours = Steps(30, 4) + "SelectPalette 0\nDrawCircle 100 100 50 2\n" +
                              Steps(30, 2).substr(11) +
                              "SetBackdrop 12\nFillViewport 0\nDrawSegment 0 0 319 199 3\n";
  const Case cases[] = {
      {"turtle steps", std::string(turtleSteps), PictureSize{}, 320, 200},
      {"turtle steps at 4:3", std::string(turtleSteps), fourByThree, 1600, 1200},
      {"mode 6, then mode 4", mixed, PictureSize{}, 640, 200},
      {"mode 6, then mode 4, at 4:3", mixed, fourByThree, 3200, 2400},
      {"mode 6 alone", "EnterMode6\nSetBackdrop 14\nDrawCircle 320 100 90 1\n", PictureSize{}, 640,
       200},
      {"palette and backdrop changes", colours, PictureSize{}, 320, 200},
      {"mode 5", "EnterMode5\nSetBackdrop 4\nDrawCircle 160 100 60 3\nFloodFill 160 100 2 3\n",
       fourByThree, 1600, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingOptions options;
    options.size = c.size;
    const DecodedGif gif = RecordScript(c.script, options, nullptr, false);
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.width, c.width);
    EXPECT_EQ(gif.height, c.height);
    EXPECT_TRUE(gif.loops);
    EXPECT_EQ(gif.frames.back().canvas, Scaled(EndScreen(c.script), c.width, c.height));
  }
}

TEST(Recording, EachFrameShowsThePictureOfItsWait) {
  RecordedMachine m;
  m.Do([](Unit& u) { EnterMode4(u); });
  m.Do([](Unit& u) { SetBackdrop(u, 1); });
  m.Do([](Unit& u) { SelectPalette(u, 1); });
  m.Do([](Unit& u) { SetStepDelay(u, 30); });
  m.Do([](Unit& u) { RevealTurtle(u); });
  for (int i = 0; i < 10; ++i) {
    m.Do([](Unit& u) { TurtleForward(u, 25); });
    m.Do([](Unit& u) { TurnRightBy(u, 72); });
  }
  const auto& seen = dynamic_cast<WatchingDisplay&>(*m.display).seen;
  const DecodedGif gif = m.End();
  ASSERT_TRUE(gif.ok) << gif.error;
  // The blue screen first, then one frame per wait (the sprite shown, then each step and turn).
  ASSERT_EQ(gif.frames.size(), 1 + seen.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gif.frames[i + 1].canvas, Scaled(seen[i], 320, 200));
    EXPECT_EQ(gif.frames[i + 1].disposal, DISPOSE_DO_NOT);
  }
}

// A step delay of 30 gives frames 30 milliseconds apart; one of 20, the shortest delay viewers
// honour, still a frame per wait.
TEST(Recording, EveryStepDelayOfTheShortestDelayOrMoreIsAFrame) {
  for (const int delay : {30, 20}) {
    SCOPED_TRACE(delay);
    const DecodedGif gif = RecordScript(Steps(delay, 10));
    ASSERT_TRUE(gif.ok);
    // The blue screen, the sprite shown, then twenty waits (ten steps, ten turns); the last
    // frame also holds the end.
    ASSERT_EQ(gif.frames.size(), 22u);
    const std::vector<int> delays = gif.Delays();
    EXPECT_THAT(std::vector<int>(delays.begin() + 1, delays.end() - 1), Each(delay / 10));
    EXPECT_EQ(delays.back(), delay / 10 + 200);
  }
}

// A picture that stood on the screen through a wait is a frame even when the wait is shorter
// than the shortest delay, as long as the drawing done without a wait after it makes up the
// rest: a sprite taken away and drawn again one step on, then a wait of 10 ms, as the
// bouncing ball does. Only what stood is seen; the screen without the sprite never is.
TEST(Recording, EveryPictureThatStoodThroughAWaitIsAFrame) {
  struct Case {
    const char* what;
    bool awayFirst;  // the sprite is taken away, drawn again, then the wait; else drawn first
  };
  for (const Case c : {Case{"away, drawn, wait", true}, Case{"drawn, wait, away", false}}) {
    SCOPED_TRACE(c.what);
    RecordedMachine m;
    m.Do([](Unit& u) { EnterMode4(u); });
    for (std::int16_t x = 10; x <= 200; x += 5) {
      const std::int16_t before = static_cast<std::int16_t>(x - 5);
      if (c.awayFirst) m.Do([&](Unit& u) { PutDot(u, before, 50, 0); });
      m.Do([&](Unit& u) { PutDot(u, x, 50, 3); });
      m.machine.GetConsole().WaitMilliseconds(10);
      if (!c.awayFirst && x < 200) m.Do([&](Unit& u) { PutDot(u, x, 50, 0); });
    }
    // The last dot held, as at a program's end.
    m.machine.GetConsole().ReadKey();
    // What stood through each wait, once each.
    std::vector<RgbImage> stood;
    for (const RgbImage& picture : dynamic_cast<WatchingDisplay&>(*m.display).seen) {
      if (stood.empty() || stood.back().pixels != picture.pixels) stood.push_back(picture);
    }
    const DecodedGif gif = m.End();
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), stood.size());
    for (std::size_t i = 0; i < stood.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(gif.frames[i].canvas, Scaled(stood[i], 320, 200));
    }
  }
}

TEST(Recording, DelaysAddUpToTheProgramsTime) {
  // The recording's time, in ticks of 1/3000 s: every wait, the hold at the end, and one window
  // frame (1/60 s) for each picture that the next one followed without a wait between them: the
  // cleared screen and the backdrop at the start, the circles (each followed by a step), and,
  // without a step delay, every step and turn.
  struct Case {
    int delay;
    int steps;
    bool circles;  // a circle drawn without waiting after every step
    int unwaited;  // pictures followed by the next without a wait
  };
  const Case cases[] = {{1, 40, false, 2},    {7, 20, false, 2},   {15, 20, false, 2},
                        {19, 12, false, 2},   {20, 12, false, 2},  {30, 12, false, 2},
                        {333, 5, false, 2},   {0, 0, false, 2},    {0, 10, false, 2 + 20},
                        {11, 9, true, 2 + 8}, {0, 9, true, 2 + 27}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "delay " << c.delay << ", " << c.steps << " steps"
                                      << (c.circles ? ", circles" : ""));
    const std::string script =
        Steps(c.delay, c.steps, c.circles ? std::function<std::string(int)>(Circle) : nullptr);
    const int waits = c.delay == 0 ? 0 : 1 + 2 * c.steps;
    const long ticks = 3L * c.delay * waits + 50L * c.unwaited + 3L * 2000;
    const DecodedGif gif = RecordScript(script);
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.TotalDelay(), ticks / 30);
    // No frame shorter than viewers honour.
    EXPECT_THAT(gif.Delays(), Each(Ge(2)));
    EXPECT_EQ(gif.frames.back().canvas, Scaled(EndScreen(script), 320, 200));
  }
}

TEST(Recording, PaletteAndBackdropChangesRecolourTheFramesAfterThem) {
  const std::string script =
      "EnterMode4\nSetBackdrop 1\nSelectPalette 0\nSetStepDelay 40\n"
      "RevealTurtle\nDrawCircle 100 100 40 2\nTurtleForward 30\n"
      "SelectPalette 1\nTurtleForward 30\nTurtleForward 30\n"
      "SetBackdrop 4\nTurtleForward 30\n";
  const DecodedGif gif = RecordScript(script);
  ASSERT_TRUE(gif.ok);
  const std::vector<std::uint32_t> palette0 = {colorRgb[1], colorRgb[2], colorRgb[4], colorRgb[6]};
  const std::vector<std::uint32_t> palette1 = {colorRgb[1], colorRgb[3], colorRgb[5], colorRgb[7]};
  const std::vector<std::uint32_t> backdrop4 = {colorRgb[4], colorRgb[3], colorRgb[5], colorRgb[7]};
  std::vector<std::vector<std::uint32_t>> tables;
  for (const DecodedFrame& frame : gif.frames) {
    if (tables.empty() || tables.back() != frame.colors) tables.push_back(frame.colors);
    // The whole picture is in the colours in force: no pixel keeps a colour from before.
    for (const std::uint32_t rgb : frame.canvas) {
      ASSERT_NE(std::find(frame.colors.begin(), frame.colors.end(), rgb), frame.colors.end());
    }
    // Frames in other colours than the file's carry their own.
    EXPECT_EQ(frame.ownColors, frame.colors != gif.fileColors);
  }
  // The file's own colours are those most frames are drawn in.
  std::map<std::vector<std::uint32_t>, int> uses;
  for (const DecodedFrame& frame : gif.frames) ++uses[frame.colors];
  for (const auto& [colors, n] : uses) EXPECT_LE(n, uses[gif.fileColors]);
  // Palette 0, palette 1, then palette 1 over red.
  ASSERT_GE(tables.size(), 3u);
  EXPECT_EQ(tables[tables.size() - 3], palette0);
  EXPECT_EQ(tables[tables.size() - 2], palette1);
  EXPECT_EQ(tables.back(), backdrop4);
}

// Frames store only what changed, and a change of mode is a whole frame.
TEST(Recording, FramesHoldTheChangedRectangle) {
  struct Case {
    const char* what;
    std::function<void(Adapter&)> change;
    Rect rect;
    bool newColors;
    std::uint8_t startRegister = 0;  // the colour register before the change
  };
  // Backdrop green: the colour of pixel value 1 in palette 0 too.
  constexpr std::uint8_t greenTwice = 0x02;
  const Case cases[] = {
      {"the top left pixel",
       [](Adapter& a) { a.Memory()[RowStart(0)] = 0b11'00'00'00; },
       {0, 0, 1, 1},
       false},
      {"the last pixel of an odd row",
       [](Adapter& a) { a.Memory()[RowStart(1) + 79] = 0b00'00'00'10; },
       {319, 1, 1, 1},
       false},
      {"two corners",
       [](Adapter& a) {
         a.Memory()[RowStart(0)] = 0b01'00'00'00;
         a.Memory()[RowStart(199) + 79] = 0b00'00'00'01;
       },
       {0, 0, 320, 200},
       false},
      {"a byte in the middle",
       [](Adapter& a) { a.Memory()[RowStart(100) + 40] = 0b00'11'11'00; },
       {161, 100, 2, 1},
       false},
      {"bytes past the last row", [](Adapter& a) { a.Memory()[8000] = 0xFF; }, {}, false},
      {"the same colour through another pixel value",
       [](Adapter& a) {
         a.SetColorSelect(0x02);  // backdrop green, the colour of pixel value 1 in palette 0
         a.Memory()[RowStart(50)] = 0b01'01'01'01;
       },
       {0, 0, 320, 200},
       true},
      {"another pixel value of the same colour",
       [](Adapter& a) { a.Memory()[RowStart(50)] = 0b01'01'01'01; },
       {},
       false,
       greenTwice},
      {"one pixel of four in a byte that changes whole",
       [](Adapter& a) { a.Memory()[RowStart(5) + 10] = 0b01'01'10'01; },
       {42, 5, 1, 1},
       false,
       greenTwice},
      {"the backdrop", [](Adapter& a) { a.SetColorSelect(0x04); }, {0, 0, 320, 200}, true},
      {"the intensity, shown only by the one pixel of value 3",
       [](Adapter& a) {
         a.Memory()[RowStart(7) + 3] = 0b00'00'11'00;
         a.SetColorSelect(0x10);
       },
       {14, 7, 1, 1},
       true},
      {"the mode, to the other four-colour mode, and one pixel",
       [](Adapter& a) {
         a.SetMode(5);
         a.Memory()[RowStart(7) + 3] = 0b00'00'11'00;
       },
       {0, 0, 320, 200},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeptFrames kept;
    Recording recording(kept, 0);
    Adapter adapter;
    adapter.SetMode(4);
    adapter.SetColorSelect(c.startRegister);
    recording.Wait(adapter, 100);
    c.change(adapter);
    recording.Wait(adapter, 100);
    recording.End(adapter);
    const auto& frames = kept.frames;
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().rect, (Rect{0, 0, 320, 200}));
    if (c.rect.width == 0) {
      // Nothing shown changed: one frame, lasting both waits.
      EXPECT_EQ(frames.size(), 1u);
      EXPECT_EQ(frames.front().delay, 20);
      continue;
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].rect, c.rect);
    EXPECT_EQ(frames[1].pixels.size(), static_cast<std::size_t>(c.rect.width * c.rect.height));
    EXPECT_EQ(frames[1].colors != frames[0].colors, c.newColors);
    EXPECT_EQ(frames[1].colors, ShownColors(adapter));
    const RgbImage shown = adapter.Render();
    for (int y = 0; y < c.rect.height; ++y) {
      for (int x = 0; x < c.rect.width; ++x) {
        const std::uint8_t index = frames[1].pixels[static_cast<std::size_t>(y * c.rect.width + x)];
        ASSERT_EQ(frames[1].colors[index], shown.At(c.rect.x + x, c.rect.y + y)) << x << "," << y;
      }
    }
  }
}

TEST(Recording, TwoColourModeHasTwoColoursAndTextModeSixteen) {
  KeptFrames kept;
  Recording recording(kept, 0);
  Adapter adapter;
  recording.Wait(adapter, 50);  // text mode 3, as a program starts
  adapter.SetMode(6);
  adapter.SetColorSelect(0x0E);
  adapter.Memory()[0] = 0x80;
  recording.Wait(adapter, 50);
  recording.End(adapter);
  const std::vector<RecordedFrame>& frames = kept.frames;
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].colors, std::vector<std::uint32_t>(colorRgb.begin(), colorRgb.end()));
  EXPECT_EQ(frames[1].colors, (std::vector<std::uint32_t>{colorRgb[0], colorRgb[14]}));
  EXPECT_EQ(frames[1].screenWidth, 640);
}

// --- the same file everywhere --------------------------------------------------------------

TEST(Recording, SameProgramGivesTheSameBytes) {
  std::vector<std::uint8_t> first, second;
  RecordScript(Steps(20, 8, Circle), {}, &first);
  RecordScript(Steps(20, 8, Circle), {}, &second);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);

  // Whether the waits are slept or not, and whatever the display, the file is the same.
  auto run = [](std::unique_ptr<Display> display) {
    RecordedMachine m({}, std::move(display));
    m.Do([](Unit& u) { EnterMode4(u); });
    m.Do([](Unit& u) { SetStepDelay(u, 5); });
    m.Do([](Unit& u) { RevealTurtle(u); });
    for (int i = 0; i < 12; ++i) m.Do([](Unit& u) { TurtleForward(u, 20); });
    m.Do([](Unit& u) { DrawCircle(u, 100, 100, 20, 2); });
    m.machine.GetConsole().ReadKey();
    EXPECT_TRUE(m.machine.EndRun());
    return ReadBytes(m.path);
  };
  const std::vector<std::uint8_t> watched = run(std::make_unique<WatchingDisplay>());
  EXPECT_EQ(watched, run(MakeHeadlessDisplay()));
  EXPECT_FALSE(watched.empty());
}

TEST(Recording, KeyReadHoldsThePictureWhetherOrNotAKeyIsWaiting) {
  auto run = [](bool keyWaiting, std::uint32_t hold) {
    RecordingOptions options;
    options.holdMilliseconds = hold;
    RecordedMachine m(options);
    m.Do([](Unit& u) { EnterMode4(u); });
    m.Do([](Unit& u) { DrawCircle(u, 100, 100, 20, 2); });
    if (keyWaiting) m.machine.GetKeyboard().Push(Key{false, 'a'});
    m.machine.GetConsole().ReadKey();
    m.Do([](Unit& u) { DrawCircle(u, 100, 100, 30, 3); });
    m.machine.GetConsole().ReadKey();
    EXPECT_TRUE(m.machine.EndRun());
    return ReadBytes(m.path);
  };
  EXPECT_EQ(run(true, 2000), run(false, 2000));
  // The cleared screen's window frame (merged into the first circle), each circle held, and no
  // second hold at the end for a picture a key read held already.
  EXPECT_EQ(Decode(run(false, 2000)).Delays(), (std::vector<int>{1 + 200, 200}));
  EXPECT_EQ(Decode(run(false, 500)).Delays(), (std::vector<int>{1 + 50, 50}));
}

TEST(Recording, FrameLongerThanAGifDelayGoesOnInFramesThatChangeNothing) {
  // A key read held for 700 seconds: 70,000 hundredths, more than one delay can say.
  KeptFrames kept;
  Recording recording(kept, 700'000);
  Adapter adapter;
  adapter.SetMode(4);
  adapter.Memory()[0] = 0xE4;
  recording.KeyRead(adapter);
  recording.End(adapter);
  std::vector<std::uint8_t> bytes;
  std::string why;
  ASSERT_TRUE(EncodeGif(kept.frames, PictureSize{}, bytes, why)) << why;
  const DecodedGif gif = Decode(bytes);
  ASSERT_TRUE(gif.ok);
  EXPECT_EQ(gif.Delays(), (std::vector<int>{65535, 70000 - 65535}));
  EXPECT_EQ(gif.frames[1].width * gif.frames[1].height, 1);
  EXPECT_EQ(gif.frames[1].canvas, gif.frames[0].canvas);
}

// --- how a recording ends ------------------------------------------------------------------

TEST(Recording, BreakDuringAKeyReadEndsWithACompleteFile) {
  RecordedMachine m;
  m.Do([](Unit& u) { EnterMode4(u); });
  m.Do([](Unit& u) { DrawCircle(u, 100, 100, 40, 3); });
  m.machine.GetKeyboard().Push(breakKey);
  m.machine.GetConsole().ReadKey();
  EXPECT_EQ(m.exitCode, 255);
  ASSERT_TRUE(m.recorder->Finished());
  const DecodedGif gif = Decode(ReadBytes(m.path));
  ASSERT_TRUE(gif.ok) << gif.error;
  // The circle held by the key read, then the break's "^C" on it.
  ASSERT_EQ(gif.frames.size(), 2u);
  EXPECT_EQ(gif.frames.back().canvas, Scaled(m.machine.GetAdapter().Render(), 320, 200));
  EXPECT_NE(gif.frames[0].canvas, gif.frames[1].canvas);
}

// A display whose person closes it during the third wait.
class ClosingDisplay final : public Display {
 public:
  std::string_view Name() const override { return "closing"; }
  void FrameDue(const Adapter&) override {}
  void WaitForKey(const Adapter&, Keyboard& keyboard) override {
    if (keyboard.Empty()) keyboard.Push(spaceKey);
  }
  void Wait(const Adapter&, Keyboard&, std::uint16_t) override {
    if (++waits == 3) BreakOutsideKeyRead();
  }
  int waits = 0;
};

TEST(Recording, BreakWhileTheProgramDrawsEndsWithACompleteFile) {
  RecordedMachine m({}, std::make_unique<ClosingDisplay>());
  m.Do([](Unit& u) { EnterMode4(u); });
  m.Do([](Unit& u) { SetStepDelay(u, 50); });
  m.Do([](Unit& u) { RevealTurtle(u); });
  for (int i = 0; i < 10; ++i) m.Do([](Unit& u) { TurtleForward(u, 20); });
  EXPECT_EQ(m.exitCode, 255);
  EXPECT_EQ(dynamic_cast<ClosingDisplay&>(*m.display).waits, 3);
  const DecodedGif gif = Decode(ReadBytes(m.path));
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.frames.back().canvas, Scaled(m.machine.GetAdapter().Render(), 320, 200));
}

TEST(Recording, LimitStopsAProgramThatDrawsWithoutWaiting) {
  RecordingOptions options;
  options.limitMilliseconds = 1000;
  RecordedMachine m(options);
  int steps = 0;
  m.Do([](Unit& u) { EnterMode4(u); });
  for (; m.exitCode < 0 && steps < 1000; ++steps) m.Do([](Unit& u) { TurtleForward(u, 1); });
  EXPECT_EQ(m.exitCode, 0);
  // Each step is a picture of its own and has its window frame: 60 of them make the second.
  EXPECT_EQ(steps, 60);
  const DecodedGif gif = Decode(ReadBytes(m.path));
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.TotalDelay(), 100 + 200);
  EXPECT_EQ(gif.frames.back().canvas, Scaled(m.machine.GetAdapter().Render(), 320, 200));
}

TEST(Recording, LimitCutsTheWaitThatReachesIt) {
  RecordingOptions options;
  options.limitMilliseconds = 1000;
  RecordedMachine m(options);
  m.Do([](Unit& u) { EnterMode4(u); });
  m.Do([](Unit& u) { SetStepDelay(u, 300); });
  m.Do([](Unit& u) { RevealTurtle(u); });
  for (int i = 0; i < 10; ++i) m.Do([](Unit& u) { TurtleForward(u, 20); });
  EXPECT_EQ(m.exitCode, 0);
  // The sprite's first picture has the window frame of 1/60 s after the cleared screen; of the
  // fourth wait only the part up to the second is waited.
  EXPECT_THAT(dynamic_cast<WatchingDisplay&>(*m.display).waited,
              ElementsAreArray({300, 300, 300, 83}));
  EXPECT_EQ(Decode(ReadBytes(m.path)).TotalDelay(), 100 + 200);
}

// A recording that holds the most frames, or lasts the longest, that one may is cut: its GIF
// ends with the picture at the cut and is written at once, a line says so, and the run goes on
// unrecorded.
TEST(Recording, FullRecordingIsCutAndTheRunGoesOn) {
  struct Case {
    const char* what;
    std::uint64_t mostFrameBytes;
    std::uint64_t longestMilliseconds;
    const char* says;
    std::size_t frames;  // the cut's frame and the end's included
    int delays;
  };
  const Case cases[] = {
      // Four whole-screen frames of 64,000 pixels pass 200,000 bytes: the fifth, at the cut,
      // and the picture held at the end follow (the cleared screen's hundredth and five fills
      // of three hundredths, then the hold).
      {"frames", 200'000, 60'000, "cut at 200000 bytes of frames, the most", 6, 16 + 200},
      // One second of fills, each of its 30 ms wait, and the picture held at the end.
      {"time", std::uint64_t{64} << 20, 1000, "cut at 1 s, the longest", 33, 100 + 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingOptions options;
    options.mostFrameBytes = c.mostFrameBytes;
    options.longestMilliseconds = c.longestMilliseconds;
    RecordedMachine m(options);
    m.Do([](Unit& u) { EnterMode4(u); });
    ::testing::internal::CaptureStderr();
    int fills = 0;
    for (; fills < 100; ++fills) {
      m.Do([&](Unit& u) { FillViewport(u, static_cast<std::int16_t>(1 + fills % 3)); });
      m.machine.GetConsole().WaitMilliseconds(30);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(said, HasSubstr(c.says));
    EXPECT_THAT(said, HasSubstr("the run goes on unrecorded"));
    EXPECT_EQ(m.exitCode, -1);
    EXPECT_TRUE(m.recorder->Finished());
    const DecodedGif gif = m.End();
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.frames.size(), c.frames);
    EXPECT_EQ(gif.TotalDelay(), c.delays);
  }
}

TEST(Recording, SecondsAsTheSettingsWriteThem) {
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"2", 2000},
      {"0", 0},
      {"0.5", 500},
      {"90.125", 90125},
      {"007", 7000},
      {"86400", 86400000},
      {"86400.001", std::nullopt},
      {"1e3", std::nullopt},
      {"", std::nullopt},
      {".5", std::nullopt},
      {"2.", std::nullopt},
      {"0.1234", std::nullopt},
      {"-1", std::nullopt},
      {"2s", std::nullopt},
      {" 2", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(ParseSeconds(text), expected) << "'" << text << "'";
  }
}

// --- the programs --------------------------------------------------------------------------

TEST(RecordingPrograms, ScriptRecordsTheSameFileTwice) {
  TempDir dir;
  WriteBytes(dir / "steps.script", [] {
    const std::string text = Steps(25, 6);
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }());
  auto record = [&](const std::string& name) {
    const auto result =
        RunProgram(UMO_SCRIPT_PROGRAM,
                   ProgramRun{{"--record", name, "--size", "4:3", "steps.script"}, {}, dir.Path()});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    return ReadBytes(dir / name);
  };
  const std::vector<std::uint8_t> first = record("a.gif");
  EXPECT_EQ(first, record("b.gif"));
  const DecodedGif gif = Decode(first, false);
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.width, 1600);
  EXPECT_EQ(gif.height, 1200);
}

TEST(RecordingPrograms, ScriptStopsAtTheLimitWithACompleteFile) {
  TempDir dir;
  const std::string text = Steps(1000, 30);
  WriteBytes(dir / "slow.script", std::vector<std::uint8_t>(text.begin(), text.end()));
  const auto result = RunProgram(UMO_SCRIPT_PROGRAM,
                                 ProgramRun{{"--record", "slow.gif", "slow.script"},
                                            {{"UMO_RECORD_MAX", "0.5"}, {"UMO_RECORD_HOLD", "1"}},
                                            dir.Path()});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_THAT(result.standardError, HasSubstr("time limit"));
  const DecodedGif gif = Decode(ReadBytes(dir / "slow.gif"));
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.TotalDelay(), 50 + 100);
}

TEST(RecordingPrograms, ScriptRefusesARecordingItCannotWrite) {
  TempDir dir;
  WriteBytes(dir / "s.script", {'E', 'n', 't', 'e', 'r', 'M', 'o', 'd', 'e', '4', '\n'});
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* says;
  };
  const Case cases[] = {
      {{"--record", "missing/r.gif", "--png", "p.png", "s.script"},
       1,
       "cannot write 'missing/r.gif'"},
      {{"--record", "r.gif", "--size", "4x3", "s.script"},
       2,
       "--size: the size must be screen or 4:3"},
      {{"--record", "", "s.script"}, 2, "--record needs a value"},
  };
  for (const Case& c : cases) {
    const auto result = RunProgram(UMO_SCRIPT_PROGRAM, ProgramRun{c.arguments, {}, dir.Path()});
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_THAT(result.standardError, HasSubstr(c.says));
    // Nothing ran, so nothing was written.
    EXPECT_FALSE(std::filesystem::exists(dir / "p.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "r.gif"));
  }
}

// Whether the process has a file open in `dir` whose name is gone: a recording's scratch file,
// made before the run begins.
bool HasScratchFileOpen(pid_t pid, const std::filesystem::path& dir) {
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (target.starts_with(dir.string() + "/") && target.ends_with(" (deleted)")) return true;
  }
  return false;
}

// SIGTERM, SIGHUP and SIGINT end a recorded run as a break does: exit code 255, the recording
// whole up to the signal, and no other file, temporary or not, left.
TEST(RecordingPrograms, EndSignalsEndARunAsABreakDoes) {
  TempDir dir;
  const std::string text = Steps(200, 100);
  WriteBytes(dir / "slow.script", std::vector<std::uint8_t>(text.begin(), text.end()));
  for (const int sent : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sent));
    std::filesystem::remove(dir / "slow.gif");
    ProgramRun run{{"--record", "slow.gif", "slow.script"}, {}, dir.Path()};
    run.watch = [&](pid_t pid) {
      if (!HasScratchFileOpen(pid, dir.Path())) return false;
      ::kill(pid, sent);
      return true;
    };
    const auto result = RunProgram(UMO_SCRIPT_PROGRAM, run);
    EXPECT_EQ(result.exitCode, 255) << result.standardError;
    const DecodedGif gif = Decode(ReadBytes(dir / "slow.gif"));
    ASSERT_TRUE(gif.ok) << gif.error;
    // Well before the end of the script's 40 seconds of waits.
    EXPECT_LT(gif.TotalDelay(), 2000);
    EXPECT_EQ(umo::testing::FileNames(dir.Path()),
              (std::vector<std::string>{"slow.gif", "slow.script"}));
  }
}

// The title program's screen as the adapter shows it, from its snapshot at the end.
RgbImage TitleScreen(const std::vector<std::uint8_t>& screen) {
  Machine m;
  m.GetVideoBios().SetVideoMode(4);
  m.GetVideoBios().SetColorPalette(0, 1);
  m.GetVideoBios().SetColorPalette(1, 1);
  std::copy(screen.begin(), screen.end(), m.GetAdapter().Memory().begin());
  return m.GetAdapter().Render();
}

TEST(RecordingPrograms, TitleRecordsThePictureAndTheTextScreenAfterIt) {
  TempDir dir;
  std::filesystem::copy_file(std::filesystem::path(UMO_SOURCE_DIR) / "assets/umo.pic",
                             dir / "umo.pic");
  const auto result = RunProgram(
      UMO_TITLE_PROGRAM,
      ProgramRun{{}, {{"UMO_RECORD", "title.gif"}, {"UMO_SNAPSHOT", "snap"}}, dir.Path()});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  const DecodedGif gif = Decode(ReadBytes(dir / "title.gif"));
  ASSERT_TRUE(gif.ok) << gif.error;
  // The text screen at the end is 640 pixels across, so the 320-pixel picture is doubled.
  EXPECT_EQ(gif.width, 640);
  ASSERT_GE(gif.frames.size(), 2u);
  const DecodedFrame& title = gif.frames[gif.frames.size() - 2];
  EXPECT_EQ(title.canvas, Scaled(TitleScreen(ReadBytes(dir / "snap.screen")), 640, 200));
  EXPECT_EQ(title.delay, 200);
  EXPECT_THAT(gif.frames.back().canvas, Each(colorRgb[0]));
  EXPECT_EQ(gif.frames.back().colors.size(), 16u);
}

TEST(RecordingPrograms, TitleBreakEndsWithACompleteFileAndNothingElse) {
  TempDir dir;
  std::filesystem::copy_file(std::filesystem::path(UMO_SOURCE_DIR) / "assets/umo.pic",
                             dir / "umo.pic");
  const auto result = RunProgram(UMO_TITLE_PROGRAM, ProgramRun{{},
                                                               {{"UMO_RECORD", "title.gif"},
                                                                {"UMO_KEYS", "ctrl-break"},
                                                                {"UMO_SNAPSHOT", "snap"}},
                                                               dir.Path()});
  EXPECT_EQ(result.exitCode, 255) << result.standardError;
  const DecodedGif gif = Decode(ReadBytes(dir / "title.gif"));
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.width, 320);
  EXPECT_EQ(gif.frames.back().canvas,
            Scaled(TitleScreen(ReadBytes(dir / "snap-end.screen")), 320, 200));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"umo.pic", "title.gif", "snap.screen", "snap.png",
                                          "snap-end.screen", "snap-end.png"}));
}

// A recording takes a few screens of memory however long it is: no allocation of the copy of
// umo-script that refuses any larger than 2 MB grows with it, while the GIF of 12,000 dots
// all over the screen is larger than that.
TEST(RecordingPrograms, LongRecordingTakesAFewScreensOfMemory) {
  TempDir dir;
  std::string text = "EnterMode4\n";
  std::uint32_t random = 1;
  for (int i = 0; i < 12'000; ++i) {
    random = random * 1'103'515'245 + 12'345;
    text += "PutDot " + std::to_string((random >> 8) % 320) + " " +
            std::to_string((random >> 17) % 200) + " " + std::to_string(1 + i % 3) + "\n";
  }
  WriteBytes(dir / "dots.script", std::vector<std::uint8_t>(text.begin(), text.end()));
  const auto result =
      RunProgram(UMO_SCRIPT_BUDGET_PROGRAM, ProgramRun{{"--record", "dots.gif", "dots.script"},
                                                       {{"UMO_TEST_ALLOCATION_LIMIT", "2000000"}},
                                                       dir.Path()});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  const std::vector<std::uint8_t> bytes = ReadBytes(dir / "dots.gif");
  EXPECT_GT(bytes.size(), 2'000'000u);
  EXPECT_TRUE(Decode(bytes, false).ok);
}

// A recording that cannot be written refuses the program before it runs (no snapshot is taken,
// so the title never ran); a setting that can only be left out is named and the program runs.
TEST(RecordingPrograms, SettingsThatCannotBeFollowedAreNamed) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.gif");
  struct Case {
    std::vector<std::pair<std::string, std::string>> environment;
    const char* says;
    int exitCode;
    bool recorded;
  };
  const Case cases[] = {
      {{{"UMO_RECORD", "missing/t.gif"}}, "UMO_RECORD: cannot write 'missing/t.gif'", 1, false},
      {{{"UMO_RECORD", "folder.gif"}},
       "UMO_RECORD: cannot write 'folder.gif': it is a folder",
       1,
       false},
      {{{"UMO_RECORD", "/dev/null"}}, "cannot write '/dev/null': not a regular file", 1, false},
      {{{"UMO_RECORD", "t.png"}}, "UMO_RECORD: 't.png' is named as a PNG picture", 1, false},
      {{{"UMO_RECORD", "t.gif"}, {"UMO_RECORD_HOLD", "two"}}, "UMO_RECORD_HOLD: 'two'", 0, true},
      {{{"UMO_RECORD", "t.gif"}, {"UMO_RECORD_MAX", "0"}}, "UMO_RECORD_MAX: '0'", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::filesystem::remove(dir / "t.gif");
    std::vector<std::pair<std::string, std::string>> environment = c.environment;
    environment.emplace_back("UMO_SNAPSHOT", "snap");
    const auto result = RunProgram(UMO_TITLE_PROGRAM, ProgramRun{{}, environment, dir.Path()});
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_THAT(result.standardError, HasSubstr(c.says));
    EXPECT_EQ(std::filesystem::exists(dir / "t.gif"), c.recorded);
    EXPECT_EQ(std::filesystem::exists(dir / "snap-end.png"), c.recorded);
    std::filesystem::remove(dir / "snap-end.png");
  }
}

// umo-script takes UMO_RECORD in every run, --record in its place; a recording it cannot write
// is refused before the script runs.
TEST(RecordingPrograms, ScriptTakesUmoRecordInEveryRun) {
  TempDir dir;
  WriteBytes(dir / "s.script", {'E', 'n', 't', 'e', 'r', 'M', 'o', 'd', 'e', '4', '\n'});
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::vector<std::string> arguments;
    const char* record;
    int exitCode;
    const char* written;  // the recording made, if any
  };
  const Case cases[] = {
      {{"s.script"}, "plain.gif", 0, "plain.gif"},
      {{"--show", "--no-hold", "s.script"}, "shown.gif", 0, "shown.gif"},
      {{"--record", "option.gif", "s.script"}, "ignored.gif", 0, "option.gif"},
      {{"--png", "p.png", "s.script"}, "folder", 1, nullptr},
      {{"--png", "p.png", "s.script"}, "missing/r.gif", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const auto result = RunProgram(UMO_SCRIPT_PROGRAM,
                                   ProgramRun{c.arguments, {{"UMO_RECORD", c.record}}, dir.Path()});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
    if (c.written != nullptr) {
      EXPECT_TRUE(Decode(ReadBytes(dir / c.written)).ok);
    } else {
      EXPECT_THAT(result.standardError, HasSubstr("UMO_RECORD: cannot write"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "ignored.gif"));
    EXPECT_FALSE(std::filesystem::exists(dir / "p.png"));
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
}

}  // namespace
}  // namespace umo::platform
