#include "graphics/state.h"

#include <span>
#include <string_view>
#include <utility>

#include "graphics/sprite.h"

namespace umo {

std::string FormatFields(const GraphState& s, StateFields which) {
  const bool all = which == StateFields::all;
  std::string text;
  auto name = [&](std::string_view field) {
    if (!text.empty()) text += ' ';
    text += field;
    text += '=';
  };
  auto number = [&](std::string_view field, long value) {
    name(field);
    text += std::to_string(value);
  };
  auto fixed = [&](std::string_view field, const Fixed16& f) {
    number(field, f.integer);
    text += ':';
    text += std::to_string(f.fraction);
  };
  auto list = [&](std::span<const std::uint8_t> values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) text += ',';
      text += std::to_string(values[i]);
    }
  };
  fixed("turtleX", s.turtleX);
  fixed("turtleY", s.turtleY);
  number("viewLeft", s.viewLeft);
  number("viewBottom", s.viewBottom);
  number("viewRight", s.viewRight);
  number("viewTop", s.viewTop);
  number("screenMaxX", s.screenMaxX);
  number("columnShift", s.columnShift);
  number("pixelInByteMask", s.pixelInByteMask);
  number("bitsPerPixel", s.bitsPerPixel);
  number("colorMask", s.colorMask);
  number("pixelClearMask", s.pixelClearMask);
  number("inkColor", s.inkColor);
  number("modeFlags", s.modeFlags);
  if (all) {
    name("patternRef");
    if (s.patternRef == &solidPattern) {
      text += "solidPattern";
    } else if (s.patternRef == nullptr) {
      text += "none";
    } else {
      text += "caller's:";
      list(*s.patternRef);
    }
  }
  number("heading", s.heading);
  number("headingSigns", s.headingSigns);
  number("headingSine", s.headingSine);
  number("headingCosine", s.headingCosine);
  number("homeX", s.homeX);
  number("homeY", s.homeY);
  number("stepDelay", s.stepDelay);
  number("colorSelect", s.colorSelect);
  number("shapeFlags", s.shapeFlags);
  if (all) {
    name("shapeRef");
    if (s.shapeRef == nullptr) {
      text += "none";
    } else {
      text += "turtleShapes+" + std::to_string(s.shapeRef - turtleShapes.data());
    }
  }
  number("savedCount", s.savedCount);
  if (all) {
    name("ColorMap");
    if (s.ColorMap == GraphState::IdentityColorMap()) {
      text += "identity";
    } else {
      list(s.ColorMap);
    }
    name("savedUnder");
    list(s.savedUnder);
  }
  return text;
}

Extent CornersToExtent(Corners corners) {
  auto order = [](std::int16_t a, std::int16_t b, std::int16_t& low, std::int16_t& size) {
    if (a >= b) std::swap(a, b);
    low = a;
    size = Wrap16(b - a + 1);
  };
  Extent e;
  order(corners.first.x, corners.second.x, e.left, e.width);
  order(corners.first.y, corners.second.y, e.bottom, e.height);
  return e;
}

}  // namespace umo
