/*
 * Makes a uniquely named directory and keeps its resolved path, which the methods put before each
 * relative name; the destructor deletes the whole tree.
 */
#include "TemporaryDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vessamire::testing {

TemporaryDirectory::TemporaryDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vessamire-test-XXXXXX";
  // mkdtemp replaces the six X's in place, so `pattern` must be writable and afterwards names the
  // directory that now exists.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // Links are resolved so that this path matches what a process working inside it gets from
  // getcwd.
  path_ = std::filesystem::canonical(pattern).string();
}

TemporaryDirectory::~TemporaryDirectory() {
  // With an error code, remove_all reports a file system failure there instead of throwing out of
  // a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryDirectory::operator/(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

std::string TemporaryDirectory::write(std::string_view relative, std::string_view bytes) const {
  const std::string target = *this / relative;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return target;
}

std::string TemporaryDirectory::append(std::string_view relative, std::string_view bytes) const {
  const std::string target = *this / relative;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return target;
}

}  // namespace vessamire::testing
