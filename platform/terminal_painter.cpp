/*
 * Draws a picture as terminal text, two samples to a cell: the upper one as the colour of a half
 * block, the lower one as its background. cells_ remembers what each cell shows, so Paint returns
 * only the changes since the call before. The caller must therefore send each result, in order, or
 * memory and terminal drift apart.
 */
#include "platform/terminal_painter.h"

#include <algorithm>
#include <cstdio>

namespace umo::platform {

Rect TerminalLayout(int terminalColumns, int terminalRows) {
  if (terminalColumns <= 0 || terminalRows <= 0) return {};
  // Width : height = 4 : 3 with a cell two units high and one wide: rows = 3 * columns / 8.
  Rect layout;
  // At 80 by 24, the width is min(80, 64) = 64 and the height (192 + 4) / 8 = 24, set in by 8
  // columns. The + 4 rounds to the nearest row.
  layout.width = std::min(terminalColumns, terminalRows * 8 / 3);
  layout.height = std::min(terminalRows, (layout.width * 3 + 4) / 8);
  // One column gives (3 + 4) / 8 = 0 rows, so there is no layout.
  if (layout.width <= 0 || layout.height <= 0) return {};
  layout.x = (terminalColumns - layout.width) / 2;
  layout.y = (terminalRows - layout.height) / 2;
  return layout;
}

namespace {

void AppendColor(std::string& out, int selector, std::uint32_t rgb) {
  char text[32];
  std::snprintf(text, sizeof text, "\x1b[%d;2;%u;%u;%um", selector, (rgb >> 16) & 0xFF,
                (rgb >> 8) & 0xFF, rgb & 0xFF);
  out += text;
}

}  // namespace

std::string TerminalPainter::Paint(const RgbImage& image, int terminalColumns, int terminalRows) {
  std::string out;
  if (terminalColumns != terminalColumns_ || terminalRows != terminalRows_) {
    terminalColumns_ = terminalColumns;
    terminalRows_ = terminalRows;
    layout_ = TerminalLayout(terminalColumns, terminalRows);
    // Clearing the screen wipes what was drawn, so the memory of it starts anew too.
    cells_.assign(
        static_cast<std::size_t>(layout_.width) * static_cast<std::size_t>(layout_.height), Cell{});
    out += "\x1b[0m\x1b[2J";
  }
  if (image.width <= 0 || image.height <= 0) return out;

  // Nearest pixel to the centre of each column and each half cell.
  std::vector<int> sourceX(static_cast<std::size_t>(layout_.width));
  for (int c = 0; c < layout_.width; ++c) {
    // For 320 pixels in 64 columns, column 0 takes pixel 2 and column 1 pixel 7, the middles of
    // their groups of five.
    sourceX[static_cast<std::size_t>(c)] = (2 * c + 1) * image.width / (2 * layout_.width);
  }
  auto sourceY = [&](int halfRow) {
    return (2 * halfRow + 1) * image.height / (4 * layout_.height);
  };

  // Nothing is assumed of the terminal's colours between calls: the first cell drawn sets both,
  // later ones only what differs.
  bool colorsKnown = false;
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
  int cursorRow = -1;
  int cursorColumn = -1;
  for (int r = 0; r < layout_.height; ++r) {
    const int upperY = sourceY(2 * r);
    const int lowerY = sourceY(2 * r + 1);
    for (int c = 0; c < layout_.width; ++c) {
      const int x = sourceX[static_cast<std::size_t>(c)];
      const std::uint32_t upper = image.At(x, upperY);
      const std::uint32_t lower = image.At(x, lowerY);
      Cell& cell = cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(layout_.width) +
                          static_cast<std::size_t>(c)];
      if (cell.drawn && cell.upper == upper && cell.lower == lower) continue;
      cell = {upper, lower, true};
      const int row = layout_.y + r;
      const int column = layout_.x + c;
      // Printing moves the cursor one column on, so a run of changed neighbours needs just one
      // move.
      if (row != cursorRow || column != cursorColumn) {
        char move[32];
        // Terminal positions count from 1.
        std::snprintf(move, sizeof move, "\x1b[%d;%dH", row + 1, column + 1);
        out += move;
      }
      if (!colorsKnown || upper != foreground) AppendColor(out, 38, upper);
      if (!colorsKnown || lower != background) AppendColor(out, 48, lower);
      colorsKnown = true;
      foreground = upper;
      background = lower;
      out += "\u2580";
      cursorRow = row;
      cursorColumn = column + 1;
    }
  }
  return out;
}

}  // namespace umo::platform
