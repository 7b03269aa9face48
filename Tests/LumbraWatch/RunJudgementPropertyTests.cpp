// The watch's judgement of which process is which session's run, driven
// with random sequences of what happens to agents: runs that start, write,
// hold their transcript and let go of it, exit or are killed, other agents
// in the same folder and elsewhere, a window's server holding several
// sessions' rollouts, clocks off the watch's, checks, matches and restarts;
// runs that name the session they continue, prompts that mention another,
// hooks that report the run that wrote, before or after its line.
// Claude Code's records name each process's session, its `/clear` goes
// on in a new session in the same process, and its hooks may report both.
// Its promises hold after every step. Eighty sequences here; the
// soak (RunJudgementSoak, among the benchmarks) runs as many as it is given time for.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

#include "RunJudgementWorld.h"

namespace vessamire::watch {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace runJudgementPropertyTests {

// Seeds whose sequences (of the soak's 600 steps) once broke a promise,
// kept so they stay mended: a session ended before a restart shown again
// after it, a session tied to a window's server, a session shown working
// or idle after its run went, a session ended while its run lived, a
// session tied to another's run; the last seven, found by the soak, when a
// guess was recalled as a verdict, a line of a session tied by a guess or
// among several waited for the next look, the last agent that could yet be
// a session's run quit unnoticed, and a run found gone was not kept before
// the watch's next match.
constexpr uint64_t found[] = {1, 2, 4, 5, 8, 34, 144, 1043, 1135, 5073, 7092, 20668,
                              50004912, 100014615, 150004181, 50007252, 150005323, 200008887, 50044403};
// And where the agents tell more: a session ended while its new run worked,
// placed by its hooks' report of the run that went, the new run's report
// to come; a session tied by folder to the run of a gone session whose
// command line names it; a session whose report outlived its run, never
// lost when the next run went before reporting; a session no line of which
// a restarted watch read, guessed to run in the agent whose command line
// names another session, never lost once that one showed.
constexpr uint64_t foundTelling[] = {3000002550, 11000018356, 43000032416, 82000070887};
// And with Claude Code's sessions among them: a session whose run went,
// guessed by folder to run in a Claude Code whose records name a session
// no longer shown.
constexpr uint64_t foundWithRecords[] = {175000000091, 176000000034};
// And with their hooks: a session left by `/clear`, its end reported only
// later, still tied to its process by its last report while the records
// named the next session for it and that session's line was read.
constexpr uint64_t foundWithHooks[] = {220000000000};

using vessamire::testing::RunJudgementWorld::explore;
using vessamire::testing::RunJudgementWorld::Telling;

// Every seed keeps every promise for `steps` steps in the world of `telling`.
void keepsItsPromises(std::span<const uint64_t> seeds, int steps, Telling telling) {
  for (const uint64_t seed : seeds) {
    if (auto fault = explore(seed, steps, telling)) FAIL() << "seed " << seed << "\n" << *fault;
  }
}

// `count` seeds from `first` on.
std::vector<uint64_t> seedsFrom(uint64_t first, size_t count) {
  std::vector<uint64_t> seeds(count);
  std::iota(seeds.begin(), seeds.end(), first);
  return seeds;
}

TEST(RunJudgementProperty, KeepsItsPromisesWhateverHappensToTheAgents) {
  // The kept seeds in the world they were found in, telling nothing more.
  keepsItsPromises(found, 600, Telling::nothing);
  keepsItsPromises(foundTelling, 600, Telling::namesAndReports);
  keepsItsPromises(seedsFrom(1000, 50), 400, Telling::namesAndReports);
  // And with Claude Code's sessions among them, their records and `/clear`.
  keepsItsPromises(foundWithRecords, 600, Telling::namesReportsAndRecords);
  keepsItsPromises(seedsFrom(2000, 30), 400, Telling::namesReportsAndRecords);
  // And with Claude Code's hooks reporting for some of them.
  keepsItsPromises(foundWithHooks, 600, Telling::namesReportsRecordsAndHooks);
  keepsItsPromises(seedsFrom(3000, 30), 400, Telling::namesReportsRecordsAndHooks);
}

}  // namespace runJudgementPropertyTests
}  // namespace
}  // namespace vessamire::watch
