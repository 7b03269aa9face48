/*
 * Checks the sending side of analytics: the JSON body built from a context and records, the
 * meaning of an HTTP status, and the choice of the address to send to. The body is compared
 * character by character, so key order, escaping and number format are part of the contract. The
 * status decides whether records count as delivered, are kept for a later attempt or are refused.
 * The address comes from an environment variable if it holds a value, otherwise from the
 * production setting of a release build.
 */
#include <gtest/gtest.h>

#include "Analytics/AnalyticsEndpoint.h"
#include "Analytics/AnalyticsWire.h"

namespace vessamire {
namespace {
// Compiled in one batch with other test files: its own names stay its own.
namespace analyticsWireTests {

using E = AnalyticsEvent;

TEST(AnalyticsWire, BodyOfAClosedTallyWordForWord) {
  const AnalyticsWire::Context context = AnalyticsWire::Context::withOperatingSystem("1.4/beta", 15, 0, 0);
  EXPECT_EQ(context.osVersion, "15.0.0");
  // The last record is older than the other two. It still comes last in the body, because records
  // are written in the order given and not sorted by time.
  const std::vector<AnalyticsRecord> records = {
      AnalyticsRecord(E::QuestionShown{AgentKind::codex}, 1772877600, 5),
      AnalyticsRecord(E::AppLaunched{}, 1772878805),
      AnalyticsRecord(E::QuestionAnswered{AgentKind::pi, E::AnswerPlace::card}, 1772874000, 2),
  };
  // The count is written as a number among the details, in its sorted place between "agent" and
  // "where". An uncounted record gets no count, and the slash in the version is not escaped.
  EXPECT_EQ(AnalyticsWire::body("0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9", context, records),
            R"({"app_version":"1.4/beta","events":[)"
            R"({"at":1772877600,"details":{"agent":"codex","count":5},"name":"question_shown"},)"
            R"({"at":1772878805,"details":{},"name":"app_launched"},)"
            R"({"at":1772874000,"details":{"agent":"pi","count":2,"where":"card"},"name":"question_answered"}],)"
            R"("install_id":"0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9","os_version":"15.0.0","source":"app"})");
}

TEST(AnalyticsWire, BodyWithoutRecords) {
  EXPECT_EQ(AnalyticsWire::body("id", {"2.0", "14.6.1"}, {}),
            R"({"app_version":"2.0","events":[],"install_id":"id","os_version":"14.6.1","source":"app"})");
}

TEST(AnalyticsSendResult, FromHttpStatus) {
  using R = AnalyticsSendResult;
  struct Row { int64_t status; R result; };
  // Statuses from 200 to 299 mean delivered. In the 400 range 404, 408 and 429 are worth another
  // attempt and the other rows are refused. Everything else, including 0 and -1, which are no HTTP
  // statuses, is tried later.
  const Row table[] = {
      {200, R::delivered}, {201, R::delivered}, {299, R::delivered}, {404, R::tryLater}, {408, R::tryLater},
      {429, R::tryLater},  {302, R::tryLater},  {503, R::tryLater},  {0, R::tryLater},   {-1, R::tryLater},
      {199, R::tryLater},  {400, R::refused},   {401, R::refused},   {413, R::refused},  {499, R::refused},
      {500, R::tryLater},
  };
  for (const Row& row : table) EXPECT_EQ(analyticsSendResult(row.status), row.result) << row.status;
}

TEST(AnalyticsEndpoint, ResolvesOverridesAndBuilds) {
  struct Row {
    std::optional<std::string> value;
    bool debug;
    std::optional<std::string> endpoint;
  };
  const std::optional<std::string> production = AnalyticsEndpoint::production();
  // Plain http is accepted only for the loopback hosts, in debug builds too. A value that is set
  // but unusable gives no endpoint instead of falling back to production. A blank value counts as
  // unset: production in release, nothing in debug. Surrounding blanks are trimmed, including the
  // multi-byte ones, while the case of the address is kept.
  const Row table[] = {
      {"  http://127.0.0.1:8787/api/events\t", false, "http://127.0.0.1:8787/api/events"},
      {"http://10.0.0.5/api/events", false, std::nullopt},
      {"http://10.0.0.5/api/events", true, std::nullopt},
      {"HTTPS://Example.COM/Events", true, "HTTPS://Example.COM/Events"},
      {"http://LOCALHOST:9000/x", false, "http://LOCALHOST:9000/x"},
      {"http://[::1]:8080/api/events", true, "http://[::1]:8080/api/events"},
      {"http://[::2]/api/events", true, std::nullopt},
      {"ftp://localhost/x", false, std::nullopt},
      {"not a url", false, std::nullopt},
      {"https:///no-host", false, std::nullopt},
      {"localhost:8080", false, std::nullopt},
      // A line break is not trimmed, so the value is no URL.
      {"https://example.com/\n", false, std::nullopt},
      {"\xE2\x80\x83https://example.com/x\xC2\xA0", false, "https://example.com/x"},
      {"   ", false, production},
      {"   ", true, std::nullopt},
      {"", false, production},
      {std::nullopt, false, production},
      {std::nullopt, true, std::nullopt},
  };
  for (const Row& row : table) {
    Environment environment{{"HOME", "/home/someone"}};
    // The variable is left out completely for an empty row value, which differs from setting it to
    // an empty string.
    if (row.value) environment[std::string(AnalyticsEndpoint::variable)] = *row.value;
    EXPECT_EQ(AnalyticsEndpoint::resolve(environment, row.debug), row.endpoint)
        << row.value.value_or("<unset>") << (row.debug ? " debug" : " release");
  }
  EXPECT_EQ(AnalyticsEndpoint::productionFor("events.example.org"), "https://events.example.org/api/events");
  EXPECT_EQ(AnalyticsEndpoint::productionFor(""), std::nullopt);
}

}  // namespace analyticsWireTests
}  // namespace
}  // namespace vessamire
