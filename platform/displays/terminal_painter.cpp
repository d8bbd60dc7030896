/*
 * Turns a rendered picture or a text-mode screen into the escape bytes that bring a terminal from
 * its last contents to the new ones. Both painters start with NewPage, which clears the terminal
 * and has them rebuild the layout and the record of drawn cells when the size or kind of page
 * changes. For a picture, CellSpan finds the pixels under each half cell and StandIn reduces them
 * to one colour; text cells are compared as they are. Only cells that differ from the record are
 * written, so the record holds true only if the returned bytes reach the terminal complete and in
 * order.
 */
#include "platform/displays/terminal_painter.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace umo::platform {

Rect TerminalLayout(int terminalColumns, int terminalRows) {
  if (terminalColumns <= 0 || terminalRows <= 0) return {};
  // Width : height = 4 : 3 with a cell two units high and one wide: rows = 3 * columns / 8.
  Rect layout;
  // The tighter side decides: 80 by 24 gives min(80, 64) = 64 columns and 24 rows, with x = 8 and
  // y = 0.
  layout.width = std::min(terminalColumns, terminalRows * 8 / 3);
  // The 4 rounds to the nearest row: 100 columns give 304 / 8 = 38 rows.
  layout.height = std::min(terminalRows, (layout.width * 3 + 4) / 8);
  // A terminal one column wide gets here with height (3 + 4) / 8 = 0.
  if (layout.width <= 0 || layout.height <= 0) return {};
  layout.x = (terminalColumns - layout.width) / 2;
  layout.y = (terminalRows - layout.height) / 2;
  return layout;
}

namespace {

// The screen pixels that one column (or half row) of cells stands for: [first, last). Where
// there are at least as many cells as pixels, the one pixel nearest to the cell's centre.
struct Span {
  int first = 0;
  int last = 0;
};
// The index must lie in [0, cells), which keeps the span inside the image.
Span CellSpan(int index, int cells, int pixels) {
  if (cells >= pixels) {
    const int nearest = (2 * index + 1) * pixels / (2 * cells);
    return {nearest, nearest + 1};
  }
  // Each span starts where the one before it ends, so no pixel is skipped or counted twice, and
  // none is empty since pixels > cells here. With 320 pixels on 100 cells, cell 3 takes [9, 12)
  // and cell 4 takes [12, 16).
  return {index * pixels / cells, (index + 1) * pixels / cells};
}

// Pixels of a line one pixel thin: unlike both neighbours across, or both neighbours up and
// down (the screen's edge counts as unlike).
std::vector<std::uint8_t> ThinPixels(const RgbImage& image) {
  const int w = image.width;
  const int h = image.height;
  std::vector<std::uint8_t> thin(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = image.At(x, y);
      const bool across =
          (x == 0 || image.At(x - 1, y) != c) && (x == w - 1 || image.At(x + 1, y) != c);
      const bool down =
          (y == 0 || image.At(x, y - 1) != c) && (y == h - 1 || image.At(x, y + 1) != c);
      thin[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
           static_cast<std::size_t>(x)] = across || down ? 1 : 0;
    }
  }
  return thin;
}

