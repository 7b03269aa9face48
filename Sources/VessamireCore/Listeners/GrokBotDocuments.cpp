// Decoding of the two Grok Bot documents, the roster and the replica.
// simdjson reads them; a document it refuses only for a number it cannot
// hold (an integer beyond 64 bits) is read again with nlohmann, which keeps
// such a number as a double, so both readers accept the same documents.
// The decoding itself is written once over a small node interface.
#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "Foundation/JsonCoding.h"
#include "Foundation/StableOrder.h"
#include "Foundation/Text.h"
#include "Listeners/GrokBotReplica.h"
#include "Listeners/GrokBotRoster.h"

namespace vessamire {

namespace {

// Decodes the roster and replica documents into plain value lists. Bytes pass from the public
// entry points through withDocument, which wraps the parsed top level in SimdNode or TreeNode, and
// then through uniqueItems, which converts the array's elements one at a time. The templates run
// over either node class, so both must offer the same calls and give the same answers. Strings
// read from a node are views into the parsed document, so results copy them before withDocument
// returns. A bad element is dropped alone; a missing array fails the whole document.
std::optional<int64_t> exactInteger(double value) {
  // Both ends are exactly representable; the upper one is excluded.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return std::nullopt;
  // NaN fails both comparisons above, so only finite values in range arrive here and the cast
  // below is defined. 12.0 becomes 12, while 12.5 is refused rather than rounded.
  if (std::trunc(value) != value) return std::nullopt;
  return static_cast<int64_t>(value);
}

// A light handle into the thread's parser, owning nothing. It and the views taken from it hold
// only until that parser parses again.
class SimdNode {
 public:
  explicit SimdNode(simdjson::dom::element element) : element_(element) {}

