// The stand-in framework's entry points in the library's C form. Built once
// for each copy of the framework, leaving out those named by
// STAND_IN_WITHOUT_* definitions; what they do is compiled once, in
// StandInFramework.cpp.
#include "StandInEntryPoints.h"

#define STAND_IN_EXPORT __attribute__((visibility("default")))

extern "C" {

#ifndef STAND_IN_WITHOUT_INFO
STAND_IN_EXPORT void MRMediaRemoteGetNowPlayingInfo(LumbraInfoCallback callback, void* context) {
  standInInfo(callback, context);
}
#endif

#ifndef STAND_IN_WITHOUT_IS_PLAYING
STAND_IN_EXPORT void MRMediaRemoteGetNowPlayingApplicationIsPlaying(LumbraFlagCallback callback, void* context) {
  standInIsPlaying(callback, context);
}
#endif

#ifndef STAND_IN_WITHOUT_PID
STAND_IN_EXPORT void MRMediaRemoteGetNowPlayingApplicationPID(LumbraProcessCallback callback, void* context) {
  standInPID(callback, context);
}
#endif

#ifndef STAND_IN_WITHOUT_CLIENT
STAND_IN_EXPORT void MRMediaRemoteGetNowPlayingClient(LumbraClientCallback callback, void* context) {
  standInClient(callback, context);
}

STAND_IN_EXPORT LumbraValue MRNowPlayingClientGetBundleIdentifier(const void* client) {
  return standInBundleID(client);
}

STAND_IN_EXPORT LumbraValue MRNowPlayingClientGetParentAppBundleIdentifier(const void* client) {
  return standInParentBundleID(client);
}
#endif

#ifndef STAND_IN_WITHOUT_REGISTER
STAND_IN_EXPORT void MRMediaRemoteRegisterForNowPlayingNotifications(LumbraNotificationCallback callback,
                                                                     void* context) {
  standInRegister(callback, context);
}
#endif

}  // extern "C"
