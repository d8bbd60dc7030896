#pragma once
// Picture blocks: rectangles of the screen in the caller's memory. A PictureBlock is three
// little-endian 16-bit words (pixelBits, width, height) and then the packed rows, the lowest
// screen row first, each row starting at a byte boundary. The caller's memory is passed with
// its size, and neither operation reaches past it.

#include "graphics/state.h"
