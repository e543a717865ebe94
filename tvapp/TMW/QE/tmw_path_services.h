// The middleware API's per-path services that the engine's agents use:
// the transaction ids of the viewing paths (every tune or source change
// starts a new transaction; modules stamp their engine events with the id
// under which the work was requested), the window of a path, and which path
// shows the tuner.
#pragma once

#include <cstdint>

// The id of a path while it is marked not valid (a scan runs).
inline constexpr uint32_t QE_TRANSACTION_INVALID = 0xFF000000u;

// Advances the path's 24-bit counter under its top byte (0x01 path 0, 0x02
// path 1) and marks the id valid.
void qe_new_transaction_id(int32_t path);
// Marks the path's current id valid (1) or not (0).
void qe_set_transaction_state(int32_t path, int32_t valid);
// The path's current id, QE_TRANSACTION_INVALID while it is marked not
// valid or for a path outside the two.
uint32_t qe_get_current_transaction_id(int32_t path);

// 0 for the main window, 1 for the PIP window.
uint32_t tmw_window_index(int32_t path);
// 1 when the source the path shows is of source type 1 (a tuner).
int32_t tmw_is_tuner_path(int32_t path);
// The first path that shows the tuner, -1 when none does.
int32_t tmw_get_tuner_path();

// Host: the counters as a new process has them (0, valid).
void qe_HostForgetTransactions();
