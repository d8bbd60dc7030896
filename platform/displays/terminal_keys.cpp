#include "platform/displays/terminal_keys.h"

#include <charconv>

namespace umo::platform {

namespace {

constexpr Key unknownKey = ExtendedKey(0);

// xterm's modifier parameter: 1 plus 1 for Shift, 2 for Alt, 4 for Ctrl.
Modifiers ModifiersOf(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return {(bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0};
}

// The key of a final byte that names it: the cursor keys, Home, End, and F1 to F4.
std::uint8_t ScanOfFinal(char final) {
  switch (final) {
    case 'A':
      return scan::up;
    case 'B':
      return scan::down;
    case 'C':
      return scan::right;
    case 'D':
      return scan::left;
    case 'H':
      return scan::home;
    case 'F':
      return scan::end;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<std::uint8_t>(scan::f1 + (final - 'P'));
    default:
      return 0;
  }
}

// The key of "CSI number ~": the editing keys and the function keys (VT220 and xterm numbers,
// and rxvt's 7 and 8 for Home and End).
std::uint8_t ScanOfNumber(int number) {
  switch (number) {
    case 1:
    case 7:
      return scan::home;
    case 2:
      return scan::insert;
    case 3:
      return scan::del;
    case 4:
    case 8:
      return scan::end;
    case 5:
      return scan::pageUp;
    case 6:
      return scan::pageDown;
    case 23:
      return scan::f11;
    case 24:
      return scan::f12;
    default:
      break;
  }
  // F1 to F5 are 11 to 15, F6 to F10 17 to 21 (16 is left out).
  if (number >= 11 && number <= 15) return static_cast<std::uint8_t>(scan::f1 + number - 11);
  if (number >= 17 && number <= 21) return static_cast<std::uint8_t>(scan::f1 + 5 + number - 17);
  return 0;
}

// Numbers separated by semicolons, as many as there are (up to two are looked at).
struct Parameters {
  int first = 0;
  int second = 0;
  bool valid = true;
};
Parameters ParametersOf(std::string_view text) {
  Parameters p;
  int* into[] = {&p.first, &p.second};
  std::size_t index = 0;
  while (!text.empty()) {
    const std::size_t semicolon = text.find(';');
    const std::string_view number = text.substr(0, semicolon);
    if (!number.empty() && index < 2) {
      const auto [end, error] =
          std::from_chars(number.data(), number.data() + number.size(), *into[index]);
      if (error != std::errc{} || end != number.data() + number.size()) p.valid = false;
    }
    ++index;
    if (semicolon == std::string_view::npos) break;
    text.remove_prefix(semicolon + 1);
  }
  return p;
}

}  // namespace

bool EndsEscapeSequence(std::string_view afterEscape) {
  if (afterEscape.size() < 2) return false;
  const char last = afterEscape.back();
  if (last < 0x40 || last > 0x7E) return false;
  // "[[" opens the Linux console's function keys: the second [ ends nothing.
  return !(afterEscape == "[[");
}

std::optional<Key> KeyOfEscapeSequence(std::string_view afterEscape) {
  if (afterEscape.empty()) return std::nullopt;
  const char introducer = afterEscape[0];
  if (afterEscape.size() == 1 || (introducer != '[' && introducer != 'O')) {
    // Alt with a key: its byte after the ESC.
    if (afterEscape.size() == 1) {
      if (auto alt = AltKey(static_cast<std::uint8_t>(introducer))) return alt;
    }
    return unknownKey;
  }
  const char final = afterEscape.back();
  const std::string_view body = afterEscape.substr(1, afterEscape.size() - 2);
  if (introducer == 'O') {
    // SS3: the cursor keys in application mode, Home, End, F1 to F4; xterm may put the
    // modifiers in between ("O5P").
    const std::uint8_t code = ScanOfFinal(final);
    if (code == 0) return unknownKey;
    const Parameters p = ParametersOf(body);
    return ExtendedKey(ModifiedScan(code, ModifiersOf(p.valid ? p.first : 0)));
  }
  if (body == "[" && final >= 'A' && final <= 'E') {
    return ExtendedKey(static_cast<std::uint8_t>(scan::f1 + (final - 'A')));  // Linux console
  }
  if (final == 'Z' && body.empty()) return ExtendedKey(scan::shiftTab);
  const Parameters p = ParametersOf(body);
  if (!p.valid) return unknownKey;
  if (final == '~') {
    const std::uint8_t code = ScanOfNumber(p.first);
    if (code == 0) return unknownKey;
    return ExtendedKey(ModifiedScan(code, ModifiersOf(p.second)));
  }
  const std::uint8_t code = ScanOfFinal(final);
  if (code == 0) return unknownKey;
  return ExtendedKey(ModifiedScan(code, ModifiersOf(p.second)));
}

}  // namespace umo::platform
