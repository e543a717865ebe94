// The middleware API's frame (see tmw_api.h): helpers, result maps,
// transaction ids, the error callback, the video mute and the path stop.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_frame.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/ace/ace_os.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// Goes with each failure report as the file argument, in place of a real source path.
constexpr const char* kFile = "tmw_api";

// The result table of the middleware's internal codes 0 to 88.
constexpr int32_t N(uint32_t small) { return static_cast<int32_t>(0xFFFF0000u + small); }
// Built at compile time, so a code of 89 or more in a row below would stop the build instead of
// writing past the table. If a code stood in two rows, the later row would win.
constexpr std::array<int32_t, 89> kResults = [] {
  std::array<int32_t, 89> t{};
  // Codes that no row names, such as 1 and 2, keep this 1, the same answer tmw_map_result gives
  // beyond the table.
  t.fill(1);
  auto set = [&t](std::initializer_list<int> codes, int32_t result) {
    for (int c : codes) t[static_cast<size_t>(c)] = result;
  };
  set({0}, 0);
  set({4, 7, 9, 32, 39, 40, 44, 56, 70, 76, 77}, 2);
  set({42}, 6);
  set({16, 26, 27, 28, 29, 31, 33, 34, 35, 36, 38, 54, 72, 73, 87}, 8);
  set({6, 48, 49, 50, 51, 52, 57, 58, 59, 75, 78, 81, 82}, N(0));
  set({3, 8}, N(1));
  set({5, 60}, N(2));
  set({21}, N(4));
  set({10, 11, 61, 62, 63, 64, 71, 74, 80, 83, 84, 85, 86}, N(5));
  set({15}, N(6));
  set({53}, N(8));
  set({65}, N(9));
  set({22}, N(0x19));
  set({13, 55}, N(0x1A));
  set({37}, N(0x1B));
  set({17}, N(0x1C));
  set({18}, N(0x1D));
  set({45, 46, 88}, N(0x1E));
  set({25, 43}, N(0x1F));
  set({24}, N(0x23));
  set({41}, N(0x26));
  set({47}, N(0x29));
  set({79}, N(0x34));
  set({12}, N(0x44));
  set({14, 19, 20, 23, 30}, N(0x45));
  set({66, 67, 68, 69}, N(0x4D));
  return t;
}();
// Pins both ends of the table. N(0x1E) is 0xFFFF001E, which reads as -65506 when signed.
static_assert(kResults[0] == 0 && kResults[1] == 1 && kResults[2] == 1 && kResults[88] == N(0x1E));

// The transaction ids and validity words of the two paths.
struct Transaction {
  uint32_t id;
  uint32_t valid;
};
// The top byte tags the path an id starts on, and the lower 24 bits count. Kept apart from the
// live pair so that the host reset can restore it.
constexpr Transaction kInitialTransactions[APP_PATHS] = {{0x01000000, 1}, {0x02000000, 1}};
Transaction g_transactions[APP_PATHS] = {kInitialTransactions[0], kInitialTransactions[1]};

// Never null: the setter puts the default handler in place of a null, so the call goes through
// without a test.
TMW_ErrorCallback g_error_callback = tmw_default_error_handler;
// May be null, which means nobody listens. The host reset leaves it alone.
TmwErrorObserver g_error_observer = nullptr;

// Guards each index into g_transactions, so the -1 that tmw_window_to_path gives for an unknown
// window is turned away.
bool path_ok(int32_t path) { return path == APP_MAIN || path == APP_PIPPOP; }

}  // namespace

// ---- Helpers ----------------------------------------------------------------------------------

int32_t tmw_is_ready() {
  // Before the start the answer is 0 without asking the standby agent.
  if (!tmw_is_initialized()) return 0;
  int32_t standby = 0;
  standby_agent_is_standby(&standby);
  return standby ? 0 : 1;
}

int32_t tmw_window_to_path(int32_t window) {
  if (window == 0) return APP_MAIN;
  if (window == 1) return APP_PIPPOP;
  return -1;
}

int32_t tmw_window_index(int32_t path) { return path == 0 ? 0 : 1; }

int32_t tmw_check_window(int32_t window) {
  if (window < 0 || window > 1) return TMW_INVALID_ARGUMENT;
  // The profile is asked only for window 1, which needs a set with at least two paths. Window 0
  // passes on every set.
  if (window == 1 && profile_agent_get_num_paths() < 2) return TMW_INVALID_ARGUMENT;
  return TMW_OK;
}

