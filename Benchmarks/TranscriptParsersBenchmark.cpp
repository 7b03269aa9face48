// What the Codex, pi and Cursor line parsers cost per megabyte of
// transcript, on generated sessions shaped like real ones: most bytes sit in
// lines that give no activity (tool outputs, reasoning, token counts), a
// few lines are prompts, commands and ends of turns.
//
//   TranscriptParsersBenchmark --benchmark_filter=Codex
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Listeners/CodexSessionParser.h"
#include "Listeners/CursorTranscriptParser.h"
#include "Listeners/PiTranscriptParser.h"
#include "Sessions/ToolCatalog.h"

namespace {
namespace transcriptParsersBenchmark {

using vessamire::ToolCatalog;
using vessamire::TranscriptState;
using Json = nlohmann::json;

// Text drawn from 49 characters, five of them spaces. The newline, tab and quote are there on
// purpose: they have to be escaped in JSON, so the parsers meet strings that cannot be taken over
// byte for byte.
std::string filler(std::mt19937& random, std::size_t size) {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz     \n\t\"{}/.,0123456789";
  std::string text(size, ' ');
  // The array's size includes its terminating zero, and subtracting one keeps that byte out of the
  // text.
  for (auto& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
  return text;
}

// A transcript held as separate lines without their newlines. The byte total adds one per line for
// the newline, and it has to agree with the way run() advances its offset.
struct Lines {
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  void add(const Json& object) {
    // The dump is compact and escapes newlines inside strings, so one object stays one line. This
    // JSON type sorts its keys, so "payload" is written before "timestamp" and "type" whatever
    // order the braces below use.
    lines.push_back(object.dump());
    bytes += lines.back().size() + 1;
  }
};

// Built once, on first use, then shared. It has 1 + 200 × 27 = 5401 lines: a header, then per turn
// a context, a prompt, six steps of four lines and an end. Filler comes to 300 + 6 × 15000 = 90300
// characters a turn, about 18 million in all before escaping.
const Lines& codexSession() {
  static const Lines session = [] {
    // The fixed seed gives the same text on every run. All filler comes from this one generator in
    // sequence, so adding, resizing or moving a filler call changes the text after it and makes
    // earlier timings harder to compare.
    std::mt19937 random(7);
    Lines out;
    const std::string stamp = "2025-03-01T12:00:00.000Z";
    out.add({{"timestamp", stamp}, {"type", "session_meta"}, {"payload", {{"id", "T"}, {"cwd", "/work/app"}}}});
    for (int turn = 0; turn < 200; ++turn) {
      out.add({{"timestamp", stamp}, {"type", "turn_context"}, {"payload", {{"cwd", "/work/app"}, {"model", "gpt-5"}}}});
      out.add({{"timestamp", stamp}, {"type", "event_msg"},
               {"payload", {{"type", "item_completed"},
                            {"item", {{"type", "UserMessage"}, {"content", {{{"type", "text"}, {"text", filler(random, 300)}}}}}}}}});
      for (int step = 0; step < 6; ++step) {
        out.add({{"timestamp", stamp}, {"type", "response_item"},
                 {"payload", {{"type", "reasoning"}, {"encrypted_content", filler(random, 3000)}}}});
        // A brace list turns into a JSON object only when each element is a pair starting with a
        // string. The three strings of the command therefore stay an array, while the pairs around
        // them become members.
        out.add({{"timestamp", stamp}, {"type", "event_msg"},
                 {"payload", {{"type", "item_completed"},
                              {"item", {{"type", "CommandExecution"}, {"command", {"bash", "-lc", "rg -n upload src"}},
                                        {"status", "completed"}, {"aggregated_output", filler(random, 6000)}}}}}});
        out.add({{"timestamp", stamp}, {"type", "response_item"},
                 {"payload", {{"type", "function_call_output"}, {"call_id", "c"}, {"output", filler(random, 6000)}}}});
        out.add({{"timestamp", stamp}, {"type", "event_msg"},
                 {"payload", {{"type", "token_count"}, {"info", {{"total", 1234}}}}}});
      }
      out.add({{"timestamp", stamp}, {"type", "event_msg"}, {"payload", {{"type", "task_complete"}}}});
    }
    return out;
  }();
  return session;
}

// 1 + 200 × 13 = 2601 lines: a header, then per turn a prompt and six pairs of tool call and
// result. Each pair carries 2000 + 8000 characters of filler, so a turn holds 60300.
const Lines& piSession() {
  static const Lines session = [] {
    std::mt19937 random(11);
    Lines out;
    const std::string stamp = "2025-03-01T12:00:00.000Z";
    out.add({{"type", "session"}, {"id", "S"}, {"timestamp", stamp}, {"cwd", "/w"}});
    for (int turn = 0; turn < 200; ++turn) {
      out.add({{"type", "message"}, {"id", "u" + std::to_string(turn)}, {"timestamp", stamp},
               {"message", {{"role", "user"}, {"content", {{{"type", "text"}, {"text", filler(random, 300)}}}}}}});
      for (int step = 0; step < 6; ++step) {
        out.add({{"type", "message"}, {"id", std::string("a").append(std::to_string(step))}, {"timestamp", stamp},
                 {"message", {{"role", "assistant"}, {"stopReason", "toolUse"},
                              {"content", {{{"type", "thinking"}, {"thinking", filler(random, 2000)}},
                                           {{"type", "toolCall"}, {"id", "c"}, {"name", "bash"},
                                            {"arguments", {{"command", "rg -n upload src"}}}}}}}}});
        out.add({{"type", "message"}, {"id", std::string("r").append(std::to_string(step))}, {"timestamp", stamp},
                 {"message", {{"role", "toolResult"}, {"content", {{{"type", "text"}, {"text", filler(random, 8000)}}}}}}});
      }
    }
    return out;
  }();
  return session;
}

// 200 × 7 = 1400 lines, with no header line and no timestamp member; the only time given is inside
// the prompt's text. Filler is 300 + 6 × 4000 = 24300 characters a turn.
const Lines& cursorSession() {
  static const Lines session = [] {
    std::mt19937 random(13);
    Lines out;
    for (int turn = 0; turn < 200; ++turn) {
      out.add({{"role", "user"},
               {"message", {{"content", {{{"type", "text"},
                                          {"text", "<user_info>Today is <timestamp>Tuesday, Mar 4, 2025, 3:05 PM (UTC+1)"
                                                   "</timestamp></user_info>\n<user_query>\n" + filler(random, 300) +
                                                       "\n</user_query>"}}}}}}});
      for (int step = 0; step < 6; ++step) {
        // Long text and the tool call share one line here, so the call sits behind 4000 characters
        // of filler in the same array.
        out.add({{"role", "assistant"},
                 {"message", {{"content", {{{"type", "text"}, {"text", filler(random, 4000)}},
                                           {{"type", "tool_use"}, {"name", "Shell"},
                                            {"input", {{"command", "rg -n upload src"}}}}}}}}});
      }
    }
    return out;
  }();
  return session;
}

// Times whole passes over a session. The parsers take different arguments, so each caller wraps
// its own in a function that returns the number of activities found in a line. The session is an
// argument, so it is generated before the timing starts.
template <class Parse>
void run(benchmark::State& run, const Lines& session, Parse parse) {
  std::size_t activities = 0;
  for (auto _ : run) {
    // State and offset start afresh in each pass but carry over from line to line within it, so
    // every pass reads the transcript from its beginning, in order.
    TranscriptState state;
    std::uint64_t offset = 0;
    for (const auto& line : session.lines) {
      activities += parse(line, offset, state);
      // The offset is where a line starts in the file: after a first line of 80 bytes, the next
      // one starts at 81.
      offset += line.size() + 1;
    }
  }
  // Using the sum keeps the compiler from dropping the parsing as unused work.
  benchmark::DoNotOptimize(activities);
  run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * session.bytes));
  // A plain counter, shown as it is: neither a rate nor multiplied by the passes.
  run.counters["lines"] = static_cast<double>(session.lines.size());
}

void CodexSession(benchmark::State& state) {
  vessamire::CodexSessionParser parser(ToolCatalog::standard());
  run(state, codexSession(), [&](const std::string& line, std::uint64_t offset, TranscriptState& s) {
    return parser.activities(line, offset, s).size();
  });
}
BENCHMARK(CodexSession)->Unit(benchmark::kMillisecond);

void PiSession(benchmark::State& state) {
  vessamire::PiTranscriptParser parser(ToolCatalog::standard());
  run(state, piSession(), [&](const std::string& line, std::uint64_t offset, TranscriptState& s) {
    return parser.activities(line, offset, s).size();
  });
}
BENCHMARK(PiSession)->Unit(benchmark::kMillisecond);

void CursorConversation(benchmark::State& state) {
  const vessamire::CursorTranscriptParser parser(ToolCatalog::standard());
  const vessamire::CursorTranscriptParser::Thread thread{"c1", std::nullopt};
  // This parser also takes the thread, the same one for all lines, and an optional value that is
  // left empty here.
  run(state, cursorSession(), [&](const std::string& line, std::uint64_t offset, TranscriptState& s) {
    return parser.activities(line, offset, thread, std::nullopt, s).size();
  });
}
BENCHMARK(CursorConversation)->Unit(benchmark::kMillisecond);

}  // namespace transcriptParsersBenchmark
}  // namespace