// The colour that best stands for the pixels of a block: the one with the most weight, where a
// thin line's pixel weighs as much as the whole block and any other pixel one; of colours with
// equal weight, the one at the block's centre if it is among them, else the first met.
std::uint32_t StandIn(const RgbImage& image, const std::vector<std::uint8_t>& thin, Span xs,
                      Span ys) {
  // This return must come before any look at `thin`, which Paint leaves empty when every span is a
  // single pixel.
  if (xs.last - xs.first == 1 && ys.last - ys.first == 1) return image.At(xs.first, ys.first);
  // In a block of 3 by 2 a single thin pixel weighs 6 and outweighs the other five together.
  const long heavy = static_cast<long>(xs.last - xs.first) * (ys.last - ys.first);
  struct Weighed {
    std::uint32_t color;
    long weight;
  };
  std::array<Weighed, 16> weighed{};
  std::size_t known = 0;
  for (int y = ys.first; y < ys.last; ++y) {
    for (int x = xs.first; x < xs.last; ++x) {
      const std::uint32_t c = image.At(x, y);
      const bool isThin =
          0 != thin[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                    static_cast<std::size_t>(x)];
      std::size_t i = 0;
      while (i < known && weighed[i].color != c) ++i;
      if (i == known) {
        if (known == weighed.size()) continue;  // the adapter shows sixteen colours at most
        weighed[known++] = {c, 0};
      }
      weighed[i].weight += isThin ? heavy : 1;
    }
  }
  // With an even number of pixels across or down, the centre is the one to the left or above the
  // middle.
  const std::uint32_t centre = image.At((xs.first + xs.last - 1) / 2, (ys.first + ys.last - 1) / 2);
  std::size_t best = 0;
  // A tie moves `best` only to the centre's colour; once that is chosen, only a strictly greater
  // weight replaces it.
  for (std::size_t i = 1; i < known; ++i) {
    if (weighed[i].weight > weighed[best].weight ||
        (weighed[i].weight == weighed[best].weight && weighed[i].color == centre)) {
      best = i;
    }
  }
  return weighed[best].color;
}

// The selector is 38 for the foreground and 48 for the background; `rgb` holds red in bits 16-23,
// green in 8-15 and blue in 0-7.
void AppendColor(std::string& out, int selector, std::uint32_t rgb) {
  char text[32];
  std::snprintf(text, sizeof text, "\x1b[%d;2;%u;%u;%um", selector, (rgb >> 16) & 0xFF,
                (rgb >> 8) & 0xFF, rgb & 0xFF);
  out += text;
}

}  // namespace

bool TerminalPainter::NewPage(bool text, int terminalColumns, int terminalRows, std::string& out) {
  if (terminalColumns == terminalColumns_ && terminalRows == terminalRows_ && text == text_) {
    return false;
  }
  terminalColumns_ = terminalColumns;
  terminalRows_ = terminalRows;
  text_ = text;
  // Attributes are reset before the clear, since many terminals fill cleared cells with the
  // current background colour.
  out += "\x1b[0m\x1b[2J";
  return true;
}

std::string TerminalPainter::Paint(const RgbImage& image, int terminalColumns, int terminalRows) {
  std::string out;
  if (NewPage(false, terminalColumns, terminalRows, out)) {
    layout_ = TerminalLayout(terminalColumns, terminalRows);
    // Fresh cells have `drawn` false, so each one is written even if its colours happen to be 0.
    cells_.assign(
        static_cast<std::size_t>(layout_.width) * static_cast<std::size_t>(layout_.height), Cell{});
  }
  if (image.width <= 0 || image.height <= 0) return out;

  std::vector<Span> columnSpans(static_cast<std::size_t>(layout_.width));
  for (int c = 0; c < layout_.width; ++c) {
    columnSpans[static_cast<std::size_t>(c)] = CellSpan(c, layout_.width, image.width);
  }
  // With at least one half cell for each pixel both ways, no block needs weighing and the search
  // for thin lines is spared.
  const bool whole = layout_.width >= image.width && 2 * layout_.height >= image.height;
  const std::vector<std::uint8_t> thin = whole ? std::vector<std::uint8_t>() : ThinPixels(image);

  // Nothing is assumed about the terminal's colours or cursor between calls: the first cell
  // written sets both colours and its position.
  bool colorsKnown = false;
  std::uint32_t foreground = 0;
  std::uint32_t background = 0;
  int cursorRow = -1;
  int cursorColumn = -1;
  for (int r = 0; r < layout_.height; ++r) {
    // A cell row covers two half rows, so the image's height is divided among 2 * height spans.
    const Span upperY = CellSpan(2 * r, 2 * layout_.height, image.height);
    const Span lowerY = CellSpan(2 * r + 1, 2 * layout_.height, image.height);
    for (int c = 0; c < layout_.width; ++c) {
      const Span xs = columnSpans[static_cast<std::size_t>(c)];
      const std::uint32_t upper = StandIn(image, thin, xs, upperY);
      const std::uint32_t lower = StandIn(image, thin, xs, lowerY);
      Cell& cell = cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(layout_.width) +
                          static_cast<std::size_t>(c)];
      // A skipped cell leaves the tracked cursor behind, so the next changed cell gets a move of
      // its own.
      if (cell.drawn && cell.upper == upper && cell.lower == lower) continue;
      cell = {upper, lower, true};
      const int row = layout_.y + r;
      const int column = layout_.x + c;
      if (row != cursorRow || column != cursorColumn) {
        char move[32];
        // Terminal positions count from 1, the layout's from 0.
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
      // Printing moves the cursor one column on, so a run of changed cells in a row needs a single
      // move.
      cursorColumn = column + 1;
    }
  }
  return out;
}

