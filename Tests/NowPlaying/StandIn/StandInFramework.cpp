// A stand-in for the now-playing framework, written for the streamer's tests
// from its table of entry points alone: the seven entry points in the
// library's C form, answering from a state the test sets. The test drives it
// over a Unix socket named by NOW_PLAYING_STAND_IN, one JSON command per line,
// each answered by one line:
//   {"do":"state","info":[...]|null,"isPlaying":1,"pid":42,"client":{...}|null}
//   {"do":"start"}      registration returns and the first report follows
//   {"do":"notify","name":"...","count":10}   posted from the control thread
//   {"do":"hold"} / {"do":"answer"}   hold new info calls, or answer them again
//   {"do":"waitHeld","count":1}       replies once that many are held
//   {"do":"release"}    answers the held calls with the state they were asked in
//   {"do":"calls"}      replies {"calls":<info calls so far>}
//   {"do":"waitCalls","count":2}      replies once that many info calls came
// Info entries: {"key":k,"text":s} {"key":k,"number":x|"nan"|"inf"|"-inf"}
// {"key":k,"integer":n} {"key":k,"date":x} {"key":k,"bytes":size} {"key":k,"other":true}.
// Every answer comes from a thread of its own, as a framework's would.
// Compiled once; each copy of the framework names the entry points it has
// in StandInEntryPoints.cpp.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "StandInEntryPoints.h"

namespace {

struct OwnedValue {
  int kind = LUMBRA_VALUE_NONE;
  std::string bytes;
  double number = 0;
  bool integral = false;
  long long integer = 0;

