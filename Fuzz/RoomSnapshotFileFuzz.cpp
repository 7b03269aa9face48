// Decodes arbitrary bytes as "room.json" the way lumbra-mcp does, then uses
// what was read: every piece's point, caller identification over a small
// ancestry, and a write and read back, which must give the same room.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Awareness/RoomCaller.h"
#include "Awareness/RoomSnapshotFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vessamire;
  // 2025-12-12T00:40:00Z: the seeds are dated around it.
  const Time now = TimeBase::fromUnixSeconds(1765500000.0);
  const auto reading = RoomSnapshotFile::decode(std::string_view(reinterpret_cast<const char*>(data), size), now);
  const RoomSnapshot* snapshot = reading.snapshot();
  if (!snapshot) return 0;

  for (const auto& piece : snapshot->pieces) (void)piece.point();
  RunningProcess agent;
  agent.pid = 42;
  agent.name = "claude";
  agent.startedAt = TimeBase::fromUnixSeconds(1765499000.5);
  RunningProcess shell;
  shell.pid = 41;
  shell.name = "zsh";
  const RoomCaller caller = RoomCaller::identify(std::vector<RunningProcess>{agent, shell}, *snapshot);
  (void)caller.explanation();

  const auto bytes = RoomSnapshotFile::encode(*snapshot);
  if (!bytes) return 0;
  // Read back at the moment it was written: whatever its date, it is live.
  const auto again = RoomSnapshotFile::decode(*bytes, snapshot->writtenAt);
  const RoomSnapshot* reread = again.snapshot();
  if (!reread) __builtin_trap();
  RoomSnapshot expected = *snapshot;
  // The date passes through the 1970 time base and may round.
  expected.writtenAt = reread->writtenAt;
  if (!(*reread == expected)) __builtin_trap();
  return 0;
}
