// A ball bouncing over a brick wall, moved the way programs moved sprites on this adapter:
// save the wall under the ball with GrabPicture, stamp the ball with StampPicture, and stamp
// the saved wall back before the next move. At every bounce the colour map swaps the ball's
// two colours while it is stamped. Any key ends the program.

#include <array>
#include <cstdint>
#include <umo/umo.hpp>

namespace {

constexpr std::int16_t size = 16;                 // the ball's square, in pixels
constexpr std::int16_t right = 319 - (size - 1);  // the furthest its left edge may go
constexpr std::int16_t bottom = 199 - (size - 1);

// Rows of a wall of bricks, from the bottom row of each 8-row band (byte 7) upwards.
constexpr umo::FillPattern bricks = {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08};

using Block = std::array<std::uint8_t, umo::PictureBlockBytes(size, size)>;

// A block holds the square whose top-left pixel is (x, y); it is stamped from its lower-left
// corner.
void Grab(Block& block, std::int16_t x, std::int16_t y) {
  umo::GrabPicture(block, x, y, x + size - 1, y + size - 1);
}
void Stamp(const Block& block, std::int16_t x, std::int16_t y) {
  umo::StampPicture(block, x, y + size - 1);
}

}  // namespace

int main() {
  using namespace umo;

  EnterMode4();
  SetBackdrop(0);    // black
  SelectPalette(2);  // light green, light red, yellow

  SetPattern(bricks);
  PatternBox(0, 0, 319, 199, 2);

  // The ball, drawn once over the wall and taken into a block of its own: a yellow ring filled
  // with green on a black square. Then the wall is put back.
  std::int16_t x = 40;
  std::int16_t y = 30;
  Block under{};
  Block ball{};
  Grab(under, x, y);
  SetPattern(solidPattern);
  PatternBox(x, y, x + size - 1, y + size - 1, 0);
  DrawCircle(x + 7, y + 7, 7, 3);
  FloodFill(x + 7, y + 7, 1, 3);
  PutDot(x + 5, y + 4, 3);
  Grab(ball, x, y);

  std::int16_t dx = 3;
  std::int16_t dy = 2;
  bool swapped = false;
  for (int frame = 0; frame < 120; ++frame) {
    Stamp(under, x, y);
    x += dx;
    y += dy;
    if (x < 0 || x > right) {  // back from the edge, and the other way
      dx = -dx;
      x += dx;
      x += dx;
      swapped = !swapped;
    }
    if (y < 0 || y > bottom) {
      dy = -dy;
      y += dy;
      y += dy;
      swapped = !swapped;
    }
    Grab(under, x, y);
    // Only the ball's colours 1 and 3 change places; the wall's 0 and 2 stay as they are.
    if (swapped) SetColorMap(0, 3, 2, 1);
    Stamp(ball, x, y);
    if (swapped) SetColorMap(0, 1, 2, 3);
    WaitMilliseconds(10);
  }

  ReadKey();
}
