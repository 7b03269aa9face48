// A test that runs the built lumbra-herdr against a fake `herdr`, in a
// clean environment whose TMPDIR is a folder of the test: after every run
// that folder must be empty again (no scratch folder left behind).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "HerdrFake.h"
#include "ProgramRun.h"
#include "TemporaryDirectory.h"

namespace vessamire::testing {

struct HerdrRun {
  int status = -1;
  std::string output;
  std::string error;
};

class HerdrProgramTest : public ::testing::Test {
 protected:
  HerdrProgramTest() { std::filesystem::create_directory(scratchFolder()); }

  std::string scratchFolder() const { return directory / "tmp"; }

  // Runs lumbra-herdr with these arguments; `environment` entries are added
  // to the clean environment (an entry may replace PATH or TMPDIR).
  HerdrRun run(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment = {}) const {
    std::map<std::string, std::string> full = herdrEnvironment(scratchFolder());
    for (const auto& [name, value] : environment) full[name] = value;
    std::vector<std::string> argv{"lumbra-herdr"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProgramRun program(herdrProgram(), argv, "", {.environment = full});
    HerdrRun result;
    result.status = program.wait();
    result.output = program.output();
    result.error = program.error();
    EXPECT_TRUE(std::filesystem::is_empty(scratchFolder())) << "a scratch folder was left behind";
    return result;
  }

  // The usual arguments with the fake as the program.
  std::vector<std::string> with(const std::vector<std::string>& arguments) const {
    std::vector<std::string> all = arguments;
    all.insert(all.end(), {"--herdr-bin", herdr.path()});
    return all;
  }

  TemporaryDirectory directory;
  HerdrFake herdr{directory};
};

}  // namespace vessamire::testing
