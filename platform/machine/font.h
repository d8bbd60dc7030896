#pragma once
// The 8 by 8 character font of the emulated BIOS, drawn for this machine: one byte per pixel
// row, top row first, bit 7 the leftmost pixel. It covers printable ASCII (20h to 7Eh); code 0
// is an empty cell, as in the BIOS's own font, and every other code shows the replacement
// glyph, a hollow box. Letters stand in columns 1 to 5 and rows 0 to 6, with descenders in row
// 7, so that neighbouring cells keep a gap between their characters.

#include <array>
#include <cstdint>

namespace umo::platform {

using Glyph = std::array<std::uint8_t, 8>;

inline constexpr std::uint8_t firstGlyphCode = 0x20;
inline constexpr std::uint8_t lastGlyphCode = 0x7E;

const Glyph& GlyphOf(std::uint8_t character);
// What a code the font has no glyph for shows.
const Glyph& ReplacementGlyph();

}  // namespace umo::platform
