#pragma once
// The adapter's screen memory, 16 KiB at B800:0000 (ScreenImage, in <umo/screen.hpp>). In the
// graphics modes bank 0 (offsets 0 to 8,191) holds the even screen rows and bank 1 (8,192 to
// 16,383) the odd rows, 80 bytes a row; the last 192 bytes of each bank belong to no row.
// Pixels are packed from the high bits.

#include <umo/screen.hpp>
