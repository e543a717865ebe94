// The guards that the API entries of the source, tuning, audio and system
// families run in their listed order (the frame's tests, named; the scan
// tests are the shared ones of tmw_api_checks.h), and the engineers' timing
// trace of a zap.
#pragma once

#include <cstdint>

#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_checks.h"

namespace tmwapi {

inline constexpr const char* kFile = "tmw_api";

// A failing agent call: reported, its result mapped.
inline int32_t failed(int32_t result, int32_t line, const char* call_text) {
  return tmw_call_failed(kFile, result, line, call_text);
}
// A failing board-control call: reported, its result mapped.
inline int32_t bcm_failed(int32_t result, int32_t line, const char* call_text) {
  return tmw_board_call_failed(kFile, result, line, call_text);
}

// The window check with its report: 0 or the check's result.
inline int32_t check_window(int32_t window, int32_t line, const char* call_text) {
  const int32_t r = tmw_check_window(window);
  if (r != TMW_OK) tmw_report_error(r, tmw_module_handle(), kFile, line, call_text);
  return r;
}

// The settings items the entries read and write as 32-bit words.
int32_t item(uint32_t id);
void set_item(uint32_t id, int32_t value);

}  // namespace tmwapi

// The zap timing line on standard output: the entry's name and line, the
// time within the hour, the time since the previous line and the time since
// the reference, which `restart` moves to now first.
void tmw_timing_trace(const char* name, int32_t line, bool restart);
