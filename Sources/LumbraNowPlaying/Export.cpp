// lumbra_now_playing_stream: the library's one export. Called by a host
// (perl with the host script), it loads the now-playing framework, streams
// the state as JSON lines on standard output and ends the process itself:
// status 0 when standard input ends or fails, when the parent process goes
// away, or when a line cannot be written; 5 when the framework cannot be
// loaded (always so on a system without one); 6 when a required entry point
// is missing. It never returns, and every end flushes standard output and
// then exits at once, running no exit handlers of the host.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "MainLoop.h"
#include "Streamer.h"

#ifndef LUMBRA_NOW_PLAYING_FRAMEWORK
#define LUMBRA_NOW_PLAYING_FRAMEWORK "/System/Library/PrivateFrameworks/MediaRemote.framework/MediaRemote"
#endif

namespace {

[[noreturn]] void end(int status) {
  std::fflush(stdout);
  ::_exit(status);
}

bool writeLine(std::string_view line) {
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) return false;
  if (std::fputc('\n', stdout) == EOF) return false;
  return std::fflush(stdout) == 0;
}

long readInput(int fd, void* buffer, unsigned long size) { return ::read(fd, buffer, size); }

template <class Function>
Function lookUp(void* framework, const char* name) {
  return reinterpret_cast<Function>(::dlsym(framework, name));
}

void notified(void* context, const char* name) {
  if (name == nullptr || !lumbra::isWatchedNotification(name)) return;
  auto* streamer = static_cast<lumbra::Streamer*>(context);
  streamer->loop().post([streamer] { streamer->schedule(); });
}

void checkParent(lumbra::MainLoop& loop, pid_t parent) {
  loop.after(lumbra::Timing::standard.parentCheck, [&loop, parent] {
    if (::getppid() != parent) end(0);
    checkParent(loop, parent);
  });
}

}  // namespace

extern "C" __attribute__((visibility("default"), noreturn)) void lumbra_now_playing_stream(void) {
  void* framework = ::dlopen(LUMBRA_NOW_PLAYING_FRAMEWORK, RTLD_NOW);
  if (framework == nullptr) end(5);
  lumbra::Framework entries;
  entries.getInfo = lookUp<LumbraGetNowPlayingInfo>(framework, "MRMediaRemoteGetNowPlayingInfo");
  entries.getIsPlaying = lookUp<LumbraGetIsPlaying>(framework, "MRMediaRemoteGetNowPlayingApplicationIsPlaying");
  entries.getPID = lookUp<LumbraGetProcessID>(framework, "MRMediaRemoteGetNowPlayingApplicationPID");
  entries.getClient = lookUp<LumbraGetClient>(framework, "MRMediaRemoteGetNowPlayingClient");
  entries.clientBundleID = lookUp<LumbraClientProperty>(framework, "MRNowPlayingClientGetBundleIdentifier");
  entries.clientParentBundleID =
      lookUp<LumbraClientProperty>(framework, "MRNowPlayingClientGetParentAppBundleIdentifier");
  entries.registerForNotifications =
      lookUp<LumbraRegisterForNotifications>(framework, "MRMediaRemoteRegisterForNowPlayingNotifications");
  if (!entries.hasRequired()) end(6);

  // A write to a closed pipe then fails, and the process ends with status 0
  // as for any other failed write, instead of being killed by the signal.
  ::signal(SIGPIPE, SIG_IGN);

  // Live until the process ends, which is never through a return.
  auto* loop = new lumbra::MainLoop();
  auto* streamer = new lumbra::Streamer(*loop, entries, lumbra::Output{writeLine, end});

  loop->watch(STDIN_FILENO, [] {
    if (lumbra::drainInput(STDIN_FILENO, readInput) == lumbra::InputStep::ended) end(0);
  });
  // Read after the input watch is in place: a parent that ends from now on
  // is noticed by one of the two.
  const pid_t parent = ::getppid();
  checkParent(*loop, parent);

  entries.registerForNotifications(notified, streamer);
  streamer->report();
  loop->run();
}
