// umo's side of every job, on a headless machine, through the Unit& forms of the operations
// (and one turtle job through the plain calls). Before anything is timed, each job's picture is
// checked against the plain version of the same work: the stepping rule of a line, a circle
// point by point, a flood fill pixel by pixel, the bytes a fill or a copy must leave, the frame
// pixel by pixel. A picture that differs stops the run (Fail).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <umo/umo.hpp>
#include <vector>

#include "benchmarks/side_by_side/inputs.h"
#include "benchmarks/side_by_side/jobs.h"
#include "benchmarks/side_by_side/spawn.h"
#include "benchmarks/side_by_side/umo_work.h"
#include "graphics/curves.h"
#include "graphics/internals.h"
#include "graphics/pictures.h"
#include "graphics/sprite.h"
#include "platform/machine/machine.h"

namespace umo::bench {

namespace {

// A line's points by its stepping rule: from the first end, one step at a time along the longer
// axis (x on a tie); the error term starts at half the length, loses the shorter axis's length
// at every step, and where it would fall below 0 gains the length while the shorter axis moves.
void PlainLine(Picture& picture, const Line& l) {
  const int dx = std::abs(l.x2 - l.x1), dy = std::abs(l.y2 - l.y1);
  const int sx = l.x2 < l.x1 ? -1 : 1, sy = l.y2 < l.y1 ? -1 : 1;
  const bool xMajor = dx >= dy;
  const int length = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  int x = l.x1, y = l.y1, error = length / 2;
  for (int k = 0;; ++k) {
    picture[static_cast<std::size_t>(y * screenWidth + x)] = 1;
    if (k == length) break;
    bool moves = false;
    if (error >= minor) {
      error -= minor;
    } else {
      error += length - minor;
      moves = true;
    }
    (xMajor ? x : y) += xMajor ? sx : sy;
    if (moves) (xMajor ? y : x) += xMajor ? sy : sx;
  }
}

void Check(const std::string& job, bool same, const std::string& what) {
  if (!same) Fail(job + ": umo's picture is not the plain version's (" + what + ")");
}

// The writes of a job, made before timing: the byte and the pixel fields that each write sets,
// consecutive pixels in one byte merged into one write.
struct Write {
  std::uint16_t offset;
  std::uint8_t mask;
};
using WriteList = std::vector<Write>;

// Appends the bytes in which `after` differs from `before` (an empty screen): the pixels of one
// line, each byte once, which for a line are its consecutive pixels in that byte.
void AppendChanged(WriteList& list, const ScreenImage& before, const ScreenImage& after) {
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    int mask = 0;
    for (int field = 0; field < 8; field += 2) {
      if (((before[i] ^ after[i]) >> field & 3) != 0) mask |= 3 << field;
    }
    list.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(mask)});
  }
}

// The write floor: the same writes from the list, each the colour rule of a direct colour (1 in
// every field) under its mask.
void AddWriteFloor(const std::string& job, WriteList list) {
  const std::string does = "the same pixels written from a list made before timing (" +
                           Thousands(static_cast<double>(list.size())) +
                           " writes: consecutive pixels of a byte merged)";
  Add(job, "floor", Role::limit, does, [list = std::move(list)](benchmark::State& state) {
    Bench b;
    std::uint8_t* const screen = b.unit.screen.data();
    for (auto _ : state) {
      for (const Write w : list) {
        std::uint8_t& at = screen[w.offset];
        at = static_cast<std::uint8_t>((at & ~w.mask) | (0x55 & w.mask));
      }
      benchmark::DoNotOptimize(screen);
      benchmark::ClobberMemory();
    }
  });
}

void AddLines() {
  Bench once;
  DrawLines(once.unit);
  const Picture umo = once.Read();
  Picture plain(static_cast<std::size_t>(screenPixels));
  for (const Line& l : RandomLines()) PlainLine(plain, l);
  Check("lines", plain == umo, "the stepping rule");
  AddPicture("lines", "umo", umo);
  WriteList writes;
  for (const Line& l : RandomLines()) {
    Bench one;
    const ScreenImage before = one.unit.screen;
    DrawSegment(one.unit, S16(l.x1), S16(l.y1), S16(l.x2), S16(l.y2), 1);
    AppendChanged(writes, before, one.unit.screen);
  }
  AddWriteFloor("lines", std::move(writes));
  SetWork("lines", static_cast<double>(LinePoints(RandomLines())), "px");
  Add("lines", "umo", Role::umo, "DrawSegment in colour 1, mode 4", [](benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
      DrawLines(b.unit);
      benchmark::DoNotOptimize(b.unit.screen.data());
      benchmark::ClobberMemory();
    }
  });
}

