// The transport-stream processor's entry and exit traces (module HWL_TSPF,
// level 7), shared by its files.
#pragma once
#include <cstdint>

#include "hwaccess/uapi/vyr_print_args.h"
#include "tvapp/chiplib/fw/hwl_context.h"

namespace tspftrace {

inline constexpr int32_t kTraceLevel = 7;

inline void trace_in(const char* name) { Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "TSPF: +%s\n", name); }
// The section filters' entries end their entry line with CR LF.
inline void trace_in_crlf(const char* name) { Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "TSPF: +%s\r\n", name); }
// Traces an entry's result and answers it.
inline int trace_out(const char* name, int result) {
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "TSPF: -%s - %08lX\n", name, static_cast<unsigned long>(result));
  return result;
}

}  // namespace tspftrace
