// What each copy of the stand-in framework exports, behind the entry points
// of the framework's table that copy has (StandInEntryPoints.cpp).
#pragma once

#include "NowPlayingFramework.h"

void standInInfo(LumbraInfoCallback callback, void* context);
void standInIsPlaying(LumbraFlagCallback callback, void* context);
void standInPID(LumbraProcessCallback callback, void* context);
void standInClient(LumbraClientCallback callback, void* context);
LumbraValue standInBundleID(const void* client);
LumbraValue standInParentBundleID(const void* client);
void standInRegister(LumbraNotificationCallback callback, void* context);
