// The terminal display's painting: a whole frame of the title picture into a pane of the given
// size, from a painter that has nothing on the terminal yet (every cell written). Items are
// half cells painted. The terminal shows at most 30 frames a second, so a frame must cost well
// under 33 ms.

#include <benchmark/benchmark.h>

#include "graphics/internals.h"
#include "platform/displays/terminal_painter.h"
#include "platform/machine/machine.h"

namespace umo {
namespace {

// A screen with lines, fills and the sprite on it, as the title script draws them.
platform::RgbImage BusyPicture(int mode) {
  platform::Machine machine;
  Unit unit{machine};
  if (mode == 6) {
    EnterMode6(unit);
  } else {
    EnterMode4(unit);
    SetBackdrop(unit, 1);
    SelectPalette(unit, 1);
  }
  for (std::int16_t i = 0; i < 40; ++i) {
    DrawSegment(unit, Wrap16(i * 8), 0, Wrap16(300 - i * 7), 199, Wrap16(1 + i % 3));
  }
  DrawCircle(unit, 160, 100, 80, 2);
  RevealTurtle(unit);
  return machine.GetAdapter().Render();
}

void BM_PaintTerminalFrame(benchmark::State& state) {
  const platform::RgbImage image = BusyPicture(static_cast<int>(state.range(2)));
  const int columns = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  std::int64_t cells = 0;
  for (auto _ : state) {
    platform::TerminalPainter painter;
    benchmark::DoNotOptimize(painter.Paint(image, columns, rows));
    cells += 2 * static_cast<std::int64_t>(painter.Layout().width) * painter.Layout().height;
  }
  state.SetItemsProcessed(cells);
}
// A small pane (scaled down), the 200 by 60 pane, and one large enough for whole pixels; the
// four-colour and the two-colour screens.
BENCHMARK(BM_PaintTerminalFrame)
    ->Args({80, 24, 4})
    ->Args({200, 60, 4})
    ->Args({200, 60, 6})
    ->Args({330, 120, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace umo
