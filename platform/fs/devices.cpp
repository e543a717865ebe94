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
  for (Device& d : g_devices) {
    if (d.node[0] && std::strcmp(d.node, node) == 0) return copy(d.host, sizeof d.host, host_device) ? 0 : -1;
    if (!d.node[0] && !free_slot) free_slot = &d;
  }
  if (!free_slot || !copy(free_slot->host, sizeof free_slot->host, host_device)) return -1;
  copy(free_slot->node, sizeof free_slot->node, node);
  return 0;
}

void remove_device(const char* target_path) {
  char node[PATH_MAX];
  if (resolve(target_path, node, sizeof node) != 0) return;
  std::lock_guard<std::mutex> g(g_lock);
  for (Device& d : g_devices) {
    if (std::strcmp(d.node, node) == 0) d.node[0] = 0;
  }
}

void remove_all_devices() {
  std::lock_guard<std::mutex> g(g_lock);
  for (Device& d : g_devices) d.node[0] = 0;
}

bool device_at(const char* host_path, char* out, size_t size) {
  std::lock_guard<std::mutex> g(g_lock);
  for (const Device& d : g_devices) {
    if (d.node[0] && std::strcmp(d.node, host_path) == 0) return copy(out, size, d.host);
  }
  return false;
}

}  // namespace bfs
