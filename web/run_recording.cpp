#include "web/run_recording.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "platform/outputs/recording.h"

namespace umo::web {

namespace {

// In emscripten's file system, which lives in the program's memory.
constexpr const char* recordingPath = "/umo-run.gif";

}  // namespace

void StartRecording(platform::Machine& machine) {
  platform::RecordingOptions options;
  options.path = recordingPath;
  machine.GetConsole().SetRecorder(std::make_unique<platform::Recorder>(std::move(options)));
}

std::vector<std::uint8_t> FinishRecording(platform::Machine& machine) {
  platform::Console& console = machine.GetConsole();
  if (console.GetRecorder() == nullptr || !console.EndRecording()) return {};
  std::ifstream file(recordingPath, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>());
}

}  // namespace umo::web
