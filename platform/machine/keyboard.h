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

struct Key {
  bool breakRequest = false;
  std::uint8_t ascii = ' ';  // the character of the key; 0 for keys without one

  friend bool operator==(const Key&, const Key&) = default;
};

inline constexpr Key spaceKey{false, ' '};
inline constexpr Key breakKey{true, 0};

class Keyboard {
 public:
  void Push(Key key) { buffer_.push_back(key); }
  std::optional<Key> Take();
  bool Empty() const { return buffer_.empty(); }
  void Flush() { buffer_.clear(); }

 private:
  std::deque<Key> buffer_;
};

// Parses space-separated key names: a letter or digit, `space`, `enter`, `esc`, `ctrl-break`.
// On a name it does not know it returns nothing and puts the name into `bad`.
std::optional<std::vector<Key>> ParseKeyNames(std::string_view names, std::string& bad);

}  // namespace umo::platform
