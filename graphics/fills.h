#pragma once
// Area fills: the whole viewport in whole bytes, rectangles through an 8 by 8 pattern anchored
// to their lower-left corner, and flood fills by horizontal runs.

#include <cstdint>

#include "graphics/state.h"

namespace umo {

void FillViewport(Unit& unit, std::int16_t colour);
void ClearViewport(Unit& unit);
// Keeps a reference to the caller's pattern, not a copy: the caller keeps it alive while it is
// selected, and a change to it shows in the next PatternBox.
void SetPattern(Unit& unit, const FillPattern& pattern);
void SetPattern(Unit& unit, const FillPattern&& pattern) = delete;  // would not outlive the call
void PatternBox(Unit& unit, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                std::int16_t colour);
void FloodFill(Unit& unit, std::int16_t x, std::int16_t y, std::int16_t fillColour,
               std::int16_t borderColour);

void FillViewport(std::int16_t colour);
void ClearViewport();
void SetPattern(const FillPattern& pattern);
void SetPattern(const FillPattern&& pattern) = delete;
void PatternBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                std::int16_t colour);
void FloodFill(std::int16_t x, std::int16_t y, std::int16_t fillColour, std::int16_t borderColour);

}  // namespace umo
