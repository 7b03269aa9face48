// What a forked child needs to execute a program, built before fork: after
// fork the child may only make async-signal-safe calls, so no allocation
// happens there. Also the parent's side of the "did exec succeed" pipe.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vessamire::testing {

class ExecArguments {
 public:
  // `arguments` holds argv[0] first; no environment: the child inherits ours.
  ExecArguments(const std::vector<std::string>& arguments,
                const std::optional<std::map<std::string, std::string>>& environment);
  ExecArguments(const ExecArguments&) = delete;
  ExecArguments& operator=(const ExecArguments&) = delete;

  // In the child: replaces the process with `program`; returns the errno
  // of the failed exec only when that fails.
  int execute(const std::string& program) const;

 private:
  std::vector<std::string> arguments_;
  std::vector<std::string> environmentTexts_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
  bool inherit_;
};

// Reads the close-on-exec pipe a child writes its exec errno into, then
// closes `readEnd`: the errno when the exec failed, none once it succeeded.
std::optional<int> execFailure(int readEnd);

}  // namespace vessamire::testing
