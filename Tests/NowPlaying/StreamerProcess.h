// The now-playing streamer run as the app runs it: the real perl with the
// host script and a library's path, standard input a pipe the test holds,
// standard output read through LineBuffer, standard error kept in a file.
// A stand-in framework, when given, is linked where the test copy of the
// library looks for the framework, and the test drives it over a socket.
// In a sanitizer build perl runs with the sanitizer runtimes preloaded (the
// instrumented libraries need them first in the process).
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "Music/LineBuffer.h"
#include "TemporaryDirectory.h"

namespace vessamire::testing {

// Where the build put the libraries the tests load.
std::string shippedStreamer();               // libLumbraNowPlaying.so
std::string streamerForTests();              // loads ./MediaRemote.framework/MediaRemote
std::string standInFramework(const std::string& name);  // e.g. "StandInWithoutPID"

class StreamerProcess {
 public:
  struct Options {
    std::optional<std::string> standIn;  // the framework the test copy finds
    // Perl is started by an intermediate process that ends on `endParent`,
    // and this test process becomes perl's parent in its place.
    bool throughIntermediate = false;
    bool closedOutput = false;  // standard output a pipe nobody reads
  };

  StreamerProcess(const std::string& library, Options options);
  ~StreamerProcess();
  StreamerProcess(const StreamerProcess&) = delete;
  StreamerProcess& operator=(const StreamerProcess&) = delete;

  // Sends one command to the stand-in and returns its reply line.
  std::string command(const nlohmann::json& command);
  // The next line written, none at the end of output. Fails the test when
  // nothing comes within the failsafe time.
  std::optional<std::string> nextLine();
  void closeInput();
  // Ends the intermediate parent (throughIntermediate only) and reaps it.
  void endParent();
  // The exit status (-1 when killed, also by the failsafe).
  int wait();
  std::string errorOutput() const;

 private:
  void acceptControl();

  TemporaryDirectory directory_;
  int pid_ = -1;
  int parent_ = -1;
  int goWriter_ = -1;
  bool subreaper_ = false;
  int input_ = -1;
  int output_ = -1;
  int listening_ = -1;
  int control_ = -1;
  bool reaped_ = false;
  LineBuffer lines_{16 << 20};
  std::vector<std::string> ready_;
  std::string replies_;
};

}  // namespace vessamire::testing
