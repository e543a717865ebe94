// Key input: the IR receiver's scancodes (irTask), key words typed on the
// console (kbTask) and hostlink texts, all ending in BCM_DispatchKey; texts
// that are no key go to the board's debug console and, when it does not
// know them, to the subscribers as BCM_EVENT_USER_TEXT.
#pragma once

#include <cstdint>

inline constexpr const char kIrDevice[] = "/dev/uirt0";

// IR timing: a code read sooner than this after its read began was waiting
// in the driver already; repeats within the hold time continue a key, the
// first three of them swallowed.
inline constexpr uint64_t kIrCachedNs = 5000000;
inline constexpr uint64_t kIrHoldNs = 500000000;
inline constexpr uint8_t kIrSwallowedRepeats = 3;

// Opens the standby link and starts the factory port, IR and keyboard
// threads (priority code 0x400000).
void bcm_hostlink_Init();
// Closes the standby link and ends the three threads.
void bcm_hostlink_terminate();

// Interprets one hostlink text: 0 handled, 1 not. raw 0: the text must
// begin with "m:"; otherwise it is a bare word.
int bcm_hostlink_ProcessMessage(const char* text, int raw);

// The reason of the last power-on and its extra byte from the standby
// micro-controller: 1; when it does not answer, reason 5 (forced on) and 5.
int bcm_hostlink_GetPowerOnReason(uint8_t* reason, uint8_t* extra);

// Thread bodies.
void irTask(void* arg);
void kbTask(void* arg);
