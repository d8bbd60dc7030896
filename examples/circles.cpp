// Circles, arcs and flood fills in the 640 by 200 two-colour mode.
//
// On the left, rings of circles whose every other band is flood-filled; on the right, a flower
// of six petals, each petal two arcs that leave the centre along the turtle's heading; across
// the bottom, a chain of half circles. Any key ends the program.

#include <umo/umo.hpp>

#include <cstdint>

namespace {

std::int16_t I(int value) { return static_cast<std::int16_t>(value); }

}  // namespace

int main() {
  using namespace umo;

  EnterMode6();     // white on black
  SetBackdrop(14);  // yellow on black

  // Target rings: circles 12 pixels apart, and every other band between them filled.
  const int cx = 160;
  const int cy = 85;
  for (int r = 12; r <= 84; r += 12) DrawCircle(I(cx), I(cy), I(r), 1);
  FloodFill(I(cx), I(cy), 1, 1);
  for (int r = 30; r <= 78; r += 24) FloodFill(I(cx + r), I(cy), 1, 1);

  // A flower: each petal leaves the centre on a heading and comes back to it, an arc out and
  // an arc back, 60 degrees apart. The turtle itself never moves.
  const int fx = 460;
  const int fy = 90;
  for (int petal = 0; petal < 6; ++petal) {
    SetCompassHeading(I(60 * petal - 30));
    DrawArc(I(fx), I(fy), 60, 70, 1);
    SetCompassHeading(I(60 * petal + 30));
    DrawArc(I(fx), I(fy), -60, 70, 1);
  }
  DrawCircle(I(fx), I(fy), 8, 1);
  FloodFill(I(fx), I(fy), 1, 1);

  // A chain of half circles along the bottom, the turtle heading up at each start point.
  SetCompassHeading(0);
  for (int x = 20; x < 620; x += 40) DrawArc(I(x), 192, 180, 20, 1);

  ReadKey();
}
