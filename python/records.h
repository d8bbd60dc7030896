#pragma once
// The records that a Python program reads of a unit, `Unit.state` and `Unit.adapter`: each
// field under its C++ name, in the record's order, which the Python layer spells in Python's
// way (turtleXFraction becomes turtle_x_fraction). Both cores fill their records from here, the
// native one (python/module.cpp) and the page's (web/umo_worker.cpp, read by web/umo_core.py),
// so that the two modules have the same fields in the same order.
//
// A record is given to `visit(name, value)` one field at a time; a value is an integer (int),
// bytes (a span of bytes) or a list of integers (ShownColors).

#include <cstdint>
#include <span>
#include <umo/unit.hpp>

#include "platform/machine/machine.h"

namespace umo::python {

// The colour numbers (0 to 15) that the pixel values show in: two of them in mode 6, four in
// the other graphics modes, sixteen in text mode.
struct ShownColors {
  std::uint8_t colors[16] = {};
  int count = 0;
  std::span<const std::uint8_t> Span() const { return {colors, static_cast<std::size_t>(count)}; }
};

// GraphState's fields that a program may read: every one but the unit's caches, the turtle's
// 16.16 fixed-point position as two words each, and the selected pattern's 8 bytes in the
// place of the reference to it.
template <typename Visit>
void VisitState(const GraphState& s, Visit&& visit) {
  using Bytes = std::span<const std::uint8_t>;
  visit("turtleX", int{s.turtleX.integer});
  visit("turtleXFraction", int{s.turtleX.fraction});
  visit("turtleY", int{s.turtleY.integer});
  visit("turtleYFraction", int{s.turtleY.fraction});
  visit("viewLeft", int{s.viewLeft});
  visit("viewBottom", int{s.viewBottom});
  visit("viewRight", int{s.viewRight});
  visit("viewTop", int{s.viewTop});
  visit("screenMaxX", int{s.screenMaxX});
  visit("pixelInByteMask", int{s.pixelInByteMask});
  visit("bitsPerPixel", int{s.bitsPerPixel});
  visit("colorMask", int{s.colorMask});
  visit("inkColor", int{s.inkColor});
  visit("modeFlags", int{s.modeFlags});
  visit("pattern", Bytes(*s.patternRef));
  visit("heading", int{s.heading});
  visit("headingSigns", int{s.headingSigns});
  visit("headingSine", int{s.headingSine});
  visit("headingCosine", int{s.headingCosine});
  visit("homeX", int{s.homeX});
  visit("homeY", int{s.homeY});
  visit("stepDelay", int{s.stepDelay});
  visit("colorSelect", int{s.colorSelect});
  visit("shapeFlags", int{s.shapeFlags});
  visit("savedCount", int{s.savedCount});
  visit("ColorMap", Bytes(s.ColorMap));
  visit("savedUnder", Bytes(s.savedUnder));
}

// The adapter as a monitor shows it: the video mode in force, the colour-select register, the
// last palette and colour passed to the video BIOS, and the colours the pixel values show in.
template <typename Visit>
void VisitAdapter(platform::Machine& machine, Visit&& visit) {
  const platform::Adapter& adapter = machine.GetAdapter();
  ShownColors shown;
  shown.count = adapter.Mode() == 6 ? 2 : adapter.InGraphicsMode() ? 4 : 16;
  for (int v = 0; v < shown.count; ++v) {
    shown.colors[v] = adapter.ShownColor(static_cast<std::uint8_t>(v));
  }
  visit("videoMode", int{adapter.Mode()});
  visit("colorSelect", int{adapter.ColorSelect()});
  visit("palette", int{machine.GetVideoBios().LastPalette()});
  visit("color", int{machine.GetVideoBios().LastColor()});
  visit("shownColors", shown);
}

}  // namespace umo::python
