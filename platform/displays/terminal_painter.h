#pragma once
// The screen as a terminal shows it: each character cell holds an upper half block whose
// foreground is the upper of two pixels and whose background the lower, in 24-bit colour.
// Cells are about twice as high as wide, so a cell is one pixel across and two down, and the
// 4:3 picture goes into the largest such block of cells that fits. A terminal large enough for
// whole pixels shows every screen pixel as it is (the nearest one to each half cell); a smaller
// one gives each half cell the colour that best stands for the screen pixels under it, where a
// pixel of a line one pixel thin outweighs everything around it, so that thin lines stay seen.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/displays/frame.h"
#include "platform/machine/adapter.h"

namespace umo::platform {

// Where the picture goes in a terminal of this many columns and rows, in cells from the top left.
Rect TerminalLayout(int terminalColumns, int terminalRows);

// Keeps the cells it drew last and writes only those that change.
class TerminalPainter {
 public:
  // The bytes that turn the terminal from the last picture painted into this one. After a
  // change of terminal size (and the first time) the terminal is cleared and painted whole.
  std::string Paint(const RgbImage& image, int terminalColumns, int terminalRows);

  // Forgets what is on the terminal, so that the next Paint draws everything.
  void Forget() { terminalColumns_ = -1; }

  const Rect& Layout() const { return layout_; }

 private:
  struct Cell {
    std::uint32_t upper = 0;
    std::uint32_t lower = 0;
    bool drawn = false;
  };
  int terminalColumns_ = -1;
  int terminalRows_ = -1;
  Rect layout_;
  std::vector<Cell> cells_;
};

}  // namespace umo::platform
