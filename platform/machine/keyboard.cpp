/*
 * Turns key names written as text into the keys a program reads, and hands buffered keys out in
 * the order they came. ParseKeyNames splits the text into words and takes off a repeat count, then
 * KeyNamed resolves what is left, through the name table, ModifiedScan or AltKey. These functions
 * keep no state; the one thing that lasts is the Keyboard's queue, which parsing does not touch.
 */
#include "platform/machine/keyboard.h"

#include <cctype>

namespace umo::platform {

// Does not wait: an empty buffer gives nothing, and waiting is up to the caller. A break request
// comes out in its turn like any other key.
std::optional<Key> Keyboard::Take() {
  if (buffer_.empty()) return std::nullopt;
  const Key key = buffer_.front();
  buffer_.pop_front();
  return key;
}

std::uint8_t ModifiedScan(std::uint8_t scanCode, Modifiers modifiers) {
  // F1 to F10 have consecutive codes, 0x3B to 0x44, so one offset serves them all: Shift+F3 has
  // index 2 and gives 0x56. With several modifiers held, Alt wins over Ctrl and Ctrl over Shift.
  const bool functionKey = scanCode >= scan::f1 && scanCode < scan::f1 + 10;
  if (functionKey) {
    // F1 to F10: Shift from 0x54, Ctrl from 0x5E, Alt from 0x68.
    const int index = scanCode - scan::f1;
    if (modifiers.alt) return static_cast<std::uint8_t>(0x68 + index);
    if (modifiers.ctrl) return static_cast<std::uint8_t>(0x5E + index);
    if (modifiers.shift) return static_cast<std::uint8_t>(0x54 + index);
    return scanCode;
  }
  if (scanCode == scan::f11 || scanCode == scan::f12) {
    // F11 and F12: Shift 0x87, 0x88, Ctrl 0x89, 0x8A, Alt 0x8B, 0x8C.
    const int index = scanCode - scan::f11;
    if (modifiers.alt) return static_cast<std::uint8_t>(0x8B + index);
    if (modifiers.ctrl) return static_cast<std::uint8_t>(0x89 + index);
    if (modifiers.shift) return static_cast<std::uint8_t>(0x87 + index);
    return scanCode;
  }
  if (!modifiers.ctrl) return scanCode;
  // The Ctrl codes do not run in the order of the plain ones (left 0x4B gives 0x73, up 0x48 gives
  // 0x8D), so no offset would do.
  switch (scanCode) {
    case scan::left:
      return 0x73;
    case scan::right:
      return 0x74;
    case scan::end:
      return 0x75;
    case scan::pageDown:
      return 0x76;
    case scan::home:
      return 0x77;
    case scan::pageUp:
      return 0x84;
    case scan::up:
      return 0x8D;
    case scan::down:
      return 0x91;
    case scan::insert:
      return 0x92;
    case scan::del:
      return 0x93;
    default:
      return scanCode;
  }
}

std::optional<Key> AltKey(std::uint8_t character) {
  // The scan codes of the letter keys, a to z, by their place on the keyboard.
  static constexpr std::uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                               0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                               0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  // Either case names the same key: 'X' becomes 'x', index 23, scan code 0x2D.
  const int lower = std::tolower(character);
  if (lower >= 'a' && lower <= 'z') return ExtendedKey(letters[lower - 'a']);
  // Alt with 1 to 9 gives 0x78 to 0x80, with 0 0x81.
  if (character >= '1' && character <= '9') {
    return ExtendedKey(static_cast<std::uint8_t>(0x78 + (character - '1')));
  }
  if (character == '0') return ExtendedKey(0x81);
  return std::nullopt;
}

namespace {

struct NamedScan {
  std::string_view name;
  std::uint8_t scan;
};

// F11 and F12 are listed because their codes do not follow F10's: counting on from F1 would give
// 0x45, not 0x85.
constexpr NamedScan namedScans[] = {
    {"up", scan::up},
    {"down", scan::down},
    {"left", scan::left},
    {"right", scan::right},
    {"home", scan::home},
    {"end", scan::end},
    {"pgup", scan::pageUp},
    {"pgdn", scan::pageDown},
    {"ins", scan::insert},
    {"del", scan::del},
    {"f11", scan::f11},
    {"f12", scan::f12},
    {"shift-tab", scan::shiftTab},
};

std::optional<std::uint8_t> ScanNamed(std::string_view name) {
  for (const NamedScan& named : namedScans) {
    if (named.name == name) return named.scan;
  }
  // f1 to f10
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' && name[1] >= '1' && name[1] <= '9') {
    int number = name[1] - '0';
    if (name.size() == 3) {
      // Of the three-character names only f10 is left to accept, as f11 and f12 were found in the
      // table; f13 ends here.
      if (name != "f10") return std::nullopt;
      number = 10;
    }
    return static_cast<std::uint8_t>(scan::f1 + number - 1);
  }
  return std::nullopt;
}

// Whole names are tried before prefixes, so that `shift-tab` and `ctrl-break` are not taken apart.
// Names match in lower case only, but a single letter keeps its case as the character.
std::optional<Key> KeyNamed(std::string_view name) {
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    return Key{false, static_cast<std::uint8_t>(name[0])};
  }
  if (name == "space") return spaceKey;
  if (name == "enter") return Key{false, '\r'};
  if (name == "esc") return Key{false, 0x1B};
  if (name == "tab") return Key{false, '\t'};
  if (name == "backspace") return Key{false, 0x08};
  if (name == "ctrl-break") return breakKey;
  if (auto code = ScanNamed(name)) return ExtendedKey(*code);
  // One modifier before a key without a character, or Alt before a letter or digit.
  Modifiers modifiers;
  // One prefix is taken off, no more: `ctrl-shift-f1` leaves `shift-f1`, which is not in the
  // table, and is refused.
  std::string_view rest = name;
  if (rest.starts_with("shift-")) {
    modifiers.shift = true;
    rest.remove_prefix(6);
  } else if (rest.starts_with("ctrl-")) {
    modifiers.ctrl = true;
    rest.remove_prefix(5);
  } else if (rest.starts_with("alt-")) {
    modifiers.alt = true;
    rest.remove_prefix(4);
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
      return AltKey(static_cast<std::uint8_t>(rest[0]));
    }
  } else {
    return std::nullopt;
  }
  // The table holds `shift-tab`, so without this test `ctrl-shift-tab` would pass as plain
  // Shift+Tab.
  if (rest == "shift-tab") return std::nullopt;
  if (auto code = ScanNamed(rest)) return ExtendedKey(ModifiedScan(*code, modifiers));
  return std::nullopt;
}

}  // namespace

