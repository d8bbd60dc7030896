// Mode entry, backdrop and palette: GraphState, the BIOS requests and what the adapter shows.

#include <string>
#include <vector>

#include "graphics/heading.h"
#include "tests/fixture.h"

namespace umo::testing {
namespace {

// Checks how entering a mode, setting the backdrop and selecting a palette change the graphics
// state, the screen bytes and the requests to the machine. Two builders give the state expected
// after entry, and whole GraphState objects are compared, so a value left from an earlier mode
// shows. The UnitTest cases share the fixture's unit, state, screen and machine. The ModeEntry
// cases build a Unit on RecordingServices, which logs requests as strings in call order and can
// report a mode that was not requested.
GraphState FourColourEntered() {
  GraphState s;
  // The only field set here: a default GraphState has 1 in it, and entry to a four-colour mode
  // must make it 0.
  s.colorSelect = 0x00;
  return s;
}

// Lists what a 640-pixel mode changes in a default state. With one bit per pixel a byte holds
// eight pixels, hence shift 3 and mask 7: column 319 is in byte 319 >> 3 = 39 at position 319 & 7
// = 7.
GraphState TwoColourEntered() {
  GraphState s;
  s.turtleX = {0x8000, 319};
  s.viewRight = s.screenMaxX = 639;
  StateCaches::ColumnShift(s) = 3;
  s.pixelInByteMask = 7;
  s.bitsPerPixel = 1;
  s.colorMask = 1;
  StateCaches::PixelClearMask(s) = 0xFE;
  s.inkColor = 1;
  s.homeX = 319;
  s.colorSelect = 0x0F;
  return s;
}

TEST(GraphStateStart, IsTheFourColourSetWithColorSelectOne) {
  GraphState s;
  GraphState expected = FourColourEntered();
  expected.colorSelect = 1;
  EXPECT_EQ(s, expected);
  EXPECT_EQ(s.patternRef, &solidPattern);
}

// Disturbs every field that mode entry resets, and the sprite fields that it keeps.
void Disturb(Unit& unit) {
  GraphState& s = unit.state;
  SetViewport(unit, 10, 10, 40, 40);
  s.turtleX = {1, 2};
  s.turtleY = {3, 4};
  s.inkColor = 9;
  s.modeFlags = penLifted | wrapEnabled | turtleStep | pointWrapped;
  // Static because the state keeps a pointer to it after this function has returned.
  static const FillPattern pattern{};
  s.patternRef = &pattern;
  ApplyHeading(s, 200);
  s.stepDelay = 77;
  s.colorSelect = 0x35;
  s.ColorMap[5] = 99;
  // Not zero, so that the later check for a cleared screen can fail.
  unit.screen.fill(0xA5);
}

TEST_F(UnitTest, EveryModeEntryResetsTheState) {
  struct Row {
    const char* name;
    void (*enter)(Unit&);
    std::uint8_t mode;
    GraphState expected;
  };
  const Row table[] = {{"mode 4", EnterMode4, 4, FourColourEntered()},
                       {"mode 5", EnterMode5, 5, FourColourEntered()},
                       {"mode 6", EnterMode6, 6, TwoColourEntered()}};
  for (const Row& r : table) {
    SCOPED_TRACE(r.name);
    Disturb(unit);
    // The sprite's own fields survive mode entry.
    state.shapeFlags = 5;
    state.savedCount = 12;
    state.savedUnder[3] = 0x42;
    GraphState expected = r.expected;
    expected.shapeFlags = 5;
    expected.savedCount = 12;
    expected.savedUnder[3] = 0x42;
    // Taken from the live state before entry runs, so the comparison demands that entry leaves
    // this reference as it was.
    StateCaches::ShapeRef(expected) = StateCaches::ShapeRef(state);
    r.enter(unit);
    EXPECT_EQ(state, expected);
    EXPECT_EQ(Mode(), r.mode);
    EXPECT_EQ(machine.ReadLowMemory(platform::videoModeAddress), r.mode);
    EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](auto b) { return b == 0; }));
    EXPECT_FALSE(machine.GetConsole().DirectVideo());
  }
}

