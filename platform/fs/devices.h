// Device nodes of the board whose host device lies outside the board root:
// the board ends of the serial lines are host pseudo-terminals. The board
// keeps a plain placeholder file at the node's target path (so that the
// folder lists it and nothing under the root points outside), and an open
// of that path through this layer opens the host device instead.
#pragma once

#include <cstddef>

namespace bfs {

// Registers the node (replacing an earlier registration of the same path).
// 0, or -1 when the path does not resolve or the table is full.
int add_device(const char* target_path, const char* host_device);
void remove_device(const char* target_path);
void remove_all_devices();
// Whether any node is registered (a cheap test before a lookup).
bool any_device();
// The host device behind a resolved host path under the root: true and
// the device's path in `out`.
bool device_at(const char* host_path, char* out, size_t size);

}  // namespace bfs
