#include "graphics/turtle.h"

#include "graphics/lines.h"

namespace umo {

void AdvanceTurtle(GraphState& s, int distance) {
  std::uint8_t signs = s.headingSigns;
  std::uint32_t m = static_cast<std::uint32_t>(distance);
  if (distance < 0) {
    signs = static_cast<std::uint8_t>(~signs);
    m = static_cast<std::uint32_t>(-distance);
  }
  // Exact products in 1/65,536 pixel; 65,535 stands for 1.
  auto product = [m](std::uint16_t f) { return f == 65535 ? m << 16 : m * f; };
  const std::uint32_t dy = product(s.headingSine);
  s.turtleY.SetRaw((signs & 1) ? s.turtleY.Raw() - dy : s.turtleY.Raw() + dy);
  const std::uint32_t dx = product(s.headingCosine);
  s.turtleX.SetRaw((signs & 2) ? s.turtleX.Raw() - dx : s.turtleX.Raw() + dx);
}

Point TurtleLine(Unit& unit, int distance) {
  GraphState& s = unit.state;
  const Point start{s.turtleX.integer, s.turtleY.integer};
  AdvanceTurtle(s, distance);
  const Point end{s.turtleX.integer, s.turtleY.integer};
  return DrawLine(unit, start, end);
}

}  // namespace umo
