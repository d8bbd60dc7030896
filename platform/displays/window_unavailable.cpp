// The window display of a build made without SDL2: there is none, and the choice of display
// goes on to the next one with this reason.
#include "platform/machine/display.h"

namespace umo::platform {

std::unique_ptr<Display> MakeWindowDisplay(std::string& why) {
  why = "this umo was built without SDL2";
  return nullptr;
}

}  // namespace umo::platform
