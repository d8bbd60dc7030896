// Circles, arcs and flood fills in the 640 by 200 two-colour mode.
//
// On the left, rings of circles whose every other band is flood-filled; on the right, a flower
// of six petals, each petal two arcs that leave the centre along the turtle's heading; across
// the bottom, a chain of half circles. Any key ends the program.

#include <cstdint>
#include <umo/umo.hpp>

int main() {
  using namespace umo;

  EnterMode6();     // white on black
  SetBackdrop(14);  // yellow on black

  // Target rings: circles 12 pixels apart, and every other band between them filled.
  constexpr std::int16_t cx = 160;
  constexpr std::int16_t cy = 85;
  for (std::int16_t r = 12; r <= 84; r += 12) DrawCircle(cx, cy, r, 1);
  FloodFill(cx, cy, 1, 1);
  for (std::int16_t x = cx + 30; x <= cx + 78; x += 24) FloodFill(x, cy, 1, 1);

  // A flower: each petal leaves the centre on a heading, an arc out turning right and an arc
  // back turning left, 60 degrees further round. The turtle itself never moves.
  constexpr std::int16_t fx = 460;
  constexpr std::int16_t fy = 90;
  for (std::int16_t heading = -30; heading < 330; heading += 60) {
    SetCompassHeading(heading);
    DrawArc(fx, fy, 60, 70, 1);
    TurnRightBy(60);
    DrawArc(fx, fy, -60, 70, 1);
  }
  DrawCircle(fx, fy, 8, 1);
  FloodFill(fx, fy, 1, 1);

  // A chain of half circles along the bottom, the turtle heading up at each start point.
  SetCompassHeading(0);
  for (std::int16_t x = 20; x < 620; x += 40) DrawArc(x, 192, 180, 20, 1);

  ReadKey();
}
