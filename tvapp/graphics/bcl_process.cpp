/*
 * Keeps the process's one static record; a reset overwrites it in place, so pointers stay valid.
 */
#include "tvapp/graphics/bcl_process.h"

namespace {

BclProcessData g_process = {nullptr, nullptr, kBclSyncAllQuietCalls, nullptr, 0};

}  // namespace

BclProcessData* bclProcess() { return &g_process; }

void bclProcessForget() { g_process = BclProcessData{nullptr, nullptr, kBclSyncAllQuietCalls, nullptr, 0}; }
