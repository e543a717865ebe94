// The stand-ins of tmw_api_guide_testing.h.
#include "tvapp/TMW/QE/tmw_api_guide_testing.h"

#include <cstring>
#include <map>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/chiplib/os/os_memory.h"

using steps::clear_outputs;
using steps::step;

namespace {

// The source a test gives one viewing path. Type 0 with id -1 is the state before set_source and
// after reset().
struct PathSource {
  int32_t type;
  int32_t id;
};
PathSource g_sources[2] = {{0, -1}, {0, -1}};

// The prepared answer to one edm_agent_get_events call. The chain is owned here until that call
// takes it.
struct Events {
  int32_t result = 0;
  uint16_t count = 0;
  EDM_EVENT_INFO* chain = nullptr;
};
Events g_events;

// The same arrangement for the closed-caption services, without a result field, since that query's
// result comes from the step journal.
struct Services {
  uint16_t count = 0;
  EDM_SERVICE_LIST* list = nullptr;
};
Services g_services;

// The contents of the settings files by BcmNvmId. A vector's size is the file's current length, so
// reads past it find no data and writes past it grow the vector.
std::map<uint32_t, std::vector<uint8_t>> g_files;

bool path_ok(int32_t path) { return path == 0 || path == 1; }

}  // namespace

namespace guidetest {

void reset() {
  g_sources[0] = g_sources[1] = {0, -1};
  if (g_events.chain) VyrCore_MemFree(g_events.chain);
  g_events = {};
  if (g_services.list) VyrCore_MemFree(g_services.list);
  g_services = {};
  g_files.clear();
}

// Gives tests direct access to a file's bytes without recording a step. An id not seen before gets
// an empty file, and the reference holds until reset() clears the map.
std::vector<uint8_t>& file(uint32_t id) { return g_files[id]; }

void set_source(int32_t path, int32_t type, int32_t source_id) {
  if (path_ok(path)) g_sources[path] = {type, source_id};
}

// Takes over the chain, which must be a VyrCore_MemAlloc block because it may be released with
// VyrCore_MemFree here, in reset() or in the query. A chain set earlier and not yet collected is
// freed.
void set_events(int32_t result, uint16_t count, EDM_EVENT_INFO* chain) {
  if (g_events.chain) VyrCore_MemFree(g_events.chain);
  g_events = {result, count, chain};
}

// Takes over the list under the same ownership rule as set_events.
void set_cc_services(uint16_t count, EDM_SERVICE_LIST* list) {
  if (g_services.list) VyrCore_MemFree(g_services.list);
  g_services = {count, list};
}

}  // namespace guidetest

