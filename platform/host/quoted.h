#pragma once
// Text from outside (a script's tokens, an environment variable, a file name) as a message on
// standard error shows it: every byte that is not printable ASCII is written as \xNN (so that
// an escape sequence, a NUL or a stray UTF-8 byte shows as what it is and never steers the
// terminal), a backslash is written \\, and a long text is cut after its first bytes with a
// marker that says how long it was. Every message that quotes input goes through here.

#include <cstddef>
#include <string>
#include <string_view>

namespace umo::platform {

// How much of a text a message shows before it is cut: a token or a value, and a path.
inline constexpr std::size_t shownTokenBytes = 64;
inline constexpr std::size_t shownPathBytes = 512;

// The text escaped, without quotes: "ab\x1bc", "12345...(70000 bytes)" when cut.
std::string Escaped(std::string_view text, std::size_t most = shownTokenBytes);

// The text escaped and in single quotes: "'ab\x1bc'", "'12345'... (70000 bytes)" when cut.
std::string Quoted(std::string_view text, std::size_t most = shownTokenBytes);

// A path in single quotes, escaped, cut only when it is very long.
inline std::string QuotedPath(std::string_view path) {
  return Quoted(path, shownPathBytes);
}

// A name from outside that is part of a program's output rather than of a message (a script's
// block name after ShowBlock, a file name in umo-pic info's report): as it is where every byte
// is printable ASCII, so that the output holds the name as it was given, and otherwise escaped
// whole, never cut, so that no byte of it reaches the terminal raw.
std::string ShownName(std::string_view name);

}  // namespace umo::platform
