// Readable failure messages: activities print as their JSON form.
#pragma once

#include <nlohmann/json.hpp>

#include <ostream>

#include "Foundation/Json.h"
#include "Sessions/AgentActivity.h"

namespace vessamire {

inline void PrintTo(const AgentActivity& activity, std::ostream* out) {
  *out << json::write(JsonCoding<AgentActivity>::encode(activity));
}

}  // namespace vessamire
