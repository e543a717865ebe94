// The target's file system on the host. Every absolute path the system uses
// (/mnt/nvram, /etc, /sys/KOVA, /dev/ttyS1, ...) resolves under one host
// folder, the board root, which the host launcher chooses (tests use a
// temporary one). Paths that would climb out of the root are refused, so
// nothing the program does writes outside it.
#pragma once

#include <cstddef>
#include <cstdio>

namespace bfs {

// Sets the board root (an existing folder); answers 0 or -1.
int set_root(const char* host_dir);
const char* root();

// Resolves a target path (absolute, or relative to the target's working
// folder, workdir.h) to a host path. Answers 0, or -1 when it would leave the root
// or does not fit.
int resolve(const char* target_path, char* out, size_t size);

// File access by target path, with the results of the C library.
int open(const char* target_path, int flags, int mode = 0644);
FILE* fopen(const char* target_path, const char* mode);
int mkdirs(const char* target_path);  // creates every missing folder; 0 or -1
int remove(const char* target_path);
int rename(const char* from, const char* to);
bool exists(const char* target_path);
// Reads a whole file into buf; answers the bytes read or -1.
long read_file(const char* target_path, void* buf, size_t size);
int write_file(const char* target_path, const void* data, size_t size);

}  // namespace bfs
