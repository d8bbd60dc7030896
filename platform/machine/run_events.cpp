/*
 * Passes each event of a run to the attached observers in order and merges their answers: the
 * shortest wait, the first exit code asked for, and success only if every output was made. The
 * list owns its observers until Detach or HandOver moves them out.
 */
#include "platform/machine/run_events.h"

#include <algorithm>

namespace umo::platform {

void RunEvents::Attach(std::unique_ptr<RunObserver> observer) {
  observers_.push_back(std::move(observer));
}

std::unique_ptr<RunObserver> RunEvents::Detach(const RunObserver* observer) {
  const auto found = std::find_if(observers_.begin(), observers_.end(),
                                  [observer](const auto& o) { return o.get() == observer; });
  if (found == observers_.end()) return nullptr;
  // Moved out first, since erase destroys the element.
  std::unique_ptr<RunObserver> taken = std::move(*found);
  observers_.erase(found);
  return taken;
}

void RunEvents::TellOperationEnded(const Adapter& adapter) {
  for (const auto& observer : observers_) observer->OperationEnded(adapter);
}

std::uint16_t RunEvents::Wait(const Adapter& adapter, std::uint16_t milliseconds) {
  std::uint16_t within = milliseconds;
  for (const auto& observer : observers_) {
    // Each observer is asked about the full wait: answers of 500, 200 and 300 give 200.
    within = std::min(within, observer->Wait(adapter, milliseconds));
  }
  return within;
}

void RunEvents::KeyRead(const Adapter& adapter) {
  for (const auto& observer : observers_) observer->KeyRead(adapter);
}

void RunEvents::Paused(const Adapter& adapter) {
  for (const auto& observer : observers_) observer->Paused(adapter);
}

bool RunEvents::RunEnded(const Adapter& adapter) {
  if (!ended_) {
    bool made = true;
    // The call stands before the `&&`, so a failure does not keep later observers from being told.
    for (const auto& observer : observers_) made = observer->RunEnded(adapter) && made;
    ended_ = made;
  }
  return *ended_;
}

std::optional<int> RunEvents::EndAsked() const {
  for (const auto& observer : observers_) {
    if (auto code = observer->EndAsked()) return code;
  }
  return std::nullopt;
}

void RunEvents::HandOver(RunEvents& next) {
  for (auto& observer : observers_) next.Attach(std::move(observer));
  // The moved pointers are null now; a later event would call through them.
  observers_.clear();
}

}  // namespace umo::platform