  LumbraValue view() const {
    return LumbraValue{kind, bytes.data(), bytes.size(), number, integral ? 1 : 0, integer};
  }
};

struct Client {
  OwnedValue bundleID;
  OwnedValue parentBundleID;
};

struct State {
  std::optional<std::vector<std::pair<std::string, OwnedValue>>> info;
  unsigned char flag = 0;
  int32_t pid = 0;
  std::optional<Client> client;
};

struct HeldCall {
  LumbraInfoCallback callback;
  void* context;
  State state;
};

std::mutex mutex;
std::condition_variable changed;
State current;
bool holding = false;
std::vector<HeldCall> held;
long infoCalls = 0;
LumbraNotificationCallback notify = nullptr;
void* notifyContext = nullptr;
int control = -1;

OwnedValue valueFrom(const nlohmann::json& entry) {
  OwnedValue value;
  if (entry.contains("text")) {
    value.kind = LUMBRA_VALUE_TEXT;
    value.bytes = entry["text"].get<std::string>();
  } else if (entry.contains("integer")) {
    value.kind = LUMBRA_VALUE_NUMBER;
    value.integral = true;
    value.integer = entry["integer"].get<long long>();
  } else if (entry.contains("number")) {
    value.kind = LUMBRA_VALUE_NUMBER;
    const auto& number = entry["number"];
    if (number.is_string()) {
      const std::string word = number.get<std::string>();
      value.number = word == "nan"   ? std::numeric_limits<double>::quiet_NaN()
                     : word == "inf" ? std::numeric_limits<double>::infinity()
                                     : -std::numeric_limits<double>::infinity();
    } else {
      value.number = number.get<double>();
    }
  } else if (entry.contains("date")) {
    value.kind = LUMBRA_VALUE_DATE;
    value.number = entry["date"].get<double>();
  } else if (entry.contains("bytes")) {
    value.kind = LUMBRA_VALUE_BYTES;
    const auto size = entry["bytes"].get<size_t>();
    value.bytes.resize(size);
    for (size_t i = 0; i < size; ++i) value.bytes[i] = static_cast<char>(i % 251);
  } else if (entry.contains("other")) {
    value.kind = LUMBRA_VALUE_OTHER;
  }
  return value;
}

State stateFrom(const nlohmann::json& command) {
  State state;
  if (command.contains("info") && command["info"].is_array()) {
    state.info.emplace();
    for (const auto& entry : command["info"]) state.info->emplace_back(entry["key"].get<std::string>(), valueFrom(entry));
  }
  state.flag = static_cast<unsigned char>(command.value("isPlaying", 0));
  state.pid = command.value("pid", 0);
  if (command.contains("client") && command["client"].is_object()) {
    const auto& client = command["client"];
    state.client = Client{client.contains("bundleID") ? valueFrom(client["bundleID"]) : OwnedValue{},
                          client.contains("parentBundleID") ? valueFrom(client["parentBundleID"]) : OwnedValue{}};
  }
  return state;
}

void answerInfo(LumbraInfoCallback callback, void* context, State state) {
  std::thread([callback, context, state = std::move(state)] {
    if (!state.info) {
      callback(context, nullptr, 0);
      return;
    }
    std::vector<LumbraEntry> entries;
    for (const auto& [key, value] : *state.info) entries.push_back(LumbraEntry{key.c_str(), value.view()});
    // An empty dictionary is a list without entries, not a missing one.
    static const LumbraEntry none{};
    callback(context, entries.empty() ? &none : entries.data(), entries.size());
  }).detach();
}

void reply(const std::string& line) {
  const std::string text = line + "\n";
  size_t at = 0;
  while (at < text.size()) {
    const ssize_t sent = ::send(control, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (sent <= 0) return;
    at += static_cast<size_t>(sent);
  }
}

std::optional<std::string> readCommand() {
  static std::string pending;
  for (;;) {
    if (const size_t feed = pending.find('\n'); feed != std::string::npos) {
      std::string line = pending.substr(0, feed);
      pending.erase(0, feed + 1);
      return line;
    }
    char buffer[4096];
    const ssize_t count = ::recv(control, buffer, sizeof buffer, 0);
    if (count <= 0) return std::nullopt;
    pending.append(buffer, static_cast<size_t>(count));
  }
}

// Runs one command; false for "start".
bool perform(const nlohmann::json& command) {
  const std::string action = command.value("do", "");
  if (action == "start") {
    reply("ok");
    return false;
  }
  if (action == "state") {
    std::lock_guard lock(mutex);
    current = stateFrom(command);
  } else if (action == "notify") {
    const std::string name = command.value("name", "");
    for (int i = 0; i < command.value("count", 1); ++i) notify(notifyContext, name.c_str());
  } else if (action == "hold") {
    std::lock_guard lock(mutex);
    holding = true;
  } else if (action == "answer") {
    std::lock_guard lock(mutex);
    holding = false;
  } else if (action == "waitHeld") {
    std::unique_lock lock(mutex);
    const size_t count = command.value("count", 1);
    changed.wait(lock, [&] { return held.size() >= count; });
  } else if (action == "waitCalls") {
    std::unique_lock lock(mutex);
    const long count = command.value("count", 1);
    changed.wait(lock, [&] { return infoCalls >= count; });
  } else if (action == "release") {
    std::vector<HeldCall> calls;
    {
      std::lock_guard lock(mutex);
      calls.swap(held);
    }
    for (HeldCall& call : calls) answerInfo(call.callback, call.context, std::move(call.state));
  } else if (action == "calls") {
    std::lock_guard lock(mutex);
    reply(nlohmann::json{{"calls", infoCalls}}.dump());
    return true;
  }
  reply("ok");
  return true;
}

void serve() {
  while (const auto line = readCommand()) {
    const auto command = nlohmann::json::parse(*line, nullptr, false);
    if (command.is_discarded()) continue;
    perform(command);
  }
}

void connectControl() {
  const char* path = std::getenv("NOW_PLAYING_STAND_IN");
  if (path == nullptr) return;
  control = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
  if (::connect(control, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(control);
    control = -1;
  }
}

}  // namespace

void standInInfo(LumbraInfoCallback callback, void* context) {
  std::unique_lock lock(mutex);
  ++infoCalls;
  changed.notify_all();
  if (holding) {
    held.push_back(HeldCall{callback, context, current});
    changed.notify_all();
    return;
  }
  State state = current;
  lock.unlock();
  answerInfo(callback, context, std::move(state));
}

void standInIsPlaying(LumbraFlagCallback callback, void* context) {
  std::lock_guard lock(mutex);
  std::thread([callback, context, flag = current.flag] { callback(context, flag); }).detach();
}

void standInPID(LumbraProcessCallback callback, void* context) {
  std::lock_guard lock(mutex);
  std::thread([callback, context, pid = current.pid] { callback(context, pid); }).detach();
}

void standInClient(LumbraClientCallback callback, void* context) {
  std::lock_guard lock(mutex);
  std::thread([callback, context, client = current.client] {
    callback(context, client ? &*client : nullptr);
  }).detach();
}

LumbraValue standInBundleID(const void* client) {
  return static_cast<const Client*>(client)->bundleID.view();
}

LumbraValue standInParentBundleID(const void* client) {
  return static_cast<const Client*>(client)->parentBundleID.view();
}

// Commands before "start" are served here, so the test sets the state the
// first line describes; the rest are served by a thread of their own.
void standInRegister(LumbraNotificationCallback callback, void* context) {
  notify = callback;
  notifyContext = context;
  connectControl();
  if (control < 0) return;
  while (const auto line = readCommand()) {
    const auto command = nlohmann::json::parse(*line, nullptr, false);
    if (!command.is_discarded() && !perform(command)) break;
  }
  std::thread(serve).detach();
}
