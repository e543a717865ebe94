// The GUI program: its entry (the process's main), the application main
// that starts the GUI thread and waits for it, and the GUI thread with its
// one message loop, standing on every GUI folder below (the program's
// shared records and the bridge are tvapp/gui/app/gui_program.h).
#pragma once

#include <cstdint>

#include "tvapp/graphics/pmcm.h"
#include "tvapp/gui/app/gui_program.h"

// 0 captions as the user set them, 1 off while the GUI covers the picture,
// 2 not yet decided (at start).
extern uint32_t gui_caption_state;
// Set by the GUI thread when it ends (the application main waits on it).
extern uint32_t gui_done_event;
// The composition surface lent to the composition manager and its one dirty
// rectangle.
extern PmcmSurface gui_surface;
extern PmcmDirtyRect gui_dirty_rect;
// Called once on the GUI thread when its start-up is done, just before the
// loop's first pass; none on the set (the host board says there where its
// devices are).
extern void (*gui_started_notice)();

// The process's entry: runs the program in this process when the kernel's
// command line names /dev/nfs, else in a forked child while this process
// sleeps. Never returns.
[[noreturn]] void gui_program_main(int argc, char** argv, char** envp);
// The application main: starts the GUI thread and answers 0 once it ended.
int app_main();
// The GUI thread's entry; returns after the pass that handled KOVA_KEY_QUIT
// or once gui_stop asked it to.
void ew_task(void* unused);
// Asks the GUI thread to end after its current pass and waits at most
// `timeout_ms` for its shut-down to be done: 0 once it is (or when it never
// started), -1 when the time ran out. On the GUI thread itself it only asks.
// The application main does not start the thread once a stop was asked.
int32_t gui_stop(int32_t timeout_ms);
// Forgets an earlier stop and its thread, as at the program's start (tests).
void gui_HostForgetStop();
// One pass of the loop after the start-up: a message (if one comes), the
// kit's timers and posted signals, the redraw, the collection.
void ew_loop_pass();
// Redraws the root's invalid areas into the surface and hands the changed
// rectangle to the composition manager.
void ew_flush_screen(Core::Root* root);
// Keeps the main window's captions off while the GUI covers the picture.
void ew_update_caption_state();
