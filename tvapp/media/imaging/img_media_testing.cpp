/*
 * Answers presence queries from a small table of pulled media ids: an id found there is absent,
 * one not found is mounted. The table, the query count and the hook share one mutex. A query
 * counts itself, runs the hook, then looks in the table.
 */
#include "tvapp/media/imaging/img_media_testing.h"

#include <mutex>

#include "platform/testing/standin.h"

namespace {

constexpr int kPulledSlots = 16;
std::mutex g_lock;
int32_t g_pulled[kPulledSlots];
bool g_used[kPulledSlots];
int g_queries = 0;
MediaQueryHook g_hook = nullptr;
void* g_hook_ctx = nullptr;

// Reads the table without locking, so the caller holds g_lock.
int find_pulled(int32_t media_id) {
  for (int i = 0; i < kPulledSlots; ++i)
    if (g_used[i] && g_pulled[i] == media_id) return i;
  return -1;
}

}  // namespace

VYR_STANDIN(int32_t, BCM_IsMediaIdPresent, (int32_t media_id, int32_t* present)) {
  MediaQueryHook hook = nullptr;
  void* ctx = nullptr;
  int count = 0;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    count = ++g_queries;
    hook = g_hook;
    ctx = g_hook_ctx;
  }
  // The hook runs with g_lock released because it may call media_test_set_present, which takes the
  // same non-recursive mutex. The table is read afterwards, so a pull made in the hook already
  // decides this query.
  if (hook) hook(media_id, count, ctx);
  std::lock_guard<std::mutex> hold(g_lock);
  bool mounted = find_pulled(media_id) < 0;
  if (present) *present = mounted ? 1 : 0;
  return mounted ? 0 : 3;
}

void media_test_set_present(int32_t media_id, bool present) {
  std::lock_guard<std::mutex> hold(g_lock);
  int i = find_pulled(media_id);
  if (present) {
    if (i >= 0) g_used[i] = false;
    return;
  }
  if (i >= 0) return;
  for (i = 0; i < kPulledSlots; ++i) {
    if (!g_used[i]) {
      g_used[i] = true;
      g_pulled[i] = media_id;
      return;
    }
  }
}

void media_test_reset_present() {
  std::lock_guard<std::mutex> hold(g_lock);
  for (bool& used : g_used) used = false;
  g_queries = 0;
  g_hook = nullptr;
  g_hook_ctx = nullptr;
}

void media_test_on_query(MediaQueryHook hook, void* ctx) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_hook = hook;
  g_hook_ctx = ctx;
}

int media_test_queries() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_queries;
}
