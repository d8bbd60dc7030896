#pragma once
// What a program prints on standard output is one of its outputs: where it cannot be written
// (a full disk, a closed pipe) the program fails with the reason, as for any file.

#include <string>

namespace umo::platform {

// From here on std::cout goes through a buffer of its own, written with write(2), so that the
// first write that fails is kept with its reason (later output is dropped, never half
// written). For a program that prints more than one answer; the buffer lasts to the very end
// of the run.
void TakeStandardOutput();

// Flushes standard output (std::cout and the C stream under it). False, with "cannot write
// standard output: No space left on device" in `error`, where anything written to it since the
// program started could not be.
bool FlushStandardOutput(std::string& error);

}  // namespace umo::platform
