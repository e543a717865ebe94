// The middleware API mutex with its created flag.
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"

namespace {

ACE_MUTEX g_api_mutex;
int g_api_mutex_created = 0;

}  // namespace

ACE_MUTEX* tmw_api_mutex() {
  if (!g_api_mutex_created) {
    Ace_CreateMutex(&g_api_mutex);
    g_api_mutex_created = 1;
  }
  return &g_api_mutex;
}

int tmw_api_lock() { return Ace_LockMutex(tmw_api_mutex()); }

int tmw_api_unlock() { return Ace_UnlockMutex(tmw_api_mutex()); }
