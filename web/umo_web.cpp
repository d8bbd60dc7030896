// The page's program: checks the script from the editor and runs it line by line on a machine
// whose display is the page's canvas, telling the page which line runs and what it printed.
// The script language, its checks and its output lines are umo-script's own.
//
// Exported to the page (web/page.js):
//   umo_check(text)        0, or the number of the first bad line (its message through problem())
//   umo_run(text, pace, record)
//                          asynchronous; 0 ran to its end, 1 stopped, 2 a bad line (nothing ran),
//                          255 ended by a break; recorded for umo_gif if record is not 0
//   umo_gif(size)          the last run's recording as a GIF file, its length in *size (0 if
//                          it was not recorded)
//   umo_screen()           the 16,384 bytes of screen memory after the last run
//   umo_picture_file()     a picture file of that screen (header and screen memory)
//   umo_screenshot(w, h)   that screen as a 4:3 picture with whole blocks, RGBA
//   umo_screenshot_scale(width, sx, sy)
//                          the blocks of such a picture for a screen this wide (a Python
//                          program's, which the page scales itself); 0 for no such width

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
#include "web/run_recording.h"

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
std::vector<std::uint8_t> gif;  // the last run's recording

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

EMSCRIPTEN_KEEPALIVE int umo_run(const char* text, int pace, int record) {
  std::variant<umo::script::Script, umo::script::CheckError> checked;
  const umo::script::Script* script = Checked(text, checked);
  if (script == nullptr) return badLine;

  const Pace chosen = BrowserDisplay::PageSpeed(pace);
  // On the page's thread a wait suspends the program, so that the page runs meanwhile.
  auto owned = std::make_unique<BrowserDisplay>(chosen, [](unsigned ms) { emscripten_sleep(ms); });
  display = owned.get();
  session.reset();
  session = std::make_unique<Session>(std::move(owned));
  umo::platform::Machine& machine = session->GetMachine();
  exitCode = ranToEnd;
  gif.clear();
  if (record != 0) umo::web::StartRecording(machine);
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
  gif = record != 0 ? umo::web::FinishRecording(machine) : std::vector<std::uint8_t>{};
  return result;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* umo_gif(int* size) {
  *size = static_cast<int>(gif.size());
  return gif.data();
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

EMSCRIPTEN_KEEPALIVE int umo_screenshot_scale(int width, int* scaleX, int* scaleY) {
  return umo::platform::ScreenshotScale(width, *scaleX, *scaleY) ? 1 : 0;
}

}  // extern "C"