void AddCircles() {
  Bench once;
  DrawCircles(once.unit);
  AddPicture("circles", "umo", once.Read());
  // The plain version: every point through WritePixel, in order, listed for the floor with
  // consecutive points in one byte merged.
  Bench plain;
  WriteList writes;
  std::size_t written = 0;
  auto write = [&](Point p) {
    ++written;
    const ScreenPosition at = LocatePixel(plain.unit.state, p.x, p.y);
    const auto mask = static_cast<std::uint8_t>(3 << at.shift);
    if (!writes.empty() && writes.back().offset == at.offset) {
      writes.back().mask = static_cast<std::uint8_t>(writes.back().mask | mask);
    } else {
      writes.push_back({at.offset, mask});
    }
    WritePixel(plain.unit, p.x, p.y);
  };
  for (int r = 1; r <= largestRadius; ++r) {
    DrawCirclePointByPoint(plain.unit, circleX, circleY, S16(r), 1, PointSink(write));
  }
  Check("circles", plain.unit.screen == once.unit.screen, "DrawCirclePointByPoint");
  SetWork("circles", static_cast<double>(written), "px");
  AddWriteFloor("circles", std::move(writes));
  Add("circles", "umo", Role::umo, "DrawCircle in colour 1, mode 4", [](benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
      DrawCircles(b.unit);
      benchmark::DoNotOptimize(b.unit.screen.data());
      benchmark::ClobberMemory();
    }
  });
}

