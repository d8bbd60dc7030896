// Operation sequences decoded from bytes, in all three modes, with the unit's promises checked
// after every operation:
// - the viewport lies on the screen and is at least 2 by 2 pixels;
// - the geometry is the one of the mode in force;
// - heading, its sine, cosine and signs belong together;
// - the 192 bytes after each bank's last row are never written, except by a mode entry;
// - DrawArc leaves the turtle, and all of GraphState but the bytes under the sprite, exactly
//   as it was;
// - console text keeps its cursor on the screen and, like every drawing, to the shown rows.
// Screen memory sits between no-access pages, so a stray access faults at once.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzzers/fuzz_support.h"
#include "graphics/heading.h"

namespace umo::fuzz {
namespace {

// Coordinates and sizes: mostly near the screen, where the drawing happens, and now and then
// any 16-bit value, where the wraps and the cuts are.
std::int16_t Coordinate(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return data.ConsumeIntegral<std::int16_t>();
    case 1:
      return data.ConsumeIntegralInRange<std::int16_t>(-8, 8);
    default:
      return data.ConsumeIntegralInRange<std::int16_t>(-40, 680);
  }
}
std::int16_t Small(FuzzedDataProvider& data) {
  return data.ConsumeBool() ? data.ConsumeIntegral<std::int16_t>()
                            : data.ConsumeIntegralInRange<std::int16_t>(-400, 400);
}
std::int16_t Colour(FuzzedDataProvider& data) {
  return data.ConsumeBool() ? data.ConsumeIntegralInRange<std::int16_t>(0, 3)
                            : data.ConsumeIntegral<std::int16_t>();
}

UMO_FUZZ_CHECK void CheckState(const GraphState& s, std::uint8_t mode) {
  Check(s.viewLeft >= 0 && s.viewBottom >= 0 && s.viewRight <= s.screenMaxX && s.viewTop <= 199,
        "the viewport left the screen");
  Check(s.viewRight - s.viewLeft >= 1 && s.viewTop - s.viewBottom >= 1,
        "the viewport is smaller than 2 by 2");
  const bool two = mode == 6;
  Check(s.screenMaxX == (two ? 639 : 319) && StateCaches::ColumnShift(s) == (two ? 3 : 2) &&
            s.pixelInByteMask == (two ? 7 : 3) && s.bitsPerPixel == (two ? 1 : 2) &&
            s.colorMask == (two ? 1 : 3) &&
            StateCaches::PixelClearMask(s) == static_cast<std::uint8_t>(~s.colorMask),
        "the geometry is not the mode's");
  Check(s.heading >= 0 && s.heading < 360, "the heading is outside 0..359");
  GraphState fresh = s;
  ApplyHeading(fresh, s.heading);
  Check(fresh.headingSine == s.headingSine && fresh.headingCosine == s.headingCosine &&
            fresh.headingSigns == s.headingSigns,
        "the heading's sine, cosine and signs do not belong to it");
  Check((s.modeFlags & 0xE0) == 0, "modeFlags bits 5 to 7 are set");
}

}  // namespace
}  // namespace umo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace umo;
  using namespace umo::fuzz;
  FuzzedDataProvider data(bytes, size);
  FuzzMachine m;
  Unit& unit = m.unit;
  ScreenImage& screen = m.machine.GetAdapter().Memory();

  // The caller's memory: a pattern (kept by reference) and a block for the whole screen.
  FillPattern pattern{};
  std::vector<std::uint8_t> block(16006);

  std::uint8_t marker = 0;
  auto enter = [&](int mode) {
    if (mode == 4) EnterMode4(unit);
    if (mode == 5) EnterMode5(unit);
    if (mode == 6) EnterMode6(unit);
    // A mode entry clears the screen; the unshown bytes then get values that no drawing
    // would write by chance, so that a write of any value shows.
    marker = static_cast<std::uint8_t>(marker + 37);
    MarkUnshownBytes(screen, marker);
  };
  enter(data.ConsumeIntegralInRange(4, 6));
  for (auto& b : pattern) b = data.ConsumeIntegral<std::uint8_t>();

  for (int step = 0; step < 64 && data.remaining_bytes() > 0; ++step) {
    GraphState& s = unit.state;
    switch (data.ConsumeIntegralInRange(0, 43)) {
      case 0:
        enter(4);
        break;
      case 1:
        enter(5);
        break;
      case 2:
        enter(6);
        break;
      case 3:
        SetBackdrop(unit, Colour(data));
        break;
      case 4:
        SelectPalette(unit, Colour(data));
        break;
      case 5: {
        const auto x = Coordinate(data), y = Coordinate(data);
        CenterViewport(unit, x, y, Small(data), Small(data));
        break;
      }
      case 6: {
        const auto x1 = Coordinate(data), y1 = Coordinate(data);
        SetViewport(unit, x1, y1, Coordinate(data), Coordinate(data));
        break;
      }
      case 7:
        SetInk(unit, Colour(data));
        break;
      case 8: {
        const auto c0 = Colour(data), c1 = Colour(data), c2 = Colour(data);
        SetColorMap(unit, c0, c1, c2, Colour(data));
        break;
      }
      case 9: {
        const auto x = Coordinate(data), y = Coordinate(data);
        PutDot(unit, x, y, Colour(data));
        break;
      }
      case 10: {
        const auto x = Coordinate(data);
        const std::int16_t value = ReadDot(unit, x, Coordinate(data));
        Check(value >= -1 && value <= s.colorMask, "ReadDot gave a value the mode cannot hold");
        break;
      }
      case 11: {
        const auto x1 = Coordinate(data), y1 = Coordinate(data), x2 = Coordinate(data);
        DrawSegment(unit, x1, y1, x2, Coordinate(data), Colour(data));
        break;
      }
      case 12:
        FillViewport(unit, Colour(data));
        break;
      case 13:
        ClearViewport(unit);
        break;
      case 14:
        for (auto& b : pattern) b = data.ConsumeIntegral<std::uint8_t>();
        SetPattern(unit, pattern);
        break;
      case 15: {
        const auto x1 = Coordinate(data), y1 = Coordinate(data), x2 = Coordinate(data);
        PatternBox(unit, x1, y1, x2, Coordinate(data), Colour(data));
        break;
      }
      case 16: {
        const auto x = Coordinate(data), y = Coordinate(data), fill = Colour(data);
        FloodFill(unit, x, y, fill, Colour(data));
        break;
      }
      case 17: {
        const auto x = Coordinate(data), y = Coordinate(data), r = Small(data);
        DrawCircle(unit, x, y, r, Colour(data));
        break;
      }
      case 18: {
        const auto x = Coordinate(data), y = Coordinate(data), angle = Small(data), r = Small(data);
        const auto colour = Colour(data);
        const GraphState before = s;
        DrawArc(unit, x, y, angle, r, colour);
        Check(s.turtleX == before.turtleX && s.turtleY == before.turtleY &&
                  s.heading == before.heading && s.headingSine == before.headingSine &&
                  s.headingCosine == before.headingCosine && s.headingSigns == before.headingSigns,
              "DrawArc moved or turned the turtle");
        // Only the screen bytes the sprite keeps from under itself may differ: the arc may
        // have been drawn where the sprite stands.
        GraphState after = s;
        after.savedUnder = before.savedUnder;
        if (!(after == before)) {
          std::fprintf(stderr, "before: %s\nafter:  %s\n",
                       FormatFields(before, StateFields::all).c_str(),
                       FormatFields(s, StateFields::all).c_str());
          Fail("DrawArc changed GraphState");
        }
        break;
      }
      case 19: {
        const auto x1 = Coordinate(data), y1 = Coordinate(data), x2 = Coordinate(data);
        GrabPicture(unit, block, x1, y1, x2, Coordinate(data));
        break;
      }
      case 20: {
        const auto x = Coordinate(data);
        StampPicture(unit, block, x, Coordinate(data));
        break;
      }
      case 21:
        TurtleHome(unit);
        break;
      case 22: {
        const auto x = Coordinate(data);
        PlaceTurtle(unit, x, Coordinate(data));
        break;
      }
      case 23:
        TurtleSkip(unit, Small(data));
        break;
      case 24:
        TurtleForward(unit, Small(data));
        break;
      case 25:
        TurtleBackward(unit, Small(data));
        break;
      case 26:
        TurnLeftBy(unit, Small(data));
        break;
      case 27:
        TurnRightBy(unit, Small(data));
        break;
      case 28:
        SetCompassHeading(unit, Small(data));
        break;
      case 29:
        TurtleXPos(unit);
        break;
      case 30:
        TurtleYPos(unit);
        break;
      case 31: {
        const std::int16_t heading = CompassHeading(unit);
        Check(heading >= 0 && heading < 360, "CompassHeading is outside 0..359");
        break;
      }
      case 32:
        LowerPen(unit);
        break;
      case 33:
        LiftPen(unit);
        break;
      case 34:
        SetStepDelay(unit, Small(data));
        break;
      case 35:
        EnableWrap(unit);
        break;
      case 36:
        DisableWrap(unit);
        break;
      case 37:
        TurtleShown(unit);
        break;
      case 38:
        ConcealTurtle(unit);
        break;
      case 39:
        RevealTurtle(unit);
        break;
      // The console's text, which draws into screen memory too: controls, scrolling and bytes
      // without a glyph among the characters.
      case 40: {
        const std::string text = data.ConsumeRandomLengthString(120);
        WriteText(unit, text);
        break;
      }
      case 41: {
        const auto column = Small(data);
        MoveCursor(unit, column, Small(data));
        break;
      }
      case 42:
        SetTextColour(unit, Colour(data));
        break;
      case 43:
        ClearText(unit);
        break;
    }
    Check(CursorColumn(unit) >= 0 && CursorColumn(unit) < (s.screenMaxX + 1) / 8 &&
              CursorRow(unit) >= 0 && CursorRow(unit) < 25,
          "the cursor left the screen");
    unit.services.OperationEnded();
    CheckState(s, m.machine.GetAdapter().Mode());
    Check(UnshownBytesAre(screen, marker), "a byte after a bank's last row was written");
  }
  return 0;
}