std::string TerminalPainter::PaintText(const ScreenImage& memory, int textColumns,
                                       int terminalColumns, int terminalRows) {
  constexpr int rows = 25;
  const int cellWidth = textColumns < 80 ? 2 : 1;
  std::string out;
  if (NewPage(true, terminalColumns, terminalRows, out)) {
    layout_.width = std::min(terminalColumns, textColumns * cellWidth);
    layout_.height = std::min(terminalRows, rows);
    // In a terminal too narrow the difference is negative, and 0 keeps the left edge in view.
    layout_.x = std::max(0, (terminalColumns - textColumns * cellWidth) / 2);
    layout_.y = std::max(0, (terminalRows - rows) / 2);
    textCells_.assign(static_cast<std::size_t>(textColumns * rows), TextCell{});
  }
  // Only whole cells are shown: 40 columns in a terminal 61 wide give 61 / 2 = 30.
  const int shownColumns = layout_.width / cellWidth;
  bool colorsKnown = false;
  std::uint8_t attribute = 0;
  int cursorRow = -1;
  int cursorColumn = -1;
  for (int row = 0; row < layout_.height; ++row) {
    for (int column = 0; column < shownColumns; ++column) {
      // The index steps by the full `textColumns` even when fewer are shown, as the adapter's
      // memory does. At 80 columns, row 1, column 2 is cell 82, with its character at byte 164 and
      // its attribute at 165.
      const std::size_t at = static_cast<std::size_t>(row * textColumns + column);
      const TextCell now{memory[2 * at], memory[2 * at + 1], true};
      TextCell& was = textCells_[at];
      if (was.drawn && was.character == now.character && was.attribute == now.attribute) continue;
      was = now;
      const int y = layout_.y + row;
      const int x = layout_.x + column * cellWidth;
      if (y != cursorRow || x != cursorColumn) {
        char move[32];
        std::snprintf(move, sizeof move, "\x1b[%d;%dH", y + 1, x + 1);
        out += move;
      }
      if (!colorsKnown || now.attribute != attribute) {
        // Bits 0-3 the foreground, 4-6 the background; the blink bit shows as steady.
        AppendColor(out, 38, colorRgb[now.attribute & 0x0F]);
        // Attribute 0x1F gives foreground 15 and background 1; the mask 0x07 drops the blink bit.
        AppendColor(out, 48, colorRgb[(now.attribute >> 4) & 0x07]);
        colorsKnown = true;
        attribute = now.attribute;
      }
      const std::uint8_t c = now.character;
      if (c == 0) {
        out += ' ';
      } else if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
      } else {
        out += "\u25A1";  // the font's hollow box
      }
      // The blank fills the cell's second column in the same background, and `cursorColumn` below
      // counts both.
      if (cellWidth == 2) out += ' ';
      cursorRow = y;
      cursorColumn = x + cellWidth;
    }
  }
  return out;
}

}  // namespace umo::platform
