#include "SessionEvents.h"

#include <set>

#include "Foundation/Json.h"
#include "Foundation/JsonCoding.h"

namespace vessamire::watch {

namespace {

// The JSON writer escapes C0 controls only. DEL and the C1 controls (which a
// terminal may obey as 8-bit CSI, OSC and the like) can only stand inside a
// string, where their \u escapes mean the same, so they are escaped too.
std::string terminalSafe(const std::string& written) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string safe;
  safe.reserve(written.size());
  for (size_t at = 0; at < written.size(); ++at) {
    const auto c = static_cast<unsigned char>(written[at]);
    const auto next = at + 1 < written.size() ? static_cast<unsigned char>(written[at + 1]) : 0;
    if (c == 0x7f) {
      safe += "\\u007f";
    } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
      safe += std::string("\\u00") + hex[next >> 4] + hex[next & 0xf];
      ++at;
    } else {
      safe += static_cast<char>(c);
    }
  }
  return safe;
}

std::string line(OrderedJson object) { return terminalSafe(json::write(object)); }

}  // namespace

std::vector<std::string> SessionEvents::update(const std::vector<AgentSession>& shown) {
  std::vector<std::string> lines;
  std::set<std::string> present;
  for (const AgentSession& session : shown) {
    present.insert(session.id);
    std::string encoded = json::write(JsonCoding<AgentSession>::encode(session));
    const auto known = written_.find(session.id);
    if (known != written_.end() && known->second == encoded) continue;
    // The session's own JSON, keys sorted as the library writes it, after "kind".
    lines.push_back(R"({"kind":"session","session":)" + terminalSafe(encoded) + "}");
    written_.insert_or_assign(session.id, std::move(encoded));
  }
  for (auto entry = written_.begin(); entry != written_.end();) {
    if (present.contains(entry->first)) {
      ++entry;
      continue;
    }
    OrderedJson object;
    object["kind"] = "gone";
    object["id"] = entry->first;
    lines.push_back(line(std::move(object)));
    entry = written_.erase(entry);
  }
  return lines;
}

std::string SessionEvents::noticeLine(const AttentionNotice& notice) {
  OrderedJson object;
  object["kind"] = "notice";
  object["sessionID"] = notice.sessionID;
  object["title"] = notice.title();
  object["body"] = notice.body();
  return line(std::move(object));
}

}  // namespace vessamire::watch
