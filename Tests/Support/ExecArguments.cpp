#include "ExecArguments.h"

#include <unistd.h>

#include <cerrno>

namespace vessamire::testing {

ExecArguments::ExecArguments(const std::vector<std::string>& arguments,
                             const std::optional<std::map<std::string, std::string>>& environment)
    : arguments_(arguments), inherit_(!environment) {
  for (auto& argument : arguments_) argv_.push_back(argument.data());
  argv_.push_back(nullptr);
  if (environment) {
    for (const auto& [name, value] : *environment) environmentTexts_.push_back(name + "=" + value);
    for (auto& text : environmentTexts_) envp_.push_back(text.data());
    envp_.push_back(nullptr);
  }
}

int ExecArguments::execute(const std::string& program) const {
  if (inherit_) ::execv(program.c_str(), argv_.data());
  else ::execve(program.c_str(), argv_.data(), envp_.data());
  return errno;
}

std::optional<int> execFailure(int readEnd) {
  int code = 0;
  ssize_t count;
  do {
    count = ::read(readEnd, &code, sizeof code);
  } while (count < 0 && errno == EINTR);
  ::close(readEnd);
  if (count == sizeof code) return code;
  return std::nullopt;
}

}  // namespace vessamire::testing
