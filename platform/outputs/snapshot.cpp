#include "platform/outputs/snapshot.h"

#include "platform/files/png.h"
#include "platform/files/whole_file.h"

namespace umo::platform {

bool Snapshot::Write(const Adapter& adapter, std::string_view suffix, std::string& error) const {
  const std::string stem = base_ + std::string(suffix);
  return WriteFileWhole(stem + ".screen", adapter.Memory(), error) &&
         WritePngFile(stem + ".png", adapter.Render(), 1, 1, error);
}

}  // namespace umo::platform
