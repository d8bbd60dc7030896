// The page's program: checks the script from the editor and runs it line by line on a machine
// whose display is the page's canvas, telling the page which line runs and what it printed.
// The script language, its checks and its output lines are umo-script's own.
//
// Exported to the page (web/page.js):
//   umo_check(text)        0, or the number of the first bad line (its message through problem())
//   umo_run(text, pace)    asynchronous; 0 ran to its end, 1 stopped, 2 a bad line (nothing ran),
//                          255 ended by a break
//   umo_screen()           the 16,384 bytes of screen memory after the last run
//   umo_picture_file()     a picture file of that screen (header and screen memory)
//   umo_screenshot(w, h)   that screen as a 4:3 picture with whole blocks, RGBA

#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/displays/browser.h"
#include "platform/displays/frame.h"
#include "platform/files/picture_file.h"
#include "platform/files/picture_size.h"
#include "tools/umo-script/script.h"

// clang-format off
EM_JS(void, umo_page_line, (int number), { Module.umoPage.line(number); });
EM_JS(void, umo_page_output, (const char* text), { Module.umoPage.output(UTF8ToString(text)); });
EM_JS(void, umo_page_problem, (int line, const char* message), {
  Module.umoPage.problem(line, UTF8ToString(message));
});
// clang-format on

namespace {

using umo::platform::BrowserDisplay;
using umo::platform::Pace;
using umo::script::Session;

constexpr int ranToEnd = 0;
constexpr int stopped = 1;
constexpr int badLine = 2;

// The last run's session stays for the downloads until the next run starts.
std::unique_ptr<Session> session;
BrowserDisplay* display = nullptr;
int exitCode = 0;
std::vector<std::uint8_t> download;

const umo::script::Script* Checked(
    std::string_view text, std::variant<umo::script::Script, umo::script::CheckError>& checked) {
  checked = umo::script::Check(text);
  if (const auto* error = std::get_if<umo::script::CheckError>(&checked)) {
    umo_page_problem(error->line, error->message.c_str());
    return nullptr;
  }
  return &std::get<umo::script::Script>(checked);
}

void SendOutput(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    umo_page_output(text.substr(start, end - start).c_str());
    start = end + 1;
  }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int umo_check(const char* text) {
  std::variant<umo::script::Script, umo::script::CheckError> checked;
  if (Checked(text, checked) == nullptr) {
    return std::get<umo::script::CheckError>(checked).line;
  }
  return 0;
}

EMSCRIPTEN_KEEPALIVE int umo_run(const char* text, int pace) {
  std::variant<umo::script::Script, umo::script::CheckError> checked;
  const umo::script::Script* script = Checked(text, checked);
  if (script == nullptr) return badLine;

  // The page's speed control: 0 as written, 1 fast, 2 instant.
  const Pace chosen = pace == 1 ? Pace::fast : pace == 2 ? Pace::instant : Pace::asWritten;
  auto owned = std::make_unique<BrowserDisplay>(chosen);
  display = owned.get();
  session.reset();
  session = std::make_unique<Session>(std::move(owned));
  umo::platform::Machine& machine = session->GetMachine();
  exitCode = ranToEnd;
  // A break (Ctrl+Break on the page) ends the program as it ends any program: with code 255,
  // the screen left as it is.
  machine.GetConsole().SetExitHandler([](int code) {
    exitCode = code;
    display->Halt();
  });

  // Why the run ends early: the program ended (a break), or Stop.
  const auto cut = [] { return exitCode != ranToEnd ? exitCode : stopped; };
  int result = ranToEnd;
  for (const umo::script::Line& line : script->lines) {
    if (display->Halted()) {
      result = cut();
      break;
    }
    umo_page_line(line.number);
    std::ostringstream out;
    session->RunLine(line, out);
    // A line cut short by Stop or a break prints nothing: its wait did not end as it would have.
    if (display->Halted()) {
      result = cut();
      break;
    }
    SendOutput(out.str());
    display->FrameDue(machine.GetAdapter());
  }
  display->ShowFinal(machine.GetAdapter());
  return result;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* umo_screen() {
  if (!session) return nullptr;
  return session->Screen().data();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* umo_picture_file() {
  if (!session) return nullptr;
  const auto header = umo::platform::PictureHeader{}.Bytes();
  download.assign(header.begin(), header.end());
  download.insert(download.end(), session->Screen().begin(), session->Screen().end());
  return download.data();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* umo_screenshot(int* width, int* height) {
  if (!session) return nullptr;
  const umo::platform::RgbImage image = session->GetMachine().GetAdapter().Render();
  int scaleX = 1;
  int scaleY = 1;
  if (!umo::platform::ScreenshotScale(image.width, scaleX, scaleY)) return nullptr;
  *width = image.width * scaleX;
  *height = image.height * scaleY;
  umo::platform::ToRgba(image, scaleX, scaleY, download);
  return download.data();
}

}  // extern "C"
