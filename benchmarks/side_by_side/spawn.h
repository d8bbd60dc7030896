#pragma once
// Starting a program the way a shell would and waiting for it to end, for the title program's
// start-up time and peak memory.

#include <string>
#include <vector>

namespace umo::bench {

// Runs program in directory with this process's environment, every UMO_ variable taken out
// and UMO_DISPLAY=headless put in; standard input, output and error are /dev/null. True when
// it ended by itself with exit code 0.
bool RunProgram(const std::string& program, const std::string& directory);
// The same with arguments: command[0] is the program.
bool RunCommand(const std::vector<std::string>& command, const std::string& directory);

// The same run through umo_peak_memory: the program's largest resident set in KiB, or -1.
long PeakMemory(const std::string& program, const std::string& directory);

}  // namespace umo::bench
