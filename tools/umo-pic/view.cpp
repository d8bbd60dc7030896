/*
 * Turns view settings into adapter state and reads colours or a rendered image back. ShownColors
 * and RenderPicture each run EnterView on a fresh machine, so nothing carries over from one call
 * to the next.
 */
#include "tools/umo-pic/view.h"

#include "graphics/modes.h"
#include "platform/machine/machine.h"

namespace umo::pic {

ViewSettings ViewSettings::Defaults(std::uint8_t mode) {
  if (mode == 6) return {6, std::nullopt, std::nullopt};
  return {mode, 1, 1};
}

void EnterView(Unit& unit, const ViewSettings& settings) {
  switch (settings.mode) {
    case 5:
      EnterMode5(unit);
      break;
    case 6:
      EnterMode6(unit);
      break;
    // Any mode other than 5 or 6 is entered as 4.
    default:
      EnterMode4(unit);
      break;
  }
  if (settings.backdrop) SetBackdrop(unit, *settings.backdrop);
  if (settings.palette) SelectPalette(unit, *settings.palette);
}

namespace {

// A machine of its own with no display, in the mode and colours asked for.
struct ViewMachine {
  explicit ViewMachine(const ViewSettings& settings) { EnterView(unit, settings); }
  platform::Machine machine;
  // Has to stay below `machine`: members are built in the order they are declared, and the unit is
  // built from the machine.
  Unit unit{machine};
};

}  // namespace

std::array<std::uint8_t, 4> ShownColors(const ViewSettings& settings) {
  ViewMachine view(settings);
  const platform::Adapter& adapter = view.machine.GetAdapter();
  std::array<std::uint8_t, 4> colors{};
  for (std::uint8_t v = 0; v < 4; ++v) colors[v] = adapter.ShownColor(v);
  return colors;
}

platform::RgbImage RenderPicture(const platform::ScreenImage& screen,
                                 const ViewSettings& settings) {
  ViewMachine view(settings);
  view.machine.GetAdapter().Memory() = screen;
  return view.machine.GetAdapter().Render();
}

}  // namespace umo::pic
