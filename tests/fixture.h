#pragma once
// A unit of its own over a headless machine of its own, for tests.

#include <gtest/gtest.h>

#include <ostream>

#include "graphics/umo.h"
#include "platform/machine.h"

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

}  // namespace umo::testing
