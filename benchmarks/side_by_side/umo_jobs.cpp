// umo's side of every job, on a headless machine, through the Unit& forms of the operations.

#include <cstdint>
#include <vector>

#include "benchmarks/side_by_side/inputs.h"
#include "benchmarks/side_by_side/jobs.h"
#include "benchmarks/side_by_side/spawn.h"
#include "graphics/internals.h"
#include "platform/machine/machine.h"

namespace umo::bench {

namespace {

std::int16_t S16(int value) {
  return static_cast<std::int16_t>(value);
}

struct Bench {
  platform::Machine machine;
  Unit unit{machine};
  explicit Bench(int mode = 4) {
    if (mode == 6) {
      EnterMode6(unit);
    } else {
      EnterMode4(unit);
    }
  }
  // Every pixel as ReadDot sees it, rows from the top.
  Picture Read() {
    Picture picture(static_cast<std::size_t>(screenPixels));
    for (int y = 0; y < screenHeight; ++y) {
      for (int x = 0; x < screenWidth; ++x) {
        picture[static_cast<std::size_t>(y * screenWidth + x)] =
            static_cast<std::uint8_t>(ReadDot(unit, S16(x), S16(y)));
      }
    }
    return picture;
  }
  // Screen bytes that are neither 0 nor all one colour, the same every run.
  void Scramble() {
    std::uint8_t v = 0x1B;
    for (auto& byte : unit.screen) byte = v = static_cast<std::uint8_t>(v * 33 + 7);
  }
};

void DrawLines(Unit& unit) {
  for (const Line& l : RandomLines())
    DrawSegment(unit, S16(l.x1), S16(l.y1), S16(l.x2), S16(l.y2), 1);
}

void DrawCircles(Unit& unit) {
  for (int r = 1; r <= largestRadius; ++r) DrawCircle(unit, circleX, circleY, S16(r), 1);
}

void AddLines() {
  Bench once;
  DrawLines(once.unit);
  AddPicture("lines", "umo", once.Read());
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
  std::vector<Point> written;
  pixelWriteLog = &written;
  DrawCircles(once.unit);
  pixelWriteLog = nullptr;
  AddPicture("circles", "umo", once.Read());
  SetWork("circles", static_cast<double>(written.size()), "px");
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
  auto draw = [&shape](Bench& b) {
    for (int y = 0; y < screenHeight; ++y) {
      for (int x = 0; x < screenWidth; ++x) {
        if (shape.walls[static_cast<std::size_t>(y * screenWidth + x)]) {
          PutDot(b.unit, S16(x), S16(y), 1);
        }
      }
    }
  };
  Bench once;
  draw(once);
  FloodFill(once.unit, S16(shape.seedX), S16(shape.seedY), 2, 1);
  Picture picture = once.Read();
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

void AddFills() {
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

// Out and back: the rectangle grabbed and stamped where it was, so the screen stays the same.
void AddCopy(const std::string& job, int left, const std::string& does) {
  SetWork(job, 32000, "B");
  Add(job, "umo", Role::umo, does, [left](benchmark::State& state) {
    Bench b;
    b.Scramble();
    std::vector<std::uint8_t> block(16006);
    for (auto _ : state) {
      GrabPicture(b.unit, block, S16(left), 0, 319, 199);
      StampPicture(b.unit, block, S16(left), 199);
      benchmark::DoNotOptimize(b.unit.screen.data());
      benchmark::ClobberMemory();
    }
  });
}

void AddFrame(const std::string& job, int mode) {
  SetWork(job, mode == 6 ? 512000 : 256000, "B");
  Add(job, "umo", Role::umo,
      "ShownFrame into a frame the program keeps: the conversion every display uses",
      [mode](benchmark::State& state) {
        Bench b(mode);
        SetBackdrop(b.unit, 1);
        b.Scramble();
        std::vector<std::uint32_t> frame(shownFramePixels);
        for (auto _ : state) {
          benchmark::DoNotOptimize(ShownFrame(b.unit, frame));
          benchmark::DoNotOptimize(frame.data());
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
        EnableWrap(b.unit);
        SetCompassHeading(b.unit, 37);
        if (shown) RevealTurtle(b.unit);
        for (auto _ : state) {
          TurtleForward(b.unit, 1);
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
            state.SkipWithError("umo-title did not end with exit code 0");
            break;
          }
        }
        state.counters["peak_KiB"] =
            static_cast<double>(PeakMemory(UMO_TITLE_PROGRAM, UMO_ASSETS_DIR));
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
          "GrabPicture and StampPicture of columns 1 to 319: every byte built from two, mode 4");
  AddFrame("frame-4", 4);
  AddFrame("frame-6", 6);
  AddTurtle("turtle-hidden", false);
  AddTurtle("turtle-shown", true);
  AddTitle();
}

}  // namespace umo::bench
