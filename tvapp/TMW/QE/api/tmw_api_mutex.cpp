// The middleware API mutex with its created flag.
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"

#include "tvapp/TMW/ace/ace_nvm.h"

namespace {

ACE_MUTEX g_api_mutex;
int g_api_mutex_created = 0;

}  // namespace

ACE_MUTEX* tmw_api_mutex() {
  if (!g_api_mutex_created) {
    Ace_CreateMutex(&g_api_mutex);
    // The settings file's flush, asked for under the mutex, runs as it is let go.
    Ace_WatchMutex(&g_api_mutex, Ace_NvmFlushNoted);
    g_api_mutex_created = 1;
  }
  return &g_api_mutex;
}

int tmw_api_lock() { return Ace_LockMutex(tmw_api_mutex()); }

int tmw_api_unlock() { return Ace_UnlockMutex(tmw_api_mutex()); }
