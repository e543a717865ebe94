// Video decoder control: start and stop, synchronisation, frame selection,
// speed, pause and single steps, the trick-play list, the dynamic-state
// queries and the register data path.
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/transport/vdc/vdc_internal.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// HwlVdc_Stop can wait this long twice, once for each stop opcode, so a decoder that gives no
// answer holds the caller for about 500 ms.
constexpr int32_t kStopTimeoutMs = 250;
constexpr int32_t kQueryTimeoutMs = 500;
constexpr uint32_t kStepTimeoutMs = 1000;
constexpr uint32_t kPesHeaderFlagsReg = 0x2008;
constexpr uint32_t kDataControlReg = 0x2144;
constexpr uint32_t kDataPortReg = 0x344C;

// The checks every setter shares: handle (3), then power (29).
int ready(HWL_HANDLE handle, VdcRecords* r) {
  if (Vdc_Check(handle, r) != 0) return HWL_ERROR_INVALID_HANDLE;
  return Vdc_Powered(*r) ? HWL_OK : HWL_ERROR_VDC_POWERED_DOWN;
}

// Forgets the stored picture before a pause, resume or step makes it out of date. Power is tested
// under the lock, and the guard ends with this function, so callers send their message with the
// lock released.
int reset_frame_info(const VdcRecords& r) {
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  r.instance->frame = kVdcNoFrame;
  return HWL_OK;
}

// Speeds 1 to 32 travel as 0 to 31 in the message word. Speed 1 is sent as 0, which is also what
// HwlVdc_Open sends with VDC_SET_SPEED_FAST. Refusing 0 here keeps the subtraction from wrapping.
int speed(HWL_HANDLE handle, uint32_t value, uint32_t opcode) {
  if (value < 1 || value > 32) return HWL_ERROR_VDC_RANGE;
  VdcRecords r;
  if (const int s = ready(handle, &r); s != 0) return s;
  return Vdc_Send(r, opcode, value - 1);
}

// Selector 3's six-word answer.
int query3(HWL_HANDLE handle, uint32_t reply[6]) {
  VdcRecords r;
  if (const int s = ready(handle, &r); s != 0) return s;
  return Vdc_SendReceive(r, VDC_QUERY_DYNAMIC, 3, reply, 6, kQueryTimeoutMs);
}

}  // namespace

// The second word packs four fields: buffer index in bits 0-3, width in bits 4-15, height in bits
// 16-27 and the code in bits 28-29. A second word of 0x11E02D03 gives code 1, buffer 3, width 720
// and height 480. The first word is passed through unchanged.
HwlVdcFrameInfo VdcDecodeFrameInfo(uint32_t first, uint32_t second) {
  return {(second >> 28) & 3, first, second & 0xF, (second >> 4) & 0xFFF, (second >> 16) & 0xFFF};
}

int HwlVdc_Start(HWL_HANDLE handle, uint32_t mode) {
  if (mode > 3) return HWL_ERROR_VDC_RANGE;
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!r.instance->overlays || !r.instance->si_connected) return HWL_ERROR_NOT_CONNECTED;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  // A start while decoding succeeds without sending anything, so a different mode takes effect
  // only after a stop.
  if (r.instance->decoding) return HWL_OK;
  const int s = Vdc_Send(r, VDC_START, mode);
  if (s == 0) r.instance->decoding = 1;
  return s;
}

int HwlVdc_Stop(HWL_HANDLE handle) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!r.instance->overlays) return HWL_ERROR_NOT_CONNECTED;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  if (!r.instance->decoding) return HWL_OK;
  int s = Vdc_SendReceive(r, VDC_STOP_PLAYBACK, 0, nullptr, 0, kStopTimeoutMs);
  // Only a timeout leads to the immediate stop. Any other error returns at once and leaves the
  // decoding flag set, so Vdc_Disconnect still refuses to drop the stream interface.
  if (s == HWL_ERROR_FW_TIMEOUT) s = Vdc_SendReceive(r, VDC_STOP_IMMEDIATE, 0, nullptr, 0, kStopTimeoutMs);
  if (s == 0) r.instance->decoding = 0;
  return s;
}

int HwlVdc_SynchronizeVideo(HWL_HANDLE handle, uint32_t enable) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (enable > 1) return HWL_ERROR_BAD_PARAMETER;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  return Vdc_Send(r, VDC_SET_SYNCH, enable);
}

int HwlVdc_SelectFrames(HWL_HANDLE handle, uint32_t selection) {
  if (selection > HWL_VDC_PARSE_ONLY) return HWL_ERROR_VDC_RANGE;
  VdcRecords r;
  if (const int s = ready(handle, &r); s != 0) return s;
  return Vdc_SendWords(r, VDC_SELECT_FRAMES, &selection, 1);
}

