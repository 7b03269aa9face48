// A pipe for a child process's standard stream. Both ends are close-on-exec
// and kept at descriptor 3 or above: the child's ends are placed on 0 to 2
// by dup2, and an end that itself landed there (the caller had closed one)
// would be overwritten first.
#pragma once

#include "Foundation/Expected.h"
#include "Platform/Files.h"
#include "Platform/UnixSockets.h"

namespace vessamire::platform {

struct ChildPipe {
  sockets::Descriptor readEnd;
  sockets::Descriptor writeEnd;
};

// "pipe2" or "fcntl" with errno when a pipe or a moved end cannot be had.
Expected<ChildPipe, SystemFailure> makeChildPipe();

}  // namespace vessamire::platform
