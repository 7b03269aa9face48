// lumbra-mcp's own version: the short version string of the Info.plist two
// folders above the program's resolved path (for a program in an
// application bundle's Contents/MacOS, the bundle's Contents/Info.plist),
// read as a property list in XML or binary form by libplist. A missing or
// unreadable file, a root that is not a dictionary, a missing or non-text
// key or a blank version all give "dev"; nothing is reported.
#pragma once

#include <string>

namespace vessamire::mcp::HelperIdentity {

// Computed on the first call, from that call's `programPath` (argv[0]),
// once even when first called from two threads; later calls return it.
const std::string& version(const std::string& programPath);

// The version for `programPath`, read afresh.
std::string versionAt(const std::string& programPath);

}  // namespace vessamire::mcp::HelperIdentity
