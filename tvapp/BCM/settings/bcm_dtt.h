// Tuning data: the two tuning files DTT_av.dat (picture and sound
// parameters) and DTT_gamma.dat (gamma tables) kept as RAM images, loaded at
// start-up from the user copy, else the factory default (the gamma default
// follows the panel type), else built-in values; the chip-library handles
// the tuning modules work on; the tuning server's thread; and new files
// received from the tuning tool in packages of at most 4,096 bytes.
#pragma once

#include <cstdint>

#include "tvapp/BCM/base/bcm_thread.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/tuning/dtt_core.h"

inline constexpr uint32_t kDttPackageBytes = 4096;

// A DTT_av word (signed 32-bit little-endian word n of the image; 0 past its end).
int32_t bcm_dtt_AvWord(uint32_t n);
// Entry k of gamma table t (0 to 17), 0 outside.
uint16_t bcm_dtt_GammaEntry(uint32_t table, uint32_t k);

// Start-up, once, after the NVM mount (and /mnt/nvram/dtt exists); hands
// the tuning modules board control's services first (bcm_dtt_AttachTuning).
int32_t bcm_dtt_init();
// Hands the tuning core board control's services (DTT_SetBoardOps): the
// backlight, the file index and transfers below, the chip context.
void bcm_dtt_AttachTuning();
// Loads one tuning record (10 or 14): 0 when a file was loaded, else the
// failure after the built-in filler ran.
int32_t bcm_dtt_InitFile(uint32_t id, void (*builtin)());
void bcm_dtt_RecoverAv();
void bcm_dtt_RecoverGamma();

// The transfer from the tuning tool (the tuning server's thread).
void bcm_dtt_StartTransfer(const char* name, uint32_t size);
// A package for a file kept in RAM (10, 14): `length` bytes at `package`.
void TransferData(const void* package, uint32_t length);
// A package for a file written directly (the filter and comb files).
void TransferData2(const void* package, uint32_t length);
void bcm_dtt_CompleteTransfer();

// The transfer state (all zero when no transfer runs).
struct BcmDttTransfer {
  uint32_t offset;     // file offset (files written directly)
  uint32_t remaining;  // bytes still expected
  uint32_t position;   // RAM write position, as a byte offset into the image
  uint32_t fileId;
};
BcmDttTransfer bcm_dtt_GetTransfer();

// The thread body that runs the tuning server's network service.
void bcm_dtt_server_thread(void* arg);

// The mailbox the tuning server sets and reads back.
void bcm_dtt_SetFileIndex(uint32_t index);
uint32_t bcm_dtt_GetFileIndex();

// The 16 tuning handles (slot order of the table; null where the open failed).
enum : uint32_t {
  kDttIc1,
  kDttIc2,
  kDttOvl4,
  kDttOvl3,
  kDttOvl1,
  kDttLoopback,
  kDttDisp1,
  kDttAvdc3,
  kDttAvdc2,
  kDttVc17,
  kDttAm1,
  kDttAm2,
  kDttApr1,
  kDttAadc1,
  kDttAdc1,
  kDttSpdif1,
  kDttHandles,
};
HWL_HANDLE bcm_dtt_GetHandle(uint32_t slot);

// Host: waits (at most timeout_ms of real time) for the server thread to
// end and reaps it; true when none runs (false at once on the server's own
// thread, which ends the program when a socket fails). Forget closes the handles and
// clears the state, as a new start of the program (tests).
bool bcm_dtt_HostJoin(int timeout_ms = bcm::kHostJoinMs);
void bcm_dtt_HostForget();
