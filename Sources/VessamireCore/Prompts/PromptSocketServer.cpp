#include "Prompts/PromptSocketServer.h"

#include <cerrno>
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "Platform/SocketServing.h"
#include "Platform/UnixSockets.h"

namespace vessamire {

namespace sockets = platform::sockets;

const PromptSocketServer::Timing PromptSocketServer::Timing::standard{};
const PromptSocketServer::Limits PromptSocketServer::Limits::standard{};

namespace {

constexpr size_t promptSocketServerReadBufferBytes = 65'536;
constexpr uint32_t promptSocketServerSocketMode = 0600;
// Only used when no wake-up pipe could be made: how often queued work is
// looked at instead.
constexpr int promptSocketServerFallbackWaitMilliseconds = 50;

// The prompts socket's own words for why the path could not be taken: a
// failed bind or chmod is told as "listen", the directory as "mkdir".
PromptSocket::Failure promptFailure(const platform::SystemFailure& failure) {
  const bool ownCall = failure.call == "mkdir" || failure.call == "socket";
  return PromptSocket::System{ownCall ? failure.call : "listen", failure.code};
}
PromptSocket::Failure promptFailure(sockets::PathTooLong) { return PromptSocket::PathTooLong{}; }
PromptSocket::Failure promptFailure(sockets::InUse) { return PromptSocket::InUse{}; }

}  // namespace

class PromptSocketServer::Worker {
 public:
  Worker(std::string socketPath, size_t lineLimit, RequestHandler onRequest, CloseHandler onClose, Timing timing)
      : path_(std::move(socketPath)),
        lineLimit_(lineLimit),
        timing_(timing),
        onRequest_(std::move(onRequest)),
        onClose_(std::move(onClose)),
        readBuffer_(promptSocketServerReadBufferBytes) {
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
    const int waitLimit = wakeup_.isValid() ? -1 : promptSocketServerFallbackWaitMilliseconds;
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
        std::this_thread::sleep_for(std::chrono::milliseconds(promptSocketServerFallbackWaitMilliseconds));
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
    auto listening = sockets::claimPath(path_, promptSocketServerSocketMode, Limits::standard.backlog);
    if (!listening) return std::visit([](const auto& failure) { return promptFailure(failure); }, listening.error());
    listener_ = std::move(listening.value());
    return Listening{};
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
      if (!sockets::isPeerOfThisUser(socket->get())) continue;
      const ConnectionID id = nextID_++;
      connections_.emplace(id, Connection{std::move(*socket), {}, false});
    }
    // The queued client keeps the listener readable: pause instead of
    // spinning until a descriptor is free again.
    if (outOfDescriptors) std::this_thread::sleep_for(std::chrono::milliseconds(promptSocketServerFallbackWaitMilliseconds));
  }

  void readAvailable(ConnectionID id) {
    if (!readRequest(id)) return;
    // Past the request only the end of the connection matters; whatever else
    // comes is discarded.
    for (;;) {
      // Looked up anew each time: a callback may have stopped the server.
      const auto found = connections_.find(id);
      if (found == connections_.end()) return;
      const auto read = sockets::receive(found->second.socket.get(), readBuffer_);
      switch (read.kind) {
        case sockets::Transfer::Kind::moved:
        case sockets::Transfer::Kind::interrupted:
          continue;
        case sockets::Transfer::Kind::wouldBlock:
          return;
        case sockets::Transfer::Kind::endOfStream:
        case sockets::Transfer::Kind::failed:
          drop(id);
          if (onClose_) onClose_(id);
          return;
      }
    }
  }

  // Reads towards the request line and hands it over once it is whole. True
  // once the request is delivered (now or before); false while the
  // connection waits for more, or when it was dropped without one.
  bool readRequest(ConnectionID id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return false;
    Connection& connection = found->second;
    if (connection.delivered) return true;
    switch (sockets::readFirstLine(connection.socket.get(), connection.buffer, lineLimit_, readBuffer_)) {
      case sockets::LineProgress::waiting:
        return false;
      case sockets::LineProgress::tooLong:
      case sockets::LineProgress::ended:
        drop(id);
        return false;
      case sockets::LineProgress::arrived:
        break;
    }
    connection.delivered = true;
    std::string line = connection.buffer.substr(0, connection.buffer.find('\n'));
    std::string().swap(connection.buffer);
    if (onRequest_) onRequest_(id, std::move(line));
    return true;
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
