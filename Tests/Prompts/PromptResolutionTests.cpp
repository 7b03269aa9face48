/*
 * Checks when a PromptResolution reports that the tool use a permission request waits for has its
 * result in the transcript. PromptResolution::make takes the path, tool name and input from the
 * request, and isResolved then looks at the file, keeping what it learned for the next look. The
 * order of appends and looks therefore matters: a first look at a transcript only notes which uses
 * are open, and a later one can resolve. The helpers write uses, results and filler as transcript
 * lines, and the tests let the file grow, be replaced, be missing or be no regular file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>

#include "Foundation/JsonCoding.h"
#include "Prompts/PromptResolution.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace promptResolutionTests {

using testing::TemporaryDirectory;

constexpr size_t mebibyte = 1024 * 1024;

// The input goes in as raw JSON, so a caller can also pass null or a quoted string to get a
// request whose input is no object.
std::string hookInput(const std::string& transcript, const std::string& toolName, const std::string& input) {
  return R"({"hook_event_name":"PermissionRequest","session_id":"s","transcript_path":")" + transcript +
         R"(","tool_name":")" + toolName + R"(","tool_input":)" + input + "}";
}

std::string sidechainMember(bool sidechain) { return sidechain ? "true" : "false"; }

// A text block stands before the tool use, so a reader that checked only the first content block
// would miss it.
std::string toolUse(const std::string& id, const std::string& name, const std::string& input, bool sidechain = false) {
  return R"({"type":"assistant","isSidechain":)" + sidechainMember(sidechain) +
         R"(,"message":{"role":"assistant","content":[{"type":"text","text":"Running it"},{"type":"tool_use","id":")" +
         id + R"(","name":")" + name + R"(","input":)" + input + "}]}}\n";
}

// A result carries the id of its use but neither tool name nor input, so it can be matched only
// through a use seen before it.
std::string toolResult(const std::string& id, bool sidechain = false) {
  return R"({"type":"user","isSidechain":)" + sidechainMember(sidechain) +
         R"(,"message":{"role":"user","content":[{"type":"tool_result","tool_use_id":")" + id +
         R"(","content":"done"}]}})" + "\n";
}

// Lines of about a kilobyte that mean nothing, `bytes` long in all.
std::string filler(size_t bytes) {
  // A full line takes 1053 bytes: 26 for the prefix, 1024 of padding and 3 for the suffix.
  const std::string prefix = R"({"type":"progress","pad":")";
  const std::string suffix = "\"}\n";
  std::string text;
  while (text.size() < bytes) {
    const size_t room = bytes - text.size();
    // Strictly more than a full line must be left, so at least one byte remains for the closing
    // blank line and room - 1 cannot wrap below zero. With 4096 bytes, three full lines take 3159,
    // and the last 937 become 936 spaces and a line end.
    const size_t pad = room > 1024 + prefix.size() + suffix.size() ? 1024 : 0;
    if (pad == 0) {
      text.append(room - 1, ' ');  // blank line padding: not JSON, skipped
      text += '\n';
      break;
    }
    text += prefix + std::string(pad, 'x') + suffix;
  }
  // The text has exactly the size asked for and ends in a line end unless it is empty, so the next
  // line appended starts cleanly.
  return text;
}

// The members stand in the order json::write gives them, because one test compares its output with
// this text directly.
const std::string bashInput = R"({"command":"make test","timeout":1})";

class PromptResolutionTest : public ::testing::Test {
 protected:
  // Each call makes a new value that has not looked at the file yet, so the caller's first
  // isResolved is its first look.
  PromptResolution resolution(const std::string& toolName = "Bash", const std::string& input = bashInput) {
    auto made = PromptResolution::make(hookInput(transcript, toolName, input));
    EXPECT_TRUE(made.has_value());
    // An ASSERT cannot be used in a function that returns a value. The fallback avoids reading an
    // empty optional once the failure above is recorded.
    return made ? *made : *PromptResolution::make(hookInput(transcript, "Bash", "{}"));
  }
  void append(const std::string& bytes) { directory.append("t.jsonl", bytes); }

  // Must stay before transcript, whose initializer uses it: members are initialized in the order
  // of their declaration. The path alone creates no file; the first append or write does.
  TemporaryDirectory directory;
  std::string transcript = directory / "t.jsonl";
};

struct MakeCase {
  const char* name;
  std::string input;
  bool made;
  friend void PrintTo(const MakeCase& c, std::ostream* out) { *out << c.name; }
};

class PromptResolutionInputs : public ::testing::TestWithParam<MakeCase> {};

TEST_P(PromptResolutionInputs, NeedATranscriptAndAToolName) {
  EXPECT_EQ(PromptResolution::make(GetParam().input).has_value(), GetParam().made);
}

// The two strings are held to different rules: an empty tool name is accepted, an empty transcript
// path is not. Either one missing or of another type gives no value.
INSTANTIATE_TEST_SUITE_P(
    Cases, PromptResolutionInputs,
    ::testing::ValuesIn(std::vector<MakeCase>{
        MakeCase{"complete", R"({"transcript_path":"/t","tool_name":"Bash"})", true},
        MakeCase{"emptyToolName", R"({"transcript_path":"/t","tool_name":""})", true},
        MakeCase{"noTranscript", R"({"tool_name":"Bash"})", false},
        MakeCase{"emptyTranscript", R"({"transcript_path":"","tool_name":"Bash"})", false},
        MakeCase{"transcriptNotAString", R"({"transcript_path":7,"tool_name":"Bash"})", false},
        MakeCase{"noToolName", R"({"transcript_path":"/t"})", false},
        MakeCase{"toolNameNotAString", R"({"transcript_path":"/t","tool_name":null})", false},
        MakeCase{"notAnObject", R"(["/t","Bash"])", false}, MakeCase{"notJSON", "{", false}}),
    [](const auto& info) { return std::string(info.param.name); });

// A null toolInput means that the name alone decides which use matches. That holds for the two
// tools in the loop and for a request whose input is no object.
TEST(PromptResolution, KeepsTheInputOnlyForToolsMatchedByInput) {
  const auto bash = PromptResolution::make(hookInput("/t", "Bash", bashInput));
  ASSERT_TRUE(bash && bash->toolInput());
  EXPECT_EQ(json::write(*bash->toolInput()), bashInput);
  for (const char* byName : {"AskUserQuestion", "ExitPlanMode"}) {
    const auto resolution = PromptResolution::make(hookInput("/t", byName, R"({"plan":"p"})"));
    ASSERT_TRUE(resolution.has_value());
    EXPECT_EQ(resolution->toolInput(), nullptr) << byName;
  }
  const auto notAnObject = PromptResolution::make(hookInput("/t", "Bash", R"("make")"));
  ASSERT_TRUE(notAnObject.has_value());
  EXPECT_EQ(notAnObject->toolInput(), nullptr);
}

// The file does not have to exist for this; the path is made absolute when the value is made, not
// at the first look.
TEST(PromptResolution, TakesARelativeTranscriptAgainstTheCurrentDirectory) {
  const auto resolution = PromptResolution::make(R"({"transcript_path":"t/x.jsonl","tool_name":"Bash"})");
  ASSERT_TRUE(resolution.has_value());
  EXPECT_EQ(resolution->transcript(), (std::filesystem::current_path() / "t/x.jsonl").string());
}

TEST_F(PromptResolutionTest, FirstLookReadsOnlyTheLastFourMebibytesAndResolvesNothing) {
  // Before the window: a use whose result comes later is never seen.
  append(toolUse("toolu_old", "Bash", bashInput));
  // With 3.75 MiB of filler after the later uses, the file comes to a little over 10.25 MiB. The
  // last 4 MiB then start near 6.25 MiB: past the old use at the front, and before the settled one
  // near 6.5 MiB.
  append(filler(6 * mebibyte + 512 * 1024));
  // The offset at which the settled use will begin, taken before it is written.
  const auto windowEarliest = std::filesystem::file_size(transcript);
  // Inside the window: a settled use, and one still open.
  append(toolUse("toolu_settled", "Bash", bashInput));
  append(toolResult("toolu_settled"));
  append(toolUse("toolu_open", "Bash", bashInput));
  append(filler(3 * mebibyte + 768 * 1024));
  const auto size = std::filesystem::file_size(transcript);
  ASSERT_GE(size, 10 * mebibyte);
  // The window starts in the middle of the filler before the settled use.
  ASSERT_LT(size - 4 * mebibyte, windowEarliest);
  // The filler is 6.5 MiB long, so a start less than 6 MiB before its end still lies behind the
  // old use.
  ASSERT_GT(size - 4 * mebibyte, windowEarliest - 6 * mebibyte);

  auto value = resolution();
  // The settled pair is in the window and matches the request, yet a pair complete at the first
  // look may belong to an earlier call with the same input.
  EXPECT_FALSE(value.isResolved());
  EXPECT_FALSE(value.isResolved());  // nothing new

  // Its use was outside the window, so this id is unknown and its result closes nothing.
  append(toolResult("toolu_old"));
  EXPECT_FALSE(value.isResolved());
  append(toolResult("toolu_settled"));  // already closed once
  EXPECT_FALSE(value.isResolved());
  append(toolResult("toolu_open"));
  EXPECT_TRUE(value.isResolved());
  // The result is reported once; the next look finds nothing new and says no again.
  EXPECT_FALSE(value.isResolved());
}

TEST_F(PromptResolutionTest, UseAndResultAppendedAfterTheFirstLookResolve) {
  // The file has to exist for the first look to count, or the look after the use would become the
  // first.
  append(filler(4096));
  auto value = resolution();
  EXPECT_FALSE(value.isResolved());
  append(toolUse("toolu_1", "Bash", bashInput));
  EXPECT_FALSE(value.isResolved());
  append(toolResult("toolu_1"));
  EXPECT_TRUE(value.isResolved());
}

TEST_F(PromptResolutionTest, UseAndResultInOneLookResolve) {
  append(filler(100));
  auto value = resolution();
  EXPECT_FALSE(value.isResolved());
  // Use and result may arrive between two looks; unlike at the first look, such a pair resolves at
  // once.
  append(toolUse("toolu_1", "Bash", bashInput) + toolResult("toolu_1"));
  EXPECT_TRUE(value.isResolved());
}

TEST_F(PromptResolutionTest, SideConversationsNeitherOpenNorClose) {
  append(toolUse("toolu_main", "Bash", bashInput));
  auto value = resolution();
  EXPECT_FALSE(value.isResolved());

  // Tool and input are the awaited ones, so only the side conversation mark keeps this pair from
  // resolving.
  append(toolUse("toolu_side", "Bash", bashInput, true));
  append(toolResult("toolu_side", true));
  EXPECT_FALSE(value.isResolved());
  append(toolResult("toolu_side"));  // its use was in a side conversation: never opened
  EXPECT_FALSE(value.isResolved());
  append(toolResult("toolu_main", true));  // a side conversation's line closes nothing
  EXPECT_FALSE(value.isResolved());
  // The main use is still open after all of this: the same id on a side conversation's line did
  // not use it up.
  append(toolResult("toolu_main"));
  EXPECT_TRUE(value.isResolved());
}

// The awaited pair goes into the request and the used pair into the transcript, so each case
// compares one with the other.
struct MatchCase {
  const char* name;
  std::string awaitedTool;
  std::string awaitedInput;
  std::string usedTool;
  std::string usedInput;
  bool resolves;
  friend void PrintTo(const MatchCase& c, std::ostream* out) { *out << c.name; }
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PromptResolutionMatches : public PromptResolutionTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(PromptResolutionMatches, DecideWhichToolUseIsAwaited) {
  const auto& c = GetParam();
  // Nine spaces and a line end: enough for the file to exist, so that the look below is the first
  // one and the pair after it can resolve.
  append(filler(10));
  auto value = resolution(c.awaitedTool, c.awaitedInput);
  EXPECT_FALSE(value.isResolved());
  append(toolUse("toolu_x", c.usedTool, c.usedInput));
  append(toolResult("toolu_x"));
  EXPECT_EQ(value.isResolved(), c.resolves);
}

// Inputs are compared as JSON values and not as text: timeout 1.0 equals 1 in any member order,
// while an extra member makes a difference. A null input in the request leaves nothing to compare,
// so any Bash use matches.
INSTANTIATE_TEST_SUITE_P(
    Cases, PromptResolutionMatches,
    ::testing::ValuesIn(std::vector<MatchCase>{
        MatchCase{"sameNameAndInput", "Bash", bashInput, "Bash", bashInput, true},
        MatchCase{"memberOrderAndNumberFormDoNotMatter", "Bash", bashInput, "Bash",
                  R"({"timeout":1.0,"command":"make test"})", true},
        MatchCase{"otherName", "Bash", bashInput, "Edit", bashInput, false},
        MatchCase{"otherInput", "Bash", bashInput, "Bash", R"({"command":"make all","timeout":1})", false},
        MatchCase{"extraMember", "Bash", bashInput, "Bash", R"({"command":"make test","timeout":1,"x":0})", false},
        MatchCase{"inputNotAnObject", "Bash", bashInput, "Bash", R"("make test")", false},
        MatchCase{"questionsByNameAlone", "AskUserQuestion", R"({"questions":[]})", "AskUserQuestion",
                  R"({"questions":[{"question":"Other?"}]})", true},
        MatchCase{"planByNameAlone", "ExitPlanMode", R"({"plan":"a"})", "ExitPlanMode", R"({"plan":"b"})", true},
        MatchCase{"anyUseOfTheToolWhenTheRequestHadNoInput", "Bash", "null", "Bash", R"({"command":"ls"})", true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PromptResolutionTest, LineWrittenInTwoPiecesIsReadOnceWhenWhole) {
  append(toolUse("toolu_1", "Bash", bashInput));
  auto value = resolution();
  EXPECT_FALSE(value.isResolved());
  const std::string result = toolResult("toolu_1");
  // The cut falls inside the JSON, so neither half is a line of its own. The look between them
  // must leave the first half to be read again with the rest.
  const size_t half = result.size() / 2;
  append(result.substr(0, half));
  EXPECT_FALSE(value.isResolved());
  append(result.substr(half));
  EXPECT_TRUE(value.isResolved());
  EXPECT_FALSE(value.isResolved());
}

TEST_F(PromptResolutionTest, BadLinesAreSkipped) {
  append(toolUse("toolu_1", "Bash", bashInput));
  auto value = resolution();
  EXPECT_FALSE(value.isResolved());
  // In turn: broken JSON, an array, a message that is a text, a content that is a text, and an
  // empty line. The use opened before them must stay open.
  append("{not json\n[1,2]\n{\"message\":\"text\"}\n{\"message\":{\"content\":\"text\"}}\n\n");
  EXPECT_FALSE(value.isResolved());
  append(toolResult("toolu_1"));
  EXPECT_TRUE(value.isResolved());
}

TEST_F(PromptResolutionTest, MissingTranscriptIsNotYet) {
  auto value = resolution();
  EXPECT_FALSE(value.isResolved());
  EXPECT_FALSE(value.isResolved());
  // Once it appears, its first look only primes.
  append(toolUse("toolu_1", "Bash", bashInput) + toolResult("toolu_1"));
  EXPECT_FALSE(value.isResolved());
  // The pair before this one was there at the first look that found a file, so it was only noted.
  // The same kind of pair added now resolves.
  append(toolUse("toolu_2", "Bash", bashInput) + toolResult("toolu_2"));
  EXPECT_TRUE(value.isResolved());
}

TEST_F(PromptResolutionTest, TranscriptReplacedByAShorterOneIsReadFromItsStart) {
  append(filler(8192));
  auto value = resolution();
  EXPECT_FALSE(value.isResolved());
  // The new file is smaller than the 8192 bytes already read, which shows that it was replaced.
  // Its lines count as new, so a complete pair resolves here, unlike at a first look.
  directory.write("t.jsonl", toolUse("toolu_1", "Bash", bashInput) + toolResult("toolu_1"));
  EXPECT_TRUE(value.isResolved());
}

TEST_F(PromptResolutionTest, LargeReplacementIsReadOnlyInItsLastFourMebibytes) {
  append(filler(9 * mebibyte));
  auto value = resolution();
  EXPECT_FALSE(value.isResolved());
  // A shorter file, still over the window: its early result lies outside it.
  directory.write("t.jsonl", toolUse("toolu_early", "Bash", bashInput) + toolResult("toolu_early") +
                                 filler(5 * mebibyte) + toolUse("toolu_late", "Bash", bashInput));
  // The early pair would resolve if the new file were read from its start. It lies more than 5 MiB
  // before the end, so only the late use is seen, and it stays open.
  EXPECT_FALSE(value.isResolved());
  append(toolResult("toolu_late"));
  EXPECT_TRUE(value.isResolved());
}

TEST_F(PromptResolutionTest, FIFOAtThePathIsNeitherWaitedOnNorRead) {
  ASSERT_EQ(::mkfifo(transcript.c_str(), 0600), 0);
  auto value = resolution();
  // Without a writer, an ordinary open of a FIFO would wait for good.
  EXPECT_FALSE(value.isResolved());

  // With a writer and lines in it, nothing is taken out of it either.
  const int fifo = ::open(transcript.c_str(), O_RDWR | O_NONBLOCK);
  // Opened for both reading and writing, the descriptor serves as the pipe's writer and keeps the
  // lines in it while the looks run.
  ASSERT_GE(fifo, 0);
  const std::string lines = toolUse("toolu_1", "Bash", bashInput) + toolResult("toolu_1");
  ASSERT_EQ(::write(fifo, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  EXPECT_FALSE(value.isResolved());
  EXPECT_FALSE(value.isResolved());
  // One byte more than was written, so that extra data would show in the count.
  std::string left(lines.size() + 1, '\0');
  // The descriptor is non-blocking: had a look drained the pipe, this would fail at once instead
  // of waiting.
  const ssize_t count = ::read(fifo, left.data(), left.size());
  ::close(fifo);
  // Checked only after the close, because a failing ASSERT leaves the test right here.
  ASSERT_EQ(count, static_cast<ssize_t>(lines.size()));
  left.resize(static_cast<size_t>(count));
  EXPECT_EQ(left, lines);
}

TEST_F(PromptResolutionTest, DirectoryAtThePathIsNotRead) {
  std::filesystem::create_directory(transcript);
  auto value = resolution();
  EXPECT_FALSE(value.isResolved());
  // Replaced by a real transcript, it is looked at afresh.
  std::filesystem::remove(transcript);
  append(toolUse("toolu_1", "Bash", bashInput));
  // This is the first look at a real file, so it only notes the open use; the directory seen
  // before does not count as a look.
  EXPECT_FALSE(value.isResolved());
  append(toolResult("toolu_1"));
  EXPECT_TRUE(value.isResolved());
}

}  // namespace promptResolutionTests
}  // namespace
}  // namespace vessamire
