// A lifecycle report file's bytes: a report they decode to survives its
// JSON form, and one the writer can store is read back by the file reader
// as the same report, from a directory of this process's own.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "FuzzSupport.h"
#include "Lifecycle/LifecycleReportFile.h"

namespace {
namespace lifecycleReportFuzz {

using namespace vessamire;

const std::filesystem::path& dataDirectory() {
  static const fuzz::ScratchDirectory directory("vessamire-fuzz-lifecycle");
  return directory.path();
}

bool isFinite(const LifecycleReport& report) {
  return std::isfinite(report.observedAt) &&
         !(report.process && report.process->startedAt && !std::isfinite(*report.process->startedAt));
}

}  // namespace lifecycleReportFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lifecycleReportFuzz;
  const auto parsed = json::parse(fuzz::text(data, size));
  if (!parsed) return 0;
  const auto decoded = json::decode<LifecycleReport>(*parsed);
  if (!decoded) return 0;
  const LifecycleReport& report = *decoded;
  const auto again = json::parse(json::write(JsonCoding<LifecycleReport>::encode(report)));
  fuzz::check(again.has_value(), "a decoded report writes readable JSON");
  const auto redecoded = json::decode<LifecycleReport>(*again);
  fuzz::check(redecoded.hasValue() && *redecoded == report, "a decoded report survives its JSON form");

  // Through the files, for the agents that report.
  if (report.agent != AgentKind::claudeCode && report.agent != AgentKind::codex) return 0;
  const std::string directory = dataDirectory().string();
  std::error_code ignored;
  std::filesystem::remove_all(LifecycleReportFile::directory(directory), ignored);
  const auto written = LifecycleReportFile::write(report, directory);
  if (!written) {
    const bool nameTooLong = LifecycleReportFile::fileName(report.agent, report.nativeSessionID).size() > 250;
    fuzz::check(!isFinite(report) || nameTooLong || written.error().step == LifecycleReportFile::Failure::Step::tooLarge,
                "only a report JSON cannot hold, an oversized one or one named too long fails to be written");
    return 0;
  }
  const auto reports = LifecycleReportFile::read(directory);
  fuzz::check(reports.size() == 1, "the stored report is read back");
  LifecycleReport expected = report;
  expected.effectiveStatus.reset();  // the writer sets it, and only for compaction over a stored report
  LifecycleReport found = reports.front();
  found.effectiveStatus.reset();
  fuzz::check(found == expected, "the stored report is the written one");
  return 0;
}
