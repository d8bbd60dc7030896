// HeadlessMachine, the machine a program makes for a unit of its own through <umo/unit.hpp>:
// it carries out the unit's mode, colour and screen requests as the program's own machine
// does, and two of them share nothing.

#include <gtest/gtest.h>

#include <umo/unit.hpp>

namespace {

TEST(HeadlessMachine, ShowsWhatItsUnitAsks) {
  umo::HeadlessMachine machine;
  EXPECT_EQ(machine.VideoMode(), 3);  // colour text until a mode is entered
  umo::Unit unit(machine);

  umo::EnterMode4(unit);
  umo::SetBackdrop(unit, 1);
  umo::SelectPalette(unit, 1);
  EXPECT_EQ(machine.VideoMode(), 4);
  EXPECT_EQ(machine.ColorSelect() & 0x0F, 1);
  // Palette 1 at normal intensity: backdrop blue, then cyan, magenta, light grey.
  const std::uint8_t shown[] = {1, 3, 5, 7};
  for (std::uint8_t v = 0; v < 4; ++v) EXPECT_EQ(machine.ShownColor(v), shown[v]) << int{v};

  umo::PutDot(unit, 4, 0, 2);
  EXPECT_EQ(machine.ScreenMemory()[1], 0b10'00'00'00);
  EXPECT_EQ(&machine.ScreenMemory(), &unit.screen);
  EXPECT_EQ(machine.ReadLowMemory(umo::platform::videoModeAddress), 4);

  umo::EnterMode6(unit);
  EXPECT_EQ(machine.VideoMode(), 6);
  EXPECT_EQ(machine.ScreenMemory()[1], 0);  // mode entry cleared the screen
}

TEST(HeadlessMachine, TwoMachinesShareNothing) {
  umo::HeadlessMachine first;
  umo::HeadlessMachine second;
  umo::Unit a(first);
  umo::Unit b(second);
  umo::EnterMode4(a);
  umo::EnterMode6(b);
  umo::FillViewport(a, 3);
  EXPECT_EQ(first.VideoMode(), 4);
  EXPECT_EQ(second.VideoMode(), 6);
  EXPECT_EQ(first.ScreenMemory()[0], 0xFF);
  EXPECT_EQ(second.ScreenMemory()[0], 0x00);
  EXPECT_EQ(umo::ReadDot(b, 0, 0), 0);
}

}  // namespace
