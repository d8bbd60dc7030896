#pragma once
// The keyboard buffer: keys wait here until a key read takes them. A break request (Ctrl-Break)
// travels through the same buffer so that it is seen in order with the keys around it.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace umo::platform {

// A key as the BIOS keeps it: its character and its scan code. A program reads only the
// character, and for a key without one (ascii 0: the arrows, the function keys, Home, End,
// Page Up, Page Down, Insert, Delete, Alt with a key) the scan code after it.
struct Key {
  bool breakRequest = false;
  std::uint8_t ascii = ' ';  // the character of the key; 0 for keys without one
  std::uint8_t scan = 0;     // what a key without a character is read as after its 0

  friend bool operator==(const Key&, const Key&) = default;
};

inline constexpr Key spaceKey{false, ' '};
inline constexpr Key breakKey{true, 0};

// The scan codes of the keys without a character, as the BIOS gives them after their 0.
namespace scan {
inline constexpr std::uint8_t shiftTab = 0x0F;
inline constexpr std::uint8_t f1 = 0x3B;  // to F10, 0x44
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t pageUp = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t pageDown = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
inline constexpr std::uint8_t f11 = 0x85;
inline constexpr std::uint8_t f12 = 0x86;
}  // namespace scan

// A key without a character: 0, then the scan code.
constexpr Key ExtendedKey(std::uint8_t scanCode) {
  return Key{false, 0, scanCode};
}

// The modifiers held with a key.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The scan code of a key without a character with modifiers held, where the PC gives one of
// its own: Shift, Ctrl and Alt with F1 to F12, Ctrl with the arrows, Home, End, Page Up, Page
// Down, Insert and Delete. Any other combination gives the key's own code.
std::uint8_t ModifiedScan(std::uint8_t scanCode, Modifiers modifiers);

// Alt with a letter or a digit: 0, then the scan code of that key (Alt+X 0x2D, Alt+1 0x78).
// Nothing for any other character.
std::optional<Key> AltKey(std::uint8_t character);

class Keyboard {
 public:
  void Push(Key key) { buffer_.push_back(key); }
  std::optional<Key> Take();
  bool Empty() const { return buffer_.empty(); }
  void Flush() { buffer_.clear(); }

 private:
  std::deque<Key> buffer_;
};

// Parses space-separated key names: a letter or digit, `space`, `enter`, `esc`, `tab`,
// `backspace`, `ctrl-break`; the keys without a character `up`, `down`, `left`, `right`,
// `home`, `end`, `pgup`, `pgdn`, `ins`, `del`, `f1` to `f12`, `shift-tab`, each of them after
// `shift-`, `ctrl-` or `alt-` (`ctrl-left`, `shift-f1`), and `alt-` with a letter or digit
// (`alt-x`). NAME*N is the key N times (1 to 9,999: `right*12`). On a name it does not know it
// returns nothing and puts the name into `bad`.
std::optional<std::vector<Key>> ParseKeyNames(std::string_view names, std::string& bad);

}  // namespace umo::platform
