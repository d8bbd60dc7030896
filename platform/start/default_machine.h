#pragma once
// Where a program starts: the machine the environment asks for, with the display it chooses and
// the snapshots and recording it names attached (start/run_outputs.h).

#include <cstdint>

#include "platform/host/settings.h"
#include "platform/machine/machine.h"

namespace umo::platform {

// Gives a machine what the environment says of the machine itself: keys for its key reads
// (UMO_KEYS) and the skip marker in low memory (UMO_SKIP_MARKER). A value that cannot be used
// gets one line on standard error and is left out. (The run's outputs, UMO_SNAPSHOT and
// UMO_RECORD, are made by MakeRunOutputs.)
void TakeSettings(Machine& machine, const Settings& settings);

// The program's machine, made on first use from the environment and started up (console
// start-up included), with the end signals caught and the run's outputs that the environment
// asks for attached; the end of its run is told however the program ends. A recording that
// cannot be written ends the program at once, with one line on standard error and exit code 1.
Machine& DefaultMachine();

// The skip marker's value from the text of UMO_SKIP_MARKER: a decimal number from 0 to 255,
// digits only. No text, or any other text, gives 0.
std::uint8_t SkipMarkerFromText(const char* text);

}  // namespace umo::platform
