#pragma once
// A unit of its own over a headless machine of its own, for tests.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>

#include "graphics/internals.h"
#include "graphics/runs.h"
#include "platform/machine/machine.h"

namespace umo {

// gtest's failure output names every field of the states compared.
inline void PrintTo(const GraphState& s, std::ostream* out) {
  *out << FormatFields(s, StateFields::all);
}
inline void PrintTo(const Point& p, std::ostream* out) {
  *out << "(" << p.x << ", " << p.y << ")";
}
inline void PrintTo(const Fixed16& f, std::ostream* out) {
  *out << f.integer << ":" << f.fraction;
}

}  // namespace umo

namespace umo::testing {

struct TestMachine {
  platform::Machine machine;
  Unit unit{machine};
  GraphState& state = unit.state;
  ScreenImage& screen = unit.screen;

  std::uint8_t Mode() { return machine.GetAdapter().Mode(); }
};

// For tests that run in several modes: enters mode 4, 5 or 6 through the unit's entry.
inline void EnterMode(Unit& unit, int mode) {
  ASSERT_TRUE(mode >= 4 && mode <= 6) << "no mode " << mode;
  constexpr void (*entries[])(Unit&) = {EnterMode4, EnterMode5, EnterMode6};
  entries[mode - 4](unit);
}

// For the tests that hold a fast path against a point-by-point reading of its rules: mode 4 on
// even rounds and mode 6 on odd ones, a viewport from 2 pixels wide or high up to the whole
// screen and often against the screen's sides, and a random colour map.
inline void RandomDrawingPlace(Unit& unit, int round, std::mt19937& random) {
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  EnterMode(unit, round % 2 == 0 ? 4 : 6);
  const int maxX = unit.state.screenMaxX;
  const int width = between(0, 3) == 0 ? between(2, 4) : between(2, maxX + 1);
  const int height = between(0, 3) == 0 ? between(2, 4) : between(2, 200);
  const int left = between(0, 2) == 0 ? 0 : between(0, maxX + 1 - width);
  const int top = between(0, 2) == 0 ? 200 - height : between(0, 200 - height);
  SetViewport(unit, Wrap16(left), Wrap16(top), Wrap16(left + width - 1), Wrap16(top + height - 1));
  SetColorMap(unit, Wrap16(between(0, 3)), Wrap16(between(0, 3)), Wrap16(between(0, 3)),
              Wrap16(between(0, 3)));
}

// A random ink for those tests: one of the four colours, or now and then a byte beyond them,
// whose high bits the colour rule must drop.
inline std::uint8_t RandomInk(std::mt19937& random) {
  auto between = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  return static_cast<std::uint8_t>(between(0, 2) == 0 ? between(4, 255) : between(0, 3));
}

// Every screen byte, the unshown ones too, from the generator, eight at a time.
inline void RandomBytes(ScreenImage& screen, std::mt19937_64& random64) {
  for (std::size_t i = 0; i < screen.size(); i += 8) {
    const std::uint64_t word = random64();
    std::memcpy(&screen[i], &word, 8);
  }
}

// Each test starts from a fresh machine; Mode4Test and Mode6Test have the mode entered.
class UnitTest : public ::testing::Test, public TestMachine {};

class Mode4Test : public UnitTest {
 protected:
  void SetUp() override { EnterMode4(unit); }
};

class Mode6Test : public UnitTest {
 protected:
  void SetUp() override { EnterMode6(unit); }
};

// A set of row movers as a test's name: the letters and digits of its own.
inline std::string MoversName(const ::testing::TestParamInfo<const RowMovers*>& movers) {
  std::string name;
  for (const char c : std::string(movers.param->name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

}  // namespace umo::testing
