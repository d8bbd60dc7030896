#pragma once
// The screen as a terminal shows it: each character cell holds an upper half block whose
// foreground is the upper of two pixels and whose background the lower, in 24-bit colour.
// Cells are about twice as high as wide, so a cell is one pixel across and two down, and the
// 4:3 picture goes into the largest such block of cells that fits. A terminal large enough for
// whole pixels shows every screen pixel as it is (the nearest one to each half cell); a smaller
// one gives each half cell the colour that best stands for the screen pixels under it, where a
// pixel of a line one pixel thin outweighs everything around it, so that thin lines stay seen.
// A text mode is no picture to scale: its cells are the terminal's own characters.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/displays/frame.h"
#include "platform/machine/adapter.h"
#include "platform/machine/screen.h"

namespace umo::platform {

// Where the picture goes in a terminal of this many columns and rows, in cells from the top left.
Rect TerminalLayout(int terminalColumns, int terminalRows);

// Keeps the cells it drew last and writes only those that change.
class TerminalPainter {
 public:
  // The bytes that turn the terminal from the last picture painted into this one. After a
  // change of terminal size (and the first time) the terminal is cleared and painted whole.
  std::string Paint(const RgbImage& image, int terminalColumns, int terminalRows);

  // A text mode's screen as the terminal's own text: each of the 25 rows of `textColumns` cells
  // (character and attribute, as the adapter holds them) as a character in the attribute's
  // colours, centred in a terminal large enough (a 40-column row two terminal columns a cell),
  // its top-left part in a smaller one. Printable ASCII shows as itself, 0 as a blank, any
  // other byte as a hollow box, as the font draws them. Only the cells that change are written,
  // and a change of size or from a picture paints everything.
  std::string PaintText(const ScreenImage& memory, int textColumns, int terminalColumns,
                        int terminalRows);

  // Forgets what is on the terminal, so that the next Paint draws everything.
  void Forget() { terminalColumns_ = -1; }

  const Rect& Layout() const { return layout_; }

 private:
  struct Cell {
    std::uint32_t upper = 0;
    std::uint32_t lower = 0;
    bool drawn = false;
  };
  struct TextCell {
    std::uint8_t character = 0;
    std::uint8_t attribute = 0;
    bool drawn = false;
  };
  // Starts a new page when the size or the kind of page changes: the terminal cleared.
  bool NewPage(bool text, int terminalColumns, int terminalRows, std::string& out);

  int terminalColumns_ = -1;
  int terminalRows_ = -1;
  bool text_ = false;
  Rect layout_;
  std::vector<Cell> cells_;
  std::vector<TextCell> textCells_;
};

}  // namespace umo::platform
