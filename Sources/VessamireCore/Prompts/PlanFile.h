// The plan of a Claude Code session in plan mode, read from its plan file.
// Claude Code keeps the plan in a file of its own and names that file in the
// session's transcript, on an attachment line of type "plan_mode":
//
//   {"type":"attachment","attachment":{"type":"plan_mode","planFilePath":"/home/u/.claude/plans/p.md",...},...}
//
// and its ExitPlanMode permission request may then carry no plan at all.
// Neither function fails: what cannot be found or read is none.
//
//   if (auto plan = PlanFile::text(transcriptPath)) ...  // the plan file's bytes
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vessamire::PlanFile {

struct Limits {
  // How much of the transcript's end is searched for the plan file's name.
  uint64_t transcriptTail = 4'194'304;
  // Plan files of this size or larger are not read.
  uint64_t planBytes = 1'048'576;
  static const Limits standard;
};

// The "planFilePath" of the last line among `lines` (JSON lines) that is an
// attachment of type "plan_mode" outside any side conversation and names
// an absolute path; none when no line does. Lines that are not JSON, and an
// unfinished last line, are skipped. Only lines holding the text
// "planFilePath" unescaped are parsed, as Claude Code writes them.
[[nodiscard]] std::optional<std::string> latestPath(std::string_view lines);

// The whole plan file that the transcript at `transcriptPath` names last
// (within its last `limits.transcriptTail` bytes); none when the transcript
// cannot be read or names no plan file, or the file is not a regular file
// smaller than `limits.planBytes` (links are followed), or cannot be read.
// The bytes are as stored, not repaired.
[[nodiscard]] std::optional<std::string> text(const std::string& transcriptPath,
                                              const Limits& limits = Limits::standard);

}  // namespace vessamire::PlanFile
