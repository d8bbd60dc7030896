// A program with units of its own over headless machines, through <umo/unit.hpp>.

#include <cstdio>
#include <umo/unit.hpp>

// Drives two units, each over its own headless machine, and checks the first one's mode, shown
// colour, screen bytes and geometry. The second is entered in another mode and must not show the
// first one's drawing.
int main() {
  umo::HeadlessMachine machine;
  umo::Unit unit(machine);
  umo::EnterMode6(unit);
  umo::SetBackdrop(unit, 14);
  umo::DrawSegment(unit, 0, 0, 7, 0, 1);

  int failures = 0;
  auto expect = [&](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "own_unit: %s\n", what);
      ++failures;
    }
  };
  expect(machine.VideoMode() == 6, "mode 6 entered");
  expect(machine.ShownColor(1) == 14, "pixels of value 1 shown in yellow");
  // Columns 0 to 7 at one bit each fill exactly one byte.
  expect(machine.ScreenMemory()[0] == 0xFF, "the first eight pixels of the top row set");
  expect(unit.state.screenMaxX == 639 && unit.state.viewRight == 639, "the 640-pixel geometry");

  umo::HeadlessMachine other;
  umo::Unit second(other);
  umo::EnterMode4(second);
  expect(umo::ReadDot(second, 0, 0) == 0 && umo::ReadDot(unit, 0, 0) == 1, "separate screens");
  if (failures == 0) std::puts("own_unit: two units of its own, as asked");
  return failures == 0 ? 0 : 1;
}