int HwlVdc_PlayFast(HWL_HANDLE handle, uint32_t value) { return speed(handle, value, VDC_SET_SPEED_FAST); }
int HwlVdc_PlaySlow(HWL_HANDLE handle, uint32_t value) { return speed(handle, value, VDC_SET_SPEED_SLOW); }

int HwlVdc_Pause(HWL_HANDLE handle, uint32_t pause) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  // This call also makes the power check, which is why ready() is not used here. The stored
  // picture is dropped on resume as well as on pause.
  if (const int s = reset_frame_info(r); s != 0) return s;
  return Vdc_Send(r, pause ? VDC_PAUSE : VDC_RESUME);
}

int HwlVdc_StepFrameTimed(HWL_HANDLE handle, uint32_t timeout_ms) {
  VdcRecords r;
  if (const int s = ready(handle, &r); s != 0) return s;
  if (const int s = reset_frame_info(r); s != 0) return s;
  uint32_t reply[2] = {0, 0};
  // A stopped decoder is started by its first step, so the flag is set below once the step
  // succeeds and the next step takes the other opcode.
  const uint32_t opcode = r.instance->decoding ? VDC_PLAY_NEXT_PICTURE : VDC_SINGLE_STEP_START;
  // The wait runs without the lock, so other calls are not held up for the whole timeout. On
  // failure the stored picture stays cleared.
  if (const int s = Vdc_SendReceive(r, opcode, 0, reply, 2, static_cast<int32_t>(timeout_ms)); s != 0) return s;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  r.instance->decoding = 1;
  r.instance->frame = VdcDecodeFrameInfo(reply[0], reply[1]);
  return HWL_OK;
}

int HwlVdc_StepFrame(HWL_HANDLE handle) { return HwlVdc_StepFrameTimed(handle, kStepTimeoutMs); }

int HwlVdc_StepFrameAsync(HWL_HANDLE handle, uint32_t timeout_ms, HwlVdcCallback callback, void* cookie) {
  if (!callback) return HwlVdc_StepFrameTimed(handle, timeout_ms);
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  r.instance->frame = kVdcNoFrame;
  // The report is collected before the step is sent, since a quick answer could otherwise arrive
  // with nothing set up to receive it. The lock is held from here until the callback is stored.
  if (const int s = Vdc_Collect(r, VDC_STEP_DONE_REPORT); s != 0) return s;
  const uint32_t opcode = r.instance->decoding ? VDC_PLAY_NEXT_PICTURE_ASYNC : VDC_SINGLE_STEP_START_ASYNC;
  if (const int s = Vdc_Send(r, opcode); s != 0) return s;
  r.instance->decoding = 1;
  Vdc_StoreCallback(r, VDC_STEP_DONE_REPORT, callback, cookie);
  return HWL_OK;
}

int HwlVdc_SetTrickPlayList(HWL_HANDLE handle, uint32_t current, uint32_t mode, uint32_t count,
                            const HwlVdcTrickEntry* entries) {
  if (!entries) return HWL_ERROR_NULL_POINTER;
  VdcRecords r;
  if (const int s = ready(handle, &r); s != 0) return s;
  if (mode > 2) return HWL_ERROR_BAD_PARAMETER;
  const uint32_t n = r.instance->buffer_count;
  if (current >= n) return HWL_ERROR_VDC_RANGE;
  // The payload holds 31 words of two entries each: a longer list is
  // refused rather than overflowing the message.
  if (count > kVdcMaxTrickEntries) return HWL_ERROR_VDC_RANGE;
  // Every index is checked before any packing, because the 4-bit masks below would silently turn
  // an index such as 17 into 1.
  for (uint32_t e = 0; e < count; ++e) {
    for (uint32_t k = 0; k < 3; ++k) {
      if (entries[e].index[k] >= n) return HWL_ERROR_VDC_RANGE;
    }
  }
  uint32_t words[31] = {};
  // Two entries share a word, so 3 entries take 2 words. An empty list still sends one word, which
  // carries only the current index and the mode.
  const uint32_t used = count ? (count + 1) / 2 : 1;
  for (uint32_t e = 0; e < count; ++e) {
    const uint32_t* i = entries[e].index;
    uint32_t& w = words[e / 2];
    // An even entry fills bits 12-23 and an odd one bits 0-11. Bit 31 marks a word with two
    // entries, and bit 30 a word whose single entry ends the list.
    if (e % 2 == 0) {
      w |= (i[0] & 0xF) << 20 | (i[1] & 0xF) << 16 | (i[2] & 0xF) << 12 | (e + 1 == count ? 1u << 30 : 0u);
    } else {
      w |= (i[0] & 0xF) << 8 | (i[1] & 0xF) << 4 | (i[2] & 0xF) | 1u << 31;
    }
  }
  // Bits 24-29 of the first word are left free by the entries. Current 1, mode 2 and the entries
  // {0,1,2} and {3,4,5} give 0xA1012345; with the first entry alone the word is 0x61012000.
  words[0] |= (current & 0xF) << 24 | (mode & 3) << 28;
  return Vdc_SendWords(r, VDC_TRICK_PLAY, words, used);
}