  // A node that is no object and an absent key both give none. A key holding null does give a
  // node, but its typed readers all return none, so callers treat null like an absent value.
  std::optional<SimdNode> member(std::string_view key) const {
    simdjson::dom::object object;
    if (element_.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
    simdjson::dom::element value;
    if (object.at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
    return SimdNode(value);
  }
  bool isObject() const { return element_.type() == simdjson::dom::element_type::OBJECT; }
  std::optional<std::string_view> string() const {
    std::string_view value;
    if (element_.get_string().get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
  }
  std::optional<bool> boolean() const {
    bool value = false;
    if (element_.get_bool().get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
  }
  // Integers beyond 2^53 may be rounded here; integer() reads 64-bit integers exactly.
  std::optional<double> number() const {
    switch (element_.type()) {
      case simdjson::dom::element_type::INT64:
      case simdjson::dom::element_type::UINT64:
      case simdjson::dom::element_type::DOUBLE: {
        double value = 0;  // simdjson converts either integer type
        if (element_.get_double().get(value) != simdjson::SUCCESS) return std::nullopt;
        return value;
      }
      case simdjson::dom::element_type::ARRAY:
      case simdjson::dom::element_type::OBJECT:
      case simdjson::dom::element_type::STRING:
      case simdjson::dom::element_type::BOOL:
      case simdjson::dom::element_type::NULL_VALUE: return std::nullopt;
    }
    return std::nullopt;
  }
  // A double with a whole value counts as an integer, so 5.0 reads as 5. simdjson reports UINT64
  // only for values that do not fit int64, hence its refusal below.
  std::optional<int64_t> integer() const {
    switch (element_.type()) {
      case simdjson::dom::element_type::INT64: {
        int64_t value = 0;
        if (element_.get_int64().get(value) != simdjson::SUCCESS) return std::nullopt;
        return value;
      }
      case simdjson::dom::element_type::DOUBLE: {
        double value = 0;
        if (element_.get_double().get(value) != simdjson::SUCCESS) return std::nullopt;
        return exactInteger(value);
      }
      case simdjson::dom::element_type::UINT64:  // above the signed range
      case simdjson::dom::element_type::ARRAY:
      case simdjson::dom::element_type::OBJECT:
      case simdjson::dom::element_type::STRING:
      case simdjson::dom::element_type::BOOL:
      case simdjson::dom::element_type::NULL_VALUE: return std::nullopt;
    }
    return std::nullopt;
  }
  // Calls `visit` with each element; false when this is no array.
  template <class Visit>
  bool forEachElement(Visit&& visit) const {
    simdjson::dom::array array;
    if (element_.get_array().get(array) != simdjson::SUCCESS) return false;
    // Elements are visited in document order, which uniqueItems relies on to keep the first of
    // several equal ids.
    for (simdjson::dom::element child : array) visit(SimdNode(child));
    return true;
  }

 private:
  simdjson::dom::element element_;
};

// Points into a nlohmann tree that it does not own; the tree must outlive the node and every view
// read from it.
class TreeNode {
 public:
  explicit TreeNode(const Json& value) : value_(&value) {}

  std::optional<TreeNode> member(std::string_view key) const {
    if (!value_->is_object()) return std::nullopt;
    const auto found = value_->find(std::string(key));
    if (found == value_->end()) return std::nullopt;
    return TreeNode(*found);
  }
  bool isObject() const { return value_->is_object(); }
  std::optional<std::string_view> string() const {
    if (!value_->is_string()) return std::nullopt;
    return std::string_view(value_->get_ref<const std::string&>());
  }
  std::optional<bool> boolean() const {
    if (!value_->is_boolean()) return std::nullopt;
    return value_->get<bool>();
  }
  std::optional<double> number() const {
    if (!value_->is_number()) return std::nullopt;
    return value_->get<double>();
  }
  std::optional<int64_t> integer() const {
    // nlohmann's is_number_integer is also true for unsigned values, so those are excluded here
    // and get their own range check: 9223372036854775808 is refused, as SimdNode refuses it.
    if (value_->is_number_integer() && !value_->is_number_unsigned()) return value_->get<int64_t>();
    if (value_->is_number_unsigned()) {
      const auto value = value_->get<uint64_t>();
      if (value > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<int64_t>(value);
    }
    if (value_->is_number_float()) return exactInteger(value_->get<double>());
    return std::nullopt;
  }
  template <class Visit>
  bool forEachElement(Visit&& visit) const {
    if (!value_->is_array()) return false;
    for (const auto& child : *value_) visit(TreeNode(child));
    return true;
  }

 private:
  const Json* value_;
};

// Parses `bytes` and hands the top-level node to `decode`; none when the
// bytes are no JSON.
template <class Result, class Decode>
std::optional<Result> withDocument(std::string_view bytes, Decode&& decode) {
  // Declared outside the branch because `bytes` may view it for the rest of the function,
  // including the second parse.
  std::string repaired;
  if (!simdjson::validate_utf8(bytes.data(), bytes.size())) {
    repaired = text::repairUTF8(bytes);
    bytes = repaired;
  }
  // One parser per thread: the listeners that read these documents run on
  // one thread, and the parser keeps its buffers between documents.
  thread_local simdjson::dom::parser parser;
  simdjson::dom::element top;
  // The parser copies the input into its own padded buffer, so callers need not supply padding.
  // `decode` must not parse on this thread again, as that would invalidate the nodes it is
  // reading.
  const auto error = parser.parse(bytes.data(), bytes.size()).get(top);
  if (error == simdjson::SUCCESS) return decode(SimdNode(top));
  if (error != simdjson::NUMBER_ERROR) return std::nullopt;
  const auto tree = json::parse(bytes);
  if (!tree) return std::nullopt;
  // The tree dies on return, so the result must own its text.
  return decode(TreeNode(*tree));
}

// Id, name and activity time are required, and the row is dropped if one is absent or of the wrong
// type. The name is stored trimmed: "  Bot \n" becomes "Bot", and one of white space alone drops
// the row.
template <class Node>
std::optional<GrokBotAgent> rosterRow(const Node& row) {
  const auto id = row.member("id");
  const auto idText = id ? id->string() : std::nullopt;
  if (!idText || idText->empty()) return std::nullopt;
  const auto name = row.member("name");
  const auto nameText = name ? name->string() : std::nullopt;
  if (!nameText) return std::nullopt;
  const std::string_view trimmed = text::trimWhiteSpaceAndNewlines(*nameText);
  if (trimmed.empty()) return std::nullopt;
  const auto lastActivity = row.member("lastActivityAt");
  const auto milliseconds = lastActivity ? lastActivity->number() : std::nullopt;
  const auto lastActivityAt = milliseconds ? GrokBotRoster::date(*milliseconds) : std::nullopt;
  if (!lastActivityAt) return std::nullopt;
  const auto isGroup = row.member("isGroup");
  const auto isGroupValue = isGroup ? isGroup->boolean() : std::nullopt;
  // An isGroup that is absent or no boolean counts as false instead of dropping the row.
  return GrokBotAgent{std::string(*idText), std::string(trimmed), *lastActivityAt, isGroupValue.value_or(false)};
}

// The items of the array at "value"."<key>", each converted by `convert`:
// one that does not convert is dropped without claiming its id, and of
// several with the same id only the first is kept. None when the document
// has no such array.
template <class Item, class Node, class Convert>
std::optional<std::vector<Item>> uniqueItems(const Node& top, std::string_view key, Convert convert) {
  const auto value = top.member("value");
  const auto array = value ? value->member(key) : std::nullopt;
  if (!array) return std::nullopt;
  std::vector<Item> items;
  std::set<std::string, std::less<>> ids;
  const bool isArray = array->forEachElement([&](const Node& element) {
    std::optional<Item> item = convert(element);
    // The order matters: a failed conversion is tested before the insert, which both checks and
    // claims the id. With ids a (unconvertible), a, b, a, the second and third elements are kept.
    if (!item || !ids.insert(item->id).second) return;
    items.push_back(std::move(*item));
  });
  // An empty array gives an empty list, whereas a value that is no array gives none.
  if (!isArray) return std::nullopt;
  return items;
}

template <class Node>
std::optional<std::vector<GrokBotAgent>> rosterAgents(const Node& top) {
  return uniqueItems<GrokBotAgent>(top, "rows", [](const Node& row) -> std::optional<GrokBotAgent> {
    const auto hidden = row.member("isHiddenFromSidebar");
    // Only a real true hides a row; an absent value, null or the string "true" leaves it visible.
    if (hidden && hidden->boolean() == true) return std::nullopt;  // dropped without claiming its id
    return rosterRow(row);
  });
}

template <class Node>
std::optional<std::string_view> optionalString(const Node& object, std::string_view key) {
  const auto member = object.member(key);
  return member ? member->string() : std::nullopt;
}

// Id, seq and timestamp are required. A missing or odd message, kind or role does not drop the
// slot; it only affects the role chosen.
template <class Node>
std::optional<GrokBotEntry> replicaSlot(const Node& slot) {
  const auto id = optionalString(slot, "id");
  const auto seqNode = slot.member("seq");
  const auto seq = seqNode ? seqNode->integer() : std::nullopt;
  const auto timestampNode = slot.member("timestampMs");
  const auto milliseconds = timestampNode ? timestampNode->number() : std::nullopt;
  if (!id || !seq || !milliseconds) return std::nullopt;
  if (!GrokBotRoster::isIdentifier(*id)) return std::nullopt;
  const auto timestamp = GrokBotRoster::date(*milliseconds);
  if (!timestamp) return std::nullopt;
  const auto message = slot.member("message");
  const auto type = message ? optionalString(*message, "type") : std::nullopt;
  const auto role = GrokBotReplica::role(optionalString(slot, "kind"), optionalString(slot, "role"), type);
  return GrokBotEntry{std::string(*id), *seq, *timestamp, role};
}

template <class Node>
std::optional<std::vector<GrokBotEntry>> replicaEntries(const Node& top) {
  auto entries = uniqueItems<GrokBotEntry>(top, "entries", [](const Node& slot) { return replicaSlot(slot); });
  if (!entries) return std::nullopt;
  // Sorting follows the removal of duplicates, so document order decides which duplicate survives:
  // a with seq 5, b with 2, a with 1 yields b 2, a 5. Equal seq values keep their document order.
  stableSort(*entries, [](const GrokBotEntry& a, const GrokBotEntry& b) { return a.seq < b.seq; });
  return entries;
}

}  // namespace

std::optional<std::vector<GrokBotAgent>> GrokBotRoster::document(std::string_view bytes) {
  return withDocument<std::vector<GrokBotAgent>>(bytes, [](const auto& top) { return rosterAgents(top); });
}

// Folds an undecodable document into an empty list; callers that must tell the two apart use
// document().
std::vector<GrokBotAgent> GrokBotRoster::agents(std::string_view bytes) {
  return document(bytes).value_or(std::vector<GrokBotAgent>{});
}

std::optional<std::vector<GrokBotEntry>> GrokBotReplica::entries(std::string_view bytes) {
  // Checked before any parsing; a document of exactly the maximum size is still read.
  if (bytes.size() > maximumFileSize) return std::nullopt;
  return withDocument<std::vector<GrokBotEntry>>(bytes, [](const auto& top) { return replicaEntries(top); });
}

// An empty optional equals no string, so an absent role or type simply matches none of the tests.
// "message" is decided by role alone and "send-message" by type alone.
GrokBotEntry::Role GrokBotReplica::role(const std::optional<std::string_view>& kind,
                                        const std::optional<std::string_view>& role,
                                        const std::optional<std::string_view>& type) {
  using Role = GrokBotEntry::Role;
  if (!kind) return Role::other;
  if (*kind == "message") {
    if (role == "user") return Role::prompt;
    if (role == "assistant") return Role::output;
    return Role::other;
  }
  if (*kind == "send-message") {
    if (type == "local-tool-permission" || type == "auto-review-approval") return Role::permission;
    // Every other type, including an absent one, counts as output.
    return Role::output;
  }
  return Role::other;
}

}  // namespace vessamire
