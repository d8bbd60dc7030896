// The title program: shows the picture in "umo.pic" on the 320 by 200 four-colour screen
// until a key is pressed, then returns to colour text. The skip marker in low memory leaves
// the title out. It writes no files and reads no command line, except that a lone --help or
// --version answers without starting the machine.

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <umo/umo.hpp>
#include <umo/version.hpp>

#include "platform/files/file_access.h"
#include "platform/files/picture_file.h"
#include "platform/files/standard_output.h"
#include "platform/start/default_machine.h"

namespace {

constexpr std::uint8_t skipTitle = 7;
constexpr const char* pictureName = "umo.pic";

// Header and picture, for the whole run; nobody looks at the header.
std::array<std::uint8_t, umo::platform::pictureFileBytes> pictureBuffer;

constexpr std::string_view usage =
    "usage: umo-title [--help | --version]\n"
    "Shows the picture file umo.pic from the current directory in 320 by 200 four colours until\n"
    "a key is pressed. UMO_DISPLAY picks the display (window, terminal or headless),\n"
    "UMO_KEYS the keys of a run without one, UMO_SNAPSHOT where its screen is saved, and\n"
    "UMO_SKIP_MARKER=7 leaves the title out.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace umo;
  if (argc == 2) {
    const std::string_view arg = argv[1];
    if (arg == "--help" || arg == "-h" || arg == "--version") {
      if (arg == "--version") {
        std::cout << "umo-title " << version << '\n';
      } else {
        std::cout << usage;
      }
      std::string error;
      if (platform::FlushStandardOutput(error)) return 0;
      std::cerr << "umo-title: " << error << '\n';
      return 1;
    }
  }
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
