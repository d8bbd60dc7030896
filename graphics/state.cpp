/*
 * Turns the graphics state into one line of text for comparison or display, and turns two corner
 * points into a lower-left corner with a size. The text is built in two passes: a table pairs each
 * field's name with its formatted value, then a loop joins the entries that the caller asked for.
 * Nothing here changes the state.
 */
#include "graphics/state.h"

#include <span>
#include <string_view>
#include <utility>

#include "graphics/sprite.h"

namespace umo {

namespace {

std::string Number(long value) {
  return std::to_string(value);
}

std::string Fixed(const Fixed16& f) {
  return std::to_string(f.integer) + ':' + std::to_string(f.fraction);
}

std::string List(std::span<const std::uint8_t> values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(values[i]);
  }
  return text;
}

// Patterns are told apart by address, so a caller's pattern with the same contents as solidPattern
// is still listed byte by byte. The null test must come before the dereference.
std::string PatternName(const FillPattern* pattern) {
  if (pattern == &solidPattern) return "solidPattern";
  if (pattern == nullptr) return "none";
  return "caller's:" + List(*pattern);
}

// Gives a byte offset rather than a shape number: shape 1 starts at 486 - 402 = 84 and reads
// turtleShapes+84.
std::string ShapeName(const std::uint8_t* shape) {
  if (shape == nullptr) return "none";
  return "turtleShapes+" + std::to_string(shape - turtleShapes.data());
}

}  // namespace

std::string FormatFields(const GraphState& s, StateFields which) {
  struct Field {
    std::string_view name;
    std::string value;
    // Entries marked false get an empty value when only numbers are wanted, which spares
    // formatting the tables; the loop below then drops them.
    bool number = true;  // false: a reference or a table
  };
  const bool all = which == StateFields::all;
  const Field fields[] = {
      {"turtleX", Fixed(s.turtleX)},
      {"turtleY", Fixed(s.turtleY)},
      {"viewLeft", Number(s.viewLeft)},
      {"viewBottom", Number(s.viewBottom)},
      {"viewRight", Number(s.viewRight)},
      {"viewTop", Number(s.viewTop)},
      {"screenMaxX", Number(s.screenMaxX)},
      {"columnShift", Number(StateCaches::ColumnShift(s))},
      {"pixelInByteMask", Number(s.pixelInByteMask)},
      {"bitsPerPixel", Number(s.bitsPerPixel)},
      {"colorMask", Number(s.colorMask)},
      {"pixelClearMask", Number(StateCaches::PixelClearMask(s))},
      {"inkColor", Number(s.inkColor)},
      {"modeFlags", Number(s.modeFlags)},
      {"patternRef", all ? PatternName(s.patternRef) : "", false},
      {"heading", Number(s.heading)},
      {"headingSigns", Number(s.headingSigns)},
      {"headingSine", Number(s.headingSine)},
      {"headingCosine", Number(s.headingCosine)},
      {"homeX", Number(s.homeX)},
      {"homeY", Number(s.homeY)},
      {"stepDelay", Number(s.stepDelay)},
      {"colorSelect", Number(s.colorSelect)},
      {"shapeFlags", Number(s.shapeFlags)},
      {"shapeRef", all ? ShapeName(StateCaches::ShapeRef(s)) : "", false},
      {"savedCount", Number(s.savedCount)},
      {"ColorMap",
       !all                                           ? ""
       : s.ColorMap == GraphState::IdentityColorMap() ? "identity"
                                                      : List(s.ColorMap),
       false},
      {"savedUnder", all ? List(s.savedUnder) : "", false},
  };
  std::string text;
  for (const Field& field : fields) {
    if (!field.number && !all) continue;
    if (!text.empty()) text += ' ';
    text += field.name;
    text += '=';
    text += field.value;
  }
  return text;
}

// Corners may come in either order, as each axis is sorted on its own. Both ends count: x values
// 10 and 3 give left 3 and width 8.
Extent CornersToExtent(Corners corners) {
  auto order = [](std::int16_t a, std::int16_t b, std::int16_t& low, std::int16_t& size) {
    if (a >= b) std::swap(a, b);
    low = a;
    // The subtraction is done in int and only the result wraps: -20000 to 20000 spans 40,001
    // columns, stored as -25,535.
    size = Wrap16(b - a + 1);
  };
  Extent e;
  order(corners.first.x, corners.second.x, e.left, e.width);
  order(corners.first.y, corners.second.y, e.bottom, e.height);
  return e;
}

}  // namespace umo
