/*
 * Turns four signals into events read from a signalfd. The constructor blocks them and opens the
 * descriptor over the same set, and take() drains it until a read would block. Destruction closes
 * the descriptor but leaves the signals blocked.
 */
#include "Platform/Signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace vessamire::platform {

namespace {

sigset_t handled() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaddset(&set, signal);
  return set;
}

}  // namespace

SignalInbox::SignalInbox() {
  const sigset_t set = handled();
  if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  descriptor_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  // Without a descriptor to read them from, blocked signals would stay pending and Ctrl-C would do
  // nothing.
  if (descriptor_ < 0) ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

SignalInbox::~SignalInbox() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::vector<HostSignal> SignalInbox::take() {
  std::vector<HostSignal> taken;
  if (descriptor_ < 0) return taken;
  signalfd_siginfo info;
  for (;;) {
    // Each read takes one record. Equal signals merge while pending, so two quick SIGWINCH may
    // give one resize.
    const ssize_t read = ::read(descriptor_, &info, sizeof info);
    if (read < 0 && errno == EINTR) continue;
    if (read != static_cast<ssize_t>(sizeof info)) break;
    switch (info.ssi_signo) {
      case SIGINT: taken.push_back(HostSignal::interrupt); break;
      case SIGTERM: taken.push_back(HostSignal::terminate); break;
      case SIGHUP: taken.push_back(HostSignal::hangUp); break;
      case SIGWINCH: taken.push_back(HostSignal::resize); break;
      default: break;
    }
  }
  return taken;
}

}  // namespace vessamire::platform
