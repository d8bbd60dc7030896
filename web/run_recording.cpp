#include "web/run_recording.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/outputs/recording.h"

namespace umo::web {

namespace {

// In emscripten's file system, which lives in the program's memory.
constexpr const char* recordingPath = "/umo-run.gif";

}  // namespace

void StartRecording(platform::Machine& machine) {
  std::remove(recordingPath);
  platform::RecordingOptions options;
  options.path = recordingPath;
  std::string error;
  auto recorder = platform::Recorder::Make(std::move(options), error);
  if (recorder) machine.GetEvents().Attach(std::move(recorder));
}

std::vector<std::uint8_t> FinishRecording(platform::Machine& machine) {
  // The run's end, told once: the recorder writes its file.
  machine.GetEvents().RunEnded(machine.GetAdapter());
  std::ifstream file(recordingPath, std::ios::binary);
  if (!file) return {};
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>());
}

}  // namespace umo::web