// Bits 4 and 5 of the equipment byte hold the initial video mode, and binary 10 there means
// 80-column colour. Entry must change just these two: 0xFF becomes 0xEF, and 0x10 becomes 0x20.
TEST_F(UnitTest, ModeEntrySelectsTheColourAdapterInTheEquipmentList) {
  machine.WriteLowMemory(platform::equipmentListAddress, 0xFF);
  EnterMode4(unit);
  EXPECT_EQ(machine.ReadLowMemory(platform::equipmentListAddress), 0xEF);
  machine.WriteLowMemory(platform::equipmentListAddress, 0x10);
  EnterMode6(unit);
  EXPECT_EQ(machine.ReadLowMemory(platform::equipmentListAddress), 0x20);
}

// A machine that records what the unit asks of it, and can report another mode than the one
// requested.
class RecordingServices final : public platform::Services {
 public:
  // Mutable because the const ReadLowMemory has to log too.
  mutable std::vector<std::string> calls;
  // A negative value means that the mode last set is reported.
  int reportedMode = -1;

  ScreenImage& ScreenMemory() override { return screen_; }
  std::uint8_t ReadLowMemory(platform::RealAddress a) const override {
    calls.push_back("read " + std::to_string(a.offset));
    if (a.offset == platform::videoModeAddress.offset && reportedMode >= 0) {
      return static_cast<std::uint8_t>(reportedMode);
    }
    // The low byte of the offset picks the cell, so offsets 256 apart share one.
    return low_[a.offset & 0xFF];
  }
  void WriteLowMemory(platform::RealAddress a, std::uint8_t v) override {
    calls.push_back("write " + std::to_string(a.offset) + "=" + std::to_string(v));
    low_[a.offset & 0xFF] = v;
  }
  void SetVideoMode(std::uint8_t mode) override {
    calls.push_back("mode " + std::to_string(mode));
    // 0x49 is the BIOS's current-mode byte; storing the mode there lets the unit's later read find
    // it.
    if (reportedMode < 0) low_[0x49] = mode;
  }
  void SetColorPalette(std::uint8_t bh, std::uint8_t bl) override {
    calls.push_back((bh ? "palette " : "colour ") + std::to_string(bl));
  }
  void SetDirectVideo(bool on) override { calls.push_back(on ? "direct on" : "direct off"); }
  void WaitMilliseconds(std::uint16_t ms) override {
    calls.push_back("wait " + std::to_string(ms));
  }
  void OperationEnded() override {}

 private:
  ScreenImage screen_{};
  std::array<std::uint8_t, 256> low_{};
};

// The log must match exactly, so an extra or reordered request fails. Offset 16 is the equipment
// byte, which starts as 0 and becomes 32 (0x20) before the mode is set; offset 73 (0x49) is the
// mode byte, read back before the colour is sent.
TEST(ModeEntry, AsksTheMachineInOrder) {
  RecordingServices machine;
  Unit unit(machine);
  EnterMode6(unit);
  const std::vector<std::string> expected = {"direct off", "read 16", "write 16=32", "mode 6",
                                             "palette 0",  "read 73", "colour 15"};
  EXPECT_EQ(machine.calls, expected);
}

// The requested mode must not decide the geometry: asking for 4 while 6 is reported gives 640
// columns, and a reported 3 gives the four-colour values.
TEST(ModeEntry, GeometryFollowsTheReportedMode) {
  RecordingServices machine;
  Unit unit(machine);
  machine.reportedMode = 6;
  EnterMode4(unit);
  EXPECT_EQ(unit.state.screenMaxX, 639);
  EXPECT_EQ(unit.state.colorSelect, 0x0F);
  machine.reportedMode = 3;
  EnterMode6(unit);
  EXPECT_EQ(unit.state.screenMaxX, 319);
  EXPECT_EQ(unit.state.colorMask, 3);
}

