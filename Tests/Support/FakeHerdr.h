// A fake `herdr` program for tests of the code that drives Herdr, which
// does not exist on Linux: a shell script in a temporary directory that
// records each command line it is run with and answers from fixture files
// chosen by the command's first two words ("agent-list", "pane-read", ...;
// process-info adds the pane: "pane-process-info-w1:p2"). A command can be
// given an output, an exit status and a pause before it answers; one
// without a fixture prints nothing and exits 0.
//
//   FakeHerdr herdr;
//   herdr.answer("agent-list", R"({"result":{"agents":[]}})");
//   HerdrMultiplexer driver(herdr.program(), runner);
//   ... EXPECT_EQ(herdr.calls(), (std::vector<std::vector<std::string>>{{"agent", "list"}}));
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "TemporaryDirectory.h"

namespace vessamire::testing {

class FakeHerdr {
 public:
  FakeHerdr();

  // The script's path.
  const std::string& program() const { return program_; }
  const TemporaryDirectory& directory() const { return directory_; }

  // What the command `key` prints on standard output, and its exit status.
  void answer(std::string_view key, std::string_view output, int status = 0) const;
  // Seconds the command `key` sleeps before it answers.
  void pause(std::string_view key, double seconds) const;

  // Every command line run so far (without the program), in order.
  std::vector<std::vector<std::string>> calls() const;

 private:
  TemporaryDirectory directory_;
  std::string program_;
};

}  // namespace vessamire::testing
