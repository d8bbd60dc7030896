// A turtle star that runs off the edges of its frame and comes back in from the other side.
//
// The turtle draws a star of ever longer strokes, turning 150 degrees after each. With
// wrap-around on, a stroke that reaches an edge of the viewport goes on from the opposite edge,
// so once the strokes outgrow the frame the star weaves itself into a pattern. The turtle is
// shown and waits a little after each stroke, so the figure grows before your eyes. Any key
// ends the program.

#include <cstdint>
#include <umo/umo.hpp>

int main() {
  using namespace umo;

  EnterMode4();
  SetBackdrop(0);    // black
  SelectPalette(1);  // cyan, magenta, light grey

  // A dotted surround in cyan, then a black frame of 200 by 160 pixels for the star.
  static const FillPattern dots = {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00};
  SetPattern(dots);
  PatternBox(0, 0, 319, 199, 1);
  SetViewport(60, 20, 259, 179);
  FillViewport(0);

  EnableWrap();
  RevealTurtle();
  SetStepDelay(10);
  for (std::int16_t length = 4; length <= 320; length += 4) {
    SetInk(length % 8 == 0 ? 2 : 3);
    TurtleForward(length);
    TurnRightBy(150);
  }

  ReadKey();
}
