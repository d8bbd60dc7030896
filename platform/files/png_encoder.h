#pragma once
// PNG files written by umo itself, for the builds that have no libpng (the page's): the same
// file as WritePng's in all that a viewer sees, 8-bit RGB of the same size with the same pHYs
// chunk, decoding to the same pixels; only the compressed bytes differ. The rows are filtered
// (None, Sub or Up, whichever leaves the smallest bytes) and compressed by a deflate of umo's own:
// LZ77 over the 32 KiB window with a chain of earlier places for each three bytes, and Huffman
// codes made for each block. A picture of the screen repeats its pixels across (Sub leaves
// runs of zeros) and its rows down (Up leaves rows of zeros), which that compresses well.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/adapter.h"

namespace umo::platform {

// The PNG file of the image with each pixel repeated scaleX times across and scaleY times down
// (both 1 to 16), into `bytes`. False, with the reason in `why`, for a size WritePng refuses.
bool EncodePng(const RgbImage& image, int scaleX, int scaleY, std::vector<std::uint8_t>& bytes,
               std::string& why);

// The data as one raw deflate stream (RFC 1951), the last block marked so: EncodePng's
// compression, for the tests to decode.
std::vector<std::uint8_t> Deflate(std::span<const std::uint8_t> data);

}  // namespace umo::platform
