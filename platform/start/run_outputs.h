#pragma once
// The outputs of a run that a program's start attaches to its machine: the snapshots
// (UMO_SNAPSHOT) and the recording (UMO_RECORD, or a tool's own option for it, with
// UMO_RECORD_HOLD and UMO_RECORD_MAX). They are made, and their places checked, before the
// machine is, so that a recording that cannot be written refuses the program before anything
// runs.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/picture_size.h"
#include "platform/host/settings.h"
#include "platform/machine/machine.h"
#include "platform/outputs/recording.h"
#include "platform/outputs/snapshot.h"

namespace umo::platform {

// What a program asks of the environment's outputs.
struct RunOutputRequest {
  std::string program = "umo";  // named in the outputs' messages
  bool snapshots = true;        // UMO_SNAPSHOT is taken
  // The recording: UMO_RECORD, unless the program's own option (named in messages as
  // `recordOption`) names the file instead.
  std::optional<std::string> recordPath;
  std::string recordOption;
  PictureSize recordSize;
};

struct RunOutputs {
  std::unique_ptr<Snapshots> snapshots;
  std::unique_ptr<Recorder> recorder;

  bool Any() const { return snapshots || recorder; }
  // Attaches them to the machine's run events, the snapshots first; nothing is left here.
  void AttachTo(Machine& machine);
};

// Makes the outputs that the settings and the request ask for. False, with `error` naming the
// setting or option and why (without a program's prefix), where the recording cannot be
// written: a missing or closed folder, a folder or a device at its name, a name of another
// format. A value that is only left out gets a note in `notes` instead (without a program's
// prefix): a hold that is not a number of seconds, a snapshot base that names a folder or a
// device (snapshots that cannot be written change nothing else in a run).
bool MakeRunOutputs(const Settings& settings, const RunOutputRequest& request, RunOutputs& outputs,
                    std::vector<std::string>& notes, std::string& error);

}  // namespace umo::platform