int HwlVdc_QueryDynamic(HWL_HANDLE handle, uint32_t selector, uint32_t* out) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!out) return HWL_ERROR_NULL_POINTER;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  // Selector 2 is answered from the stored picture without asking the firmware, so it shows what
  // the last lock or step left there. The lock keeps the five words from one picture.
  if (selector == 2) {
    VyrCoreMutexGuard lock;
    if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
    const HwlVdcFrameInfo& f = r.instance->frame;
    out[0] = f.code;
    out[1] = f.word;
    out[2] = f.buffer_index;
    out[3] = f.width;
    out[4] = f.height;
    return HWL_OK;
  }
  // The caller's array must hold six words for selector 3 and five for the others.
  return Vdc_SendReceive(r, VDC_QUERY_DYNAMIC, selector, out, selector == 3 ? 6 : 5, kQueryTimeoutMs);
}

// Gives 1 when the last word of selector 3's answer is zero and 0 otherwise. The pointer is tested
// before query3 so that a null pointer is reported ahead of a power-down.
int HwlVdc_GetDynamicFlag(HWL_HANDLE handle, int* out) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!out) return HWL_ERROR_NULL_POINTER;
  uint32_t reply[6] = {};
  if (const int s = query3(handle, reply); s != 0) return s;
  *out = reply[5] == 0 ? 1 : 0;
  return HWL_OK;
}

int HwlVdc_GetDynamicWord(HWL_HANDLE handle, int* out) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!out) return HWL_ERROR_NULL_POINTER;
  uint32_t reply[6] = {};
  if (const int s = query3(handle, reply); s != 0) return s;
  *out = static_cast<int>(reply[1]);
  return HWL_OK;
}

// Both words come from a single answer, so they belong to the same moment; two separate queries
// could mix states.
int HwlVdc_GetDynamicPair(HWL_HANDLE handle, uint32_t out[2]) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!out) return HWL_ERROR_NULL_POINTER;
  uint32_t reply[6] = {};
  if (const int s = query3(handle, reply); s != 0) return s;
  out[0] = reply[2];
  out[1] = reply[3];
  return HWL_OK;
}

int HwlVdc_GetPesHeaderFlags(HWL_HANDLE handle, int* out) {
  if (!out) return HWL_ERROR_NULL_POINTER;
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  uint32_t name = 0;
  if (HwlVdc_GetInstanceName(handle, &name) != 0 || (name > 3 && name != 8)) {
    VDC_PRINT(3, "HwlVdc_GetPesHeaderFlags: Invalid VDC name\n");
    return HWL_ERROR_INVALID_NAME;
  }
  *out = static_cast<int>(VyrCore_ReadReg32(static_cast<int>(r.instance->chip), kPesHeaderFlagsReg));
  return HWL_OK;
}

int HwlVdc_WriteData(HWL_HANDLE handle, const uint32_t* words, uint32_t bytes) {
  if (!words) return HWL_ERROR_NULL_POINTER;
  if (bytes == 0 || bytes % 4) return HWL_ERROR_BAD_PARAMETER;
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  // Clears bit 8 of the control register and writes the other bits back as read, before the first
  // word reaches the port.
  VyrCore_WriteReg32(0, kDataControlReg, VyrCore_ReadReg32(0, kDataControlReg) & ~(1u << 8));
  // The port address stays fixed while the words go out in order. Each is byte-swapped, so
  // 0x11223344 is written as 0x44332211.
  for (uint32_t k = 0; k < bytes / 4; ++k) VyrCore_WriteReg32(0, kDataPortReg, __builtin_bswap32(words[k]));
  r.instance->data_bytes += bytes;
  return HWL_OK;
}

// Arguments are checked as in HwlVdc_WriteData, but a valid request still ends in
// HWL_ERROR_VDC_UNSUPPORTED with the buffer untouched.
int HwlVdc_ReadData(HWL_HANDLE handle, void* buffer, uint32_t bytes) {
  if (!buffer) return HWL_ERROR_NULL_POINTER;
  if (bytes == 0 || bytes % 4) return HWL_ERROR_BAD_PARAMETER;
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  return HWL_ERROR_VDC_UNSUPPORTED;
}
