// Console text on the graphics screen, from a program built against umo as a package: "SCORE
// 10" at column 0 of row 0 in mode 4 in the text colour it starts with (pixel value 3), and a
// line in pixel value 2 below it. Its key read's screen is compared with a stored one.

#include <umo/umo.hpp>

int main() {
  umo::EnterMode4();
  umo::WriteText("SCORE 10");
  umo::SetTextColour(2);
  umo::MoveCursor(0, 2);
  umo::WriteText("LIVES 3");
  umo::ReadKey();
}
