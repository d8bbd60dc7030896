// The title program: shows the picture in "umo.pic" on the 320 by 200 four-colour screen
// until a key is pressed, then returns to colour text. The skip marker in low memory leaves
// the title out. It takes no arguments and writes no files.

#include <algorithm>
#include <array>
#include <cstdint>
#include <umo/umo.hpp>

#include "platform/file_access.h"
#include "platform/machine.h"
#include "platform/picture_file.h"

namespace {

constexpr std::uint8_t skipTitle = 7;
constexpr const char* pictureName = "umo.pic";

// Header and picture, for the whole run; nobody looks at the header.
std::array<std::uint8_t, umo::platform::pictureFileBytes> pictureBuffer;

}  // namespace

int main() {
  using namespace umo;
  platform::Machine& machine = platform::DefaultMachine();
  platform::Console& console = machine.GetConsole();

  if (machine.GetLowMemory().Read(platform::skipMarkerAddress) != skipTitle) {
    EnterMode4();
    SetBackdrop(1);
    SelectPalette(1);

    platform::InputFile picture(pictureName);
    picture.Read(pictureBuffer);
    picture.Close();

    // Straight into screen memory: the unit is not told, and the turtle stays hidden.
    std::copy(pictureBuffer.begin() + platform::pictureHeaderBytes, pictureBuffer.end(),
              machine.GetAdapter().Memory().begin());

    console.ReadKey();
  }

  console.TextMode();
  console.Exit(0);
}
