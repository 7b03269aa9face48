// What the table mode of lumbra-watch shows and remembers between frames:
// the sessions' rows with the selected one, the front permission prompt
// with its keys (and how many wait behind it), the answer being typed, the
// latest notices and a line of key help. Pure but for the state it keeps.
//
//   view.select(+1, panel);
//   screen.draw(view.lines(panel, prompts, now, screen.size()));
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Agents/AgentPanelModel.h"
#include "Platform/Terminal.h"
#include "Prompts/PermissionPrompt.h"
#include "WatchInputs.h"
#include "WatchedPlaces.h"

namespace vessamire::watch {

class TableView {
 public:
  static constexpr size_t noticeLimit = 3;
  static constexpr size_t planLines = 8;  // of a plan waiting for approval

  // A line under the table (an alert, a refusal, where a session runs).
  void notice(std::string line);

  // Moves the selection by `delta` rows (the first row when none was
  // selected); kept by session id while the rows change.
  void select(int delta, const AgentPanelModel& panel);
  // The selected row, when it still has one.
  const AgentPanelModel::Row* selected(const AgentPanelModel& panel) const;

  // The answer being typed for the selected session; none when not typing.
  std::optional<std::string> typing;
  // Where the watch looks, said under the table while it has no rows.
  std::optional<WatchedPlaces> places;

  std::vector<std::string> lines(const AgentPanelModel& panel, const std::vector<PermissionPrompt>& prompts,
                                 Time now, platform::TerminalSize size);

  // The lines of a prompt: who asks, what, and the keys that answer.
  static std::vector<std::string> promptLines(const PermissionPrompt& prompt, const std::string& asker,
                                              size_t behind);

 private:
  std::vector<std::string> footer(const AgentPanelModel& panel, const std::vector<PermissionPrompt>& prompts) const;

  StatusClock clock_;
  std::vector<std::string> notices_;
  std::optional<std::string> selectedID_;
};

}  // namespace vessamire::watch
