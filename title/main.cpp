// The title program: shows the picture in "umo.pic" on the 320 by 200 four-colour screen
// until a key is pressed, then returns to colour text. The skip marker in low memory leaves
// the title out. It takes no arguments and writes no files.

#include <algorithm>
#include <array>
#include <cstdint>

#include "graphics/umo.h"
#include "platform/file_access.h"
#include "platform/machine.h"

namespace {

constexpr std::uint8_t skipTitle = 7;
constexpr const char* pictureName = "umo.pic";

// The picture file: a 7-byte header that nobody looks at, then screen memory as it was.
constexpr std::size_t headerBytes = 7;
constexpr std::size_t pictureFileBytes = headerBytes + umo::platform::screenBytes;

// Header and picture, for the whole run.
std::array<std::uint8_t, pictureFileBytes> pictureBuffer;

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
    std::copy(pictureBuffer.begin() + headerBytes, pictureBuffer.end(),
              machine.GetAdapter().Memory().begin());

    console.ReadKey();
  }

  console.TextMode();
  console.Exit(0);
}
