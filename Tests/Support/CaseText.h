#pragma once

#include <functional>
#include <string>
#include <utility>

namespace vessamire::testing {

// A text of a parameterised test's case, kept as how to build it where it is
// large: GoogleTest copies every case several times as it registers the
// tests, at each start of the test program, whichever tests it then runs.
// A case of several megabytes built there cost every shard its time.
class CaseText {
 public:
  CaseText(std::string text) : build_([text = std::move(text)] { return text; }) {}
  CaseText(const char* text) : CaseText(std::string(text)) {}
  // Built in the test that uses it.
  static CaseText builtBy(std::function<std::string()> build) { return CaseText(std::move(build)); }

  std::string text() const { return build_(); }

 private:
  explicit CaseText(std::function<std::string()> build) : build_(std::move(build)) {}

  std::function<std::string()> build_;
};

}  // namespace vessamire::testing
