#pragma once
// Every file umo writes is written whole or not at all. The bytes go to a new temporary file in
// the target's folder (created exclusively, so that nothing placed there beforehand, a link
// least of all, is ever written through), are flushed to the disk, and the temporary file is
// then renamed over the target. A reader sees the old file or the new one, never part of one;
// on any failure the temporary file is removed and the old target is left as it was.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>

namespace umo::platform {

// Writes the file's contents into `file`; returns false and says why in `why` if it cannot.
using FileWriter = std::function<bool(std::FILE* file, std::string& why)>;

// Returns false and sets `error` to one clause naming the file and what failed, without a
// program's prefix: "cannot write 'out/x.png': No space left on device", "cannot write
// 'out/x.png': cannot make a temporary file in 'out': Permission denied".
bool WriteFileWhole(const std::string& path, const FileWriter& write, std::string& error);
bool WriteFileWhole(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& error);

// For the writers that refuse a link at the target instead of replacing it (a program's own
// SaveScreen and SavePicture, where a link is most likely the person's own): false, with
// "cannot write 'x.png': it is a link" in `error`, when the name is a symbolic link.
bool NoLinkAt(const std::string& path, std::string& error);

}  // namespace umo::platform
