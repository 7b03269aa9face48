/*
 * Runs the lumbra-herdr program as a child process and checks its exit status, its output and its
 * error line. A fake herdr stands in for the real one: a test first stores the snapshot it is to
 * answer, then runs the program, then reads the fake's log of calls, sockets and marks. An empty
 * log is the proof that the program gave up before starting herdr. The cases cover the order of
 * the argument checks, the defaults taken from the environment, the search for herdr on PATH, and
 * failures of the system.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "HerdrProgramTest.h"
#include "ProgramRun.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace herdrCommandLineTests {

using testing::agentPane;
using testing::failureLine;
using testing::HerdrFake;
using testing::HerdrProgramTest;
using testing::pane;
using testing::snapshotReply;
using testing::herdrUsageText;

// The program appends the offending word and a full stop, so each case completes the message
// itself, as in "--socket.".
const std::string optionMessage = "Invalid or incomplete option: ";
const std::string verbFailure =
    failureLine("invalid_arguments", "Choose resolve or focus. Run lumbra-herdr --help for usage.");
const std::string socketFailure = failureLine("missing_socket", "Provide --socket or run from a Herdr pane.");
const std::string installFailure =
    failureLine("herdr_unavailable", "Install Herdr or provide --herdr-bin with its absolute path.");

// One command line with everything it must produce. Output and error are compared whole, so a case
// with an error line also states that nothing goes to the output.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string output;
  std::string error;
  int status;
  friend void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }
};

// Joins the program fixture with a parameter. WithParamInterface is used because the fixture
// already derives from a test class of its own.
class HerdrArguments : public HerdrProgramTest, public ::testing::WithParamInterface<ArgumentCase> {};

// None of these forms starts herdr, though the fake is named and would
// answer, and no socket is in the environment.
TEST_P(HerdrArguments, PrintsTheUsageOrOneErrorLineAndStartsNothing) {
  const ArgumentCase& c = GetParam();
  herdr.answer("snapshot.out", snapshotReply({pane("p1", "t1")}));
  std::vector<std::string> arguments = c.arguments;
  // The fake is named here so that an empty call log means herdr was not started, and not merely
  // that it was not found.
  const testing::HerdrRun result = run(arguments, {{"HERDR_BIN_PATH", herdr.path()}});
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.error, c.error);
  EXPECT_TRUE(herdr.calls().empty());
}

// The cases fix the order of the checks. Help wins anywhere, even after a wrong verb or where
// --pane-id expects its value; then come the verb, which must be the first word, the options, the
// socket and last the target. So "resolve --bogus x" complains of --bogus although the socket is
// missing too. A value that is empty or begins with two dashes leaves its option incomplete:
// "--pane-id --socket /a.sock" is reported against --pane-id.
INSTANTIATE_TEST_SUITE_P(
    Forms, HerdrArguments,
    ::testing::ValuesIn(std::vector<ArgumentCase>{
        ArgumentCase{"NoArguments", {}, herdrUsageText, "", 0},
        ArgumentCase{"HelpAfterASocket", {"focus", "--socket", "/run/h.sock", "--help"}, herdrUsageText, "", 0},
        ArgumentCase{"ShortHelpAsAValue", {"resolve", "--pane-id", "-h"}, herdrUsageText, "", 0},
        ArgumentCase{"HelpWithAWrongVerb", {"list", "--help"}, herdrUsageText, "", 0},
        ArgumentCase{"WrongVerb", {"list"}, "", verbFailure, 1},
        ArgumentCase{"VerbInCapitals", {"Resolve", "--socket", "/run/h.sock"}, "", verbFailure, 1},
        ArgumentCase{"OptionInPlaceOfTheVerb", {"--socket", "/run/h.sock"}, "", verbFailure, 1},
        ArgumentCase{"SocketWithoutValue",
                     {"resolve", "--socket"},
                     "",
                     failureLine("invalid_arguments", optionMessage + "--socket."),
                     1},
        ArgumentCase{"SocketTwice",
                     {"resolve", "--socket", "/a.sock", "--socket", "/b.sock"},
                     "",
                     failureLine("invalid_arguments", optionMessage + "--socket."),
                     1},
        ArgumentCase{"PaneIDFollowedByAnOption",
                     {"resolve", "--pane-id", "--socket", "/a.sock"},
                     "",
                     failureLine("invalid_arguments", optionMessage + "--pane-id."),
                     1},
        ArgumentCase{"EmptyValue",
                     {"resolve", "--socket", "/a.sock", "--pane-id", ""},
                     "",
                     failureLine("invalid_arguments", optionMessage + "--pane-id."),
                     1},
        ArgumentCase{"UnknownOption",
                     {"focus", "--pane", "p1", "--socket", "/a.sock"},
                     "",
                     failureLine("invalid_arguments", optionMessage + "--pane."),
                     1},
        ArgumentCase{"WordInPlaceOfAnOption",
                     {"resolve", "--socket", "/a.sock", "p1"},
                     "",
                     failureLine("invalid_arguments", optionMessage + "p1."),
                     1},
        ArgumentCase{"BadOptionBeforeMissingSocket",
                     {"resolve", "--bogus", "x"},
                     "",
                     failureLine("invalid_arguments", optionMessage + "--bogus."),
                     1},
        ArgumentCase{"NoSocket", {"resolve", "--pane-id", "p1"}, "", socketFailure, 1},
        ArgumentCase{"RelativeSocket",
                     {"resolve", "--socket", "run/h.sock", "--pane-id", "p1"},
                     "",
                     failureLine("invalid_socket", "Provide an absolute Herdr socket path."),
                     1},
        ArgumentCase{"NoTarget",
                     {"focus", "--socket", "/run/h.sock", "--terminal-id", "t1"},
                     "",
                     failureLine("missing_target", "Provide a Herdr pane ID or native agent session ID."),
                     1}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty variable counts as unset, so the error is missing_socket and not the invalid_socket
// that a relative path gets.
TEST_F(HerdrProgramTest, EmptySocketInTheEnvironmentIsMissing) {
  const testing::HerdrRun result = run(with({"resolve", "--pane-id", "p1"}), {{"HERDR_SOCKET_PATH", ""}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.error, socketFailure);
  EXPECT_TRUE(herdr.calls().empty());
}

TEST_F(HerdrProgramTest, SocketAndPaneDefaultToHerdrsEnvironment) {
  // The wanted pane is second in the snapshot, so a program that ignored HERDR_PANE_ID and took
  // the first would print p0.
  herdr.answer("snapshot.out", snapshotReply({pane("p0", "t0"), pane("p1", "t1")}));
  const testing::HerdrRun result =
      run(with({"resolve"}), {{"HERDR_SOCKET_PATH", "/run/herdr/main.sock"}, {"HERDR_PANE_ID", "p1"}});
  EXPECT_EQ(result.status, 0);
  // The result is one line of JSON with its keys in alphabetical order. The agent and session_id
  // keys are left out, not printed as null, for a pane that has none.
  EXPECT_EQ(result.output,
            R"({"focused":false,"pane_id":"p1","schema_version":1,"socket_path":"/run/herdr/main.sock",)"
            R"("terminal_id":"t1"})"
            "\n");
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(herdr.lines("sockets"), std::vector<std::string>{"/run/herdr/main.sock"});
}

// The socket goes to herdr in its environment, replacing the one there.
TEST_F(HerdrProgramTest, GivenSocketReplacesTheEnvironmentsForHerdr) {
  herdr.answer("snapshot.out", snapshotReply({pane("p1", "t1")}));
  const testing::HerdrRun result = run(with({"resolve", "--socket", "/run/other.sock", "--pane-id", "p1"}),
                                       {{"HERDR_SOCKET_PATH", "/run/herdr/main.sock"}, {"LUMBRA_TEST_MARK", "m7"}});
  EXPECT_EQ(result.status, 0);
  // Resolving needs the snapshot and nothing more; a second command here would mean that resolve
  // had begun to act on the pane.
  EXPECT_EQ(herdr.calls(), std::vector<std::string>{"api snapshot"});
  EXPECT_EQ(herdr.lines("sockets"), std::vector<std::string>{"/run/other.sock"});
  EXPECT_EQ(herdr.lines("marks"), std::vector<std::string>{"m7"});  // the whole environment is handed on
}

// HERDR_PANE_ID names a pane that exists, so using it as the default would bind p1 without any
// error. A session id on the command line must keep that default from being applied.
TEST_F(HerdrProgramTest, SessionIDOutweighsThePaneOfTheEnvironment) {
  herdr.answer("snapshot.out", snapshotReply({agentPane("p1", "t1", "claude", "s1"),
                                              agentPane("p2", "t2", "codex", "s2")}));
  const testing::HerdrRun result =
      run(with({"resolve", "--socket", "/h.sock", "--session-id", "s2"}), {{"HERDR_PANE_ID", "p1"}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            R"({"agent":"codex","focused":false,"pane_id":"p2","schema_version":1,"session_id":"s2",)"
            R"("socket_path":"/h.sock","terminal_id":"t2"})"
            "\n");
}

TEST_F(HerdrProgramTest, EmptyPaneOfTheEnvironmentIsNoTarget) {
  // The snapshot offers a pane whose id is empty, so comparing the empty variable literally would
  // find a match. The program must refuse before it asks for the snapshot.
  herdr.answer("snapshot.out", snapshotReply({pane("", "t1")}));
  const testing::HerdrRun result = run(with({"resolve", "--socket", "/h.sock"}), {{"HERDR_PANE_ID", ""}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.error, failureLine("missing_target", "Provide a Herdr pane ID or native agent session ID."));
  EXPECT_TRUE(herdr.calls().empty());
}

// Two leading dashes mark an option where a value is expected; a single dash does not, so ids such
// as -p1 can be given. The help form -h is the exception, as the cases above show.
TEST_F(HerdrProgramTest, ValueWithOneDashIsAccepted) {
  herdr.answer("snapshot.out", snapshotReply({pane("-p1", "-t1")}));
  const testing::HerdrRun result = run(with({"resolve", "--socket", "/h.sock", "--pane-id", "-p1"}));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output,
            R"({"focused":false,"pane_id":"-p1","schema_version":1,"socket_path":"/h.sock","terminal_id":"-t1"})"
            "\n");
}

// The search takes the first regular file it may execute: a folder named
// herdr and a herdr without execute permission are passed over.
TEST_F(HerdrProgramTest, SearchPassesOverFoldersAndFilesItCannotExecute) {
  std::filesystem::create_directories(directory / "folder/herdr");
  // If this script were started it would exit with 0 and print nothing, so a wrong choice would
  // show up as an unreadable reply and an empty call log.
  directory.write("plain/herdr", "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(directory / "plain/herdr", std::filesystem::perms(0644));
  herdr.answer("snapshot.out", snapshotReply({pane("p1", "t1")}));
  // The entries are tried in this order: two empty ones, a folder that does not exist, a directory
  // called herdr, a file without execute permission, another empty one, and then the fake. Each
  // before the fake has to be skipped without ending the search.
  const std::string path = "::" + directory / "missing" + ":" + directory / "folder" + "::" + directory / "plain" +
                           ":" + directory / "fake" + ":/usr/bin:/bin";
  const testing::HerdrRun result = run({"resolve", "--socket", "/h.sock", "--pane-id", "p1"}, {{"PATH", path}});
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(herdr.calls(), std::vector<std::string>{"api snapshot"});
}

// A relative PATH entry that holds a runnable herdr is not skipped like the unsuitable ones above.
// It ends the search with an error, although the fake with its absolute path comes next.
TEST_F(HerdrProgramTest, SearchStopsAtARelativeFind) {
  const HerdrFake relative(directory, "relative");
  herdr.answer("snapshot.out", snapshotReply({pane("p1", "t1")}));
  // The path is worked out from the current directory, so that it leads to a real, runnable herdr
  // and the refusal is due to its form alone.
  const std::string folder =
      std::filesystem::relative(directory / "relative", std::filesystem::current_path()).string();
  // Guards the test's own premise: with an absolute folder here the search would rightly succeed
  // and the test would prove nothing.
  ASSERT_NE(folder.front(), '/');
  const testing::HerdrRun result = run({"resolve", "--socket", "/h.sock", "--pane-id", "p1"},
                                       {{"PATH", folder + ":" + directory / "fake" + ":/usr/bin:/bin"}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.error, installFailure);
  EXPECT_TRUE(herdr.calls().empty());
  EXPECT_TRUE(relative.calls().empty());
}

// One way of naming the herdr program. When findsTheFake is false, the run must fail with the
// install message.
struct ProgramChoiceCase {
  const char* name;
  std::vector<std::string> options;
  std::map<std::string, std::string> environment;
  bool findsTheFake;
  friend void PrintTo(const ProgramChoiceCase& c, std::ostream* out) { *out << c.name; }
};

class HerdrProgramChoice : public HerdrProgramTest, public ::testing::WithParamInterface<ProgramChoiceCase> {};

// "@fake" stands for the fake's path, "@other" for a second fake's.
TEST_P(HerdrProgramChoice, ChoosesTheGivenProgramBeforeSearching) {
  const ProgramChoiceCase& c = GetParam();
  // This second fake is the one on PATH, so it is what a search would find.
  const HerdrFake other(directory, "other");
  // Both fakes give the same answer, so starting the wrong one would still exit with 0. Only the
  // call logs tell which of them ran.
  for (const HerdrFake* fake : std::vector<const HerdrFake*>{&herdr, &other}) fake->answer("snapshot.out", snapshotReply({pane("p1", "t1")}));
  // Paths are known only once the fixture exists, while the case table is built without it, so the
  // table holds marks that are replaced here. Other text passes through unchanged.
  const auto substitute = [&](std::string text) {
    if (text == "@fake") return herdr.path();
    if (text == "@other") return other.path();
    return text;
  };
  std::vector<std::string> arguments{"resolve", "--socket", "/h.sock", "--pane-id", "p1"};
  for (const std::string& option : c.options) arguments.push_back(substitute(option));
  std::map<std::string, std::string> environment{{"PATH", directory / "other" + ":/usr/bin:/bin"}};
  // Applied after PATH is set, so a case could also replace PATH.
  for (const auto& [name, value] : c.environment) environment[name] = substitute(value);

  const testing::HerdrRun result = run(arguments, environment);
  // Holds for every case: a program named by option or environment settles the choice, and a bad
  // one is never replaced by a search.
  EXPECT_TRUE(other.calls().empty());
  if (c.findsTheFake) {
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(herdr.calls(), std::vector<std::string>{"api snapshot"});
  } else {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, installFailure);
    EXPECT_TRUE(herdr.calls().empty());
  }
}

// The failing cases matter most, as a runnable herdr is on PATH in each of them. A relative path
// is refused wherever it comes from. An empty HERDR_BIN_PATH is refused too, unlike an empty
// HERDR_SOCKET_PATH, which counts as unset.
INSTANTIATE_TEST_SUITE_P(
    Choices, HerdrProgramChoice,
    ::testing::ValuesIn(std::vector<ProgramChoiceCase>{
        ProgramChoiceCase{"OptionBeforeEnvironment", {"--herdr-bin", "@fake"}, {{"HERDR_BIN_PATH", "@other"}}, true},
        ProgramChoiceCase{"EnvironmentBeforeSearch", {}, {{"HERDR_BIN_PATH", "@fake"}}, true},
        ProgramChoiceCase{"RelativeEnvironmentPath", {}, {{"HERDR_BIN_PATH", "fake/herdr"}}, false},
        ProgramChoiceCase{"EmptyEnvironmentPath", {}, {{"HERDR_BIN_PATH", ""}}, false},
        ProgramChoiceCase{"RelativeOption", {"--herdr-bin", "bin/herdr"}, {}, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HerdrProgramTest, NoHerdrAnywhereIsUnavailable) {
  // PATH is replaced completely, so a herdr installed on the machine that runs the tests cannot be
  // found by accident.
  const testing::HerdrRun result =
      run({"resolve", "--socket", "/h.sock", "--pane-id", "p1"}, {{"PATH", directory / "empty"}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.error, installFailure);
}

TEST_F(HerdrProgramTest, GivenProgramThatCannotStartIsUnavailable) {
  std::filesystem::create_directories(directory / "folder/herdr");
  // Both paths are absolute and so pass the check on their form; one does not exist and the other
  // is a directory. They fail only at the launch, which is why the message names the program
  // instead of advising to install Herdr.
  for (const std::string& program : {directory / "missing/herdr", directory / "folder/herdr"}) {
    const testing::HerdrRun result = run({"resolve", "--socket", "/h.sock", "--pane-id", "p1", "--herdr-bin", program});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error, failureLine("herdr_unavailable", "Could not launch Herdr at " + program + "."));
  }
}

// The scratch folder cannot be made: not one of the bridge's own errors.
TEST_F(HerdrProgramTest, SystemFailureIsBridgeFailed) {
  herdr.answer("snapshot.out", snapshotReply({pane("p1", "t1")}));
  // TMPDIR points into folders that do not exist, so creating the scratch folder fails. The user
  // sees the general bridge_failed line, without the system's own error.
  const testing::HerdrRun result =
      run(with({"resolve", "--socket", "/h.sock", "--pane-id", "p1"}), {{"TMPDIR", directory / "no/such/folder"}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.error, failureLine("bridge_failed", "Could not complete the Herdr request."));
  // The scratch folder is needed before herdr is started, so its failure leaves the call log
  // empty.
  EXPECT_TRUE(herdr.calls().empty());
}

TEST_F(HerdrProgramTest, UnwritableOutputIsBridgeFailed) {
  herdr.answer("snapshot.out", snapshotReply({pane("p1", "t1")}));
  // The program is started directly here because its output has to be closed, and so the argument
  // list must begin with the program's own name.
  std::vector<std::string> argv{"lumbra-herdr"};
  for (const std::string& argument : with({"resolve", "--socket", "/h.sock", "--pane-id", "p1"})) {
    argv.push_back(argument);
  }
  testing::ProgramRun program(testing::herdrProgram(), argv, "",
                              {.environment = testing::herdrEnvironment(scratchFolder()), .closedOutput = true});
  // The request itself can succeed, but a result that could not be written must not end with
  // status 0. Waiting first lets the program finish before its error text is read.
  EXPECT_EQ(program.wait(), 1);
  EXPECT_EQ(program.error(), failureLine("bridge_failed", "Could not complete the Herdr request."));
}

}  // namespace herdrCommandLineTests
}  // namespace
}  // namespace vessamire
