#pragma once
// Every file umo writes is written whole or not at all. The bytes go to a new temporary file in
// the target's folder (created exclusively, so that nothing placed there beforehand, a link
// least of all, is ever written through), are flushed to the disk, and the temporary file is
// then renamed over the target. A reader sees the old file or the new one, never part of one;
// on any failure the temporary file is removed and the old target is left as it was.
//
// The signals that end a program (SIGINT, SIGTERM, SIGHUP) are held while a file is written:
// one that arrives meanwhile takes effect once the file is in place or its temporary file is
// gone, so that no signal leaves half a file or a temporary file behind.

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

// Whether WriteFileWhole could write `path` now, for a program that checks the files it is to
// write before it starts: a file name, nothing but a regular file at it (or a link to one or to
// nothing), and a folder that may be written. Says why not in `error`, as WriteFileWhole would.
bool CanWriteWhole(const std::string& path, std::string& error);

// Scratch space for a file that is made over a long time (a recording) and written whole at
// the end: a new file in `path`'s folder, open for reading and writing, whose name is removed
// as soon as it is made, so that nothing of it stays behind however the program ends. Nothing,
// with `error` naming `path`, if it cannot be made.
std::FILE* OpenScratchFile(const std::string& path, std::string& error);

// For the writers that refuse a link at the target instead of replacing it (a program's own
// SaveScreen and SavePicture, where a link is most likely the person's own): false, with
// "cannot write 'x.png': it is a link" in `error`, when the name is a symbolic link.
bool NoLinkAt(const std::string& path, std::string& error);

}  // namespace umo::platform
