// The viewing paths' transaction ids, windows and the tuner path.
#include "tvapp/TMW/QE/tmw_path_services.h"

#include "tvapp/TMW/QE/agent_source.h"
#include "tvapp/TMW/QE/app.h"

namespace {

// Keeps the counter in the low 24 bits, leaving the top byte for the path.
constexpr uint32_t kCounterMask = 0x00FFFFFFu;

struct Transaction {
  uint32_t counter;
  int32_t valid;
};
// One initializer per path; if APP_PATHS grew, a path without its own would start as not valid.
Transaction g_transactions[APP_PATHS] = {{0, 1}, {0, 1}};

bool valid_path(int32_t path) { return path >= 0 && path < APP_PATHS; }

uint32_t top_byte(int32_t path) { return static_cast<uint32_t>(path + 1) << 24; }

}  // namespace

void qe_new_transaction_id(int32_t path) {
  if (!valid_path(path)) return;
  Transaction& t = g_transactions[path];
  // After 0x00FFFFFF the counter returns to 0 without touching the path's byte.
  t.counter = (t.counter + 1) & kCounterMask;
  t.valid = 1;
}

void qe_set_transaction_state(int32_t path, int32_t valid) {
  if (valid_path(path)) g_transactions[path].valid = valid ? 1 : 0;
}

uint32_t qe_get_current_transaction_id(int32_t path) {
  if (!valid_path(path) || !g_transactions[path].valid) return QE_TRANSACTION_INVALID;
  // Path 1 with counter 5 gives 0x02000005. The top byte is 1 or 2, so a valid id cannot equal
  // QE_TRANSACTION_INVALID.
  return top_byte(path) | g_transactions[path].counter;
}

uint32_t tmw_window_index(int32_t path) { return path == APP_PIPPOP ? 1u : 0u; }

int32_t tmw_is_tuner_path(int32_t path) { return source_agent_get_current_source_type(path) == 1 ? 1 : 0; }

int32_t tmw_get_tuner_path() {
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    if (tmw_is_tuner_path(path)) return path;
  }
  return -1;
}

void qe_HostForgetTransactions() {
  for (Transaction& t : g_transactions) t = {0, 1};
}
