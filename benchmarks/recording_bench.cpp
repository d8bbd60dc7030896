// What a recording adds to a program: turtle steps with a step delay (a frame at every wait)
// and drawing without waits (a frame of 1/60 s per operation), against the same runs without a
// recording; and the GIF encoding of a recorded run at the screen's size and at 4:3.

#include <benchmark/benchmark.h>

#include <memory>

#include "graphics/internals.h"
#include "platform/machine/machine.h"
#include "platform/outputs/gif.h"
#include "platform/outputs/recording.h"

namespace {

using namespace umo;

// Waits cost no time here: only the recording's own work is measured.
class NoWaitDisplay final : public platform::Display {
 public:
  std::string_view Name() const override { return "no wait"; }
  void FrameDue(const platform::Adapter&) override {}
  void WaitForKey(const platform::Adapter&, platform::Keyboard& keyboard) override {
    if (keyboard.Empty()) keyboard.Push(platform::spaceKey);
  }
  void Wait(const platform::Adapter&, platform::Keyboard&, std::uint16_t) override {}
};

// The frames of a recording kept in memory, for the encoder.
struct KeptFrames final : platform::FrameSink {
  void Take(platform::RecordedFrame&& frame) override { frames.push_back(std::move(frame)); }
  std::vector<platform::RecordedFrame> frames;
};

// The recording's own work without its file: it sees the run as the machine's events do.
class RecordingOnly final : public platform::RunObserver {
 public:
  void OperationEnded(const platform::Adapter& adapter) override {
    recording.OperationEnded(adapter);
  }
  std::uint16_t Wait(const platform::Adapter& adapter, std::uint16_t milliseconds) override {
    return recording.Wait(adapter, milliseconds);
  }
  KeptFrames kept;
  platform::Recording recording{kept};
};

struct Run {
  explicit Run(bool recorded) : machine(std::make_unique<NoWaitDisplay>()) {
    if (recorded) {
      auto observer = std::make_unique<RecordingOnly>();
      recording = observer.get();
      machine.GetEvents().Attach(std::move(observer));
    }
    EnterMode4(unit);
    SetBackdrop(unit, 1);
    SelectPalette(unit, 1);
    EnableWrap(unit);
  }
  template <typename F>
  void Do(F&& operation) {
    operation(unit);
    machine.OperationEnded();
  }
  platform::Machine machine;
  Unit unit{machine};
  RecordingOnly* recording = nullptr;
};

// One step and one turn, each ending with a wait of the step delay: two frames.
void StepsWithDelay(benchmark::State& state) {
  Run run(state.range(0) != 0);
  SetStepDelay(run.unit, 20);
  RevealTurtle(run.unit);
  for (auto _ : state) {
    run.Do([](Unit& u) { TurtleForward(u, 17); });
    run.Do([](Unit& u) { TurnRightBy(u, 77); });
  }
  state.SetItemsProcessed(state.iterations());
}

// A circle without a wait, each in another colour than the last time at its size: each is a
// picture of its own.
void CirclesWithoutWaits(benchmark::State& state) {
  Run run(state.range(0) != 0);
  int n = 0;
  for (auto _ : state) {
    const auto radius = static_cast<std::int16_t>(10 + 6 * (n % 13));
    const auto color = static_cast<std::int16_t>(1 + n % 3);
    run.Do([&](Unit& u) { DrawCircle(u, 160, 100, radius, color); });
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}

// The GIF of 200 steps and turns (400 frames), at the screen's size (0) or 4:3 (1).
void EncodeSteps(benchmark::State& state) {
  Run run(true);
  SetStepDelay(run.unit, 20);
  RevealTurtle(run.unit);
  for (int i = 0; i < 200; ++i) {
    run.Do([](Unit& u) { TurtleForward(u, 37); });
    run.Do([](Unit& u) { TurnRightBy(u, 131); });
  }
  run.recording->recording.End(run.machine.GetAdapter());
  const std::vector<platform::RecordedFrame>& frames = run.recording->kept.frames;
  const platform::PictureSize size{state.range(0) ? platform::PictureSize::Kind::fourByThree
                                                  : platform::PictureSize::Kind::screen};
  std::vector<std::uint8_t> bytes;
  for (auto _ : state) {
    std::string why;
    benchmark::DoNotOptimize(platform::EncodeGif(frames, size, bytes, why));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames.size()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

}  // namespace

BENCHMARK(StepsWithDelay)->ArgName("recorded")->Arg(0)->Arg(1);
BENCHMARK(CirclesWithoutWaits)->ArgName("recorded")->Arg(0)->Arg(1);
BENCHMARK(EncodeSteps)->ArgName("fourByThree")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
