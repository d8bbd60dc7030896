/*
 * Makes text from outside printable through one escaping loop. Escaped and Quoted cut the raw text
 * before escaping it, so no escape is split and the limit counts input bytes: 64 NUL bytes show as
 * 256 characters. ShownName passes printable text untouched, backslashes included.
 */
#include "platform/host/quoted.h"

#include <algorithm>

namespace umo::platform {

namespace {

bool Printable(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x7F;
}

void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  for (const char c : text) {
    // Unsigned, so that the shift gives an index from 0 to 15: byte 0xE9 becomes \xe9.
    const auto byte = static_cast<unsigned char>(c);
    // Tested before Printable, which a backslash passes too; doubling it keeps a literal \x1b
    // distinct from an escaped byte.
    if (c == '\\') {
      out += '\\';
      out += c;
    } else if (Printable(c)) {
      out += c;
    } else {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    }
  }
}

std::string Marker(std::size_t length) {
  std::string marker = "(";
  marker += std::to_string(length);
  marker += " bytes)";
  return marker;
}

}  // namespace

std::string Escaped(std::string_view text, std::size_t most) {
  std::string out;
  AppendEscaped(out, text.substr(0, most));
  if (text.size() > most) {
    out += "...";
    out += Marker(text.size());
  }
  return out;
}

std::string ShownName(std::string_view name) {
  return std::all_of(name.begin(), name.end(), Printable) ? std::string(name)
                                                          : Escaped(name, name.size());
}

std::string Quoted(std::string_view text, std::size_t most) {
  std::string out(1, '\'');
  AppendEscaped(out, text.substr(0, most));
  out += '\'';
  if (text.size() > most) {
    out += "... ";
    out += Marker(text.size());
  }
  return out;
}

}  // namespace umo::platform
