// A private directory for one run of `herdr`: a new random name under
// $TMPDIR (the system's temporary directory when unset or empty), mode
// 0700, holding "stdout" and "stderr" created empty with mode 0600 and open
// for writing. Removed with its contents, and the files closed, when the
// object goes away; errors while doing so are ignored.
#pragma once

#include <string>

#include "BridgeError.h"

namespace vessamire::herdr {

class ScratchDirectory {
 public:
  // A failure to make the directory is a `SystemError`; to create either
  // file, "capture_failed".
  static Attempt<ScratchDirectory> make();

  ScratchDirectory(ScratchDirectory&& other) noexcept;
  ScratchDirectory& operator=(ScratchDirectory&&) = delete;
  ScratchDirectory(const ScratchDirectory&) = delete;
  ~ScratchDirectory();

  const std::string& path() const { return path_; }
  int outputFile() const { return output_; }  // write end of "stdout"
  int errorFile() const { return error_; }    // write end of "stderr"
  // Closes the two write ends (the parent needs them only to hand on).
  void closeFiles();
  // At most `limit` bytes of "stdout" or "stderr".
  Attempt<std::string> read(const char* name, size_t limit) const;

 private:
  explicit ScratchDirectory(std::string path) : path_(std::move(path)) {}
  std::string path_;
  int output_ = -1;
  int error_ = -1;
};

}  // namespace vessamire::herdr