// Each run fills the shape's background with 2 and the next one fills it back with 0, so
// that no run needs the screen restored; the walls (1) stop both.
void AddFlood(const std::string& job, const FloodShape& shape) {
  auto draw = [&shape](Bench& b) { DrawWalls(b.unit, shape); };
  Bench once;
  draw(once);
  FloodFill(once.unit, S16(shape.seedX), S16(shape.seedY), 2, 1);
  Picture picture = once.Read();
  // The plain version: pixel by pixel from the seed to its four neighbours, walls stopping it.
  Picture plain(shape.walls.begin(), shape.walls.end());
  std::deque<int> open{shape.seedY * screenWidth + shape.seedX};
  plain[static_cast<std::size_t>(open.front())] = 2;
  while (!open.empty()) {
    const int at = open.front();
    open.pop_front();
    const int x = at % screenWidth, y = at / screenWidth;
    for (const auto& [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
      if (nx < 0 || nx >= screenWidth || ny < 0 || ny >= screenHeight) continue;
      auto& pixel = plain[static_cast<std::size_t>(ny * screenWidth + nx)];
      if (pixel != 0) continue;
      pixel = 2;
      open.push_back(ny * screenWidth + nx);
    }
  }
  Check(job, plain == picture, "a fill pixel by pixel");
  double filled = 0;
  for (std::uint8_t p : picture) filled += p == 2 ? 1 : 0;
  AddPicture(job, "umo", std::move(picture));
  SetWork(job, filled, "px");
  Add(job, "umo", Role::umo, "FloodFill, mode 4", [draw, &shape](benchmark::State& state) {
    Bench b;
    draw(b);
    std::int16_t fill = 2;
    for (auto _ : state) {
      FloodFill(b.unit, S16(shape.seedX), S16(shape.seedY), fill, 1);
      fill = S16(2 - fill);
      benchmark::DoNotOptimize(b.unit.screen.data());
      benchmark::ClobberMemory();
    }
  });
}

// The shown bytes (the first 8,000 of each bank) and the others, of a screen.
bool Shown(std::size_t offset) {
  return offset % static_cast<std::size_t>(platform::bankBytes) <
         static_cast<std::size_t>(platform::shownBankBytes);
}

void CheckFills() {
  Bench direct;
  direct.Scramble();
  const ScreenImage scrambled = direct.unit.screen;
  FillViewport(direct.unit, 1);
  bool same = true;
  for (std::size_t i = 0; i < scrambled.size(); ++i) {
    same &= direct.unit.screen[i] == (Shown(i) ? 0x55 : scrambled[i]);
  }
  Check("fill-direct", same, "0x55 in every shown byte");
  Bench mapped;
  mapped.Scramble();
  SetColorMap(mapped.unit, 1, 2, 3, 0);
  FillViewport(mapped.unit, 255);
  same = true;
  for (std::size_t i = 0; i < scrambled.size(); ++i) {
    same &= mapped.unit.screen[i] ==
            (Shown(i) ? mapped.unit.state.ColorMap[scrambled[i]] : scrambled[i]);
  }
  Check("fill-mapped", same, "ColorMap's entry for every shown byte");
  Bench box;
  box.Scramble();
  PatternBox(box.unit, 0, 0, 319, 199, 1);
  Check("pattern-box", box.unit.screen == direct.unit.screen, "FillViewport's bytes");
}

void AddFills() {
  CheckFills();
  SetWork("fill-direct", 16000, "B");
  Add("fill-direct", "umo", Role::umo, "FillViewport, colours 1 and 2 in turn, mode 4",
      [](benchmark::State& state) {
        Bench b;
        std::int16_t colour = 1;
        for (auto _ : state) {
          FillViewport(b.unit, colour);
          colour = S16(3 - colour);
          benchmark::DoNotOptimize(b.unit.screen.data());
          benchmark::ClobberMemory();
        }
      });
  SetWork("fill-mapped", 16000, "B");
  Add("fill-mapped", "umo", Role::umo, "FillViewport(255) after SetColorMap(1, 2, 3, 0), mode 4",
      [](benchmark::State& state) {
        Bench b;
        SetColorMap(b.unit, 1, 2, 3, 0);
        for (auto _ : state) {
          FillViewport(b.unit, 255);
          benchmark::DoNotOptimize(b.unit.screen.data());
          benchmark::ClobberMemory();
        }
      });
  SetWork("pattern-box", 16000, "B");
  Add("pattern-box", "umo", Role::umo,
      "PatternBox over the whole screen, solid pattern, colours 1 and 2 in turn, mode 4",
      [](benchmark::State& state) {
        Bench b;
        std::int16_t colour = 1;
        for (auto _ : state) {
          PatternBox(b.unit, 0, 0, 319, 199, colour);
          colour = S16(3 - colour);
          benchmark::DoNotOptimize(b.unit.screen.data());
          benchmark::ClobberMemory();
        }
      });
}

// Out and back: the rectangle grabbed and stamped where it was, so the screen stays the same;
// the block is the plain movers' block.
void AddCopy(const std::string& job, int left, const std::string& does,
             const RowMovers& movers = ChosenRows()) {
  Bench once;
  once.Scramble();
  const ScreenImage before = once.unit.screen;
  std::vector<std::uint8_t> grabbed(16006), plain(16006);
  GrabPictureWith(movers, once.unit, grabbed, S16(left), 0, 319, 199);
  GrabPictureWith(plainRows, once.unit, plain, S16(left), 0, 319, 199);
  StampPictureWith(movers, once.unit, grabbed, S16(left), 199);
  Check(job, grabbed == plain && once.unit.screen == before,
        std::string("the plain movers' block, the screen as it was, with ") + movers.name);
  SetWork(job, 32000, "B");
  Add(job, "umo", Role::umo, does, [left, &movers](benchmark::State& state) {
    Bench b;
    b.Scramble();
    std::vector<std::uint8_t> block(16006);
    for (auto _ : state) {
      GrabPictureWith(movers, b.unit, block, S16(left), 0, 319, 199);
      StampPictureWith(movers, b.unit, block, S16(left), 199);
      benchmark::DoNotOptimize(b.unit.screen.data());
      benchmark::ClobberMemory();
    }
  });
}

// The frame pixel by pixel: each pixel's value from its byte, its colour from the adapter.
bool FrameIsPlain(const platform::Adapter& adapter, const std::vector<std::uint32_t>& frame,
                  int width) {
  const int bits = width == 640 ? 1 : 2;
  if (width != adapter.Width()) return false;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t byte =
          adapter.Memory()[platform::RowStart(y) + static_cast<std::size_t>(x * bits / 8)];
      const int shift = 8 - bits - (x * bits) % 8;
      const auto value = static_cast<std::uint8_t>((byte >> shift) & ((1 << bits) - 1));
      const std::uint32_t shown = frame[static_cast<std::size_t>(y * width + x)];
      if (shown != platform::colorRgb[adapter.ShownColor(value)]) return false;
    }
  }
  return true;
}

void AddFrame(const std::string& job, int mode) {
  {
    Bench once(mode);
    SetBackdrop(once.unit, 1);
    once.Scramble();
    std::vector<std::uint32_t> frame(shownFramePixels);
    const int width = ShownFrame(once.unit, frame);
    Check(job, FrameIsPlain(once.machine.GetAdapter(), frame, width), "every pixel's colour");
  }
  SetWork(job, mode == 6 ? 512000 : 256000, "B");
  Add(job, "umo", Role::umo, "ShownFrame into a frame kept from one call to the next",
      [mode](benchmark::State& state) {
        Bench b(mode);
        SetBackdrop(b.unit, 1);
        b.Scramble();
        std::vector<std::uint32_t> frame(shownFramePixels);
        for (auto _ : state) {
          benchmark::DoNotOptimize(ShownFrame(b.unit, frame));
          benchmark::ClobberMemory();
        }
      });
}

