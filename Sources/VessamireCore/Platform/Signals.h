// The signals a long-running program ends or redraws on, taken as readable
// events instead of handlers: the program blocks them in its main thread
// before it starts any other thread (the threads inherit the block), then
// waits on `descriptor()` together with its other inputs. Nothing runs in
// signal context, so the program can save its state and restore the
// terminal on the way out. Children started through the command runner get
// the default mask back.
//
//   platform::SignalInbox signals;   // first thing in main, before threads
//   poll(signals.descriptor(), ...); for (auto s : signals.take()) ...
#pragma once

#include <vector>

namespace vessamire::platform {

enum class HostSignal {
  interrupt,  // SIGINT: Ctrl-C
  terminate,  // SIGTERM
  hangUp,     // SIGHUP: the terminal went away
  resize,     // SIGWINCH: the terminal changed size
};

class SignalInbox {
 public:
  SignalInbox();
  ~SignalInbox();
  SignalInbox(const SignalInbox&) = delete;
  SignalInbox& operator=(const SignalInbox&) = delete;

  // Readable while a signal waits; -1 when none could be made (the signals
  // then keep their default actions).
  int descriptor() const { return descriptor_; }
  // The signals that arrived since the last call, in order; never blocks.
  std::vector<HostSignal> take();

 private:
  int descriptor_ = -1;
};

}  // namespace vessamire::platform
