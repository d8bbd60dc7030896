#pragma once
// A program's run as the outputs that watch it see it: the end of each of the unit's
// operations, the console's waits and key reads, the pauses in which a program waits for its
// person without a key read (an interactive session between its lines), and the end of the run,
// however it ends. Each output of a run (the recording, the snapshots) is a RunObserver,
// attached to the machine where the program starts; the console tells the machine's RunEvents,
// which tells every observer in the order they were attached, so that a new kind of output
// needs no change to the console.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/machine/adapter.h"

namespace umo::platform {

class RunObserver {
 public:
  virtual ~RunObserver() = default;

  virtual void OperationEnded(const Adapter&) {}
  // A wait of the console is about to begin. Returns how much of it the run is to wait: all of
  // it, or less where the observer's limit on the run's time comes first.
  virtual std::uint16_t Wait(const Adapter&, std::uint16_t milliseconds) { return milliseconds; }
  // A key read, before it waits for the key.
  virtual void KeyRead(const Adapter&) {}
  virtual void Paused(const Adapter&) {}
  // The run ends; told once. False if the observer's output could not be made, which it has
  // said on standard error.
  virtual bool RunEnded(const Adapter&) { return true; }

  // The exit code the run is to end with now, if the observer asks for its end (a recording
  // that reached its time limit).
  virtual std::optional<int> EndAsked() const { return std::nullopt; }
};

class RunEvents {
 public:
  void Attach(std::unique_ptr<RunObserver> observer);
  // Takes an observer off before the run ends (an output that a program starts and stops
  // itself); nothing if it is not attached.
  std::unique_ptr<RunObserver> Detach(const RunObserver* observer);

  // Every operation of a program ends here: with nothing attached (no snapshot, no recording)
  // it costs a test, inline.
  void OperationEnded(const Adapter& adapter) {
    if (!observers_.empty()) TellOperationEnded(adapter);
  }
  // The least that any observer gives.
  std::uint16_t Wait(const Adapter& adapter, std::uint16_t milliseconds);
  void KeyRead(const Adapter& adapter);
  void Paused(const Adapter& adapter);
  // Tells the observers once; later calls give the first answer again. False if any output
  // could not be made.
  bool RunEnded(const Adapter& adapter);
  std::optional<int> EndAsked() const;
  // Whether anything is attached, so that an operation's end asks nothing of an unwatched
  // run: the optional that EndAsked gives comes back through memory, a wide load of a narrow
  // store, which stalled every operation of a program for several nanoseconds.
  bool Watched() const { return !observers_.empty(); }

  // The observers go on watching the run of the machine that takes this one's place (an
  // interactive session starting again); nothing is left here.
  void HandOver(RunEvents& next);

 private:
  void TellOperationEnded(const Adapter& adapter);

  std::vector<std::unique_ptr<RunObserver>> observers_;
  std::optional<bool> ended_;
};

}  // namespace umo::platform