void AddTurtle(const std::string& job, bool shown) {
  SetWork(job, 1, "step");
  Add(job, "umo", Role::umo,
      shown ? "TurtleForward(1), sprite shown, wrap on, compass 37"
            : "TurtleForward(1), sprite hidden, wrap on, compass 37",
      [shown](benchmark::State& state) {
        Bench b;
        SetUpTurtle(b.unit, shown);
        for (auto _ : state) {
          TurtleForward(b.unit, 1);
          benchmark::DoNotOptimize(b.unit.screen.data());
          benchmark::ClobberMemory();
        }
      });
}

// The plain call, on the program's own unit (headless here): what a ported program pays.
void AddProgramTurtle() {
  SetWork("turtle-program", 1, "step");
  Add("turtle-program", "umo", Role::umo,
      "umo::TurtleForward(1) on the program's unit, sprite hidden, wrap on, compass 37",
      [](benchmark::State& state) {
        umo::EnterMode4();
        umo::EnableWrap();
        umo::SetCompassHeading(37);
        for (auto _ : state) {
          umo::TurtleForward(1);
          benchmark::ClobberMemory();
        }
      });
}

// The shown sprite in one place: a step forward and one back in turn, so that every step
// draws the sprite there.
void AddShownTurtle(const SpritePlace& place) {
  SetWork(place.job, 1, "step");
  Add(place.job, "umo", Role::umo,
      std::string("TurtleForward(1) and TurtleBackward(1) in turn, sprite shown ") + place.where +
          ", wrap on, compass 37",
      [&place](benchmark::State& state) {
        Bench b;
        SetUpTurtle(b.unit, true, &place);
        bool forward = true;
        for (auto _ : state) {
          if (forward) {
            TurtleForward(b.unit, 1);
          } else {
            TurtleBackward(b.unit, 1);
          }
          forward = !forward;
          benchmark::DoNotOptimize(b.unit.screen.data());
          benchmark::ClobberMemory();
        }
      });
}

void AddTitle() {
  SetWork("title", 1, "run");
  Add("title", "umo", Role::umo,
      "umo-title headless in assets/, from the start to its end after the first key read",
      [](benchmark::State& state) {
        for (auto _ : state) {
          if (!RunProgram(UMO_TITLE_PROGRAM, UMO_ASSETS_DIR)) {
            // SkipWithError only marks the job as failed; it does not leave the loop, so the break
            // is needed.
            state.SkipWithError("umo-title did not end with exit code 0");
            break;
          }
        }
        // A separate run after the timed loop, so measuring memory adds nothing to the reported
        // time. The counter shows -1 if that run fails.
        state.counters["peak_KiB"] =
            static_cast<double>(PeakMemory(UMO_TITLE_PROGRAM, UMO_ASSETS_DIR));
      });
}

// The other programs' starts, headless as the title's: umo-script running a script of one
// line on the display, umo-pic showing the title picture.
void AddStart(const std::string& job, std::vector<std::string> command, const std::string& does) {
  SetWork(job, 1, "run");
  Add(job, "umo", Role::umo, does, [command = std::move(command)](benchmark::State& state) {
    for (auto _ : state) {
      if (!RunCommand(command, UMO_ASSETS_DIR)) {
        state.SkipWithError("the program did not end with exit code 0");
        break;
      }
    }
  });
}

}  // namespace

void RegisterUmoJobs() {
  AddLines();
  AddCircles();
  AddFlood("flood-empty", EmptyShape());
  AddFlood("flood-comb", CombShape());
  AddFlood("flood-spiral", SpiralShape());
  AddFills();
  AddCopy("copy-aligned", 0, "GrabPicture and StampPicture of the whole screen, mode 4");
  AddCopy("copy-shifted", 1,
          std::string("GrabPicture and StampPicture of columns 1 to 319: every byte built from "
                      "two, mode 4, with ") +
              ChosenRows().name);
  AddCopy("copy-shifted-16", 1,
          "the same with the 16-byte groups of a processor without AVX2 (groupedRows)",
          groupedRows);
  AddFrame("frame-4", 4);
  AddFrame("frame-6", 6);
  AddTurtle("turtle-hidden", false);
  AddProgramTurtle();
  AddTurtle("turtle-shown", true);
  for (const SpritePlace& place : spritePlaces) AddShownTurtle(place);
  AddTitle();
  AddStart("start-script", {UMO_SCRIPT_PROGRAM, "--show", "--no-hold", UMO_START_SCRIPT},
           "umo-script --show --no-hold on a script of one line (EnterMode4), headless");
  AddStart("start-pic", {UMO_PIC_PROGRAM, "show", "umo.pic"},
           "umo-pic show umo.pic, headless: the key read returns at once");
}

}  // namespace umo::bench
