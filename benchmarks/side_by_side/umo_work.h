#pragma once
// The work of umo's side of the jobs, shared by the native benchmark (umo_jobs.cpp) and the
// WebAssembly one (web/bench_jobs.cpp): a unit on a headless machine, and the drawings that a
// job repeats.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "benchmarks/side_by_side/inputs.h"
#include "graphics/internals.h"
#include "platform/machine/machine.h"

namespace umo::bench {

inline std::int16_t S16(int value) {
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
  std::vector<std::uint8_t> Read() {
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(screenPixels));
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

inline void DrawLines(Unit& unit) {
  for (const Line& l : RandomLines())
    DrawSegment(unit, S16(l.x1), S16(l.y1), S16(l.x2), S16(l.y2), 1);
}

inline void DrawCircles(Unit& unit) {
  for (int r = 1; r <= largestRadius; ++r) DrawCircle(unit, circleX, circleY, S16(r), 1);
}

// A flood shape's walls in colour 1.
inline void DrawWalls(Unit& unit, const FloodShape& shape) {
  for (int y = 0; y < screenHeight; ++y) {
    for (int x = 0; x < screenWidth; ++x) {
      if (shape.walls[static_cast<std::size_t>(y * screenWidth + x)])
        PutDot(unit, S16(x), S16(y), 1);
    }
  }
}

// The shown sprite's places, in user coordinates of the whole screen.
struct SpritePlace {
  const char* job;
  int x;
  int y;
  const char* where;
};
inline constexpr SpritePlace spritePlaces[] = {
    {"turtle-inside", 160, 100, "wholly inside the viewport"},
    {"turtle-edge", 0, 100, "at the viewport's left edge"},
    {"turtle-corner", 0, 0, "in the viewport's top-left corner"},
};

// The turtle of the turtle jobs: wrap on, compass 37, the sprite shown or not, and placed at
// (x, y) when given.
inline void SetUpTurtle(Unit& unit, bool shown, const SpritePlace* place = nullptr) {
  EnableWrap(unit);
  SetCompassHeading(unit, 37);
  if (place != nullptr) PlaceTurtle(unit, S16(place->x - 160), S16(100 - place->y));
  if (shown) RevealTurtle(unit);
}

// The jobs as the WebAssembly build runs them: the names of ./bench's table, and for each the
// set-up and a loop of n repetitions, on a unit of its own (which steps keeps). Nothing for a
// name that is not a job.
inline constexpr std::string_view repeatedJobs[] = {
    "lines",       "circles",       "flood-empty",   "flood-comb",   "flood-spiral",
    "fill-direct", "fill-mapped",   "pattern-box",   "copy-aligned", "copy-shifted",
    "frame-4",     "frame-6",       "turtle-hidden", "turtle-shown", "turtle-inside",
    "turtle-edge", "turtle-corner",
};

struct RepeatedJob {
  std::shared_ptr<Bench> bench;
  std::function<void(int n)> steps;
};

inline RepeatedJob PrepareJob(std::string_view job) {
  const int mode = job == "frame-6" ? 6 : 4;
  auto b = std::make_shared<Bench>(mode);
  Unit& unit = b->unit;
  const auto flood = [&unit](const FloodShape& shape) {
    DrawWalls(unit, shape);
    return [&unit, &shape, fill = std::int16_t{2}](int n) mutable {
      for (int i = 0; i < n; ++i) {
        FloodFill(unit, S16(shape.seedX), S16(shape.seedY), fill, 1);
        fill = S16(2 - fill);
      }
    };
  };
  const auto copy = [&unit, b](int left) {
    b->Scramble();
    return [&unit, left, block = std::vector<std::uint8_t>(16006)](int n) mutable {
      for (int i = 0; i < n; ++i) {
        GrabPicture(unit, block, S16(left), 0, 319, 199);
        StampPicture(unit, block, S16(left), 199);
      }
    };
  };
  const auto paint = [&unit](auto fill) {
    return [&unit, fill, colour = std::int16_t{1}](int n) mutable {
      for (int i = 0; i < n; ++i) {
        fill(unit, colour);
        colour = S16(3 - colour);
      }
    };
  };
  std::function<void(int)> steps;
  if (job == "lines") {
    steps = [&unit](int n) {
      for (int i = 0; i < n; ++i) DrawLines(unit);
    };
  } else if (job == "circles") {
    steps = [&unit](int n) {
      for (int i = 0; i < n; ++i) DrawCircles(unit);
    };
  } else if (job == "flood-empty") {
    steps = flood(EmptyShape());
  } else if (job == "flood-comb") {
    steps = flood(CombShape());
  } else if (job == "flood-spiral") {
    steps = flood(SpiralShape());
  } else if (job == "fill-direct") {
    steps = paint([](Unit& u, std::int16_t c) { FillViewport(u, c); });
  } else if (job == "fill-mapped") {
    SetColorMap(unit, 1, 2, 3, 0);
    steps = [&unit](int n) {
      for (int i = 0; i < n; ++i) FillViewport(unit, 255);
    };
  } else if (job == "pattern-box") {
    steps = paint([](Unit& u, std::int16_t c) { PatternBox(u, 0, 0, 319, 199, c); });
  } else if (job == "copy-aligned") {
    steps = copy(0);
  } else if (job == "copy-shifted") {
    steps = copy(1);
  } else if (job == "frame-4" || job == "frame-6") {
    SetBackdrop(unit, 1);
    b->Scramble();
    steps = [&unit, frame = std::vector<std::uint32_t>(shownFramePixels)](int n) mutable {
      for (int i = 0; i < n; ++i) ShownFrame(unit, frame);
    };
  } else if (job == "turtle-hidden" || job == "turtle-shown") {
    SetUpTurtle(unit, job == "turtle-shown");
    steps = [&unit](int n) {
      for (int i = 0; i < n; ++i) TurtleForward(unit, 1);
    };
  } else {
    for (const SpritePlace& place : spritePlaces) {
      if (job != place.job) continue;
      SetUpTurtle(unit, true, &place);
      steps = [&unit](int n) {
        for (int i = 0; i < n; i += 2) {
          TurtleForward(unit, 1);
          TurtleBackward(unit, 1);
        }
      };
    }
  }
  if (!steps) return {};
  return {std::move(b), std::move(steps)};
}

// FNV-1a of the screen: the WebAssembly build's screen after a job's first repetition, against
// the native build's.
inline std::uint32_t ScreenHash(const ScreenImage& screen) {
  std::uint32_t h = 2166136261u;
  for (const std::uint8_t byte : screen) h = (h ^ byte) * 16777619u;
  return h;
}

}  // namespace umo::bench
