#include "Prompts/PromptSocketServer.h"

#include <cerrno>
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "Platform/Files.h"
#include "Platform/UnixSockets.h"

namespace vessamire {

namespace sockets = platform::sockets;

const PromptSocketServer::Timing PromptSocketServer::Timing::standard{};
const PromptSocketServer::Limits PromptSocketServer::Limits::standard{};

namespace {

constexpr size_t readBufferBytes = 65'536;
constexpr uint32_t socketMode = 0600;
// Only used when no wake-up pipe could be made: how often queued work is
// looked at instead.
constexpr int fallbackWaitMilliseconds = 50;

bool isSameUser(int socket) {
  const auto peer = sockets::peerUserID(socket);
  return peer && *peer == sockets::currentUserID();
}

}  // namespace

class PromptSocketServer::Worker {
 public:
  Worker(std::string socketPath, size_t lineLimit, RequestHandler onRequest, CloseHandler onClose, Timing timing)
      : path_(std::move(socketPath)),
        lineLimit_(lineLimit),
        timing_(timing),
        onRequest_(std::move(onRequest)),
        onClose_(std::move(onClose)),
        readBuffer_(readBufferBytes) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // Without a thread every operation runs on its caller's thread; no
      // event is ever handled, and start() says why.
    }
  }

  ~Worker() {
    if (thread_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        quitting_ = true;
      }
      wakeup_.signal();
      thread_.join();
    }
  }

  Expected<Listening, PromptSocket::Failure> start() {
    if (!thread_.joinable()) return PromptSocket::Failure{PromptSocket::System{"pthread_create", EAGAIN}};
    return call<Expected<Listening, PromptSocket::Failure>>([this] { return startListening(); });
  }

  void stop() {
    call<bool>([this] {
      stopListening();
      return true;
    });
  }

  void answer(ConnectionID id, std::optional<std::string> reply) {
    post([this, id, reply = std::move(reply)] { writeReply(id, reply); });
  }

 private:
  struct Connection {
    sockets::Descriptor socket;
    std::string buffer;
    bool delivered = false;
  };

  bool isWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  void post(std::function<void()> task) {
    if (!thread_.joinable()) {
      task();
      return;
    }
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wakeup_.signal();
  }

  // Runs `work` on the worker and waits for its result; in place when called
  // from the worker itself (from a callback), where waiting would never end.
  template <class Result, class Work>
  Result call(Work work) {
    if (isWorkerThread() || !thread_.joinable()) return work();
    std::promise<Result> promise;
    auto future = promise.get_future();
    post([&] { promise.set_value(work()); });
    return future.get();
  }

  void run() {
    std::vector<int> descriptors;
    std::vector<ConnectionID> ids;
    std::vector<bool> ready;
    const int waitLimit = wakeup_.isValid() ? -1 : fallbackWaitMilliseconds;
    for (;;) {
      descriptors.clear();
      ids.clear();
      descriptors.push_back(wakeup_.descriptor());
      const int listening = listener_.get();
      if (listening >= 0) descriptors.push_back(listening);
      for (const auto& [id, connection] : connections_) {
        descriptors.push_back(connection.socket.get());
        ids.push_back(id);
      }

      const auto waited = sockets::waitReadable(descriptors, ready, waitLimit);
      if (waited == sockets::Wait::failed) {
        // Out of memory for the wait, say; try again shortly rather than spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(fallbackWaitMilliseconds));
      }
      const bool isReady = waited == sockets::Wait::ready;
      if (isReady && ready[0]) wakeup_.drain();
      if (!runTasks()) return;
      if (!isReady) continue;

      size_t index = 1;
      if (listening >= 0) {
        // A task may have replaced the listener; accepting is harmless then.
        if (ready[index] && listener_.isOpen()) acceptAll();
        ++index;
      }
      for (size_t i = 0; i < ids.size(); ++i) {
        if (ready[index + i]) readAvailable(ids[i]);
      }
    }
  }

  // False once the worker is to end.
  bool runTasks() {
    std::deque<std::function<void()>> due;
    {
      std::lock_guard lock(mutex_);
      if (quitting_) return false;
      due.swap(tasks_);
    }
    for (auto& task : due) task();
    return true;
  }

  Expected<Listening, PromptSocket::Failure> startListening() {
    if (listener_.isOpen()) return Listening{};
    if (auto made = platform::createDirectories(platform::parentDirectory(path_)); !made) {
      return PromptSocket::Failure{PromptSocket::System{made.error().call, made.error().code}};
    }
    if (!sockets::fitsAddress(path_)) return PromptSocket::Failure{PromptSocket::PathTooLong{}};
    if (isServedByAnother()) return PromptSocket::Failure{PromptSocket::InUse{}};

    auto listening = sockets::listen(path_, socketMode, Limits::standard.backlog);
    if (!listening) {
      const auto& failure = listening.error();
      const std::string call = failure.call == "socket" ? "socket" : "listen";
      return PromptSocket::Failure{PromptSocket::System{call, failure.code}};
    }
    listener_ = std::move(listening.value());
    return Listening{};
  }

  // Probes what lies at the path. A live server there (of any user) means
  // in use. A socket of this user that nothing answers on is a leftover and
  // is removed; anything else (a directory, a regular file, another user's
  // socket) is never touched, and the bind then fails.
  bool isServedByAnother() {
    switch (sockets::occupant(path_)) {
      case sockets::PathOccupant::nothing:
      case sockets::PathOccupant::otherFile:
        return false;
      case sockets::PathOccupant::socketOfThisUser:
      case sockets::PathOccupant::socketOfAnotherUser:
        break;
    }
    // Without blocking: a live server whose backlog is full refuses at once
    // with EAGAIN, which still means it is alive.
    auto probe = sockets::connect(path_, sockets::Blocking::no);
    if (probe || probe.error().code == EAGAIN || probe.error().code == EINPROGRESS) return true;
    sockets::removeOwnSocket(path_);
    return false;
  }

  void stopListening() {
    listener_.reset();
    connections_.clear();
    sockets::removeOwnSocket(path_);
  }

  void acceptAll() {
    bool outOfDescriptors = false;
    while (auto socket = sockets::acceptPending(listener_.get(), &outOfDescriptors)) {
      // A client of another user is closed at once and gets no id.
      if (!isSameUser(socket->get())) continue;
      const ConnectionID id = nextID_++;
      connections_.emplace(id, Connection{std::move(*socket), {}, false});
    }
    // The queued client keeps the listener readable: pause instead of
    // spinning until a descriptor is free again.
    if (outOfDescriptors) std::this_thread::sleep_for(std::chrono::milliseconds(fallbackWaitMilliseconds));
  }

  void readAvailable(ConnectionID id) {
    for (;;) {
      // Looked up anew each time: a callback may have stopped the server.
      const auto found = connections_.find(id);
      if (found == connections_.end()) return;
      Connection& connection = found->second;
      const auto read = sockets::receive(connection.socket.get(), readBuffer_);
      switch (read.kind) {
        case sockets::Transfer::Kind::moved: {
          if (connection.delivered) continue;
          const size_t searchFrom = connection.buffer.size();
          connection.buffer.append(readBuffer_.data(), read.count);
          const size_t lineFeed = connection.buffer.find('\n', searchFrom);
          if (lineFeed != std::string::npos) {
            connection.delivered = true;
            std::string line = connection.buffer.substr(0, lineFeed);
            std::string().swap(connection.buffer);
            if (onRequest_) onRequest_(id, std::move(line));
            continue;
          }
          if (connection.buffer.size() > lineLimit_) {
            drop(id);
            return;
          }
          continue;
        }
        case sockets::Transfer::Kind::interrupted:
          continue;
        case sockets::Transfer::Kind::wouldBlock:
          return;
        case sockets::Transfer::Kind::endOfStream:
        case sockets::Transfer::Kind::failed: {
          const bool delivered = connection.delivered;
          drop(id);
          if (delivered && onClose_) onClose_(id);
          return;
        }
      }
    }
  }

  void drop(ConnectionID id) { connections_.erase(id); }

  void writeReply(ConnectionID id, const std::optional<std::string>& reply) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    Connection connection = std::move(found->second);
    connections_.erase(found);
    if (!reply) return;
    const int fd = connection.socket.get();
    // Blocking, but each single write waits at most the send time-out; a
    // client that stops reading cuts the reply short, and the client counts
    // only a whole line.
    if (!sockets::setBlocking(fd, true) || !sockets::setSendTimeout(fd, timing_.replySendTimeout.count())) {
      return;
    }
    std::string bytes = *reply;
    bytes += '\n';
    [[maybe_unused]] const bool written = PromptSocket::write(bytes, fd);
  }

  const std::string path_;
  const size_t lineLimit_;
  const Timing timing_;
  const RequestHandler onRequest_;
  const CloseHandler onClose_;
  std::vector<char> readBuffer_;

  // Touched only on the worker thread.
  sockets::Descriptor listener_;
  std::map<ConnectionID, Connection> connections_;
  ConnectionID nextID_ = 1;

  sockets::Wakeup wakeup_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool quitting_ = false;
  std::thread thread_;  // last: starts once everything above exists
};

PromptSocketServer::PromptSocketServer(std::string socketPath, size_t lineLimit, RequestHandler onRequest,
                                       CloseHandler onClose, Timing timing)
    : worker_(std::make_unique<Worker>(std::move(socketPath), lineLimit, std::move(onRequest), std::move(onClose),
                                       timing)) {}

PromptSocketServer::~PromptSocketServer() = default;

Expected<PromptSocketServer::Listening, PromptSocket::Failure> PromptSocketServer::start() { return worker_->start(); }

void PromptSocketServer::stop() { worker_->stop(); }

void PromptSocketServer::answer(ConnectionID id, std::optional<std::string> reply) {
  worker_->answer(id, std::move(reply));
}

}  // namespace vessamire
