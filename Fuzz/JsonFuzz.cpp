// The JSON reader and the one writer: whatever parses is written as text
// that parses to an equal value (pretty and with escaped slashes too), and
// the text is stable from its second writing on (the first may turn 5.0
// into 5 and -0.0 into -0, which read back as integers); nothing parses
// deeper than the nesting limit.
#include <functional>

#include <nlohmann/json.hpp>

#include "Foundation/Json.h"
#include "FuzzSupport.h"

namespace {
namespace jsonFuzz {

using namespace vessamire;

size_t depth(const Json& value) {
  if (!value.is_structured()) return 0;
  size_t deepest = 0;
  for (const auto& element : value) deepest = std::max(deepest, depth(element));
  return deepest + 1;
}

}  // namespace jsonFuzz
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace jsonFuzz;
  const auto parsed = json::parse(fuzz::text(data, size));
  if (!parsed) return 0;
  fuzz::check(depth(*parsed) <= json::Limits::standard.nesting, "parsed nesting is within the limit");
  for (const json::WriteOptions options : {json::WriteOptions{}, json::WriteOptions{true, true}}) {
    const std::string written = json::write(*parsed, options);
    const auto again = json::parse(written);
    fuzz::check(again.has_value(), "written JSON parses");
    fuzz::check(*again == *parsed, "written JSON parses to an equal value");
    const std::string rewritten = json::write(*again, options);
    fuzz::check(json::write(*json::parse(rewritten), options) == rewritten, "writing is stable");
  }
  const OrderedJson ordered = OrderedJson::parse(json::write(*parsed));
  fuzz::check(json::parse(json::write(ordered)).has_value(), "ordered JSON writes readable text");
  return 0;
}
