#include "platform/machine/console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/quoted.h"

namespace umo::platform {

void Console::StartUp() {
  const std::uint8_t mode = lowMemory_.Read(videoModeAddress);
  if (mode > 3 && mode != 7) bios_.SetVideoMode(3);
  directVideo_ = true;
}

Key Console::ReadKey() {
  TakeSnapshot("");
  if (recorder_) {
    recorder_->GetRecording().KeyRead(adapter_);
    StopIfRecordingFull();
  }
  for (;;) {
    if (auto key = keyboard_.Take()) {
      if (key->breakRequest) Break();
      return *key;
    }
    display_.WaitForKey(adapter_, keyboard_);
  }
}

std::uint8_t Console::ReadCharacter() {
  if (pendingScan_) {
    const std::uint8_t scan = *pendingScan_;
    pendingScan_.reset();
    return scan;
  }
  const Key key = ReadKey();
  if (key.ascii == 0) pendingScan_ = key.scan;
  return key.ascii;
}

bool Console::KeyWaiting() {
  if (pendingScan_) return true;
  display_.TakeKeys(adapter_, keyboard_);
  return !keyboard_.Empty();
}

void Console::Break() {
  keyboard_.Flush();
  pendingScan_.reset();
  Write("^C\r\n");
  Exit(255);
}

void Console::TextMode() {
  bios_.SetVideoMode(3);
  textAttribute_ = 0x07;
  directVideo_ = true;
}

void Console::WaitMilliseconds(std::uint16_t milliseconds) {
  // A recording sees the whole wait, in the program's own time, even where the wait costs
  // nothing; only the part within the recording's limit is waited.
  std::uint16_t within = milliseconds;
  if (recorder_) within = recorder_->GetRecording().Wait(adapter_, milliseconds);
  if (waitsFree_) {
    display_.FrameDue(adapter_);
  } else if (within > 0) {
    Pause(within);
  }
  if (recorder_) StopIfRecordingFull();
}

void Console::Pause(std::uint16_t milliseconds) {
  if (!waitInterrupted_) {
    display_.Wait(adapter_, keyboard_, milliseconds);
    return;
  }
  // In slices short enough that a stop is seen at once; the display is asked for the whole
  // wait, slice by slice.
  constexpr std::uint16_t slice = 20;
  for (std::uint16_t left = milliseconds; left > 0 && !waitInterrupted_();) {
    const std::uint16_t now = std::min(left, slice);
    display_.Wait(adapter_, keyboard_, now);
    left = static_cast<std::uint16_t>(left - now);
  }
}

void Console::OperationEnded() {
  if (recorder_) {
    recorder_->GetRecording().OperationEnded(adapter_);
    StopIfRecordingFull();
  }
  display_.FrameDue(adapter_);
}

void Console::StopIfRecordingFull() {
  if (!recorder_->GetRecording().LimitReached() || recorder_->Finished()) return;
  const bool written = EndRecording();
  if (written) {
    std::fprintf(stderr, "umo: recording %s ended at its time limit; program stopped\n",
                 QuotedPath(recorder_->Options().path).c_str());
  }
  Exit(written ? 0 : 1);
}

bool Console::EndRecording() {
  if (!recorder_) return true;
  const bool first = !recorder_->Finished();
  std::string error;
  const bool written = recorder_->Finish(adapter_, error);
  if (!written && first) std::fprintf(stderr, "umo: recording not written: %s\n", error.c_str());
  return written;
}

void Console::EndOfRun() {
  WriteEndSnapshot();
  EndRecording();
}

void Console::HandOver(Console& next) {
  next.snapshot_ = std::move(snapshot_);
  next.snapshotFailureNoted_ = snapshotFailureNoted_;
  next.recorder_ = std::move(recorder_);
}

void Console::Exit(int code) {
  EndOfRun();
  if (exitHandler_) {
    exitHandler_(code);
    return;
  }
  std::exit(code);
}

void Console::Write(std::string_view text) {
  CursorPosition cursor = bios_.Cursor();
  for (const char c : text) {
    ConsoleWrite(adapter_.Memory(), adapter_.Mode(), cursor, static_cast<std::uint8_t>(c),
                 textAttribute_, directVideo_);
  }
  bios_.SetCursor(cursor);
}

void Console::ClearText() {
  ClearCells(adapter_.Memory(), adapter_.Mode(), textAttribute_);
  bios_.SetCursor({});
}

void Console::TakeSnapshot(std::string_view suffix) {
  if (!snapshot_) return;
  std::string error;
  if (snapshot_->Write(adapter_, suffix, error) || snapshotFailureNoted_) return;
  snapshotFailureNoted_ = true;
  std::fprintf(stderr, "umo: snapshot not written: %s\n", error.c_str());
}

void Console::WriteEndSnapshot() {
  if (endSnapshotTaken_) return;
  endSnapshotTaken_ = true;
  TakeSnapshot("-end");
}

}  // namespace umo::platform
