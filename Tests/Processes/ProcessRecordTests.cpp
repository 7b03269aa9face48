/*
 * Compares what the platform layer reports about processes with real ones started for the purpose.
 * The usual child is a copy of the shell under an agent's name that prints its pid and then blocks
 * on its input: the line read back proves that it runs, and closing the input lets it end.
 * Records, arguments, open files and terminals come first, then the walk through the parents and
 * the choice of an agent from the resulting chain. Tests that need visible kernel threads or root
 * skip that part where the machine lacks them.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <ctime>

#include "Jump/AgentProcess.h"
#include "Jump/AncestorWalk.h"
#include "Lifecycle/LifecycleProcessContext.h"
#include "Platform/Processes.h"
#include "ProcessTables.h"
#include "SpawnedProcess.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace processRecordTests {

using testing::SpawnedProcess;
using testing::TemporaryDirectory;

// A shell copied under another name: the kernel then reports that name as
// the executable's, as it would for a real agent binary.
std::string shellNamed(const TemporaryDirectory& directory, const std::string& name) {
  const std::string path = directory / ("bin/" + name);
  testing::copyExecutable("/bin/sh", path);
  return path;
}

SpawnedProcess::Options onTerminal(const std::string& path) {
  SpawnedProcess::Options options;
  options.controllingTerminal = path;
  return options;
}

SpawnedProcess::Options inNewSession() {
  SpawnedProcess::Options options;
  options.newSession = true;
  return options;
}

// The worker's path travels in the variable W, so a script can start it as "$W" without the path
// being quoted into the command text.
SpawnedProcess::Options withWorker(const std::string& worker) {
  SpawnedProcess::Options options;
  options.environment = std::map<std::string, std::string>{{"W", worker}};
  return options;
}

// Takes the options by value and hands them back changed, so it can wrap another helper, as in
// asUser(withWorker(worker), 65534).
SpawnedProcess::Options asUser(SpawnedProcess::Options options, unsigned user) {
  options.userID = user;
  return options;
}

// A function that returns a value cannot use the fatal ASSERT macros. A missing line is therefore
// recorded as a failure and gives -1, which matches no child's pid, so a caller's own ASSERT_EQ
// then ends the test.
int32_t parsePID(const std::optional<std::string>& line) {
  EXPECT_TRUE(line.has_value());
  return line ? static_cast<int32_t>(std::stol(*line)) : -1;
}

TEST(ProcessRecord, ReadsParentNameArgumentsAndStartOfAChild) {
  TemporaryDirectory directory;
  const std::string claude = shellNamed(directory, "claude");
  // The shell takes the arguments after the command string as parameters that the script never
  // uses. They are there to be read back: an empty argument must neither vanish nor end the list,
  // and the accented one must keep its bytes.
  SpawnedProcess child(claude, {"claude", "-c", "echo $$; read _; exit 0", "", "naïve arg", "--flag"});
  ASSERT_TRUE(child.started());
  // Waiting for this line matters: between fork and exec a child still shows the executable and
  // arguments of the test itself.
  ASSERT_EQ(parsePID(child.readLine()), child.pid());

  const auto record = platform::processRecord(child.pid());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->pid, child.pid());
  EXPECT_EQ(record->parentPID, platform::currentProcessID());
  EXPECT_EQ(record->executablePath, claude);
  EXPECT_EQ(record->shortName, "claude");
  EXPECT_EQ(record->effectiveUserID, platform::effectiveUserID());
  EXPECT_EQ(platform::processArguments(child.pid()),
            (std::vector<std::string>{"claude", "-c", "echo $$; read _; exit 0", "", "naïve arg", "--flag"}));

  // Every program computes the same start for the same process.
  EXPECT_EQ(platform::processStartTime(child.pid()), record->startedAt);
  const auto self = platform::processRecord(platform::currentProcessID());
  ASSERT_TRUE(self.has_value());
  // The child was started by this process, so its start cannot be the earlier one.
  EXPECT_GE(record->startedAt, self->startedAt);
  // Ten minutes leave room for rounding and a slow machine, yet a start counted from boot instead
  // of the Unix epoch would fail.
  EXPECT_LT(std::abs(record->startedAt - static_cast<double>(std::time(nullptr))), 600.0);

  child.closeInput();
  EXPECT_EQ(child.wait(), 0);
  EXPECT_FALSE(platform::processRecord(child.pid()).has_value());
  EXPECT_TRUE(platform::processArguments(child.pid()).empty());
}

// What a process holds open is read from its descriptors' links: a
// transcript it keeps open while it runs is listed by its path, and what
// it has closed, what ends otherwise and what is no file are not.
TEST(ProcessRecord, ListsTheFilesItHoldsOpen) {
  TemporaryDirectory directory;
  const std::string held = directory / "rollout-2026-01-02T10-00-00-1234.jsonl";
  const std::string closed = directory / "closed.jsonl";
  const std::string other = directory / "history.txt";
  // The word after the script is $0, so $1, $2 and $3 are the three paths. The script opens them
  // as descriptors 3, 4 and 5 and closes 4 again before it prints its pid, so the state is settled
  // once the line has been read.
  SpawnedProcess child(shellNamed(directory, "codex"),
                       {"codex", "-c",
                        R"(exec 3>>"$1" 4>>"$2" 5>>"$3"; exec 4>&-; echo $$; read _; exit 0)", "codex", held, closed, other});
  ASSERT_TRUE(child.started());
  ASSERT_EQ(parsePID(child.readLine()), child.pid());
  EXPECT_EQ(platform::processOpenFiles(child.pid(), ".jsonl"), std::vector<std::string>{held});
  EXPECT_EQ(platform::processOpenFiles(child.pid(), ".txt"), std::vector<std::string>{other});
  // With no suffix, every file it holds, pipes and sockets left out.
  const auto all = platform::processOpenFiles(child.pid(), "");
  EXPECT_NE(std::find(all.begin(), all.end(), held), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), other), all.end());
  EXPECT_EQ(std::find(all.begin(), all.end(), closed), all.end());
  // The links of pipes and sockets read like pipe:[123], without a leading slash, so this catches
  // any that slip into the list.
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const std::string& path) { return path.starts_with('/'); }));
  child.closeInput();
  EXPECT_EQ(child.wait(), 0);
  EXPECT_TRUE(platform::processOpenFiles(child.pid(), ".jsonl").empty());
  EXPECT_TRUE(platform::processOpenFiles(0, ".jsonl").empty());
}

TEST(ProcessRecord, NamesTheControllingTerminal) {
  // Declared before the child, so the terminal is destroyed after the child object that uses it.
  testing::PseudoTerminal terminal;
  ASSERT_TRUE(terminal.isOpen());
  TemporaryDirectory directory;
  SpawnedProcess child(shellNamed(directory, "codex"), {"codex", "-c", "echo $$; read _"},
                       onTerminal(terminal.slavePath()));
  ASSERT_TRUE(child.started());
  ASSERT_EQ(parsePID(child.readLine()), child.pid());
  const auto record = platform::processRecord(child.pid());
  ASSERT_TRUE(record.has_value());
  // Guards the cut below, which drops the five characters of "/dev/": a terminal at /dev/pts/3 is
  // reported as pts/3.
  ASSERT_TRUE(terminal.slavePath().starts_with("/dev/"));
  EXPECT_EQ(record->terminal, terminal.slavePath().substr(5));
}

TEST(ProcessRecord, HasNoTerminalInANewSession) {
  TemporaryDirectory directory;
  // A new session begins without a controlling terminal, so the result is the same when the tests
  // themselves are run from one.
  SpawnedProcess child(shellNamed(directory, "pi"), {"pi", "-c", "echo $$; read _"}, inNewSession());
  ASSERT_TRUE(child.started());
  ASSERT_EQ(parsePID(child.readLine()), child.pid());
  const auto record = platform::processRecord(child.pid());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->terminal, std::nullopt);
}

TEST(ProcessRecord, RefusesPidsThatNameNoProcess) {
  // Zero and negative numbers address process groups in calls such as kill. Here they must give
  // nothing, not some member of a group.
  EXPECT_FALSE(platform::processRecord(0).has_value());
  EXPECT_FALSE(platform::processRecord(-5).has_value());
  EXPECT_FALSE(platform::processStartTime(0).has_value());
  EXPECT_FALSE(platform::runningProcessStartTime(0).has_value());
  EXPECT_FALSE(platform::runningProcessStartTime(-5).has_value());
}

// A process that has exited is gone for a watcher, though its parent has
// not collected it and the system still lists it.
TEST(ProcessRecord, RunningStartEndsWhenTheProcessExitsUncollected) {
  TemporaryDirectory directory;
  SpawnedProcess child(shellNamed(directory, "claude"), {"claude", "-c", "echo $$; read _; exit 0"});
  ASSERT_TRUE(child.started());
  ASSERT_EQ(parsePID(child.readLine()), child.pid());
  const auto startedAt = platform::processStartTime(child.pid());
  ASSERT_TRUE(startedAt.has_value());
  EXPECT_EQ(platform::runningProcessStartTime(child.pid()), startedAt);
  // The walker's start is the platform's value converted by TimeBase, and it is compared for exact
  // equality.
  EXPECT_EQ(AncestorWalk::runningStartTime(child.pid()), TimeBase::fromUnixSeconds(*startedAt));

  child.closeInput();
  siginfo_t exited{};
  // WNOWAIT waits for the exit but leaves the child uncollected, so it stays a zombie for the
  // checks below. Without the flag this call would take the exit status that child.wait() still
  // needs.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid()), &exited, WEXITED | WNOWAIT), 0);
  // A zombie keeps its entry and its start time, so only the running variants tell that it has
  // ended.
  EXPECT_EQ(platform::processStartTime(child.pid()), startedAt);
  EXPECT_EQ(platform::runningProcessStartTime(child.pid()), std::nullopt);
  EXPECT_EQ(AncestorWalk::runningStartTime(child.pid()), std::nullopt);

  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(platform::runningProcessStartTime(child.pid()), std::nullopt);
}

// Most pids of a machine are the kernel's threads: their record comes from
// /proc/<pid>/stat alone, and says what their status and executable would.
TEST(ProcessRecord, KnowsTheKernelsThreads) {
  // The test's own process is the counterexample, checked before the possible skip: a flag that is
  // set for every process fails even where no kernel threads are visible.
  const auto self = platform::processRecord(platform::currentProcessID());
  ASSERT_TRUE(self.has_value());
  EXPECT_FALSE(self->isKernelThread);
  const std::vector<int32_t> threads = testing::kernelThreadIDs();
  if (threads.empty()) GTEST_SKIP() << "this pid namespace shows no kernel threads";
  for (const int32_t pid : threads) {
    const auto record = platform::processRecord(pid);
    if (!record) continue;  // ended meanwhile
    SCOPED_TRACE(record->shortName);
    EXPECT_TRUE(record->isKernelThread);
    EXPECT_EQ(record->effectiveUserID, 0u);
    EXPECT_EQ(record->executablePath, "");
    EXPECT_EQ(record->terminal, std::nullopt);
    EXPECT_TRUE(platform::processArguments(pid).empty());
    // Kernel threads are read by default and left out only on request.
    EXPECT_EQ(AncestorWalk::read(pid, {.kernelThreads = false}), std::nullopt);
    // The thread may end between the reads, so an empty result is accepted only if a fresh look
    // finds no record either.
    EXPECT_TRUE(AncestorWalk::read(pid, {}).has_value() || !platform::processRecord(pid));
  }
}

// A process table passes over pids without an executable at one look.
TEST(ProcessRecord, MayHaveAnExecutableWhileItRuns) {
  EXPECT_TRUE(platform::mayHaveExecutable(platform::currentProcessID()));
  EXPECT_FALSE(platform::mayHaveExecutable(0));
  for (const int32_t pid : testing::kernelThreadIDs()) EXPECT_FALSE(platform::mayHaveExecutable(pid)) << pid;

  // The same child is checked in three states: running, exited but uncollected, and collected.
  // Only the first may have an executable.
  TemporaryDirectory directory;
  SpawnedProcess child(shellNamed(directory, "codex"), {"codex", "-c", "echo $$; read _; exit 0"});
  ASSERT_TRUE(child.started());
  ASSERT_EQ(parsePID(child.readLine()), child.pid());
  EXPECT_TRUE(platform::mayHaveExecutable(child.pid()));
  child.closeInput();
  siginfo_t exited{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid()), &exited, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(platform::mayHaveExecutable(child.pid()));  // a zombie
  EXPECT_EQ(child.wait(), 0);
  EXPECT_FALSE(platform::mayHaveExecutable(child.pid()));  // no process
}

TEST(ProcessRecord, TreatsAnOversizedArgumentVectorAsUnreadable) {
  TemporaryDirectory directory;
  // With a terminator after each argument the vector takes 5 + 3 + 16 + 3001 = 3025 bytes, which
  // lies between the two limits used below.
  SpawnedProcess child(shellNamed(directory, "node"), {"node", "-c", "echo $$; read _", std::string(3000, 'a')});
  ASSERT_TRUE(child.started());
  ASSERT_EQ(parsePID(child.readLine()), child.pid());
  // Beyond the limit the result is empty and not cut short, so a caller cannot take part of a
  // command line for the whole.
  EXPECT_EQ(platform::processArguments(child.pid(), {.maximumArgumentBytes = 3000}), std::vector<std::string>{});
  EXPECT_EQ(platform::processArguments(child.pid(), {.maximumArgumentBytes = 4000}).size(), 4u);
}

// The hook's walk: a worker under an agent-named process under the test.
TEST(ProcessAncestry, WalksFromAProcessUpThroughItsParents) {
  TemporaryDirectory directory;
  const std::string worker = shellNamed(directory, "worker");
  // The worker prints the first line, so the pid read below is the worker's and not that of the
  // process started here. The trailing echo also keeps the outer shell alive: a shell may replace
  // itself with the last command of its script, and the two levels would then become one process.
  SpawnedProcess claude(shellNamed(directory, "claude"),
                        {"claude", "-c", "\"$W\" -c 'echo $$; read _'; echo done"},
                        withWorker(worker));
  ASSERT_TRUE(claude.started());
  const int32_t workerPID = parsePID(claude.readLine());

  const auto chain = LifecycleProcessContext::ancestry(workerPID, platform::realUserID());
  // Worker, agent and test process are certain. What follows above them depends on how the tests
  // were started, so only a lower bound is checked.
  ASSERT_GE(chain.size(), 3u);
  EXPECT_EQ(chain[0].pid, workerPID);
  EXPECT_EQ(chain[0].name, "worker");
  EXPECT_EQ(chain[0].arguments, (std::vector<std::string>{worker, "-c", "echo $$; read _"}));
  EXPECT_EQ(chain[0].parentPID, claude.pid());
  EXPECT_EQ(chain[1].pid, claude.pid());
  EXPECT_EQ(chain[1].name, "claude");
  EXPECT_EQ(chain[1].startedAt, TimeBase::fromUnixSeconds(*platform::processStartTime(claude.pid())));
  EXPECT_EQ(chain[2].pid, platform::currentProcessID());
  // These fields stay empty for the whole chain, because this walk does not ask for them, and pid
  // 1 is not part of it.
  for (const auto& process : chain) {
    EXPECT_GT(process.pid, 1);
    EXPECT_FALSE(process.readsTerminal);
    EXPECT_EQ(process.workingDirectory, std::nullopt);
    EXPECT_EQ(process.focusURL, std::nullopt);
    EXPECT_EQ(process.terminalContext, std::nullopt);
  }
  // Each process is judged by itself: having an agent as its parent does not make the worker one.
  EXPECT_FALSE(JumpResolver::isAgent(chain[0], AgentKind::claudeCode));
  EXPECT_TRUE(JumpResolver::isAgent(chain[1], AgentKind::claudeCode));
  // The result points into the chain passed in, so it is valid only while that vector lives
  // unchanged.
  EXPECT_EQ(LifecycleProcessContext::agent(chain, AgentKind::claudeCode), &chain[1]);
  EXPECT_EQ(LifecycleProcessContext::agent(chain, AgentKind::codex), nullptr);
  // A watcher's later look at the agent gives the very start the walk gave.
  EXPECT_EQ(AncestorWalk::runningStartTime(claude.pid()), chain[1].startedAt);

  const auto limited = LifecycleProcessContext::ancestry(workerPID, platform::realUserID(), {.maximumProcesses = 2});
  EXPECT_EQ(limited.size(), 2u);
  EXPECT_TRUE(LifecycleProcessContext::ancestry(1, platform::realUserID()).empty());

  // The worker inherited this input, so closing it ends the worker's read first. Only then does
  // the outer shell go on to print its last line and exit.
  claude.closeInput();
  EXPECT_EQ(claude.readLine(), "done");
  EXPECT_EQ(claude.wait(), 0);
}

TEST(ProcessAncestry, RecognisesAScriptRunByANodeRuntime) {
  TemporaryDirectory directory;
  // The runtime is a copy of the shell, so the file holds shell commands despite its ending.
  const std::string script = directory.write("lib/node_modules/@openai/codex/bin/codex.js", "echo $$\nread _\n");
  SpawnedProcess node(shellNamed(directory, "node"), {"node", script});
  ASSERT_TRUE(node.started());
  ASSERT_EQ(parsePID(node.readLine()), node.pid());
  const auto chain = LifecycleProcessContext::ancestry(node.pid(), platform::realUserID());
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain[0].name, "node");
  EXPECT_EQ(chain[0].arguments, (std::vector<std::string>{"node", script}));
  // The executable is called node whatever it runs, so the agent can only be told from the
  // arguments.
  EXPECT_TRUE(JumpResolver::isAgent(chain[0], AgentKind::codex));
  EXPECT_FALSE(JumpResolver::isAgent(chain[0], AgentKind::claudeCode));
}

TEST(ProcessAncestry, StopsBeforeAProcessOfAnotherUser) {
  if (!testing::isSuperUser()) GTEST_SKIP() << "starting a process as another user needs root";
  TemporaryDirectory directory;
  // Lets the other user enter the directory and run the shell copies in it.
  ASSERT_TRUE(testing::changeMode(directory.path(), 0755));
  const std::string worker = shellNamed(directory, "worker");
  // The middle process belongs to another user; the walk from the worker
  // (ours) keeps the worker and stops there.
  SpawnedProcess other(shellNamed(directory, "claude"), {"claude", "-c", "\"$W\" -c 'echo $$; read _'; echo done"},
                       asUser(withWorker(worker), 65534));
  ASSERT_TRUE(other.started());
  const int32_t workerPID = parsePID(other.readLine());
  // Both run as the other user here; walking as that user keeps both,
  // walking as ourselves keeps none.
  EXPECT_TRUE(LifecycleProcessContext::ancestry(workerPID, platform::realUserID()).empty());
  const auto asOther = LifecycleProcessContext::ancestry(workerPID, 65534);
  // The next parent is the test process, which runs as root here and so ends a walk made for user
  // 65534.
  ASSERT_EQ(asOther.size(), 2u);
  EXPECT_EQ(asOther[1].pid, other.pid());
}

}  // namespace processRecordTests
}  // namespace
}  // namespace vessamire
