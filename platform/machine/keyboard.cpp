#include "platform/machine/keyboard.h"

#include <cctype>

namespace umo::platform {

std::optional<Key> Keyboard::Take() {
  if (buffer_.empty()) return std::nullopt;
  const Key key = buffer_.front();
  buffer_.pop_front();
  return key;
}

namespace {

std::optional<Key> KeyNamed(std::string_view name) {
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    return Key{false, static_cast<std::uint8_t>(name[0])};
  }
  if (name == "space") return spaceKey;
  if (name == "enter") return Key{false, '\r'};
  if (name == "esc") return Key{false, 0x1B};
  if (name == "ctrl-break") return breakKey;
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<Key>> ParseKeyNames(std::string_view names, std::string& bad) {
  std::vector<Key> keys;
  std::size_t pos = 0;
  while (pos < names.size()) {
    if (std::isspace(static_cast<unsigned char>(names[pos]))) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < names.size() && !std::isspace(static_cast<unsigned char>(names[end]))) ++end;
    const std::string_view name = names.substr(pos, end - pos);
    const auto key = KeyNamed(name);
    if (!key) {
      bad = std::string(name);
      return std::nullopt;
    }
    keys.push_back(*key);
    pos = end;
  }
  return keys;
}

}  // namespace umo::platform
