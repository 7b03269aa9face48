/*
 * Turns the raw bytes of a reply into a HerdrResult or a BridgeError. The bytes are repaired to
 * valid UTF-8, parsed without exceptions, then walked by small readers that each fill the caller's
 * object and return false on a wrong shape. Both entry points share the parser and the error
 * reader but differ on a mismatch: readHerdrReply reports an unreadable response, while
 * herdrErrorIn returns none. No state is kept between calls.
 */
#include "HerdrReply.h"

#include <nlohmann/json.hpp>

namespace vessamire::herdr {

namespace {

using Json = nlohmann::json;

// Each reader fills `out` and returns false when the value does not have
// the shape Herdr's reply promises; an absent or null optional is none.
const Json* member(const Json& object, const char* key) {
  // The returned pointer refers into the parsed document, so that document must outlive it.
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

bool readString(const Json& object, const char* key, std::string& out) {
  const Json* value = member(object, key);
  if (!value || !value->is_string()) return false;
  out = value->get_ref<const std::string&>();
  return true;
}

bool readPane(const Json& value, HerdrPane& out) {
  if (!value.is_object()) return false;
  if (!readString(value, "pane_id", out.paneID) || !readString(value, "terminal_id", out.terminalID)) return false;
  // An absent or null session leaves the optional empty, but one with a wrong shape fails the
  // whole pane.
  if (const Json* session = member(value, "agent_session")) {
    if (!session->is_object()) return false;
    HerdrPane::AgentSession agentSession;
    if (!readString(*session, "agent", agentSession.agent) || !readString(*session, "value", agentSession.value)) {
      return false;
    }
    out.agentSession = std::move(agentSession);
  }
  return true;
}

bool readResult(const Json& value, HerdrResult& out) {
  if (!value.is_object()) return false;
  if (const Json* snapshot = member(value, "snapshot")) {
    if (!snapshot->is_object()) return false;
    const Json* panes = member(*snapshot, "panes");
    if (!panes || !panes->is_array()) return false;
    std::vector<HerdrPane> read;
    read.reserve(panes->size());
    for (const Json& pane : *panes) {
      // Filled in place; a single bad pane rejects the whole reply, and the local vector is then
      // dropped.
      if (!readPane(pane, read.emplace_back())) return false;
    }
    out.snapshotPanes = std::move(read);
  }
  if (const Json* pane = member(value, "pane")) {
    if (!readPane(*pane, out.pane.emplace())) return false;
  }
  return true;
}

bool readError(const Json& value, BridgeError& out) {
  return value.is_object() && readString(value, "code", out.code) && readString(value, "message", out.message);
}

// With exceptions off, malformed JSON yields a discarded value whose is_object() is false, so that
// one check in the callers covers it.
Json parse(std::string_view bytes) { return Json::parse(repairUTF8(bytes), nullptr, false); }

// Decodes one scalar at `at`, advancing it; false for an invalid sequence,
// after which `at` stands past its maximal invalid subsequence.
bool decodeScalar(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) { ++at; return true; }
  size_t length;
  // Bounds for the second byte only, narrowed below to exclude overlong forms, surrogates and
  // values above U+10FFFF. For E0 80 80, low is A0, so 80 is refused and only E0 is consumed.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else { ++at; return false; }
  size_t i = 1;
  for (; i < length && at + i < text.size(); ++i) {
    const unsigned char next = byte(at + i);
    if (i == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80) break;
  }
  // Only accepted bytes are skipped: E2 82 41 stops at i = 2, so 41 is decoded next as a character
  // of its own.
  at += i;
  return i == length;
}

}  // namespace

std::string repairUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = at;
    if (decodeScalar(text, at)) out.append(text.substr(start, at - start));
    else out.append("\xEF\xBF\xBD");
  }
  return out;
}

Attempt<HerdrResult> readHerdrReply(std::string_view bytes) {
  const Json reply = parse(bytes);
  if (!reply.is_object()) return BridgeError::unreadableResponse();
  HerdrResult result;
  const Json* resultValue = member(reply, "result");
  // The result is checked before the error is looked at, so a malformed result makes the reply
  // unreadable even beside a well-formed error.
  if (resultValue && !readResult(*resultValue, result)) return BridgeError::unreadableResponse();
  if (const Json* error = member(reply, "error")) {
    BridgeError herdrError;
    if (!readError(*error, herdrError)) return BridgeError::unreadableResponse();
    return herdrError;
  }
  if (!resultValue) return BridgeError::noResult();
  return result;
}

std::optional<BridgeError> herdrErrorIn(std::string_view bytes) {
  const Json reply = parse(bytes);
  if (!reply.is_object()) return std::nullopt;
  const Json* error = member(reply, "error");
  BridgeError herdrError;
  if (!error || !readError(*error, herdrError)) return std::nullopt;
  return herdrError;
}

}  // namespace vessamire::herdr
