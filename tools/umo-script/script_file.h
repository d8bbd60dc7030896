#pragma once
// Where a script comes from: a file named on the command line, or standard input. A named
// script must be a regular file or a pipe (a device such as /dev/zero, or a folder, is refused
// before anything is read), and no script is read past mostScriptBytes, so that nothing can
// make the tool read without end or hold more than that.

#include <string>

namespace umo::script {

// Reads the script at `path` ("-" for standard input) into `text`. Returns false, with `error`
// saying what failed ("cannot read 'x.script': not a regular file or a pipe"), if it cannot.
bool ReadScriptFile(const std::string& path, std::string& text, std::string& error);

}  // namespace umo::script
