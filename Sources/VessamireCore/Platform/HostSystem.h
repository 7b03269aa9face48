// Which system the programs were built for, where an agent keeps its files
// in a different place on each: macOS's Library folders, or the XDG base
// directories of Linux and its kin. Rules that differ take it as a
// parameter defaulting to `hostSystem`, so a test can ask for either.
#pragma once

namespace vessamire::platform {

enum class HostSystem {
  macOS,
  gnuLinux,  // and every other system that keeps to the XDG base directories
};

#if defined(__APPLE__)
inline constexpr HostSystem hostSystem = HostSystem::macOS;
#else
inline constexpr HostSystem hostSystem = HostSystem::gnuLinux;
#endif

}  // namespace vessamire::platform