// All or nothing: one bad word discards the keys before it, and `bad` gets the whole word, count
// included. Text that is empty or blank gives an empty list, not a failure.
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
    const std::string_view word = names.substr(pos, end - pos);
    // NAME*N: the key N times, 1 to 9,999.
    std::string_view name = word;
    int times = 1;
    if (const std::size_t star = word.rfind('*'); star != std::string_view::npos) {
      name = word.substr(0, star);
      const std::string_view count = word.substr(star + 1);
      times = 0;
      for (const char digit : count) {
        // The limit is tested before the multiplication, so 999 may still grow to 9,999 but 1,000
        // takes no further digit and `times` cannot overflow. -1 marks a bad count.
        times = std::isdigit(static_cast<unsigned char>(digit)) && times < 1000
                    ? times * 10 + (digit - '0')
                    : -1;
        if (times < 0) break;
      }
      // Refuses `up*` and a leading zero, so `up*05` fails as `up*0` does.
      if (count.empty() || count[0] == '0') times = -1;
    }
    const auto key = times > 0 ? KeyNamed(name) : std::nullopt;
    if (!key) {
      bad = std::string(word);
      return std::nullopt;
    }
    keys.insert(keys.end(), static_cast<std::size_t>(times), *key);
    pos = end;
  }
  return keys;
}

}  // namespace umo::platform
