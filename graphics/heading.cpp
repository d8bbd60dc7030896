#include "graphics/heading.h"

namespace umo {

std::uint16_t SineOf(int angle) {
  if (angle >= 180) angle -= 180;
  if (angle > 90) angle = 180 - angle;
  return sineTable[static_cast<std::size_t>(angle)];
}

void ApplyHeading(GraphState& s, int angle) {
  int h = angle % 360;  // truncated: the remainder has the sign of the angle
  if (h < 0) h += 360;
  s.heading = Narrow<std::int16_t>(h);
  s.headingSine = SineOf(h);
  s.headingCosine = SineOf(h <= 90 ? 90 - h : 450 - h);
  s.headingSigns = quadrantSigns[static_cast<std::size_t>(h / 90)];
}

void TurnBy(GraphState& s, int angle) {
  ApplyHeading(s, s.heading + angle);
}

void SetTurtleAt(GraphState& s, std::int16_t x, std::int16_t y) {
  s.turtleX = {0x8000, x};
  s.turtleY = {0x8000, y};
}

void HomeTurtle(GraphState& s) {
  // The viewport lies on the screen, so neither sum can overflow.
  s.homeX = Narrow<std::int16_t>((s.viewLeft + s.viewRight) / 2);
  s.homeY = Narrow<std::int16_t>((s.viewBottom + s.viewTop + 1) / 2);
  SetTurtleAt(s, s.homeX, s.homeY);
  ApplyHeading(s, 90);
}

}  // namespace umo