int32_t tmw_is_tuner_path(int32_t path) { return source_agent_get_source_type(path) == TMW_SOURCE_TUNER ? 1 : 0; }

int32_t tmw_get_tuner_path() {
  // The main path is asked first, so it wins if both paths show the tuner.
  if (tmw_is_tuner_path(APP_MAIN)) return APP_MAIN;
  if (tmw_is_tuner_path(APP_PIPPOP)) return APP_PIPPOP;
  return -1;
}

void tmw_report_error(int32_t result, uint32_t handle, const char* file, int32_t line, const char* call_text) {
  char buffer[256];
  int n = std::snprintf(buffer, sizeof buffer, "TMW ERROR %s line %ld result %d\n", file ? file : "",
                        static_cast<long>(line), static_cast<int>(result));
  // snprintf returns the length the full text would have had. The second line is added only if the
  // first one fitted, and it starts on the first one's terminator.
  if (n >= 0 && static_cast<size_t>(n) < sizeof buffer) {
    std::snprintf(buffer + n, sizeof buffer - static_cast<size_t>(n), "TMW ERROR failing call was '%s'\n",
                  call_text ? call_text : "");
  }
  // The report is composed and dropped: nothing reaches the console or a log.
  if (g_error_observer) g_error_observer(result, handle, file, line, call_text);
}

// The code is unsigned, so a negative result cast by a caller becomes a huge number and gets
// TMW_ERROR: -1 arrives as 0xFFFFFFFF.
int32_t tmw_map_result(uint32_t result) { return result < kResults.size() ? kResults[result] : TMW_ERROR; }

int32_t tmw_map_bcm_result(uint32_t result) {
  if (result == 0) return TMW_OK;
  if (result == 1) return N(2);
  // Only 2 and 3 reach this line, as 0 and 1 have been answered above.
  if (result <= 3) return TMW_NOT_AVAILABLE;
  return TMW_ERROR;
}

