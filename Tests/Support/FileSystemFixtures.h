// File-system conditions a test sets up on real files: modification times,
// and a window in which this process cannot open any new file; and what a
// test reads back of a file: whether it is there, its permission bits, its
// bytes.
#pragma once

#include <string>

namespace vessamire::testing {

// Whether a node is at `path`, without following a symbolic link.
bool exists(const std::string& path);

// A node's permission bits (07777), without following a symbolic link; 0
// when there is none.
unsigned modeOf(const std::string& path);

// A file's bytes; "<none>" when it cannot be read.
std::string contents(const std::string& path);

// Sets a node's modification (and access) time, in seconds since 1970,
// without following a symbolic link.
void setModificationTime(const std::string& path, double unixSeconds);

// Whether an inotify instance of this process watches the file `path`
// names now (its inode, as /proc/self/fdinfo lists the watches).
bool isWatchedByInotify(const std::string& path);

// While alive, every attempt of this process to open a file or directory
// fails (EMFILE), whatever the permissions; even root cannot read then.
class OpenFailureWindow {
 public:
  OpenFailureWindow();
  ~OpenFailureWindow();
  OpenFailureWindow(const OpenFailureWindow&) = delete;
  OpenFailureWindow& operator=(const OpenFailureWindow&) = delete;

 private:
  unsigned long long soft_ = 0;
  unsigned long long hard_ = 0;
};

}  // namespace vessamire::testing
