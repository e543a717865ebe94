// The scripted answers and NVM files behind tmw_api_guide_testing.h, with
// the stand-ins of board control's NVM reads, writes and flushes over those
// files.
#include "tvapp/TMW/QE/testing/tmw_api_guide_testing.h"

#include <cstring>
#include <map>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/chiplib/os/os_memory.h"

using steps::step;

namespace {

std::map<uint32_t, std::vector<uint8_t>> g_files;

bool path_ok(int32_t path) { return path == 0 || path == 1; }

}  // namespace

namespace guidetest {

Scripted& scripted() {
  static Scripted s;
  return s;
}

void reset() {
  Scripted& s = scripted();
  s.sources[0] = s.sources[1] = {0, -1};
  // A block still held here was not taken over by a query, so it is freed before the pointer is
  // dropped.
  if (s.events.chain) VyrCore_MemFree(s.events.chain);
  s.events = {};
  if (s.services.list) VyrCore_MemFree(s.services.list);
  s.services = {};
  g_files.clear();
  g_during_nvm_flush = nullptr;
  g_during_mount = nullptr;
}

// Asking for an unknown id creates an empty file. The reference stays valid while other files are
// added, until reset clears the map.
std::vector<uint8_t>& file(uint32_t id) { return g_files[id]; }

void set_source(int32_t path, int32_t type, int32_t source_id) {
  if (path_ok(path)) scripted().sources[path] = {type, source_id};
}

void set_events(int32_t result, uint16_t count, EDM_EVENT_INFO* chain) {
  Scripted& s = scripted();
  // Replacing an answer frees the chain still waiting, as ownership passed to this table when it
  // was set.
  if (s.events.chain) VyrCore_MemFree(s.events.chain);
  s.events = {result, count, chain};
}

void set_cc_services(uint16_t count, EDM_SERVICE_LIST* list) {
  Scripted& s = scripted();
  if (s.services.list) VyrCore_MemFree(s.services.list);
  s.services = {count, list};
}

}  // namespace guidetest

VYR_STANDIN(int32_t, BCM_NvmRead, (BcmNvmId id, uint32_t offset, void* buffer, uint32_t length)) {
  if (buffer) std::memset(buffer, 0, length);
  const int32_t r = step("BCM_NvmRead", id, offset, buffer, length);
  if (r != 0 || !buffer) return r;
  const std::vector<uint8_t>& file = g_files[id];
  // Bytes past the file's end keep the zeros from above or a scripted output: with a 10-byte file,
  // offset 8 and length 4, two bytes are copied.
  for (uint32_t i = 0; i < length && offset + i < file.size(); ++i) static_cast<uint8_t*>(buffer)[i] = file[offset + i];
  return 0;
}
VYR_STANDIN(int32_t, BCM_NvmWrite, (BcmNvmId id, uint32_t offset, const void* buffer, uint32_t length)) {
  const int32_t r = step("BCM_NvmWrite", id, offset, buffer, length);
  if (r != 0 || !buffer) return r;
  std::vector<uint8_t>& file = g_files[id];
  // Grows the file with zeros up to the write: 2 bytes at offset 4 of an empty file make it 6
  // long, the first four zero.
  if (file.size() < offset + length) file.resize(offset + length);
  std::memcpy(file.data() + offset, buffer, length);
  return 0;
}
VYR_STANDIN(int32_t, BCM_NvmFlush, (BcmNvmId id)) {
  // The hook runs before the step is recorded, so steps it causes stand ahead of this flush in the
  // journal.
  if (guidetest::g_during_nvm_flush) guidetest::g_during_nvm_flush();
  return step("BCM_NvmFlush", id);
}
