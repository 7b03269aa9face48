/*
 * Runs the built hook program once for each argument list and checks the exit status, both
 * outputs, the bytes taken from its input and whether a data directory appeared. The first
 * argument decides which of two behaviours applies. The exact word "--report" leads to silence and
 * status 0 even when the rest is unusable, while the other forms print the usage text on standard
 * error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "HookProgram.h"
#include "ProgramRun.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace hookCommandLineTests {

using testing::ProgramRun;
using testing::TemporaryDirectory;

const std::string sessionStart =
    R"({"session_id":"4f1c2d3e-aaaa-bbbb-cccc-000000000001","transcript_path":"/home/u/.claude/projects/p/s.jsonl",)"
    R"("cwd":"/home/u/project","hook_event_name":"SessionStart","source":"startup"})";

// `arguments` leaves out the program name; `error` is the whole text expected on standard error,
// so an empty string demands silence.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string error;
  int status;
  friend void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }
};

class HookCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// None of these forms reads its input or stores anything, whatever the
// input holds: here a report the hook would otherwise store.
TEST_P(HookCommandLine, PrintsOnlyTheUsageOrNothingAndLeavesTheInputUnread) {
  // argv[0] is the program's name, so a case's arguments start at index 1.
  const CommandLineCase& c = GetParam();
  TemporaryDirectory directory;
  std::vector<std::string> argv{"lumbra-hook"};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  ProgramRun run(testing::hookProgram(), argv, sessionStart,
                 {.environment = testing::hookEnvironment(directory.path(), directory / "data")});

  EXPECT_EQ(run.wait(), c.status);
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(run.error(), c.error);
  EXPECT_EQ(run.inputConsumed(), 0u);
  // The hook is given this path but the test never creates it, so finding it here would mean the
  // hook had.
  EXPECT_FALSE(std::filesystem::exists(directory / "data"));
}

// Help counts only as the first argument: "--help --report claude" prints the usage with status 0,
// but "--report codex --help" prints nothing. Matching is by case, so "--HELP" ends with 64, and
// "Claude" after "--report" is refused in silence.
INSTANTIATE_TEST_SUITE_P(
    Forms, HookCommandLine,
    ::testing::ValuesIn(std::vector<CommandLineCase>{
        CommandLineCase{"Help", {"--help"}, testing::hookUsageText, 0},
        CommandLineCase{"ShortHelp", {"-h"}, testing::hookUsageText, 0},
        CommandLineCase{"HelpWithMore", {"--help", "--report", "claude"}, testing::hookUsageText, 0},
        CommandLineCase{"ShortHelpWithMore", {"-h", "x"}, testing::hookUsageText, 0},
        CommandLineCase{"UnknownOption", {"--version"}, testing::hookUsageText, 64},
        CommandLineCase{"EmptyArgument", {""}, testing::hookUsageText, 64},
        CommandLineCase{"AgentWithoutOption", {"claude"}, testing::hookUsageText, 64},
        CommandLineCase{"HelpInCapitals", {"--HELP"}, testing::hookUsageText, 64},
        CommandLineCase{"ReportInCapitals", {"--REPORT", "claude"}, testing::hookUsageText, 64},
        CommandLineCase{"ReportAlone", {"--report"}, "", 0},
        CommandLineCase{"ReportWithThirdArgument", {"--report", "claude", "extra"}, "", 0},
        CommandLineCase{"ReportWithHelpAfter", {"--report", "codex", "--help"}, "", 0},
        CommandLineCase{"ReportNameInCapitals", {"--report", "Claude"}, "", 0},
        CommandLineCase{"ReportCodexInCapitals", {"--report", "CODEX"}, "", 0},
        CommandLineCase{"ReportEmptyName", {"--report", ""}, "", 0},
        CommandLineCase{"ReportOtherAgent", {"--report", "opencode"}, "", 0},
        CommandLineCase{"ReportKindName", {"--report", "claudeCode"}, "", 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace hookCommandLineTests
}  // namespace
}  // namespace vessamire
