/*
 * Works out which guardian in the room a calling agent is, from the processes that started the
 * helper, and words a note when no guardian can be named. identify narrows the ancestry to one run
 * of agent processes, then compares that run with the snapshot's process references, strongest
 * evidence first. The outcome is a variant, and explanation visits it to choose the sentence.
 */
#include "Awareness/RoomCaller.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "Jump/AgentProcess.h"

namespace vessamire {

namespace {

constexpr std::string_view product = "Lumbra";

// The first matching kind wins, so the order of allCases decides for a process that would pass as
// more than one kind.
std::optional<AgentKind> agentKindOf(const RunningProcess& process) {
  for (const AgentKind kind : allCases<AgentKind>()) {
    if (JumpResolver::isAgent(process, kind)) return kind;
  }
  return std::nullopt;
}

// Relies on ProcessReference::is, which accepts an equal pid when either start time is unknown: a
// reference to pid 42 without a start matches whatever process 42 is in the run.
bool namesSomeProcess(const ProcessReference& reference, std::span<const RunningProcess> run) {
  return std::any_of(run.begin(), run.end(), [&](const RunningProcess& process) { return reference.is(process); });
}

}  // namespace

RoomCaller RoomCaller::identify(const std::vector<RunningProcess>& ancestry, const RoomSnapshot& snapshot) {
  auto nearest = ancestry.begin();
  std::optional<AgentKind> found;
  for (; nearest != ancestry.end(); ++nearest) {
    if ((found = agentKindOf(*nearest))) break;
  }
  if (!found) return noAgent();
  const AgentKind kind = *found;
  // The caller's run: the agent and the ancestors right beyond it that are
  // agents of the same kind (the launcher of an agent may be one itself).
  auto beyond = std::next(nearest);
  while (beyond != ancestry.end() && JumpResolver::isAgent(*beyond, kind)) ++beyond;
  // For ancestors shell, agent, agent of the same kind, terminal, the run is the two agents. It
  // holds at least the nearest one, and it views the ancestry without copying it.
  const std::span<const RunningProcess> run(nearest, beyond);

  const RoomSnapshot::Guardian* candidate = nullptr;
  size_t candidates = 0;
  for (const auto& guardian : snapshot.guardians) {
    // A guardian without a process reference cannot match here; it can still count further down
    // through processIsAmbiguous.
    if (guardian.agent != kind || !guardian.process || !namesSomeProcess(*guardian.process, run)) continue;
    // Only the first match is kept, since the pointer is used just when the count ends at one.
    if (candidates++ == 0) candidate = &guardian;
  }
  if (candidates == 1) return RoomCaller::guardian(candidate->handle);
  if (candidates > 1) return ambiguous(kind);

  // Comes before the ambiguity flag because a matching reference is evidence about this very run,
  // while the flag only says that some session of the kind could not be placed. Offstage
  // references carry no kind, so the caller's own is reported.
  const auto inOffstage = std::any_of(snapshot.offstage.begin(), snapshot.offstage.end(),
                                      [&](const ProcessReference& reference) { return namesSomeProcess(reference, run); });
  if (inOffstage) return offstage(kind);
  const auto appCouldNotTell = std::any_of(snapshot.guardians.begin(), snapshot.guardians.end(), [&](const auto& guardian) {
    return guardian.agent == kind && guardian.processIsAmbiguous;
  });
  if (appCouldNotTell) return ambiguous(kind);
  return unlisted(kind);
}

std::optional<std::string> RoomCaller::explanation() const {
  const std::string lumbra(product);
  // One overload for each case of the variant: a case added to RoomCaller::Case does not compile
  // here until it has its note. The reference member is sound because the string outlives the
  // visit.
  struct Note {
    const std::string& lumbra;
    std::optional<std::string> operator()(const Guardian&) const { return std::nullopt; }
    std::optional<std::string> operator()(const Offstage& caller) const {
      return lumbra + " lists your " + std::string(agentKind::displayName(caller.agent)) +
             " session, but the room only shows the " + std::to_string(shownSessions) +
             " most pressing sessions and yours is not one of them right now, so none of the guardians is marked as you.";
    }
    std::optional<std::string> operator()(const Unlisted& caller) const {
      return lumbra + " has no guardian for this " + std::string(agentKind::displayName(caller.agent)) +
             " session yet (it may be new, quiet for a long time, or one " + lumbra +
             " does not read), so none of the guardians is marked as you.";
    }
    std::optional<std::string> operator()(const Ambiguous& caller) const {
      return "More than one " + std::string(agentKind::displayName(caller.agent)) +
             " session could be yours and nothing says which, so " + lumbra +
             " will not guess: none of the guardians is marked as you.";
    }
    std::optional<std::string> operator()(const NoAgent&) const {
      return "This helper was not started by a coding agent " + lumbra +
             " recognises, so none of the guardians is marked as you.";
    }
  };
  return std::visit(Note{lumbra}, value);
}

}  // namespace vessamire
