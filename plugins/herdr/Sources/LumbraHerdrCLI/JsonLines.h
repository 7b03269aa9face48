// The program's two kinds of output line: a binding, and the failure
// document {"error": {"code", "message"}, "schema_version": 1}. Both are
// compact JSON with sorted keys, "/" not escaped, invalid UTF-8 written as
// U+FFFD, and one newline at the end.
#pragma once

#include <string>

#include "Bridge.h"

namespace vessamire::herdr {

std::string bindingLine(const Binding& binding);
std::string failureLine(const BridgeError& error);

// Writes all of `bytes` to the descriptor; false when the write fails.
bool writeAll(int fd, const std::string& bytes);

}  // namespace vessamire::herdr
