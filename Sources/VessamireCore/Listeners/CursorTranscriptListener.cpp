/*
 * Collects new agent activities from the transcripts below a projects root, one pass per `poll`. A
 * pass refreshes the sorted project names, then gives each project a file tailer once its
 * transcripts directory exists. The tailer's batches go through `apply`, which runs each line
 * through the parser and appends the activities to the pass's result. `current_` carries one
 * transcript's progress between the parts of its batch, and `states_` keeps it between batches.
 * Whether an earlier pass got through decides how far back new tailers read and how lines are
 * dated.
 */
#include "Listeners/CursorTranscriptListener.h"

#include <algorithm>
#include <limits>

#include "Listeners/TranscriptParser.h"
#include "Platform/Directory.h"
#include "Platform/Files.h"

namespace vessamire {

const CursorTranscriptListener::Timing CursorTranscriptListener::Timing::standard{};
const CursorTranscriptListener::Limits CursorTranscriptListener::Limits::standard{};

CursorTranscriptListener::CursorTranscriptListener(std::string root, double recentWindow, ToolCatalog catalog,
                                                   std::string filesystemRoot, std::string home,
                                                   FileTailer::Clocks clocks)
    : root_(std::move(root)),
      recentWindow_(recentWindow),
      parser_(std::move(catalog)),
      filesystemRoot_(std::move(filesystemRoot)),
      home_(std::move(home)),
      clocks_(std::move(clocks)) {}

std::string CursorTranscriptListener::defaultRoot(const std::string& home) {
  return platform::joinPath(platform::joinPath(home, ".cursor"), "projects");
}

// The pointer leads into `states_`, whose nodes stay put; a later batch of the same file assigns
// over the object it points to.
const TranscriptState* CursorTranscriptListener::state(const std::string& file) const {
  const auto found = states_.find(file);
  return found == states_.end() ? nullptr : &found->second;
}

// Returns false when the root cannot be listed; `projects_` then keeps its old names, but `poll`
// does not use them.
bool CursorTranscriptListener::listProjects() {
  const auto status = FileStatus::of(root_, /*followingLinks=*/true);
  if (!status || status->kind != FileStatus::Kind::directory) {
    projectsListedAt_.reset();
    return false;
  }
  if (projectsListedAt_ && *projectsListedAt_ == status->modified) return true;
  auto entries = platform::listDirectory(root_);
  if (!entries) {
    projectsListedAt_.reset();
    return false;
  }
  std::vector<std::string> names;
  names.reserve(entries->size());
  for (auto& entry : *entries) names.push_back(std::move(entry.name));
  // Both the binary search below and the name order `poll` promises rest on this sort.
  std::sort(names.begin(), names.end());
  projects_ = std::move(names);
  std::erase_if(withoutTranscripts_, [&](const auto& entry) {
    return !std::binary_search(projects_.begin(), projects_.end(), entry.first);
  });
  // A folder changed within the same few seconds may change again unnoticed
  // by its stamp: trust the listing only once the stamp has settled.
  // Written so that no stamp, however far in the past, overflows.
  if (status->modified.seconds <= clocks_.realTimeSeconds() - Timing::standard.settledAfter) {
    // With a stamp of 100, a pass at second 102 lists again next time (100 > 99), while one at 103
    // keeps the stamp. It was read before the listing, so a change made in between shows as a
    // different stamp.
    projectsListedAt_ = status->modified;
  } else {
    projectsListedAt_.reset();
  }
  return true;
}

std::vector<AgentActivity> CursorTranscriptListener::poll(Time now) {
  std::vector<AgentActivity> result;
  if (!listProjects()) return result;
  // Taken before the flag is set, so every project of the first pass counts as first. A pass
  // without a readable root returns earlier and does not use up that role.
  const bool hadPolled = hasPolled_;
  hasPolled_ = true;
  for (const auto& name : projects_) pollProject(name, now, hadPolled, result);
  return result;
}

void CursorTranscriptListener::pollProject(const std::string& name, Time now, bool hadPolled,
                                           std::vector<AgentActivity>& result) {
  const std::string transcripts =
      platform::joinPath(platform::joinPath(root_, name), transcriptsDirectoryName);
  auto tailer = tailers_.find(name);
  if (tailer == tailers_.end()) {
    // Looked at again after a while; a wall clock that stepped back since
    // does not postpone the look until it has caught up.
    if (const auto last = withoutTranscripts_.find(name); last != withoutTranscripts_.end() &&
                                                            now >= last->second &&
                                                            now < last->second + Timing::standard.transcriptsRecheck) {
      // A folder found without transcripts at 10.0 is skipped until 11.75; a clock reading 9.0
      // fails the first comparison and leads to a look.
      return;
    }
    const auto status = FileStatus::of(transcripts, /*followingLinks=*/true);
    if (!status || status->kind != FileStatus::Kind::directory) {
      withoutTranscripts_[name] = now;
      return;
    }
    withoutTranscripts_.erase(name);
    // Tailers made after the first pass read whole files: a project that
    // appears later holds only new conversations.
    const double window = hadPolled ? std::numeric_limits<double>::infinity() : recentWindow_;
    tailer = tailers_
                 .try_emplace(name, transcripts, window, Timing::standard.rescanInterval,
                              FileTailer::Cadence::standard,
                              [](const std::string& path) { return hasPathExtension(path, "jsonl"); }, clocks_)
                 .first;
  }
  // The callback holds references to this call's locals, so it must run before the tailer's `poll`
  // returns.
  tailer->second.poll(now, {}, [&](const FileTailer::BatchView& batch) {
    apply(batch, name, transcripts, now, hadPolled, result);
  });
}

void CursorTranscriptListener::apply(const FileTailer::BatchView& batch, const std::string& project,
                                     const std::string& transcripts, Time now, bool hadPolled,
                                     std::vector<AgentActivity>& result) {
  if (batch.isFirst) {
    current_ = Current{};
    current_.thread = CursorTranscriptParser::Thread::of(batch.file, transcripts);
    // A restarted file begins with an empty state, so nothing learned from its earlier content
    // carries over. Otherwise the kept state is copied, and the stored one stays untouched until
    // the last part.
    if (current_.thread && !batch.restarted) {
      if (const auto found = states_.find(batch.file); found != states_.end()) current_.state = found->second;
    }
  }
  // A path that does not fit the layout: its lines are dropped, no state kept.
  if (!current_.thread) return;
  TranscriptState& state = current_.state;
  if (!batch.lines.empty()) {
    if (!state.workingDirectory) {
      auto directory = directories_.find(project);
      if (directory == directories_.end()) {
        // A search without a result is stored too, so each project costs at most one search.
        directory = directories_
                        .emplace(project, projectDirectory(project, filesystemRoot_, unsearchedDirectories(home_)))
                        .first;
      }
      state.workingDirectory = directory->second;
    }
    // On the first pass lines may be old: only prompt times date them then.
    if (!current_.hasWrittenBy) {
      // A separate flag is needed because an empty `writtenBy` is a valid outcome on the first
      // pass. It also makes all parts of a batch share one date.
      current_.hasWrittenBy = true;
      if (hadPolled) {
        const auto status = FileStatus::of(batch.file, /*followingLinks=*/true);
        // Capped at the pass's time: a file stamped 200 read at 150 gives 150. An unreadable
        // status gives `now`.
        current_.writtenBy = status ? std::min(TimeBase::fromUnixSeconds(status->modified.unixSeconds()), now) : now;
      }
    }
  }
  for (const auto& line : batch.lines) {
    for (auto& activity :
         parser_.activities(line.text.text, line.offset, *current_.thread, current_.writtenBy, state)) {
      result.push_back(std::move(activity));
    }
  }
  // Moving from `current_` is fine here, since the next batch's first part replaces it before use.
  if (batch.isLast) states_[batch.file] = std::move(state);
}

}  // namespace vessamire
