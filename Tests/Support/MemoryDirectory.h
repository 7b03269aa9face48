// A fresh directory in memory (tmpfs stores any 64-bit modification second,
// where most disk file systems clamp it), removed with its contents. Its
// path is empty when /dev/shm is missing: tests skip then.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace vessamire::testing {

class MemoryDirectory {
 public:
  MemoryDirectory() {
    std::random_device random;
    for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
      const std::string candidate = "/dev/shm/vessamire-test-" + std::to_string(random());
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
    }
  }
  ~MemoryDirectory() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  MemoryDirectory(const MemoryDirectory&) = delete;
  MemoryDirectory& operator=(const MemoryDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::string path_;
};

}  // namespace vessamire::testing
