// Board start-up and life cycle: the constructor that prepares the hardware
// side before the program's main work (flash file systems, kernel modules,
// signal handlers), the four life-cycle entries the middleware calls
// (BCM_Init, BCM_Wakeup, BCM_Standby, BCM_Terminate, in bcm.h), the
// destructor, and the board's chip-library context.
//
// Board state word: -1 never constructed, 0 constructed, 1 initialised.
//
// Signals 2, 11 and 15 end the process with status -1 (255), which runs
// the destructor. The handler only posts the signal; a thread of its own,
// started with the handlers, waits for it and calls exit, which is not
// safe inside a handler. A child forked afterwards gets a waiting thread
// of its own.
#pragma once

#include <cstdint>

struct HwlProcessContext;

// The process context of chip 0 that BCM_Init opened (null before).
HwlProcessContext* bcm_GetHwlContext();

// The handler of signals 2, 11 and 15; it ignores any other signal.
void bcm_signal_handler(int signal);
// Installs it for 2, 11 and 15 (a signal that was ignored stays ignored)
// with the thread that ends the process: the constructor's first time.
void bcm_signal_Install();

// Reads a kernel module file whole ("-" the standard input; a file must be
// a regular file beneath the board root, at most 16 MiB) and loads it with
// an empty parameter string: 0, or 1.
int bcm_load_module(const char* path);
// The module-removal call: 0 removed, else non-zero.
int bcm_remove_module(const char* name);

// The board state word.
int32_t bcm_GetState();
// The time of day at the start of the constructor.
void bcm_GetStartTime(long* seconds, long* microseconds);

// ---- Host -------------------------------------------------------------------------------

// Parameters given to the module of this file name at load ("hwaccess.ko",
// "debug=6"): the host board's launch option; the set gives none. A null
// file name forgets every one.
void bcm_HostSetModuleParams(const char* file_name, const char* params);

// Ends the process with the status once: the first caller runs exit, every
// later caller (a second signal meanwhile, the main's own end) waits for the
// end there.
[[noreturn]] void bcm_HostExit(int status);
// What the first caller of bcm_HostExit runs before exit, with the status:
// the host's end of what must stop before the program's objects are
// destroyed (it may end the process itself). Null: none.
void bcm_HostSetBeforeExit(void (*before_exit)(int status));

// Ends what board control started that the running set never ends, before
// the host board powers off: the input threads (bcm_hostlink_terminate) and
// the one-shot threads of the audio codec and the HDMI transmitter, the
// tuning server's thread and the tuning handles.
void bcm_HostShutdown();

// Back to the state word -1, as a new start of the program (tests).
void bcm_HostForget();

// The chip context that the board's components open on, for tests that run
// them without BCM_Init.
void bcm_HostSetHwlContext(HwlProcessContext* context);