// The low byte of the argument counts, so 256 acts as 0. In mode 4, values from 2 up are bright
// and lose 2: 9 selects palette 7. In modes 5 and 6, values from 1 up are bright and lose 1: 9
// selects 8. Bright means bit 4 of colorSelect.
TEST_F(UnitTest, SelectPaletteRequests) {
  struct Row {
    std::int16_t argument;
    std::uint8_t mode4Palette;
    bool mode4Bright;
    std::uint8_t otherPalette;
    bool otherBright;
  };
  const Row table[] = {{0, 0, false, 0, false},     {1, 1, false, 0, true},   {2, 0, true, 1, true},
                       {3, 1, true, 2, true},       {4, 2, true, 3, true},    {9, 7, true, 8, true},
                       {255, 253, true, 254, true}, {256, 0, false, 0, false}};
  using Enter = void (*)(Unit&);
  for (Enter enter : std::array<Enter, 3>{EnterMode4, EnterMode5, EnterMode6}) {
    enter(unit);
    const bool mode4 = Mode() == 4;
    for (const Row& r : table) {
      SCOPED_TRACE(::testing::Message() << "mode " << int{Mode()} << " palette " << r.argument);
      // Bit 4 starts clear in each row, so a bright row cannot pass its intensity on to the next.
      state.colorSelect = 0x0F;
      SelectPalette(unit, r.argument);
      const auto& bios = machine.GetVideoBios();
      EXPECT_EQ(bios.LastPalette(), mode4 ? r.mode4Palette : r.otherPalette);
      const bool bright = mode4 ? r.mode4Bright : r.otherBright;
      EXPECT_EQ(state.colorSelect, bright ? 0x1F : 0x0F);
      EXPECT_EQ(bios.LastColor(), state.colorSelect);
    }
  }
}

// Each step builds on the value the one before left. A backdrop below 16 replaces the low four
// bits and keeps the higher ones: 0x1F then 1 gives 0x11.
TEST_F(Mode4Test, SetBackdropSequences) {
  SetBackdrop(unit, 0x1F);
  EXPECT_EQ(state.colorSelect, 0x1F);
  SetBackdrop(unit, 1);
  EXPECT_EQ(state.colorSelect, 0x11);  // the intensity stays on
  // Palette 1 is not bright in mode 4, so bit 4 goes and 0x11 becomes 0x01.
  SelectPalette(unit, 1);
  EXPECT_EQ(state.colorSelect, 0x01);
  SetBackdrop(unit, 0x25);
  EXPECT_EQ(state.colorSelect, 0x25);
  SetBackdrop(unit, 3);
  EXPECT_EQ(state.colorSelect, 0x23);  // bit 5 stays until the next mode entry
  SelectPalette(unit, 0);
  EXPECT_EQ(state.colorSelect, 0x23);
  EnterMode4(unit);
  EXPECT_EQ(state.colorSelect, 0x00);
  SetBackdrop(unit, 16 + 256);  // only the low byte counts
  EXPECT_EQ(state.colorSelect, 0x10);
  EXPECT_EQ(machine.GetVideoBios().LastColor(), 0x10);
}

TEST_F(UnitTest, BackdropAndPaletteDoNotTouchScreenOrSprite) {
  EnterMode4(unit);
  // 0x1B is binary 00 01 10 11, so each screen byte holds the four pixel values once.
  screen.fill(0x1B);
  const GraphState before = state;
  SetBackdrop(unit, 4);
  SelectPalette(unit, 3);
  EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](auto b) { return b == 0x1B; }));
  EXPECT_EQ(state.modeFlags, before.modeFlags);
  EXPECT_EQ(state.turtleX, before.turtleX);
}

TEST_F(UnitTest, ADrawingIsGoneAfterModeEntry) {
  EnterMode4(unit);
  screen[100] = 0xFF;
  state.modeFlags = turtleVisible;
  EnterMode5(unit);
  EXPECT_EQ(screen[100], 0);
  EXPECT_FALSE(state.Flag(turtleVisible));
}

}  // namespace
}  // namespace umo::testing
