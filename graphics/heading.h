#pragma once
// The turtle's heading and home: the sine table that is the unit's only trigonometry, and the
// routines that turn the turtle, put it on a pixel and send it home.
//
// heading counts internal degrees 0..359 counter-clockwise from +x (0 right, 90 up). It only
// ever changes through ApplyHeading, which refreshes headingSine, headingCosine and
// headingSigns with it, so the four always belong together.

#include <array>
#include <cstdint>

#include "graphics/state.h"

namespace umo {

// sin(k degrees) x 65,536, rounded, for k = 0..89; entry 90 is 65,535, which stands for 1.
inline constexpr std::array<std::uint16_t, 91> sineTable = {
    0,     1144,  2287,  3430,  4572,  5712,  6850,  7987,  9121,  10252, 11380, 12505, 13626,
    14742, 15855, 16962, 18064, 19161, 20252, 21336, 22415, 23486, 24550, 25607, 26656, 27697,
    28729, 29753, 30767, 31772, 32768, 33754, 34729, 35693, 36647, 37590, 38521, 39441, 40348,
    41243, 42126, 42995, 43852, 44695, 45525, 46341, 47143, 47930, 48703, 49461, 50203, 50931,
    51643, 52339, 53020, 53684, 54332, 54963, 55578, 56175, 56756, 57319, 57865, 58393, 58903,
    59396, 59870, 60326, 60764, 61183, 61584, 61966, 62328, 62672, 62997, 63303, 63589, 63856,
    64104, 64332, 64540, 64729, 64898, 65048, 65177, 65287, 65376, 65446, 65496, 65526, 65535,
};

// headingSigns for each quadrant: bit 0, forward motion decreases y; bit 1, it decreases x.
inline constexpr std::array<std::uint8_t, 4> quadrantSigns = {0, 2, 3, 1};

// The absolute sine of an angle in 0..359, in sineTable's scale.
std::uint16_t SineOf(int angle);

// heading := angle mod 360 (any integer, negative ones too), with its sine, cosine and signs.
void ApplyHeading(GraphState& s, int angle);

// Turns by any angle: heading + angle, formed exactly, reduced into 0..359.
void TurnBy(GraphState& s, int angle);

// Puts the turtle at the centre of pixel (x, y): both fraction words 0x8000.
void SetTurtleAt(GraphState& s, std::int16_t x, std::int16_t y);

// The home becomes the viewport's centre (the left of two middle columns, the upper of two
// middle rows); the turtle stands there, heading up.
void HomeTurtle(GraphState& s);

}  // namespace umo
