// The listener of Cursor's agent transcripts. Cursor keeps one folder per
// project below its projects directory, each with an "agent-transcripts"
// directory holding "<conversation>/<conversation>.jsonl" and
// "<conversation>/subagents/<sub-agent>.jsonl". The listener keeps one file
// tailer per project that has transcripts, recovers a project's working
// directory from the folder's name by searching the file system, dates new
// lines by their file's modification time, and hands each line to the
// Cursor transcript parser. A plain value driven from one thread; `poll`
// never fails.
//
//   CursorTranscriptListener listener(CursorTranscriptListener::defaultRoot(home), 6 * 3600,
//                                     ToolCatalog::standard(), "/", home);
//   auto activities = listener.poll(platform::wallClockNow());
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Listeners/CursorTranscriptParser.h"
#include "Listeners/FileTailer.h"
#include "Listeners/TranscriptState.h"
#include "Platform/FileStatus.h"

namespace vessamire {

class CursorTranscriptListener {
 public:
  static constexpr std::string_view transcriptsDirectoryName = "agent-transcripts";

  struct Timing {
    // A project folder without transcripts is looked at again after this long.
    double transcriptsRecheck = 1.75;
    double rescanInterval = FileTailer::defaultRescanInterval;
    // A listing whose stamp is younger than this may miss a change in the same second.
    std::int64_t settledAfter = 3;
    static const Timing standard;
  };

  struct Limits {
    // The working-directory search lists at most this many directories
    // and stops at the second match (which makes the name ambiguous).
    int listedDirectories = 512;
    std::size_t matches = 2;
    static const Limits standard;
  };

  // `root` is the projects directory; `filesystemRoot` where the search for
  // a project's working directory starts; `home` the user's home directory,
  // whose personal folders the search leaves out. `clocks` is for tests.
  CursorTranscriptListener(std::string root, double recentWindow, ToolCatalog catalog, std::string filesystemRoot,
                           std::string home, FileTailer::Clocks clocks = FileTailer::Clocks::system());

  // home + ".cursor/projects".
  static std::string defaultRoot(const std::string& home);

  // One pass: projects in ascending name order, each project's transcripts
  // in ascending path order, lines in file order.
  std::vector<AgentActivity> poll(Time now);

  bool hasPolled() const { return hasPolled_; }
  const std::vector<std::string>& projects() const { return projects_; }
  // The working directory found per project; none records a search that found none.
  const std::map<std::string, std::optional<std::string>>& directories() const { return directories_; }
  // The state kept for a transcript, if it produced a batch.
  const TranscriptState* state(const std::string& file) const;

  // The only directory below `start` whose path spells the project's name
  // (see `spelling`), never entering `unsearched`; none when no directory
  // or more than one matches, or the name spells nothing.
  static std::optional<std::string> projectDirectory(std::string_view name, const std::string& start,
                                                     const std::set<std::string>& unsearched,
                                                     const Limits& limits = Limits::standard);
  // The home directory's personal folders, "/Volumes" and "/Network".
  static std::set<std::string> unsearchedDirectories(const std::string& home);
  // The runs of ASCII letters and digits in `name`, joined with "-":
  // "my.project" and "my project" both spell "my-project".
  static std::string spelling(std::string_view name);

 private:
  bool listProjects();
  void pollProject(const std::string& name, Time now, bool hadPolled, std::vector<AgentActivity>& result);
  // Applies one part of a transcript's batch (the tailer hands a batch over
  // in parts, each line a view valid only during the call).
  void apply(const FileTailer::BatchView& batch, const std::string& project, const std::string& transcripts,
             Time now, bool hadPolled, std::vector<AgentActivity>& result);

  // The transcript whose batch is being applied.
  struct Current {
    std::optional<CursorTranscriptParser::Thread> thread;
    TranscriptState state;
    bool hasWrittenBy = false;
    std::optional<Time> writtenBy;
  };

  std::string root_;
  double recentWindow_;
  CursorTranscriptParser parser_;
  std::string filesystemRoot_;
  std::string home_;
  FileTailer::Clocks clocks_;

  std::map<std::string, FileTailer> tailers_;
  std::map<std::string, TranscriptState> states_;
  std::map<std::string, std::optional<std::string>> directories_;
  std::vector<std::string> projects_;
  std::optional<FileStatus::Stamp> projectsListedAt_;
  std::map<std::string, Time> withoutTranscripts_;
  bool hasPolled_ = false;
  Current current_;
};

}  // namespace vessamire
