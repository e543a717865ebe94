#include "platform/fs/devices.h"

#include <climits>
#include <cstring>
#include <mutex>

#include "platform/fs/boardfs.h"

namespace bfs {
namespace {

constexpr int kMaxDevices = 32;  // serial lines, IR, flash, and the USB disks

struct Device {
  char node[PATH_MAX];  // resolved host path of the placeholder
  char host[128];       // the host device
};

std::mutex g_lock;
Device g_devices[kMaxDevices];
// Slots ever taken (a removed device leaves its slot free below this): a
// lookup reads only those, not a page of each of the table's 32 slots.
int g_slots = 0;

bool copy(char* out, size_t size, const char* text) {
  size_t n = std::strlen(text);
  if (n >= size) return false;
  std::memcpy(out, text, n + 1);
  return true;
}

}  // namespace

int add_device(const char* target_path, const char* host_device) {
  char node[PATH_MAX];
  if (!host_device || resolve(target_path, node, sizeof node) != 0) return -1;
  std::lock_guard<std::mutex> g(g_lock);
  Device* free_slot = nullptr;
  for (int i = 0; i < g_slots; ++i) {
    Device& d = g_devices[i];
    if (d.node[0] && std::strcmp(d.node, node) == 0) return copy(d.host, sizeof d.host, host_device) ? 0 : -1;
    if (!d.node[0] && !free_slot) free_slot = &d;
  }
  if (!free_slot && g_slots < kMaxDevices) free_slot = &g_devices[g_slots];
  if (!free_slot || !copy(free_slot->host, sizeof free_slot->host, host_device)) return -1;
  copy(free_slot->node, sizeof free_slot->node, node);
  if (free_slot == &g_devices[g_slots]) g_slots += 1;
  return 0;
}

void remove_device(const char* target_path) {
  char node[PATH_MAX];
  if (resolve(target_path, node, sizeof node) != 0) return;
  std::lock_guard<std::mutex> g(g_lock);
  for (int i = 0; i < g_slots; ++i) {
    if (std::strcmp(g_devices[i].node, node) == 0) g_devices[i].node[0] = 0;
  }
}

void remove_all_devices() {
  std::lock_guard<std::mutex> g(g_lock);
  for (int i = 0; i < g_slots; ++i) g_devices[i].node[0] = 0;
  g_slots = 0;
}

bool any_device() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_slots > 0;
}

bool device_at(const char* host_path, char* out, size_t size) {
  std::lock_guard<std::mutex> g(g_lock);
  for (int i = 0; i < g_slots; ++i) {
    const Device& d = g_devices[i];
    if (d.node[0] && std::strcmp(d.node, host_path) == 0) return copy(out, size, d.host);
  }
  return false;
}

}  // namespace bfs
