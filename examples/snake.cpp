// Snake, as a game of the adapter's time was written: the playing field drawn with the unit's
// operations in 320 by 200 four colours, the score in console text on the graphics screen, and
// the arrow keys checked for between the steps with KeyWaiting and read with ReadKey (0, then the
// key's scan code). The snake eats the red dots and grows; it must not run into the wall or into
// itself. Esc ends the game early.
//
// The field is a grid of 8 by 8 cells, the same as the console's text cells: 38 by 22 of them
// inside a wall, under the score line. Each step takes at most one key, so quick turns wait
// their turn in the keyboard instead of being lost.

#include <array>
#include <cstdint>
#include <string>
#include <umo/umo.hpp>

namespace {

// The field in text cells: the wall is column 0 and 39 and rows 1 and 24.
constexpr int firstColumn = 1;
constexpr int lastColumn = 38;
constexpr int firstRow = 2;
constexpr int lastRow = 23;
constexpr int columns = 40;
constexpr int rows = 25;

// Pixel values in palette 0, bright: light green, light red, yellow on black.
constexpr std::int16_t black = 0;
constexpr std::int16_t green = 1;
constexpr std::int16_t red = 2;
constexpr std::int16_t yellow = 3;

// The scan codes that the arrow keys are read as, after their 0.
constexpr char upKey = 72;
constexpr char downKey = 80;
constexpr char leftKey = 75;
constexpr char rightKey = 77;
constexpr char escKey = 27;

constexpr int stepMilliseconds = 90;

struct Cell {
  int column = 0;
  int row = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

std::int16_t Pixel(int cells) {
  return static_cast<std::int16_t>(cells * 8);
}

// A cell's square, one pixel short of its edges so that neighbours stay apart.
void FillCell(Cell cell, std::int16_t colour) {
  umo::PatternBox(Pixel(cell.column) + 1, Pixel(cell.row) + 1, Pixel(cell.column) + 6,
                  Pixel(cell.row) + 6, colour);
}

// A red dot inside the cell's square, so that the square drawn over it covers it whole.
void DrawFood(Cell cell) {
  const std::int16_t x = Pixel(cell.column) + 3;
  const std::int16_t y = Pixel(cell.row) + 3;
  umo::DrawCircle(x, y, 2, red);
  umo::FloodFill(x, y, red, red);
}

// Bricks for the wall, anchored at each box's lower-left corner.
constexpr umo::FillPattern bricks = {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x22, 0x22, 0x22};

void DrawWall() {
  umo::SetPattern(bricks);
  umo::PatternBox(0, Pixel(1), 319, Pixel(2) - 1, yellow);
  umo::PatternBox(0, Pixel(24), 319, 199, yellow);
  umo::PatternBox(0, Pixel(2), 7, Pixel(24) - 1, yellow);
  umo::PatternBox(312, Pixel(2), 319, Pixel(24) - 1, yellow);
  umo::SetPattern(umo::solidPattern);
}

void WriteAt(int column, int row, std::int16_t colour, const std::string& text) {
  umo::MoveCursor(static_cast<std::int16_t>(column), static_cast<std::int16_t>(row));
  umo::SetTextColour(colour);
  umo::WriteText(text);
}

void WriteCentred(int row, std::int16_t colour, const std::string& text) {
  WriteAt((columns - static_cast<int>(text.size())) / 2, row, colour, text);
}

void ShowScore(int score) {
  WriteAt(1, 0, yellow, "SCORE " + std::to_string(score));
  WriteAt(columns - 10, 0, green, "UMO SNAKE");
}

// A key the game reads: the character of a key with one, the scan code of one without.
char NextKey() {
  const char key = umo::ReadKey();
  return key == 0 ? umo::ReadKey() : key;
}

// The dots' places come from this generator, which moves on at every step: the same keys give
// the same game, and a player's own timing another one.
struct Dice {
  std::uint32_t state = 2024;
  void Roll() { state = state * 1103515245u + 12345u; }
  int Below(int n) { return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(n)); }
};

class Game {
 public:
  Game() {
    for (auto& row : taken_) row.fill(false);
  }

