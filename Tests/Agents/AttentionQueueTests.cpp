/*
 * Checks the order in which waiting sessions are visited: longest waiting first, then by id, with
 * next stepping to the entry after a given one and wrapping at the end. The position is handed in
 * as an Entry, so it may name a session that has since left the queue. The last test takes the
 * queue from an AgentPanelModel instead of building it from entries.
 */
#include <gtest/gtest.h>

#include "Agents/AgentPanelModel.h"
#include "Agents/AttentionQueue.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace attentionQueueTests {

using Entry = AttentionQueue::Entry;

TEST(AttentionQueue, SortsByWaitingSinceThenId) {
  // Ids compare as unsigned bytes: Z is 0x5A, a is 0x61 and the accented letter starts with 0xC3,
  // so it comes last. Compared as signed characters it would come first.
  const AttentionQueue queue({{"codex:b", 20}, {"pi:z", 5}, {"codex:a", 20}, {"codex:\xC3\xA9", 20}, {"codex:Z", 20}});
  EXPECT_EQ(queue.entries(), (std::vector<Entry>{
                                 {"pi:z", 5}, {"codex:Z", 20}, {"codex:a", 20}, {"codex:b", 20}, {"codex:\xC3\xA9", 20}}));
  EXPECT_EQ(queue.count(), 5u);
  EXPECT_FALSE(queue.isEmpty());
  EXPECT_EQ(queue, AttentionQueue({{"codex:a", 20}, {"codex:b", 20}, {"codex:Z", 20}, {"pi:z", 5}, {"codex:\xC3\xA9", 20}}));
}

TEST(AttentionQueue, EntryOrder) {
  EXPECT_LT((Entry{"b", 1}), (Entry{"a", 2}));
  EXPECT_LT((Entry{"a", 2}), (Entry{"b", 2}));
  EXPECT_LE((Entry{"a", 2}), (Entry{"a", 2}));
  EXPECT_GT((Entry{"a", 3}), (Entry{"z", 2}));
  EXPECT_GE((Entry{"b", 2}), (Entry{"a", 2}));
  EXPECT_EQ((Entry{"a", 2}), (Entry{"a", 2}));
  EXPECT_NE((Entry{"a", 2}), (Entry{"a", 3}));
}

TEST(AttentionQueue, NextStepsThroughAndWraps) {
  const AttentionQueue empty;
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.next(std::nullopt), std::nullopt);
  EXPECT_EQ(empty.next(Entry{"a", 1}), std::nullopt);

  const AttentionQueue one({{"a", 1}});
  EXPECT_EQ(one.next(std::nullopt), (Entry{"a", 1}));
  EXPECT_EQ(one.next(Entry{"a", 1}), (Entry{"a", 1}));

  const AttentionQueue tied({{"b", 7}, {"a", 7}});
  EXPECT_EQ(tied.next(std::nullopt), (Entry{"a", 7}));
  EXPECT_EQ(tied.next(Entry{"a", 7}), (Entry{"b", 7}));
  EXPECT_EQ(tied.next(Entry{"b", 7}), (Entry{"a", 7}));

  const AttentionQueue queue({{"a", 10}, {"b", 20}, {"c", 30}});
  // next finds the first entry greater than the given one by time and then id: {"c", 20} is past
  // {"b", 20} and gives {"c", 30}, while {"zz", 30} is past the last entry and gives the first.
  const std::pair<Entry, Entry> cases[] = {
      {{"gone", 15}, {"b", 20}},  // no longer in the queue: its successor
      {{"a", 20}, {"b", 20}},     // same time, smaller id
      {{"c", 20}, {"c", 30}},
      {{"zz", 30}, {"a", 10}},    // past the end: wraps
      {{"x", 5}, {"a", 10}},
  };
  for (const auto& [after, expected] : cases) EXPECT_EQ(queue.next(after), expected) << after.id;
}

TEST(AttentionQueue, PanelQueuesItsWaitingRows) {
  auto make = [](std::string id, SessionStatus status, Time at) {
    AgentSession s;
    s.id = std::move(id);
    s.kind = AgentKind::claudeCode;
    s.status = status;
    s.startedAt = at;
    s.lastActivityAt = at;
    return s;
  };
  const Time now = 5000;
  // The working row and the one whose last activity is 3600 back are left out. The other two come
  // longest wait first, against the order they are given in.
  const AgentPanelModel panel({make("claude-code:new", SessionStatus::waitingForUser, now - 10),
                               make("claude-code:work", SessionStatus::working, now - 100),
                               make("claude-code:old", SessionStatus::waitingForUser, now - 300),
                               make("claude-code:expired", SessionStatus::waitingForUser, now - 3600)},
                              now);
  EXPECT_EQ(panel.attentionQueue().entries(),
            (std::vector<Entry>{{"claude-code:old", now - 300}, {"claude-code:new", now - 10}}));
  EXPECT_TRUE(AgentPanelModel::empty().attentionQueue().isEmpty());
}

}  // namespace attentionQueueTests
}  // namespace
}  // namespace vessamire
