/* The now-playing framework's entry points as this library calls them on
 * Linux. The framework's own form hands a dispatch queue and a block; here
 * every asynchronous entry point takes a plain callback and a context
 * pointer instead, and the now-playing information arrives as a list of
 * typed entries. A framework (or a stand-in for one) exports these seven
 * names with these signatures; the library looks them up by name.
 *
 * Guarantees the library relies on: each asynchronous call runs its
 * callback exactly once, on any thread, at any time (also before the call
 * returns); pointers handed to a callback stay valid until it returns.
 * Notifications are delivered through the callback given at registration,
 * from any thread, with the notification's name. */
#ifndef LUMBRA_NOW_PLAYING_FRAMEWORK_H
#define LUMBRA_NOW_PLAYING_FRAMEWORK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum LumbraValueKind {
  LUMBRA_VALUE_NONE = 0,   /* no object */
  LUMBRA_VALUE_TEXT = 1,   /* `bytes`/`length`: UTF-8 text */
  LUMBRA_VALUE_NUMBER = 2, /* `integer` when `integral`, else `number` */
  LUMBRA_VALUE_DATE = 3,   /* `number`: seconds since 1970-01-01 00:00 UTC */
  LUMBRA_VALUE_BYTES = 4,  /* `bytes`/`length`: a byte block */
  LUMBRA_VALUE_OTHER = 5   /* an object of any other kind */
};

typedef struct LumbraValue {
  int kind; /* a LumbraValueKind */
  const char* bytes;
  size_t length;
  double number;
  int integral;
  long long integer;
} LumbraValue;

/* One entry of the now-playing information, keyed by the framework's key
 * ("kMRMediaRemoteNowPlayingInfoTitle" and so on). */
typedef struct LumbraEntry {
  const char* key;
  LumbraValue value;
} LumbraEntry;

/* `entries` is NULL when the answer is no dictionary at all. */
typedef void (*LumbraInfoCallback)(void* context, const LumbraEntry* entries, size_t count);
typedef void (*LumbraFlagCallback)(void* context, unsigned char flag);
typedef void (*LumbraProcessCallback)(void* context, int32_t processID);
/* `client` is NULL when there is none; it is valid until the callback returns. */
typedef void (*LumbraClientCallback)(void* context, const void* client);
typedef void (*LumbraNotificationCallback)(void* context, const char* name);

typedef void (*LumbraGetNowPlayingInfo)(LumbraInfoCallback callback, void* context);
typedef void (*LumbraGetIsPlaying)(LumbraFlagCallback callback, void* context);
typedef void (*LumbraGetProcessID)(LumbraProcessCallback callback, void* context);
typedef void (*LumbraGetClient)(LumbraClientCallback callback, void* context);
/* The returned text stays valid while the client is. */
typedef LumbraValue (*LumbraClientProperty)(const void* client);
typedef void (*LumbraRegisterForNotifications)(LumbraNotificationCallback callback, void* context);

#ifdef __cplusplus
}
#endif

#endif