  // Plays until the snake hits something or Esc; gives the score.
  int Play() {
    umo::ClearViewport();
    DrawWall();
    for (int i = 0; i < 4; ++i) {
      if (i > 0) FillCell(snake_[Index(i - 1)], green);
      Grow({10 + i, 12});
    }
    PlaceFood();
    ShowScore(score_);
    for (;;) {
      umo::WaitMilliseconds(stepMilliseconds);
      dice_.Roll();
      if (umo::KeyWaiting() && !Steer(NextKey())) return score_;
      const Cell head = snake_[Index(length_ - 1)];
      const Cell next{head.column + dx_, head.row + dy_};
      const bool eats = next == food_;
      if (!eats) Shrink();
      if (next.column < firstColumn || next.column > lastColumn || next.row < firstRow ||
          next.row > lastRow ||
          taken_[static_cast<std::size_t>(next.row)][static_cast<std::size_t>(next.column)]) {
        FillCell(next, red);
        return score_;
      }
      FillCell(head, green);
      Grow(next);
      if (eats) {
        score_ += 10;
        ShowScore(score_);
        PlaceFood();
      }
    }
  }

 private:
  static constexpr int most = (lastColumn - firstColumn + 1) * (lastRow - firstRow + 1);

  // Turns the snake, never straight back into itself; false for Esc.
  bool Steer(char key) {
    int dx = dx_;
    int dy = dy_;
    switch (key) {
      case upKey:
        dx = 0;
        dy = -1;
        break;
      case downKey:
        dx = 0;
        dy = 1;
        break;
      case leftKey:
        dx = -1;
        dy = 0;
        break;
      case rightKey:
        dx = 1;
        dy = 0;
        break;
      case escKey:
        return false;
      default:
        break;
    }
    if (dx != -dx_ || dy != -dy_) {
      dx_ = dx;
      dy_ = dy;
    }
    return true;
  }

  std::size_t Index(int i) const { return static_cast<std::size_t>((tail_ + i) % most); }

  void Grow(Cell cell) {
    snake_[Index(length_)] = cell;
    ++length_;
    taken_[static_cast<std::size_t>(cell.row)][static_cast<std::size_t>(cell.column)] = true;
    FillCell(cell, yellow);
  }

  void Shrink() {
    const Cell tail = snake_[Index(0)];
    taken_[static_cast<std::size_t>(tail.row)][static_cast<std::size_t>(tail.column)] = false;
    FillCell(tail, black);
    tail_ = (tail_ + 1) % most;
    --length_;
  }

  // The dot goes into a free cell picked by the dice, counted from the field's top-left.
  void PlaceFood() {
    int free = dice_.Below(most - length_);
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int column = firstColumn; column <= lastColumn; ++column) {
        if (taken_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]) continue;
        if (free-- == 0) {
          food_ = {column, row};
          DrawFood(food_);
          return;
        }
      }
    }
  }

  std::array<Cell, most> snake_{};  // a ring: the tail at tail_, the head length_ - 1 after it
  int tail_ = 0;
  int length_ = 0;
  std::array<std::array<bool, columns>, rows> taken_{};
  Cell food_;
  int dx_ = 1;
  int dy_ = 0;
  int score_ = 0;
  Dice dice_;
};

void TitleScreen() {
  DrawWall();
  WriteCentred(7, yellow, "U M O   S N A K E");
  WriteCentred(11, green, "ARROW KEYS STEER");
  WriteCentred(12, green, "EAT THE RED DOTS");
  WriteCentred(13, green, "ESC ENDS THE GAME");
  WriteCentred(17, red, "PRESS A KEY TO START");
  for (int i = 0; i < 6; ++i) FillCell({17 + i, 9}, i == 5 ? yellow : green);
  DrawFood({24, 9});
  NextKey();
}

void EndScreen(int score) {
  umo::PatternBox(Pixel(9), Pixel(9), Pixel(31) - 1, Pixel(16) - 1, black);
  umo::DrawSegment(Pixel(9) + 2, Pixel(9) + 2, Pixel(31) - 3, Pixel(9) + 2, yellow);
  umo::DrawSegment(Pixel(31) - 3, Pixel(9) + 2, Pixel(31) - 3, Pixel(16) - 3, yellow);
  umo::DrawSegment(Pixel(31) - 3, Pixel(16) - 3, Pixel(9) + 2, Pixel(16) - 3, yellow);
  umo::DrawSegment(Pixel(9) + 2, Pixel(16) - 3, Pixel(9) + 2, Pixel(9) + 2, yellow);
  WriteCentred(10, red, "GAME OVER");
  WriteCentred(12, yellow, "SCORE " + std::to_string(score));
  WriteCentred(14, green, "PRESS A KEY");
  // The keys pressed in the last moments are not the answer to this.
  while (umo::KeyWaiting()) umo::ReadKey();
  NextKey();
}

}  // namespace

int main() {
  umo::EnterMode4();
  umo::SetBackdrop(0);
  umo::SelectPalette(2);
  TitleScreen();
  Game game;
  EndScreen(game.Play());
}