extern "C" {

// ---- Sources of the paths and the profile's media inputs -----------------------------------

int32_t __wrap__Z36source_agent_get_current_source_typei(int32_t path) {
  // A path other than 0 or 1 answers type 0, the same as a path with no source set.
  return path_ok(path) ? g_sources[path].type : 0;
}
// The symbol is __wrap_ followed by the mangled name of source_agent_get_current_source(int, int*,
// int*), where S_ repeats the pointer type. If the real function's parameters change, its mangled
// name changes too, and this name must follow or calls no longer reach it.
int32_t __wrap__Z31source_agent_get_current_sourceiPiS_(int32_t path, int32_t* source_id, int32_t* hybrid) {
  if (source_id) *source_id = path_ok(path) ? g_sources[path].id : -1;
  if (hybrid) *hybrid = 0;
  return 0;
}
int32_t __wrap__Z21source_agent_get_pathi(int32_t window) { return steps::step_or(3, "source_agent_get_path", window); }
int32_t __wrap__Z30profile_agent_get_media_sourcev() { return guidetest::kMediaSource; }
int32_t __wrap__Z28profile_agent_get_aux_sourcev() { return guidetest::kAuxSource; }

// ---- The event database's queries ------------------------------------------------------------

int32_t __wrap__Z20edm_agent_get_eventsiiijjjPtPP14EDM_EVENT_INFO(int32_t path, int32_t major, int32_t minor,
                                                                  uint32_t start, uint32_t span, uint32_t max_count,
                                                                  uint16_t* count, EDM_EVENT_INFO** first) {
  // Records the query's inputs and drops the step's own result, as the answer is the one given to
  // set_events. The limit max_count is recorded but not applied to the chain.
  step("edm_agent_get_events", path, major, minor, start, span, max_count);
  if (count) *count = g_events.count;
  // Ownership passes to the caller with the pointer. When the caller gives no place for it, the
  // chain is freed here, since the struct is emptied below.
  if (first) {
    *first = g_events.chain;
  } else if (g_events.chain) {
    VyrCore_MemFree(g_events.chain);
  }
  const int32_t r = g_events.result;
  // The answer serves one call: a second query without a new set_events gets result 0, count 0 and
  // a null chain. The result is read first because this line wipes it.
  g_events = {};
  return r;
}

int32_t __wrap__Z33edm_agent_get_current_cc_servicesiiiPtPP16EDM_SERVICE_LIST(int32_t path, int32_t major,
                                                                              int32_t minor, uint16_t* count,
                                                                              EDM_SERVICE_LIST** list) {
  if (count) *count = g_services.count;
  if (list) {
    *list = g_services.list;
  } else if (g_services.list) {
    VyrCore_MemFree(g_services.list);
  }
  // The list has been handed over or freed by now, so dropping the pointer keeps reset() from
  // freeing it a second time.
  g_services = {};
  return step("edm_agent_get_current_cc_services", path, major, minor);
}

// ---- Board control ---------------------------------------------------------------------------

int32_t __wrap__Z9BCM_Mountj(uint32_t id) { return step("BCM_Mount", id); }
int32_t __wrap__Z18BCM_GetMediaStatusjPj(uint32_t id, uint32_t* status) {
  // Clearing comes before the step, which also receives the pointer; done afterwards it would wipe
  // out whatever the step stored there.
  clear_outputs(status);
  return step("BCM_GetMediaStatus", id, status);
}
int32_t __wrap__Z11BCM_NvmRead8BcmNvmIdjPvj(BcmNvmId id, uint32_t offset, void* buffer, uint32_t length) {
  // Zeroing first means that bytes beyond the end of the file read as 0.
  if (buffer) std::memset(buffer, 0, length);
  const int32_t r = step("BCM_NvmRead", id, offset, buffer, length);
  // A nonzero step result is passed on without touching the stored file, which lets a test script
  // a failing read.
  if (r != 0 || !buffer) return r;
  const std::vector<uint8_t>& file = g_files[id];
  // Copies the part of the range that the file has. With a 6-byte file, offset 4 and length 4,
  // bytes 4 and 5 are copied and the last two stay 0; the call still answers 0.
  for (uint32_t i = 0; i < length && offset + i < file.size(); ++i) static_cast<uint8_t*>(buffer)[i] = file[offset + i];
  return 0;
}
int32_t __wrap__Z12BCM_NvmWrite8BcmNvmIdjPKvj(BcmNvmId id, uint32_t offset, const void* buffer, uint32_t length) {
  const int32_t r = step("BCM_NvmWrite", id, offset, buffer, length);
  // The write is recorded even when it fails or has no buffer, but the stored file then stays as
  // it was.
  if (r != 0 || !buffer) return r;
  std::vector<uint8_t>& file = g_files[id];
  // Grows the file and never shrinks it. Writing 3 bytes at offset 4 of a 2-byte file makes it 7
  // bytes long, with bytes 2 and 3 filled with 0.
  if (file.size() < offset + length) file.resize(offset + length);
  std::memcpy(file.data() + offset, buffer, length);
  return 0;
}
int32_t __wrap__Z12BCM_NvmFlush8BcmNvmId(BcmNvmId id) { return step("BCM_NvmFlush", id); }
int32_t __wrap__Z15BCM_NvmTruncate8BcmNvmIdj(BcmNvmId id, uint32_t length) {
  const int32_t r = step("BCM_NvmTruncate", id, length);
  // Works in both directions: a length beyond the present size extends the file with zeros.
  if (r == 0) g_files[id].resize(length);
  return r;
}
// The rating region files hold 5,120 bytes, as on the set; the others more.
int32_t __wrap__Z14BCM_NvmMaxSize8BcmNvmIdPj(BcmNvmId id, uint32_t* size) {
  // The two comparisons joined by || form the whole condition, so either rating region id gives
  // 5120 and another id 65536.
  if (size) *size = id == BCM_NVM_ID_RRT_US || id == BCM_NVM_ID_RRT_CA ? 5120 : 0x10000;
  return 0;
}
int32_t __wrap__Z21BCM_SetFrontPanelLockj(uint32_t value) { return step("BCM_SetFrontPanelLock", value); }
int32_t __wrap__Z21BCM_GetFrontPanelLockPj(uint32_t* value) {
  clear_outputs(value);
  return step("BCM_GetFrontPanelLock", value);
}
int32_t __wrap__Z20BCM_SetVideoModeFlagj(uint32_t value) { return step("BCM_SetVideoModeFlag", value); }
int32_t __wrap__Z17BCM_SbmRequest131v() { return step("BCM_SbmRequest131"); }
int32_t __wrap__Z31BCM_ApplyPathPropertiesAVOptionjj(uint32_t video, uint32_t audio) {
  return step("BCM_ApplyPathPropertiesAVOption", video, audio);
}

// ---- Channel and streaming agents --------------------------------------------------------------

int32_t __wrap__Z30channel_agent_set_channel_lockiiii(int32_t path, int32_t major, int32_t minor, int32_t lock) {
  return step("channel_agent_set_channel_lock", path, major, minor, lock);
}
int32_t __wrap__Z30channel_agent_get_channel_lockiiiPi(int32_t path, int32_t major, int32_t minor, int32_t* lock) {
  return step("channel_agent_get_channel_lock", path, major, minor, lock);
}
int32_t __wrap__Z28streaming_agent_mute_pictureiji(int32_t path, uint32_t output, int32_t mute) {
  return step("streaming_agent_mute_picture", path, output, mute);
}
int32_t __wrap__Z26streaming_agent_get_freezePi(int32_t* freeze) {
  clear_outputs(freeze);
  return step("streaming_agent_get_freeze", freeze);
}

}  // extern "C"