// The copy comes from VyrCore_MemAlloc and belongs to the caller. Null comes back for a null text
// and for a failed allocation.
char* tmw_strdup(const char* text) {
  if (!text) return nullptr;
  // The count includes the terminator, so an empty text still takes one byte.
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(VyrCore_MemAlloc(static_cast<uint32_t>(n)));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

int32_t tmw_unsupported_query(uint32_t item, uint32_t* value) {
  (void)item;
  // The value is zeroed even though the query fails, so a caller that ignores the result does not
  // read an unset word.
  if (value) *value = 0;
  return TMW_NOT_AVAILABLE;
}

void tmw_register_module(uint32_t module, uint32_t flag) {
  for (uint32_t instance = 0; instance < ACE_MAX_INSTANCES; ++instance) {
    // The shift binds tighter than the or: module 0x05 with instance 2 gives 0x205.
    Ace_NullHook(flag, module | instance << 8);
  }
}

int32_t tmw_noise_reduction_to_board(uint32_t level, uint32_t* value) {
  if (!value) return TMW_INVALID_ARGUMENT;
  // A level above 3 both stores 0 and fails; levels 0 to 3 pass through unchanged.
  if (level > 3) {
    *value = 0;
    return TMW_INVALID_ARGUMENT;
  }
  *value = level;
  return TMW_OK;
}

int32_t tmw_noise_reduction_from_board(uint32_t value, uint32_t* level) {
  // The mapping is the identity on 0 to 3, so one function serves both directions with the same
  // range check.
  return tmw_noise_reduction_to_board(value, level);
}

// ---- Transaction ids ----------------------------------------------------------------------------

void qe_new_transaction_id(int32_t path) {
  if (!path_ok(path)) return;
  uint32_t& id = g_transactions[path].id;
  // The count wraps inside its 24 bits and never carries into the path's byte: 0x01FFFFFF is
  // followed by 0x01000000.
  id = (id & 0xFF000000u) | ((id + 1) & 0x00FFFFFFu);
}

void qe_set_transaction_state(int32_t path, uint32_t state) {
  if (path_ok(path)) g_transactions[path].valid = state;
}

uint32_t qe_get_current_transaction_id(int32_t path) {
  // Any validity word other than exactly 1 hides the id, but the id itself is kept and shows again
  // once the word is back to 1.
  if (!path_ok(path) || g_transactions[path].valid != 1) return QE_TRANSACTION_INVALID;
  return g_transactions[path].id;
}

// Only the ids change places, with their top bytes; the validity words stay with their paths.
void qe_swap_transaction_ids() {
  const uint32_t id = g_transactions[0].id;
  g_transactions[0].id = g_transactions[1].id;
  g_transactions[1].id = id;
}

// ---- Error callback -------------------------------------------------------------------------

void tmw_default_error_handler(int32_t code) { std::exit(code); }

// With the default handler in place this call does not return, because the process exits.
void tmw_call_error_callback(int32_t code) { g_error_callback(code); }

void tmw_set_error_callback(TMW_ErrorCallback callback) {
  g_error_callback = callback ? callback : tmw_default_error_handler;
}

// ---- Video mute and path stop -------------------------------------------------------------------

int32_t TMW_SetVideoMute(int32_t window, uint32_t state) {
  // Tested before the lock, so a bad state is refused without waiting for another API call.
  if (state > 1) return TMW_INVALID_ARGUMENT;
  // The guard lets go of the mutex on every return below.
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t focus = tmw_window_to_path(window);
  const int32_t r = streaming_agent_mute_video(focus, OUTPUT_PRIMARY | OUTPUT_SECONDARY, static_cast<int32_t>(state));
  if (r != 0) {
    // The observer gets the agent's raw code, while the caller gets the mapped one.
    tmw_report_error(r, tmw_module_handle(), kFile, __LINE__,
                     "streaming_agent_mute_video( focus, OUTPUT_PRIMARY|OUTPUT_SECONDARY, State )");
    return tmw_map_result(static_cast<uint32_t>(r));
  }
  return TMW_OK;
}

// Asks for the source once and passes the answer on, so the first and last steps of the stop agree
// about the tuner.
int32_t tmw_stop_path(int32_t path) { return tmw_stop_known_path(path, tmw_is_tuner_path(path) != 0); }

// Takes no lock, so it can run under a caller's API mutex. The first failing step ends it, and the
// steps already done are not undone.
int32_t tmw_stop_known_path(int32_t path, bool tuner) {
  auto failed = [](int32_t r, int32_t line, const char* text) { return tmw_call_failed(kFile, r, line, text); };
  int32_t r = 0;
  // Without the tuner the && skips the agent call and r stays 0.
  if (tuner && (r = psip_agent_stop(path, 0)) != 0) return failed(r, __LINE__, "psip_agent_stop( path, 0 )");
  cc_agent_set_render_state(path, 0);
  if ((r = cc_agent_stop(path)) != 0) return failed(r, __LINE__, "cc_agent_stop(path)");
  // Picture and sound are muted before the stream stops.
  if ((r = streaming_agent_mute_video(path, OUTPUT_PRIMARY | OUTPUT_SECONDARY, 1)) != 0) {
    return failed(r, __LINE__, "streaming_agent_mute_video( path , OUTPUT_PRIMARY|OUTPUT_SECONDARY, TRUE )");
  }
  if ((r = streaming_agent_mute_audio(path, OUTPUT_PRIMARY | OUTPUT_SECONDARY, 0, 1)) != 0) {
    return failed(r, __LINE__, "streaming_agent_mute_audio(path, OUTPUT_PRIMARY|OUTPUT_SECONDARY, FALSE, TRUE )");
  }
  if ((r = streaming_agent_stop(path)) != 0) return failed(r, __LINE__, "streaming_agent_stop( path )");
  // The channel agent comes last, after the stream that it feeds has stopped.
  if (tuner && (r = channel_agent_stop(path)) != 0) return failed(r, __LINE__, "channel_agent_stop( path )");
  return TMW_OK;
}

// ---- Host ---------------------------------------------------------------------------------------

void tmw_frame_HostReset() {
  // Puts back both the ids and the validity words, whatever swaps or counts came before.
  g_transactions[0] = kInitialTransactions[0];
  g_transactions[1] = kInitialTransactions[1];
  g_error_callback = tmw_default_error_handler;
}

void tmw_HostSetErrorObserver(TmwErrorObserver observer) { g_error_observer = observer; }

void qe_HostSetTransactionId(int32_t path, uint32_t id) {
  // Stores the id as given, top byte included, so a test can place the counter just before its
  // wrap.
  if (path_ok(path)) g_transactions[path].id = id;
}
