/*
 * Decides from the settings and the request which outputs a run has, and later moves them into the
 * machine. An output that was not asked for stays a null pointer, which AttachTo passes over.
 * Trouble with the snapshots only adds a note, while a recording that cannot be made stops the
 * start.
 */
#include "platform/start/run_outputs.h"

namespace umo::platform {

void RunOutputs::AttachTo(Machine& machine) {
  if (snapshots) machine.GetEvents().Attach(std::move(snapshots));
  if (recorder) machine.GetEvents().Attach(std::move(recorder));
}

bool MakeRunOutputs(const Settings& settings, const RunOutputRequest& request, RunOutputs& outputs,
                    std::vector<std::string>& notes, std::string& error) {
  std::string why;
  if (request.snapshots && settings.snapshot) {
    // As a snapshot that cannot be written, a name that cannot make one changes nothing else.
    if (Snapshot::IsBaseName(*settings.snapshot, why)) {
      outputs.snapshots =
          std::make_unique<Snapshots>(Snapshot(*settings.snapshot), request.program);
    } else {
      notes.push_back("UMO_SNAPSHOT: " + why + " (no snapshots taken)");
    }
  }
  // A path in the request wins over UMO_RECORD, and the error below names whichever of the two was
  // used.
  const std::optional<std::string>& path =
      request.recordPath ? request.recordPath : settings.record;
  if (path) {
    RecordingOptions options;
    options.path = *path;
    options.size = request.recordSize;
    options.program = request.program;
    TakeRecordingTimes(settings, options, notes);
    outputs.recorder = Recorder::Make(std::move(options), why);
    if (!outputs.recorder) {
      error = (request.recordPath ? request.recordOption : std::string("UMO_RECORD")) + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace umo::platform
