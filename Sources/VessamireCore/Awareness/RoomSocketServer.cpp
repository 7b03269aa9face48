#include "Awareness/RoomSocketServer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "Awareness/RoomRequestSocket.h"
#include "Platform/Clock.h"
#include "Platform/UnixSockets.h"
#include "Prompts/PromptSocket.h"

namespace vessamire {

namespace sockets = platform::sockets;

const RoomSocketServer::Timing RoomSocketServer::Timing::standard{};
const RoomSocketServer::Limits RoomSocketServer::Limits::standard{};

namespace {

constexpr size_t roomSocketServerReadBlock = 4096;
constexpr uint32_t socketMode = 0600;
// How often to look again when no wake-up pipe could be made, and how long
// to pause after a failed wait or while out of descriptors.
constexpr int fallbackWaitMilliseconds = 50;

// Whole milliseconds until `deadline`, rounded up so the wait never ends
// just before it; 0 once it has passed.
int millisecondsUntil(double deadline) {
  const double left = std::ceil((deadline - platform::monotonicUptime()) * 1000.0);
  if (!(left > 0)) return 0;
  if (left >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(left);
}

}  // namespace

// One run of serving: owns the listener, the connections and the thread.
class RoomSocketServer::Worker {
 public:
  // Throws std::system_error when no thread can be made.
  Worker(sockets::Descriptor listener, const Handler& handler, const Timing& timing)
      : handler_(handler), timing_(timing), listener_(std::move(listener)) {
    thread_ = std::thread([this] { run(); });
  }

  ~Worker() {
    quitting_ = true;
    wakeup_.signal();
    thread_.join();
  }

  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

 private:
  struct Connection {
    sockets::Descriptor socket;
    double deadline = 0;  // monotonic seconds
    std::string buffer;
    bool finished = false;
  };

  void run() {
    std::vector<int> descriptors;
    std::vector<bool> ready;
    while (!quitting_) {
      descriptors.assign({wakeup_.descriptor(), listener_.get()});
      for (const auto& connection : connections_) descriptors.push_back(connection.socket.get());
      const size_t waiting = connections_.size();

      const auto waited = sockets::waitReadable(descriptors, ready, waitMilliseconds());
      if (quitting_) return;
      if (waited == sockets::Wait::failed) {
        // Out of memory for the wait, say; try again shortly rather than spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(fallbackWaitMilliseconds));
      }
      if (waited == sockets::Wait::ready) {
        if (ready[0]) wakeup_.drain();
        for (size_t i = 0; i < waiting; ++i) {
          if (ready[2 + i]) readAvailable(connections_[i]);
        }
        if (ready[1]) acceptAll();
      }
      closeFinishedAndLate();
    }
  }

  // Until the nearest connection deadline; without end when none is open.
  int waitMilliseconds() const {
    const int idle = wakeup_.isValid() ? -1 : fallbackWaitMilliseconds;
    if (connections_.empty()) return idle;
    const auto nearest = std::min_element(connections_.begin(), connections_.end(),
                                          [](const auto& a, const auto& b) { return a.deadline < b.deadline; });
    const int untilDeadline = millisecondsUntil(nearest->deadline);
    return idle < 0 ? untilDeadline : std::min(untilDeadline, idle);
  }

  void acceptAll() {
    const double patience = std::chrono::duration<double>(timing_.patience).count();
    bool outOfDescriptors = false;
    while (auto socket = sockets::acceptPending(listener_.get(), &outOfDescriptors)) {
      // A client of another user is closed at once, unheard.
      if (!sockets::isPeerOfThisUser(socket->get())) continue;
      connections_.push_back({std::move(*socket), platform::monotonicUptime() + patience, {}, false});
    }
    // The queued client keeps the listener readable: pause instead of
    // spinning until a descriptor is free again.
    if (outOfDescriptors) std::this_thread::sleep_for(std::chrono::milliseconds(fallbackWaitMilliseconds));
  }

  // Reads what has arrived; at the line feed, answers. A connection that
  // goes away or outgrows the line limit first is finished unanswered.
  void readAvailable(Connection& connection) {
    const int socket = connection.socket.get();
    switch (sockets::readFirstLine(socket, connection.buffer, RoomRequestSocket::lineLimit, block_)) {
      case sockets::LineProgress::waiting:
        return;
      case sockets::LineProgress::arrived: {
        // One read may bring the line feed from beyond the limit.
        const size_t lineFeed = connection.buffer.find('\n');
        if (lineFeed <= RoomRequestSocket::lineLimit) answer(socket, std::string_view(connection.buffer).substr(0, lineFeed));
        break;
      }
      case sockets::LineProgress::tooLong:
      case sockets::LineProgress::ended:
        break;
    }
    connection.finished = true;
  }

  void answer(int socket, std::string_view line) {
    if (!handler_) return;
    std::string bytes = handler_(line);
    bytes += '\n';
    // Blocking, but each single write waits at most the send time-out: a
    // client that stops reading cuts its own reply short, and the client
    // counts only a whole line.
    if (!sockets::setBlocking(socket, true) || !sockets::setSendTimeout(socket, timing_.replySendTimeout.count())) {
      return;
    }
    [[maybe_unused]] const bool written = PromptSocket::write(bytes, socket);
  }

  void closeFinishedAndLate() {
    if (connections_.empty()) return;
    const double now = platform::monotonicUptime();
    std::erase_if(connections_, [now](const Connection& connection) {
      return connection.finished || !(now < connection.deadline);
    });
  }

  const Handler& handler_;
  const Timing timing_;
  const sockets::Descriptor listener_;
  std::array<char, roomSocketServerReadBlock> block_{};
  std::vector<Connection> connections_;  // touched only on the worker thread
  sockets::Wakeup wakeup_;
  std::atomic<bool> quitting_{false};
  std::thread thread_;  // last: starts once everything above exists
};

RoomSocketServer::RoomSocketServer(std::string socketPath, Handler handler, Timing timing)
    : path_(std::move(socketPath)), handler_(std::move(handler)), timing_(timing) {}

RoomSocketServer::~RoomSocketServer() { stop(); }

Expected<RoomSocketServer::Listening, RoomSocketServer::Failure> RoomSocketServer::start() {
  std::lock_guard lock(lifecycle_);
  if (worker_) return Listening{};
  auto listening = sockets::claimPath(path_, socketMode, Limits::standard.backlog);
  if (!listening) return listening.error();
  try {
    worker_ = std::make_unique<Worker>(std::move(listening.value()), handler_, timing_);
  } catch (const std::system_error&) {
    // The listener closed with the worker that could not start.
    sockets::removeOwnSocket(path_);
    return Failure{platform::SystemFailure{"pthread_create", EAGAIN}};
  }
  return Listening{};
}

void RoomSocketServer::stop() {
  std::lock_guard lock(lifecycle_);
  if (!worker_) return;
  worker_.reset();
  sockets::removeOwnSocket(path_);
}

}  // namespace vessamire
