#pragma once
// Runs of whole screen bytes, as the fills and the picture blocks write them: every byte of a
// run through ColorMap, and row copies. These helpers write exactly the bytes they are given;
// the callers clip first (to the viewport and the rectangle) and merge the partial edge bytes
// through their masks themselves.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/machine/screen.h"

namespace umo {

using ColorMapTable = std::array<std::uint8_t, 256>;

// True when every entry of the map holds its own index, as after every mode entry: a byte
// then goes through the map unchanged, and a run through it is a plain copy.
bool IsIdentityMap(const ColorMapTable& map);

// Translates runs of screen bytes through one ColorMap, each byte b becoming map[b]. A map
// that translates each half of a byte on its own (every map that SetColorMap builds: it
// translates each pixel field on its own, and a half-byte holds whole fields) is taken apart
// once into two 16-entry tables, and on a processor with 32-byte vectors 32 bytes are then
// translated at once; any other map, or another processor, takes one look-up a byte. The map
// is looked at when the first long run comes, and must stay unchanged while the translator is
// used.
class RunTranslator {
 public:
  explicit RunTranslator(const ColorMapTable& map) : map_(map) {}
  void operator()(std::uint8_t* bytes, std::size_t count);

 private:
  void TakeApart();

  const ColorMapTable& map_;
  enum class Halves : std::uint8_t { unknown, yes, no };
  Halves halves_ = Halves::unknown;  // yes: the map is the two tables below, and there are vectors
  std::array<std::uint8_t, 16> low_{};   // map[b] & 0x0F, by b & 0x0F
  std::array<std::uint8_t, 16> high_{};  // map[b] & 0xF0, by b >> 4
};

// count bytes of one value: memset (FillRunPlain), but for a run longer than 2,048 bytes on a
// processor with AVX2 a loop of 32-byte stores (about 12 % faster than the C library's memset,
// which writes such runs with its string store), and in WebAssembly, whose memset is a loop
// of narrow stores without the bulk memory instructions, 16 bytes a store.
void FillRun(std::uint8_t* bytes, std::uint8_t value, std::size_t count);

// A way of filling a run, by name, for the tests: FillRunPlain and every fast form of FillRun
// that this processor can run (each for any count).
struct FillWay {
  const char* name;
  void (*fill)(std::uint8_t* bytes, std::uint8_t value, std::size_t count);
};
void FillRunPlain(std::uint8_t* bytes, std::uint8_t value, std::size_t count);
std::vector<FillWay> RunnableFills();

// The plain reading of RunTranslator: one look-up a byte.
void TranslateByLookUp(const ColorMapTable& map, std::uint8_t* bytes, std::size_t count);

// The rows of a rectangle as they lie on the screen and in a picture block: internal rows
// firstY to firstY + rows - 1 (all on the screen, the lowest first), count bytes of each from
// byte `column` of its scan line, and in the block stride bytes apart from `block` on.
struct BlockRows {
  int firstY = 0;
  int rows = 0;
  int column = 0;
  std::size_t count = 0;
  std::size_t stride = 0;
};

// Block bytes from the screen: each row's bytes are the scan line's bit stream from `bits` bits
// (0 to 7) into byte `column` on, so that with bits not 0 one byte past the run is read (the
// next line's first byte, or after a bank's last line one of the bytes never shown).
using GrabRowsFunction = void (*)(const ScreenImage& screen, BlockRows rows, std::uint8_t* block,
                                  int bits);

// A partial edge byte of a stamped row: screen byte `column` of the scan line takes, under
// mask, ColorMap's entry for the row's bit stream shifted right by the rows' bits, that is the
// low bits bits of row byte `before` followed by the high 8 - bits of row byte `at` (each
// counted from the row's first byte, -1 for a byte outside the row, taken as 0 and not read).
struct StampEdge {
  int column = 0;
  std::uint8_t mask = 0;
  int before = -1;
  int at = -1;
};

// The rows of a stamp: the bytes written whole (whole.count of them, maybe none, from screen
// byte whole.column of each scan line on), and up to two partial edge bytes per row, merged
// with the screen. The whole bytes are the block row's bit stream from `bits` bits (0 to 7)
// before its byte wholeSource on: with bits not 0, byte t is made of the low bits bits of row
// byte wholeSource + t - 1 and the high 8 - bits of byte wholeSource + t, so one byte before
// the run is read. Every byte goes through map, unless identity says that map leaves every
// byte as it is; then the whole bytes are copied.
struct StampedRows {
  BlockRows whole;
  std::size_t wholeSource = 0;
  int bits = 0;
  std::array<StampEdge, 2> edges{};
  int edgeCount = 0;
  const ColorMapTable* map = nullptr;
  bool identity = true;
};

// Stamps the rows, one at a time: the edge bytes, then the whole bytes; then the whole bytes of
// every row are translated. block is the first row's first byte; the byte before it must be
// readable (a picture block's header lies there), as the movers may read it for an edge that
// takes it as 0, and its value never shows.
using StampRowsFunction = void (*)(ScreenImage& screen, StampedRows rows,
                                   const std::uint8_t* block);

// One run of count bytes: copied when bits is 0, otherwise built from the bit stream of from
// shifted left by bits (1 to 7): byte k is the eight bits that start bits bits into from[k],
// that is from[k]'s low 8 - bits bits followed by from[k + 1]'s high bits bits, so that
// from[0] to from[count] are read. The two runs do not overlap. GrabRows and StampRows move
// every row so; the tests check every length and shift through this.
using RunFunction = void (*)(std::uint8_t* to, const std::uint8_t* from, std::size_t count,
                             int bits);

// Three ways of moving the rows, with the same bytes from each:
//   plainRows     a byte at a time, every whole byte of a stamp through ColorMap one look-up
//                 at a time: the rules as they read;
//   groupedRows   a mover made once for the rows' length: a fixed number of 16-byte groups,
//                 the last one ending at the row's end, with ColorMap's translation by
//                 RunTranslator;
//   avx2Rows      the same, shifted runs in 32-byte groups (only where HasAvx2()).
struct RowMovers {
  const char* name;
  GrabRowsFunction grab;
  StampRowsFunction stamp;
  RunFunction run;
};
extern const RowMovers plainRows;
extern const RowMovers groupedRows;

// plainRows, groupedRows and, where the processor has AVX2, avx2Rows: every way this processor
// can run, for the tests to compare.
std::vector<const RowMovers*> RunnableRows();

// The movers that GrabPicture and StampPicture use, chosen once: avx2Rows where the processor
// has AVX2 (and UMO_VECTORS allows it), groupedRows elsewhere.
const RowMovers& ChosenRows();

}  // namespace umo
