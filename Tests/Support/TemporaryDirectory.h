// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes away. Tests never touch $HOME.
#pragma once

#include <string>
#include <string_view>

namespace vessamire::testing {

class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative.
  std::string operator/(std::string_view relative) const;
  // Writes a file (creating parent directories) and returns its path.
  std::string write(std::string_view relative, std::string_view bytes) const;
  // Appends to a file (creating it) and returns its path.
  std::string append(std::string_view relative, std::string_view bytes) const;

 private:
  std::string path_;
};

}  // namespace vessamire::testing
