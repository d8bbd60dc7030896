#pragma once
// Circles and turtle-style arcs, with integer square-root steps and the sine table only.

#include <cstdint>

#include "graphics/state.h"

namespace umo {

void DrawCircle(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t radius,
                std::int16_t colour);
void DrawArc(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t angle, std::int16_t radius,
             std::int16_t colour);

void DrawCircle(std::int16_t x, std::int16_t y, std::int16_t radius, std::int16_t colour);
void DrawArc(std::int16_t x, std::int16_t y, std::int16_t angle, std::int16_t radius,
             std::int16_t colour);

}  // namespace umo
