// The 2D library's state of one process: the library's global record (from
// bclInitialize), the process's packet server, the library-wide finish's
// count and server, and the counter of private surface ids. Everything the
// library keeps per process hangs here, so that a forked child can forget
// its parent's in one call.
#pragma once

#include <cstdint>

struct BclGlobal;
struct PacketServer;

struct BclProcessData {
  BclGlobal* global;
  PacketServer* packetServer;   // the process's open packet server, or null
  uint32_t syncAllQuietCalls;   // bcl2dmSyncAll's calls that still do nothing
  PacketServer* syncAllServer;  // the server bcl2dmSyncAll opened for itself
  uint32_t privateIds;          // the last private descriptor or composite id given
};

inline constexpr uint32_t kBclSyncAllQuietCalls = 18;

BclProcessData* bclProcess();
// Host: the record as a fresh process has it (nothing is closed).
void bclProcessForget();
