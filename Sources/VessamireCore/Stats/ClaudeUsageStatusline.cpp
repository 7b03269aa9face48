/*
 * Takes the status line input, saves its rate limits to a file, and then runs the command recorded
 * as the previous status line on that same input. Saving is best effort and reports nothing,
 * whereas a record that cannot be loaded or a shell that cannot be started comes back as an error.
 * Both file paths are derived from the one capture directory, and the record is only read here.
 */
#include "Stats/ClaudeUsageStatusline.h"

#include <nlohmann/json.hpp>

#include <cerrno>

#include "Platform/ShellChain.h"
#include "Stats/SubscriptionUsage.h"

namespace vessamire {

std::string_view description(ClaudeUsageRefusal refusal) {
  switch (refusal) {
    case ClaudeUsageRefusal::invalidSettings:
      return "Claude settings or the statusline backup are invalid. Repair the JSON before changing usage capture.";
    case ClaudeUsageRefusal::changedStatusline:
      return "Claude's statusline changed outside Lumbra. Restore the installed statusline before removing capture; "
             "the saved original has been kept.";
    case ClaudeUsageRefusal::unsupportedStatusline:
      return "Claude's statusline is not a command. Configure a command statusline before enabling capture.";
  }
  return {};
}

std::string ClaudeUsageStatusline::usageFile() const { return platform::joinPath(directory_, usageFileName); }

std::string ClaudeUsageStatusline::recordFile() const { return platform::joinPath(directory_, recordFileName); }

Expected<Json, ClaudeUsageError> ClaudeUsageStatusline::loadRecord() const {
  using Step = ClaudeUsageFileFailure::Step;
  // Cleared first, so that a read failure that sets no errno is reported as 0 and not with a
  // leftover code.
  errno = 0;
  const auto bytes = platform::readFile(recordFile());
  if (!bytes) return ClaudeUsageError{ClaudeUsageFileFailure{Step::readRecord, {"open", errno}}};
  auto parsed = json::parse(*bytes);
  if (!parsed) return ClaudeUsageError{ClaudeUsageFileFailure{Step::parseRecord, {"parse", 0}}};
  if (!parsed->is_object()) return ClaudeUsageError{ClaudeUsageRefusal::invalidSettings};
  return std::move(*parsed);
}

// Each early return leaves the usage file as it was, so bad input never wipes earlier figures.
void ClaudeUsageStatusline::capture(std::string_view input, Time now) const {
  const auto parsed = json::parse(input);
  if (!parsed || !parsed->is_object()) return;
  const auto limits = parsed->find("rate_limits");
  if (limits == parsed->end() || !limits->is_object()) return;
  const std::string bytes = json::write(*limits, {.pretty = false, .escapeSlashes = true});
  // The reader serves only as a check: its result is dropped, and the bytes written are the ones
  // it accepted.
  if (!SubscriptionUsage::claude(bytes, now)) return;
  // A failed write keeps the older figures; the status line must still show.
  (void)platform::writeFileAtomically(usageFile(), bytes);
}

Expected<int, ClaudeUsageError> ClaudeUsageStatusline::captureAndChain(std::string_view input, int outputFd,
                                                                       Time now) const {
  // Runs before the record is loaded, so the figures are saved even when the record turns out to
  // be unusable.
  capture(input, now);
  auto record = loadRecord();
  if (!record) return record.error();
  const auto previous = record->find("previous");
  // "previous" is null when no statusLine was there before, so that case ends here with status 0.
  if (previous == record->end() || !previous->is_object()) return 0;
  const auto command = previous->find("command");
  if (command == previous->end() || !command->is_string()) return 0;
  auto ended = platform::runShellChain(command->get<std::string>(), input, outputFd);
  if (!ended) return ClaudeUsageError{ClaudeUsageFileFailure{ClaudeUsageFileFailure::Step::launchShell, ended.error()}};
  return ended->code;
}

}  // namespace vessamire
