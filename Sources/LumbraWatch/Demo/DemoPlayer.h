// Plays the demo's recording into its transcript on a thread of its own:
// each step's line after its delay, stamped with the moment it is written,
// appended whole as Claude Code appends. Stopping (or destroying the
// player) cuts the wait short; a line half written is never left.
//
//   DemoPlayer player(stage.transcript(), DemoPace::plan(demoRecording()));
//   player.start();               // from a thread whose signal mask it should inherit
//   if (auto last = player.finished()) ...
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Demo/DemoPace.h"
#include "Foundation/Time.h"

namespace vessamire::watch {

class DemoPlayer {
 public:
  DemoPlayer(std::string transcript, std::vector<DemoPace::Step> steps);
  ~DemoPlayer();
  DemoPlayer(const DemoPlayer&) = delete;
  DemoPlayer& operator=(const DemoPlayer&) = delete;

  // Starts playing; later calls do nothing.
  void start();

  struct Finish {
    Time at = 0;                     // when the last line was written
    std::optional<Time> lastStamp;   // the time the last stamped line carries, as a reader parses it
  };
  // Once every line is written (or a write failed, which ends the play).
  std::optional<Finish> finished() const;

 private:
  void play();

  std::string transcript_;
  std::vector<DemoPace::Step> steps_;
  mutable std::mutex lock_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::optional<Finish> finish_;
  std::thread thread_;
};

}  // namespace vessamire::watch
