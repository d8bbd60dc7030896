#pragma once
// The name of a file that a program writes says its format: a name ending in .jpg that holds a
// PNG, or one ending in .png that holds a GIF, would be opened as what it is not. A name whose
// extension names a format must name the one written; one whose extension names none (.bin, or
// none at all) may hold anything.

#include <optional>
#include <string>
#include <string_view>

namespace umo::platform {

enum class OutputFormat {
  png,      // a PNG picture, .png
  gif,      // an animated GIF, .gif
  picture,  // a picture file for umo-title, .pic
  screen,   // the 16,384 bytes of screen memory, .screen
  script,   // a umo-script script, .script
};

// Nothing where `path` may hold `format`; otherwise the problem, naming the file, what its name
// says and what is written: "'x.jpg' is named as a JPEG picture, but what is written is a PNG
// picture: name it .png". Letter case does not count (.PNG is a PNG).
std::optional<std::string> NameMismatch(std::string_view path, OutputFormat format);

}  // namespace umo::platform
