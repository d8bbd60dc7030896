// umo-script's reader and runner on any text. A script that is refused gets one message of
// printable ASCII only, however wild its bytes; a script that is accepted reads the same on
// the second reading the program does, and runs to its end on the guarded screen memory.

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzzers/fuzz_support.h"
#include "tools/umo-script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace umo;
  using namespace umo::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  std::size_t lines = 0;
  script::Checker checking;
  if (auto error = script::ForEachLine(text, checking, [&](const script::Line&) { ++lines; })) {
    const std::string message = script::Describe(*error);
    for (const char c : message) {
      Check(c >= 0x20 && c < 0x7F, "a message shows a byte that is not printable ASCII");
    }
    // A message quotes at most a few cut tokens: never the whole line.
    Check(message.size() < 600, "a message is longer than its cut tokens allow");
    return 0;
  }

  script::Session session(std::make_unique<NoWaitDisplay>(), FuzzScreen());
  session.GetMachine().GetConsole().SetExitHandler(
      [](int) { Fail("the script ended the program"); });
  std::ostringstream out;
  std::size_t ran = 0;
  script::Checker running;
  const auto again = script::ForEachLine(text, running, [&](const script::Line& line) {
    session.RunLine(line, out);
    ++ran;
  });
  Check(!again && ran == lines, "the second reading of a checked script differs");
  return 0;
}
