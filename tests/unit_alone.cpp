// The unit over a machine of the program's own, linked with the unit's library alone: no
// emulated machine, no display, no SDL2 and no libpng. Exits with 0 when the drawing landed in
// the program's memory as the adapter lays it out.

#include <cstdio>
#include <umo/unit.hpp>
#include <vector>

namespace {

// Just enough machine for the unit: screen memory, and a video mode byte that follows the
// mode set. Its console is the one Services gives by default.
class BareMachine final : public umo::platform::Services {
 public:
  umo::ScreenImage& ScreenMemory() override { return memory; }
  std::uint8_t ReadLowMemory(umo::platform::RealAddress address) const override {
    return address.segment == umo::platform::videoModeAddress.segment &&
                   address.offset == umo::platform::videoModeAddress.offset
               ? mode
               : 0;
  }
  void WriteLowMemory(umo::platform::RealAddress, std::uint8_t) override {}
  void SetVideoMode(std::uint8_t newMode) override {
    mode = newMode;
    memory.fill(0);
  }
  void SetColorPalette(std::uint8_t, std::uint8_t) override {}
  void SetDirectVideo(bool) override {}
  void WaitMilliseconds(std::uint16_t) override {}
  void OperationEnded() override {}

  umo::ScreenImage memory{};
  std::uint8_t mode = 3;
};

// A program reads its unit's state, but not the caches the unit keeps for itself; nor do the
// public headers name the unit's constants or the title program's byte in low memory (were
// they to, the names below would be ambiguous and this file would not compile).
template <typename State>
concept SeesCaches = requires(State s) {
  s.columnShift;
}
|| requires(State s) {
  s.pixelClearMask;
}
|| requires(State s) {
  s.shapeRef;
};
static_assert(!SeesCaches<umo::GraphState>);
static_assert(requires(umo::GraphState s) {
  s.turtleX.integer;
  s.inkColor;
  s.ColorMap[0];
  s.savedUnder[0];
});
namespace mine {
inline constexpr int savedUnderSize = 1;
inline constexpr int skipMarkerAddress = 2;
}  // namespace mine
constexpr int OwnNames() {
  using namespace umo;
  using namespace umo::platform;
  using namespace mine;
  return savedUnderSize + skipMarkerAddress;
}
static_assert(OwnNames() == 3);

int failures = 0;

void Expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "unit alone: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  BareMachine machine;
  machine.memory.fill(0x5A);
  umo::Unit unit(machine);

  umo::EnterMode4(unit);
  Expect(machine.mode == 4 && machine.memory[0] == 0, "mode entry sets mode 4 and clears");
  // The top-left pixel in colour 2, the fourth pixel of the second row (bank 1) in colour 3.
  umo::PutDot(unit, 0, 0, 2);
  umo::PutDot(unit, 3, 1, 3);
  Expect(machine.memory[0] == 0b10'00'00'00, "top-left pixel in the high bits of byte 0");
  Expect(machine.memory[8192] == 0b00'00'00'11, "second row in bank 1");
  Expect(umo::ReadDot(unit, 3, 1) == 3 && umo::ReadDot(unit, -1, 0) == -1, "ReadDot");

  umo::EnterMode6(unit);
  umo::DrawSegment(unit, 8, 199, 15, 199, 1);  // the bottom row's second byte
  Expect(machine.memory[8192 + 99 * 80 + 1] == 0xFF, "mode 6 line along the bottom row");
  Expect(umo::TurtleXPos(unit) == 0 && umo::TurtleYPos(unit) == 0, "turtle at home");

  // Console text by the defaults: the BIOS draws the glyph of 'I' (its stem in column 3) at
  // the top-left; this machine keeps no cursor, so every character goes there.
  umo::EnterMode4(unit);
  umo::WriteText(unit, "I");
  Expect(machine.memory[1 * 8192] == 0b00'00'00'11, "console text drawn by the BIOS defaults");
  Expect(!umo::KeyWaiting(unit) && umo::ReadKey(unit) == ' ', "no key waits on this machine");
  std::vector<std::uint32_t> frame(umo::shownFramePixels);
  Expect(umo::ShownFrame(unit, frame) == 320 && frame[3] == 0xAA5500 && frame[7] == 0,
         "the frame as shown");

  if (failures == 0) std::puts("unit alone: drawn as laid out");
  return failures == 0 ? 0 : 1;
}
