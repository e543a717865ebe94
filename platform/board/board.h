// The host board: brings up the simulated machine that the set's software
// runs on (board root, clock, chip model, host kernel) and offers the
// user-side system calls that have no effect on the host machine itself
// (module loading, mount, time setting) as stand-ins.
#pragma once

#include <cstddef>

#include "platform/board/board_devices.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/frontend/rf_model.h"
#include "platform/kernel/hostkernel.h"

namespace board {

struct Options {
  const char* root = nullptr;   // board root folder (created if missing)
  chip::Config chip;            // the chip model
  bool kernel_log_echo = true;  // echo the kernel log to standard output
  // What the boot loader tells the kernel: Linux runs in the 31 MiB above
  // the first MiB (the boot monitor's), up to 32 MiB. The reference clock
  // is the chip's.
  uint32_t boot_memory_mb = 32;
  uint32_t boot_linux_start = 0x100000;
  const hk_module* const* modules = nullptr;  // module files present on the board
  int module_count = 0;
  DeviceOptions devices;  // serial lines, IR, flash partition, system files (board_devices.h)
  // A host file installed as the board's transport-stream microcode,
  // /usr/local/microcode/mpeg2.mce (none when null).
  const char* tspf_microcode = nullptr;
  // A host file installed as the board's default picture and sound tuning
  // file, /default/DTT_av.dat, as the set's tuning partition holds it (none
  // when null: board control then fills in its built-in values).
  const char* default_tuning = nullptr;
  // What reaches the antenna input: the RF environment's sources
  // (rf_model.h), there from power-on (at most chip::rf::kMaxSources).
  const chip::rf::RfSource* antenna = nullptr;
  int antenna_count = 0;
};

// Powers the machine on. Must run in the first process, before it forks and
// before it starts threads that touch the kernel. Returns 0 or negative.
int power_on(const Options& opt);
// Unloads every module and powers the machine off (first process only).
void power_off();
bool powered();
// The calling process ends (called just before its _exit): what its threads
// are doing in the kernel is finished first, as on the set.
void end_process();

// Creates the board root's standard folders and, for each module, its file
// under /KOVA (the module files a board carries); a module file that is
// damaged (empty, truncated, a FIFO, a link, another image) is written anew,
// atomically, and said so on standard error; and the fonts the board
// carries in /KOVA/fonts (platform/fonts/shipped_fonts.h). 0 or -1.
int prepare_root(const hk_module* const* modules, int count);

// ---- User-side system calls -----------------------------------------------

// The kernel's module-loading call with the whole file read into memory.
int init_module(const void* image, unsigned long len, const char* params);
int delete_module(const char* name);
// Reads a module file of the board (a target path) and loads it: only a
// regular file beneath the board root, of at most 16 MiB. 0, or -1 with
// errno and, when `why` is given, the reason in words.
int load_module_file(const char* target_path, const char* params, char* why = nullptr, size_t why_size = 0);

// Mounting: the board's file systems are folders of the board root, so a
// mount records what is mounted where (creating the mount point); a ramfs
// mount starts empty and is lost at its unmount (mounts.h has the rest).
// 0, or -1 with errno (EBUSY: already mounted, or a file open beneath it;
// EINVAL: not mounted; what a test injected).
int mount(const char* source, const char* target, const char* fstype, unsigned long flags, const void* data);
int umount(const char* target);
bool is_mounted(const char* target);
// The sync call: the board's file systems are host folders, so it flushes
// the host file system that holds the board root.
void sync();

// The system time of the board (the host's clock is never set); it runs
// with the platform clock (board_clock.h has the other clocks and sleeps).
int settimeofday(const hk_timeval* tv);
int gettimeofday(hk_timeval* tv);

}  // namespace board
