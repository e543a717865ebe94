#include "tvapp/media/imaging/img_window_testing.h"

#include <cstdlib>
#include <cstring>

#include "platform/testing/standin.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/AVSM.h"

namespace {

constexpr uint32_t kGuard = 4096;
constexpr uint8_t kGuardByte = 0xA5;

uint32_t g_wanted = 32u << 20;
uint8_t* g_block = nullptr;  // guard, window, guard
uint32_t g_size = 0;
int g_requests = 0;

uint8_t* window_of(uint32_t size) {
  if (g_block && g_size == size) return g_block + kGuard;
  std::free(g_block);
  g_block = nullptr;
  g_size = 0;
  void* block = nullptr;
  if (posix_memalign(&block, kGuard, size_t{size} + 2 * kGuard) != 0) return nullptr;
  g_block = static_cast<uint8_t*>(block);
  g_size = size;
  std::memset(g_block, kGuardByte, kGuard);
  std::memset(g_block + kGuard + size, kGuardByte, kGuard);
  return g_block + kGuard;
}

}  // namespace

namespace imgtest {

// The window of the new size is made at once, so that a test can fill it
// before the engine asks for it, whatever size an earlier test left.
void window_set_size(uint32_t bytes) {
  g_wanted = bytes;
  if (bytes) window_of(bytes);
}
uint8_t* window_base() { return g_block ? g_block + kGuard : nullptr; }
uint32_t window_size() { return g_size; }
int window_requests() { return g_requests; }

bool window_guards_intact() {
  if (!g_block) return true;
  for (uint32_t i = 0; i < kGuard; ++i)
    if (g_block[i] != kGuardByte || g_block[kGuard + g_size + i] != kGuardByte) return false;
  return true;
}

}  // namespace imgtest

VYR_STANDIN(int32_t, AVSM_GetVideoMemory, (void** address, uint32_t* size)) {
  g_requests += 1;
  uint8_t* base = g_wanted ? window_of(g_wanted) : nullptr;
  if (address) *address = base;
  if (size) *size = base ? g_wanted : 0;
  return 0;
}

// Alignment counted from the window's start, which stands for the base of
// video memory (and lies on a 4096-byte boundary).
VYR_STANDIN(int, AVSM_AlignVideoBuffer, (const AvsmPictureRecord* record, uint8_t** buffer, uint32_t* stride)) {
  const uintptr_t alignment = record->kind == 6 ? 1024 : 2048;
  const uintptr_t base = reinterpret_cast<uintptr_t>(imgtest::window_base());
  const uintptr_t offset = reinterpret_cast<uintptr_t>(record->buffer) - base;
  *buffer = reinterpret_cast<uint8_t*>(base + ((offset + alignment - 1) & ~(alignment - 1)));
  *stride = (record->width + 127u) & ~127u;
  return 0;
}
