#pragma once
// The recording behind the page's Save GIF: the run recorded as umo-script --record records it
// (the same recorder, at the screen's own size), into a file of the program's memory, and its
// bytes read back at the end of the run for the page.

#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"

namespace umo::web {

// Records the machine's run from now on.
void StartRecording(platform::Machine& machine);
// Ends the run (if it has not ended already: a break ends it) and gives the recording's bytes;
// empty if the machine was not recorded or the file could not be made.
std::vector<std::uint8_t> FinishRecording(platform::Machine& machine);

}  // namespace umo::web
