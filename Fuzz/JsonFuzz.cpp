// The JSON reader and the one writer: whatever parses is written as text
// that parses to the same value and is written the same again (pretty and
// with escaped slashes too); nothing parses deeper than the nesting limit.
#include <functional>

#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "FuzzSupport.h"

using namespace vessamire;

namespace {

size_t depth(const Json& value) {
  if (!value.is_structured()) return 0;
  size_t deepest = 0;
  for (const auto& element : value) deepest = std::max(deepest, depth(element));
  return deepest + 1;
}

// Equality that counts NaN-free doubles by value and numbers by their
// written form, since writing may turn 1.0 into 1.
bool same(const Json& a, const Json& b) { return json::write(a) == json::write(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parsed = json::parse(fuzz::text(data, size));
  if (!parsed) return 0;
  fuzz::check(depth(*parsed) <= json::Limits::standard.nesting, "parsed nesting is within the limit");
  for (const json::WriteOptions options : {json::WriteOptions{}, json::WriteOptions{true, true}}) {
    const std::string written = json::write(*parsed, options);
    const auto again = json::parse(written);
    fuzz::check(again.has_value(), "written JSON parses");
    fuzz::check(same(*parsed, *again), "written JSON parses to the same value");
    fuzz::check(json::write(*again, options) == written, "writing is stable");
  }
  const OrderedJson ordered = OrderedJson::parse(json::write(*parsed));
  fuzz::check(json::parse(json::write(ordered)).has_value(), "ordered JSON writes readable text");
  return 0;
}
