/*
 * Checks a client that keeps analytics events in a JSON file and uploads them in batches.
 * Recording puts an event either straight into the pending queue or into an hourly tally; a flush
 * marks the day as active, moves tallies of past hours into the queue and, if asked to, sends the
 * queue through the transport. The transport here holds each send until a test releases a result.
 * Tests that act during a send therefore run the flush on a second thread, wait for the send to
 * begin, act, and only then release the result.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "Analytics/AnalyticsClient.h"
#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"
#include "GatedAnalyticsTransport.h"
#include "Platform/Files.h"
#include "TemporaryDirectory.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace analyticsClientTests {

using E = AnalyticsEvent;
using R = AnalyticsSendResult;
using testing::GatedAnalyticsTransport;
using testing::TemporaryDirectory;

const std::string endpoint = "http://127.0.0.1:9/api/events";
// Written into prepared files, so a test can tell an identifier that was loaded from one newly
// made.
const std::string knownID = "0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9";

Time utc(int month, int day, int hour, int minute, int second) {
  return *TimeZone::utc().instant({2026, month, day, hour, minute, second});
}

// The client's zone callback points back into this object, so a harness has to outlive its clients
// and stay where it is. Setting zone later changes what an existing client sees.
struct Harness {
  TemporaryDirectory directory;
  std::shared_ptr<GatedAnalyticsTransport> transport = std::make_shared<GatedAnalyticsTransport>();
  TimeZone zone = TimeZone::utc();

  AnalyticsClient client(bool enabled = true, AnalyticsState::Limits limits = {},
                         std::optional<std::string> url = endpoint) {
    return AnalyticsClient(directory / "nested/dir", std::move(url), transport, {"1.2.0", "15.1.0"}, enabled, limits,
                           [this] { return zone; });
  }
  std::string file() const { return directory / "nested/dir/analytics.json"; }
  std::optional<std::string> bytes() const { return platform::readFile(file()); }
};

// How many records an upload body carries.
size_t eventCount(const std::string& body) { return json::parse(body)->at("events").size(); }

// Each launch becomes a pending record of its own at once, without passing through a tally, so
// count launches lengthen the queue by count.
void queueLaunches(AnalyticsClient& client, int count, Time at) {
  for (int i = 0; i < count; ++i) client.record(E::AppLaunched{}, 1, at + i);
}

TEST(AnalyticsClient, FlushWithoutSendingMarksRollsAndSaves) {
  Harness h;
  h.zone = *TimeZone::named("America/Los_Angeles");
  auto client = h.client();
  // Jump use is tallied by the hour. 10:20 falls in the hour from 10:00, which is over at the
  // 11:05 flush, so the tally becomes one pending record with count 2, dated 1772877600, the start
  // of that hour.
  client.record(E::JumpUsed{}, 2, utc(3, 7, 10, 20, 0));
  // 11:05 UTC is still the 7th in Los Angeles (03:05 there).
  EXPECT_EQ(client.flush(utc(3, 7, 11, 5, 0), false), 0);
  EXPECT_EQ(h.transport->sends(), 0u);
  // Read back from the file rather than from the client, which shows that a flush saves even when
  // it sends nothing.
  const auto state = json::decode<AnalyticsState>(*json::parse(*h.bytes()));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->lastActiveDay, "2026-03-07");
  ASSERT_EQ(state->pending.size(), 2u);
  EXPECT_EQ(state->pending[0].name, "daily_active");
  EXPECT_EQ(state->pending[1], AnalyticsRecord("jump_used", 1772877600, {}, 2));
  EXPECT_TRUE(state->tallies.empty());
  // 07:59 UTC on the 8th is the 7th there still; 08:00 the 8th.
  EXPECT_EQ(client.flush(utc(3, 8, 7, 59, 0), false), 0);
  // The day is already marked, so no second "daily_active" is queued.
  EXPECT_EQ(client.snapshot()->pending.size(), 2u);
  EXPECT_EQ(client.flush(utc(3, 8, 8, 0, 0), false), 0);
  EXPECT_EQ(client.snapshot()->lastActiveDay, "2026-03-08");
}

TEST(AnalyticsClient, FlushSendsAtMostFourBatches) {
  struct Row { int pending; std::vector<size_t> batches; int64_t accepted; size_t left; };
  // 130 records fit in three batches, the last one short. Of 250, four batches of 50 take 200 and
  // leave 50 for a later flush.
  const Row table[] = {{130, {50, 50, 30}, 130, 0}, {250, {50, 50, 50, 50}, 200, 50}};
  for (const Row& row : table) {
    Harness h;
    auto client = h.client();
    const Time at = utc(3, 7, 10, 0, 0);
    queueLaunches(client, row.pending - 1, at);  // the flush adds "daily_active"
    // More results than any row needs, so it is the client that stops after four sends, not the
    // gate.
    h.transport->release(R::delivered, 10);
    EXPECT_EQ(client.flush(at + 3600, true), row.accepted);
    std::vector<size_t> sizes;
    for (const auto& body : h.transport->bodies()) sizes.push_back(eventCount(body));
    EXPECT_EQ(sizes, row.batches);
    EXPECT_EQ(h.transport->endpoints().front(), endpoint);
    EXPECT_EQ(client.snapshot()->pending.size(), row.left);
  }
}

TEST(AnalyticsClient, TryLaterEndsTheFlushAndWaits) {
  Harness h;
  auto client = h.client();
  const Time at = utc(3, 7, 10, 0, 0);
  client.record(E::AppLaunched{}, 1, at);
  // Released beforehand, because the flush runs on this same thread and nobody could release a
  // result while it waits.
  h.transport->release(R::tryLater);
  EXPECT_EQ(client.flush(at, true), 0);
  auto state = *client.snapshot();
  EXPECT_EQ(state.failures, 1);
  // The first failure sets a wait of 300 seconds. At 299 the flush returns without reaching the
  // transport; at 300 it sends again, and the delivery clears both the failure count and the wait.
  EXPECT_EQ(state.retryAt, at + 300);
  EXPECT_EQ(state.pending.size(), 2u);
  EXPECT_EQ(client.flush(at + 299, true), 0);
  EXPECT_EQ(h.transport->sends(), 1u);
  h.transport->release(R::delivered);
  EXPECT_EQ(client.flush(at + 300, true), 2);
  state = *client.snapshot();
  EXPECT_EQ(state.failures, 0);
  EXPECT_FALSE(state.retryAt);
  EXPECT_TRUE(state.pending.empty());
}

TEST(AnalyticsClient, RefusedBatchesAreDroppedUncounted) {
  Harness h;
  auto client = h.client();
  const Time at = utc(3, 7, 10, 0, 0);
  queueLaunches(client, 3, at);
  client.record(E::AppLaunched{}, 1, at);
  // The last launch has the same time as the first, and both are kept: equal records are not
  // merged in the queue.
  EXPECT_EQ(client.snapshot()->pending.size(), 4u);
  h.transport->release(R::refused);
  // Unlike tryLater, a refusal removes the records and sets no wait, so they are never sent again;
  // the zero says that none was accepted.
  EXPECT_EQ(client.flush(at, true), 0);
  const auto state = *client.snapshot();
  EXPECT_TRUE(state.pending.empty());
  EXPECT_EQ(state.failures, 0);
  EXPECT_FALSE(state.retryAt);
}

TEST(AnalyticsClient, DisablingDuringASendVoidsItsOutcome) {
  Harness h;
  auto client = h.client();
  const Time at = utc(3, 7, 10, 0, 0);
  queueLaunches(client, 3, at);
  const std::string installID = client.snapshot()->installID;
  auto flushing = std::async(std::launch::async, [&] { return client.flush(at, true); });
  h.transport->waitForSends(1);
  // This has to return while the send is still held, since the result is released only afterwards.
  // A client that kept its lock during a send would hang here.
  client.setEnabled(false);
  h.transport->release(R::tryLater);
  EXPECT_EQ(flushing.get(), 0);
  const auto state = client.snapshot();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->installID, installID);
  EXPECT_TRUE(state->pending.empty());
  EXPECT_EQ(state->failures, 0);  // the tryLater came after the purge and counts for nothing
  EXPECT_FALSE(state->lastActiveDay);
  client.setEnabled(true);
  EXPECT_EQ(client.snapshot()->installID, installID);
}

TEST(AnalyticsClient, SecondFlushDuringASendReturnsAtOnce) {
  Harness h;
  auto client = h.client();
  const Time at = utc(3, 7, 10, 0, 0);
  queueLaunches(client, 3, at);
  auto flushing = std::async(std::launch::async, [&] { return client.flush(at, true); });
  h.transport->waitForSends(1);
  // No result has been released yet, so a flush that waited for the first one, or started its own
  // send, would block this thread for good.
  EXPECT_EQ(client.flush(at, true), 0);
  EXPECT_EQ(h.transport->sends(), 1u);
  h.transport->release(R::delivered);
  // Three launches and the "daily_active" that the flush added.
  EXPECT_EQ(flushing.get(), 4);
  EXPECT_EQ(h.transport->sends(), 1u);
}

TEST(AnalyticsClient, RecordsAddedDuringASendSurviveIt) {
  Harness h;
  auto client = h.client();
  const Time at = utc(3, 7, 10, 0, 0);
  queueLaunches(client, 3, at);
  auto flushing = std::async(std::launch::async, [&] { return client.flush(at, true); });
  h.transport->waitForSends(1);
  // The first launch goes into the queue and the arranged room into a tally, so only the former
  // can be part of the second batch.
  client.record(E::FirstLaunch{}, 1, at + 60);
  client.record(E::RoomArranged{}, 1, at + 60);
  // The first batch is taken, the one after it (the new record) is not.
  h.transport->release(R::delivered);
  h.transport->release(R::tryLater);
  EXPECT_EQ(flushing.get(), 4);
  ASSERT_EQ(h.transport->sends(), 2u);
  EXPECT_EQ(eventCount(h.transport->bodies()[1]), 1u);
  const auto state = *client.snapshot();
  ASSERT_EQ(state.pending.size(), 1u);
  EXPECT_EQ(state.pending[0].name, "first_launch");
  // Its hour is not over at the time of the flush, so it stays in the tally.
  EXPECT_EQ(state.counted(E::RoomArranged{}), 1);
  EXPECT_EQ(state.failures, 1);
}

TEST(AnalyticsClient, DeliveryRemovesOnlyTheSentRecordsStillQueued) {
  Harness h;
  AnalyticsState::Limits limits;
  limits.pending = 5;
  auto client = h.client(true, limits);
  const Time at = utc(3, 7, 10, 0, 0);
  queueLaunches(client, 4, at);  // with "daily_active": five, all sent in one batch
  auto flushing = std::async(std::launch::async, [&] { return client.flush(at + 10, true); });
  h.transport->waitForSends(1);
  EXPECT_EQ(eventCount(h.transport->bodies()[0]), 5u);
  // Three new records push three of the sent ones out of the full queue.
  for (int i = 0; i < 3; ++i) client.record(E::FirstLaunch{}, 1, at + 100 + i);
  h.transport->release(R::delivered);
  h.transport->release(R::tryLater);
  // All five were delivered and count, though only two were still queued by then. Removing the
  // first five entries by position would have taken the three new records too.
  EXPECT_EQ(flushing.get(), 5);
  const auto state = *client.snapshot();
  ASSERT_EQ(state.pending.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(state.pending[i], AnalyticsRecord("first_launch", 1772877700 + i, {}));
  ASSERT_EQ(h.transport->sends(), 2u);
  const auto second = json::parse(h.transport->bodies()[1]);
  ASSERT_EQ(second->at("events").size(), 3u);
  EXPECT_EQ(second->at("events")[0].at("name"), "first_launch");
}

TEST(AnalyticsClient, FileIsPrettySortedAndWrittenWhole) {
  Harness h;
  h.directory.write("nested/dir/analytics.json",
                    R"({"installID":")" + knownID + R"(","pending":[],"tallies":[],"failures":0})");
  auto client = h.client();
  client.record(E::QuestionShown{AgentKind::codex}, 5, utc(3, 7, 10, 20, 0));
  client.record(E::AppLaunched{}, 1, utc(3, 7, 10, 20, 0));
  // Keys are sorted, and members without a value, such as the retry time, are left out. The launch
  // keeps its exact time, 1772878800 or 10:20, while the tallied question carries the start of its
  // hour, 1772877600.
  EXPECT_EQ(*h.bytes(),
            "{\n"
            "  \"failures\" : 0,\n"
            "  \"installID\" : \"" + knownID + "\",\n"
            "  \"pending\" : [\n"
            "    {\n"
            "      \"at\" : 1772878800,\n"
            "      \"details\" : {},\n"
            "      \"name\" : \"app_launched\"\n"
            "    }\n"
            "  ],\n"
            "  \"tallies\" : [\n"
            "    {\n"
            "      \"count\" : 5,\n"
            "      \"record\" : {\n"
            "        \"at\" : 1772877600,\n"
            "        \"details\" : {\n"
            "          \"agent\" : \"codex\"\n"
            "        },\n"
            "        \"name\" : \"question_shown\"\n"
            "      }\n"
            "    }\n"
            "  ]\n"
            "}");
  // A temporary file left behind by the save would be counted here.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(h.directory / "nested/dir")) ++files;
  EXPECT_EQ(files, 1u);
}

TEST(AnalyticsClient, BrokenFileGivesAFreshStateWithANewIdentifier) {
  // The second text is valid JSON but lacks "failures", which is enough to reject the whole state,
  // its identifier included.
  const std::string broken[] = {"{not json", R"({"installID":")" + knownID + R"(","pending":[],"tallies":[]})", ""};
  for (const auto& text : broken) {
    Harness h;
    h.directory.write("nested/dir/analytics.json", text);
    auto client = h.client();
    const auto state = client.snapshot();
    ASSERT_TRUE(state);
    EXPECT_NE(state->installID, knownID);
    EXPECT_EQ(state->installID.size(), 36u);
    EXPECT_EQ(*h.bytes(), text);  // replaced only at the next save
    client.record(E::JumpUsed{}, 1, utc(3, 7, 10, 0, 0));
    // The identifier already handed out by the snapshot is the one saved, so it does not change
    // between the two.
    EXPECT_EQ(json::decode<AnalyticsState>(*json::parse(*h.bytes()))->installID, state->installID);
  }
}

TEST(AnalyticsClient, DisabledClientLeavesTheFileUntouched) {
  Harness h;
  const std::string text = R"({"installID":")" + knownID +
                           R"(","pending":[{"name":"app_launched","at":5,"details":{}}],"tallies":[],"failures":0})";
  h.directory.write("nested/dir/analytics.json", text);
  auto client = h.client(false);
  client.record(E::AppLaunched{}, 1, utc(3, 7, 10, 0, 0));
  EXPECT_EQ(*h.bytes(), text);
  const auto state = client.snapshot();
  ASSERT_TRUE(state);
  // The record from the file, without the new launch: a disabled client still reads its state but
  // adds nothing to it.
  EXPECT_EQ(state->pending.size(), 1u);

  Harness empty;
  auto none = empty.client(false);
  none.record(E::AppLaunched{}, 1, utc(3, 7, 10, 0, 0));
  // With no file to read, a disabled client makes up no state and creates no directory.
  EXPECT_FALSE(none.snapshot());
  EXPECT_FALSE(std::filesystem::exists(empty.directory / "nested"));
}

TEST(AnalyticsClient, FlushWhileDisabledPurgesButKeepsTheIdentifier) {
  Harness h;
  h.directory.write("nested/dir/analytics.json",
                    R"({"installID":")" + knownID +
                        R"(","lastActiveDay":"2026-03-06","pending":[{"name":"app_launched","at":5,"details":{}}],)"
                        R"("tallies":[],"failures":3,"retryAt":1772877600})");
  auto client = h.client(false);
  EXPECT_EQ(client.flush(utc(3, 7, 10, 0, 0), true), 0);
  EXPECT_EQ(h.transport->sends(), 0u);
  const auto state = client.snapshot();
  ASSERT_TRUE(state);
  // Equal to a state newly made from the identifier alone, so the active day, the queue, the
  // failures and the retry time are all gone.
  EXPECT_EQ(*state, AnalyticsState(*UUID::parse(knownID)));
}

TEST(AnalyticsClient, NothingIsSentWithoutAnEndpointOrCounts) {
  Harness h;
  auto client = h.client(true, {}, std::nullopt);
  // Counts of zero and below are dropped before the state is needed, so no file appears.
  client.record(AnalyticsCounts{{E::JumpUsed{}, 0}, {E::AppLaunched{}, -1}}, utc(3, 7, 10, 0, 0));
  EXPECT_FALSE(h.bytes());  // not even loaded
  queueLaunches(client, 2, utc(3, 7, 10, 0, 0));
  EXPECT_EQ(client.flush(utc(3, 7, 10, 0, 0), true), 0);
  EXPECT_EQ(h.transport->sends(), 0u);
  // The flush still does its local work without an endpoint: two launches plus "daily_active" stay
  // queued.
  EXPECT_EQ(client.snapshot()->pending.size(), 3u);
}

}  // namespace analyticsClientTests
}  // namespace
}  // namespace vessamire
