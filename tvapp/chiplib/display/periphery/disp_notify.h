// The display's periphery towards the kernel-side display handler:
// copy-generation signalling on the HD outputs, the output CRC, snapshot
// and genlock notices, and the small message senders (system time clock,
// sync, frame-rate conversion, HD display enable, configuration notices
// and the snapshot request).
#pragma once

#include <cstdint>

#include "tvapp/chiplib/display/base/hwl_disp.h"

// ---- Copy-generation signalling (display 1, HD modes 40, 41, 46 to 51) ---------------------------

// The CRC-6 (x^6 + x + 1, preset 0x3F) over `bits` bits of `words`, each
// word least significant bit first.
uint32_t Disp_CgmsCrc6(const uint32_t* words, const uint32_t* bits, uint32_t count);

int HwlDisp_SetCgmsA(HWL_HANDLE handle, uint32_t first, uint32_t second);
// The 20-bit word: bits 0-5 word 0, 6-13 data, 14-19 CRC, sent unchanged.
int HwlDisp_SetCgmsAWord(HWL_HANDLE handle, uint32_t word);
int HwlDisp_GetCgmsA(HWL_HANDLE handle, uint32_t* first, uint32_t* second, uint32_t* word);
// The record's fields are masked in place.
int HwlDisp_SetCgmsB(HWL_HANDLE handle, HwlDispCgmsB* record);
// Header and four data words with the CRC, sent unchanged.
int HwlDisp_SetCgmsBPacket(HWL_HANDLE handle, const uint32_t* packet);
int HwlDisp_GetCgmsB(HWL_HANDLE handle, HwlDispCgmsB* record);
// Parameter 0: the redistribution flag to send next; 3: insertion on/off.
int HwlDisp_SetCgmsParam(HWL_HANDLE handle, uint32_t parameter, uint32_t value);
// Parameter 1: the flag to send next; 2: as last sent; 4: insertion on.
int HwlDisp_GetCgmsParam(HWL_HANDLE handle, uint32_t parameter, uint32_t* value);

// ---- Notices ----------------------------------------------------------------------------------

// The CRC notice's payload (the first word is the CRC), or null when the
// kernel flagged the notice as carrying none.
using DispCrcCallback = void (*)(void* cookie, const uint32_t* payload);
struct DispSnapshotReport {
  uint32_t word0;  // the kernel's first notice word
  uint32_t line;   // the sampled position
  uint32_t pixel;
  uint32_t time_us;  // of that position within the frame
  float refresh;     // Hz, rounded to 0.01
};
static_assert(sizeof(DispSnapshotReport) == 20);
using DispSnapshotCallback = void (*)(void* cookie, const DispSnapshotReport* report, uint32_t pixel);
using DispGenlockCallback = void (*)(HWL_HANDLE display, const uint32_t* payload);

inline constexpr uint32_t HWL_DISP_GENLOCK_NONE = 0;
inline constexpr uint32_t HWL_DISP_GENLOCK_CLOCK_PULL = 2;

int HwlDisp_SetCrcNotify(HWL_HANDLE handle, DispCrcCallback callback, void* cookie);
int HwlDisp_SetSnapshotNotify(HWL_HANDLE handle, DispSnapshotCallback callback, void* cookie, uint32_t period);
// Source component HWL_OVL (a video overlay's handle) or HWL_VC (capture).
int HwlDisp_GenlockingEx(HWL_HANDLE handle, uint32_t source_component, HWL_HANDLE source, uint32_t mode,
                         DispGenlockCallback callback);
int HwlDisp_Genlocking(HWL_HANDLE handle, uint32_t source_component, HWL_HANDLE source, uint32_t mode);

// ---- Kernel-message senders ---------------------------------------------------------------------------

// The configuration notice: (cookie, the notice's first payload word, the
// rest of its payload, user argument); null unregisters.
using DispConfigCallback = void (*)(void* cookie, uint32_t first, const uint32_t* rest, void* user);

int Disp_SendSync(HWL_HANDLE display, uint32_t value);
int Disp_ActivateFrc(HWL_HANDLE display, uint32_t flag);
int Disp_SendEnableHdtv(HWL_HANDLE display, uint32_t argument);
int Disp_SendEnableHdtvEx(HWL_HANDLE display, uint32_t value);
int Disp_SetConfigNotify(HWL_HANDLE display, void* cookie, DispConfigCallback callback, void* user);
void Disp_ConfigNotifyHandler(void* display, uint32_t word, uint32_t* payload);
// The value and the 34-word record; the kernel reads 21 payload words.
int Disp_SendSnapshotRequest(HWL_HANDLE display, uint32_t value, const uint32_t* record34);
int Disp_OverlayConnectHook(HWL_HANDLE display);
