// A program that uses all forty operations of <umo/umo.hpp> as plain calls, and the two
// console calls, and checks what they did through the operations that report.

#include <cstdint>
#include <cstdio>
#include <umo/umo.hpp>
#include <vector>

namespace {

// Runs the operations as one long sequence on a single shared screen, so each check relies on what
// earlier calls drew, set or restored. Expect reports a failed check and counts it here without
// stopping, and main turns the count into the exit status. Dots are addressed from the viewport's
// top left with y downwards, while the turtle counts from its home with y upwards.
int failures = 0;

void Expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "forty: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  using namespace umo;

  EnterMode6();
  EnterMode5();
  EnterMode4();
  SetBackdrop(1);
  SelectPalette(1);
  // User (0, 0) is screen (20, 10); the home is internal (159, 100).
  SetViewport(20, 10, 299, 189);

  PutDot(0, 0, 3);
  Expect(ReadDot(0, 0) == 3 && ReadDot(-1, 0) == -1, "a dot, and nothing outside the viewport");
  // The value 255 sends the dot already there through the map: the 3 drawn above picks the last
  // entry, 0.
  SetColorMap(1, 2, 3, 0);
  PutDot(0, 0, 255);
  Expect(ReadDot(0, 0) == 0, "a mapped colour turns 3 into 0");
  // Back to the identity map, or later colours would come out changed.
  SetColorMap(0, 1, 2, 3);
  SetInk(2);

  DrawSegment(0, 5, 40, 5, 1);
  Expect(ReadDot(20, 5) == 1, "a segment");
  FillViewport(0);
  Expect(ReadDot(20, 5) == 0, "the viewport filled");

  // A checkerboard: the bottom row takes pattern byte 7, the top row byte 0.
  static const FillPattern checker = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  SetPattern(checker);
  // The highest bit is the leftmost column: 0xAA colours column 0 of the top row, 0x55 skips it in
  // the bottom row.
  PatternBox(0, 0, 7, 7, 3);
  Expect(ReadDot(0, 7) == 0 && ReadDot(1, 7) == 3 && ReadDot(0, 0) == 3, "a pattern box");

  DrawSegment(10, 20, 30, 20, 1);
  DrawSegment(30, 20, 30, 40, 1);
  DrawSegment(30, 40, 10, 40, 1);
  DrawSegment(10, 40, 10, 20, 1);
  // The four segments must close the box, or the fill would leak out to (50, 30).
  FloodFill(20, 30, 2, 1);
  Expect(ReadDot(20, 30) == 2 && ReadDot(29, 39) == 2 && ReadDot(50, 30) == 0, "a flood fill");

  DrawCircle(100, 60, 20, 3);
  Expect(ReadDot(100, 40) == 3 && ReadDot(80, 60) == 3 && ReadDot(100, 60) == 0, "a circle");
  DrawArc(150, 100, 90, 10, 1);  // a quarter circle turning right around (160, 100)
  Expect(ReadDot(150, 100) == 1 && ReadDot(160, 90) == 1, "an arc");

  std::vector<std::uint8_t> block(PictureBlockBytes(8, 8));
  GrabPicture(block, 0, 0, 7, 7);
  // The position given is the bottom left corner, so the 8 by 8 block covers rows 100 to 107.
  StampPicture(block, 200, 107);
  Expect(ReadDot(200, 100) == 3 && ReadDot(201, 107) == 3 && ReadDot(200, 107) == 0,
         "a picture block stamped elsewhere");

  TurtleHome();
  Expect(TurtleXPos() == 0 && TurtleYPos() == 0 && CompassHeading() == 0, "the turtle at home");
  PlaceTurtle(10, 20);
  SetCompassHeading(90);
  TurtleForward(10);
  Expect(TurtleXPos() == 20 && TurtleYPos() == 20 && CompassHeading() == 90, "ten steps east");
  // Turtle y 20 is internal row 120, screen row 199 - 120 = 79, viewport row 69.
  Expect(ReadDot(155, 69) == 2, "the track in the ink");
  TurtleBackward(5);
  TurnLeftBy(90);
  Expect(CompassHeading() == 0, "a left turn");
  TurnRightBy(180);
  TurtleSkip(10);
  Expect(TurtleXPos() == 15 && TurtleYPos() == 10 && CompassHeading() == 180, "a skip south");
  LiftPen();
  TurtleForward(5);
  Expect(TurtleYPos() == 5 && ReadDot(154, 84) == 0, "no track with the pen up");
  LowerPen();
  // A move of no steps still marks the turtle's own dot.
  TurtleForward(0);
  Expect(ReadDot(154, 84) == 2, "the pen down again");

  SetStepDelay(1);
  EnableWrap();
  TurtleForward(300);  // from internal row 105 down by 300, folded into rows 10 to 189
  // 105 - 300 = -195; adding the height 180 twice gives row 165, which is 65 above home.
  Expect(TurtleYPos() == 65, "a step wrapped around the viewport");
  DisableWrap();

  RevealTurtle();
  Expect(TurtleShown(), "the sprite shown");
  ConcealTurtle();
  Expect(!TurtleShown(), "the sprite hidden");

  ClearViewport();
  Expect(TurtleXPos() == 0 && ReadDot(20, 30) == 0, "the viewport cleared, the turtle home");
  CenterViewport(160, 100, 100, 50);  // screen columns 111 to 210
  Expect(ReadDot(99, 0) == 0 && ReadDot(100, 0) == -1, "a centred viewport");

  WaitMilliseconds(1);
  Expect(ReadKey() == ' ', "a headless key read with no keys queued gives space");
  if (failures == 0) std::puts("forty: all forty operations did as asked");
  return failures == 0 ? 0 : 1;
}
