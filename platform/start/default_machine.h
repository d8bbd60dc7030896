#pragma once
// Where a program starts: the machine the environment asks for, with the display it chooses and
// the snapshots and recording it names attached.

#include <cstdint>

#include "platform/host/settings.h"
#include "platform/machine/machine.h"

namespace umo::platform {

// Gives a machine what the environment says: keys for its key reads (UMO_KEYS), the skip
// marker in low memory (UMO_SKIP_MARKER), its snapshots (UMO_SNAPSHOT) and its recording
// (UMO_RECORD). A value that cannot be used gets one line on standard error and is left out.
void TakeSettings(Machine& machine, const Settings& settings);

// The program's machine, made on first use from the environment and started up (console
// start-up included); its end snapshot is taken however the program ends.
Machine& DefaultMachine();

// The skip marker's value from the text of UMO_SKIP_MARKER: a decimal number from 0 to 255,
// digits only. No text, or any other text, gives 0.
std::uint8_t SkipMarkerFromText(const char* text);

}  // namespace umo::platform
