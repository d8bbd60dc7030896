// A ball bouncing over a brick wall, moved the way programs moved sprites on this adapter:
// save the wall under the ball with GrabPicture, stamp the ball with StampPicture, and stamp
// the saved wall back before the next move. At every bounce the colour map swaps the ball's
// two colours while it is stamped. Any key ends the program.

#include <umo/umo.hpp>

#include <array>
#include <cstdint>

namespace {

constexpr int size = 16;                 // the ball's square, in pixels
constexpr int right = 319 - (size - 1);  // the furthest the square's left edge may go
constexpr int bottom = 199 - (size - 1);

// Rows of a wall of bricks, from the bottom row of each 8-row band (byte 7) upwards.
constexpr umo::FillPattern bricks = {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08};

using Block = std::array<std::uint8_t, umo::PictureBlockBytes(size, size)>;

// A picture block covers the square with (x, y) as its top-left pixel; it is stamped from its
// lower-left corner.
void Grab(Block& block, int x, int y) {
  umo::GrabPicture(block, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                   static_cast<std::int16_t>(x + size - 1), static_cast<std::int16_t>(y + size - 1));
}
void Stamp(const Block& block, int x, int y) {
  umo::StampPicture(block, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y + size - 1));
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
  int x = 40;
  int y = 30;
  Block under{};
  Block ball{};
  Grab(under, x, y);
  SetPattern(solidPattern);
  PatternBox(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
             static_cast<std::int16_t>(x + size - 1), static_cast<std::int16_t>(y + size - 1), 0);
  DrawCircle(static_cast<std::int16_t>(x + 7), static_cast<std::int16_t>(y + 7), 7, 3);
  FloodFill(static_cast<std::int16_t>(x + 7), static_cast<std::int16_t>(y + 7), 1, 3);
  PutDot(static_cast<std::int16_t>(x + 5), static_cast<std::int16_t>(y + 4), 3);
  Grab(ball, x, y);

  int dx = 3;
  int dy = 2;
  bool swapped = false;
  for (int frame = 0; frame < 120; ++frame) {
    Stamp(under, x, y);
    x += dx;
    y += dy;
    bool bounced = false;
    if (x < 0 || x > right) {
      dx = -dx;
      x += 2 * dx;
      bounced = true;
    }
    if (y < 0 || y > bottom) {
      dy = -dy;
      y += 2 * dy;
      bounced = true;
    }
    if (bounced) swapped = !swapped;
    Grab(under, x, y);
    // Only the ball's colours 1 and 3 change places; the wall's 0 and 2 stay as they are.
    if (swapped) SetColorMap(0, 3, 2, 1);
    Stamp(ball, x, y);
    if (swapped) SetColorMap(0, 1, 2, 3);
    WaitMilliseconds(10);
  }

  ReadKey();
}
