#pragma once
// The keys a terminal sends as escape sequences, as the PC reads them. A terminal sends the
// keys without a character as ESC and then a sequence: CSI (ESC [) with numbers and a final
// byte, or SS3 (ESC O) and one byte, the modifiers held as a number after a semicolon (2 Shift,
// 3 Alt, 5 Ctrl, and their sums less one); Alt with a key as ESC and the key's byte.

#include <optional>
#include <string_view>

#include "platform/machine/keyboard.h"

namespace umo::platform {

// The key of the bytes that follow an ESC: "[A" (up), "[1;5C" (Ctrl with right), "OP" (F1),
// "[15~" (F5), "[Z" (Shift with Tab), "x" (Alt with x). A key the PC has no code for is read as
// 0 and then 0; nothing for no bytes at all (ESC alone is the Esc key).
std::optional<Key> KeyOfEscapeSequence(std::string_view afterEscape);

// Whether a CSI or SS3 sequence is complete with its last byte: a final byte from @ to ~ (the
// Linux console's F1 to F5 are "[[A" to "[[E", whose second [ is no final byte).
bool EndsEscapeSequence(std::string_view afterEscape);

}  // namespace umo::platform
