// The secondary display's VBI insertion queues (producer side of the ring
// protocol; the kernel's notices move the read positions), VBI
// pass-through, and the line-buffer and encoder set-ups they need.
#include "tvapp/chiplib/display/periphery/disp_vbi.h"

#include <cstring>

#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

constexpr uint32_t kNoticeMask = 0x13FFFE0;
constexpr uint32_t kKinds1 = 1u << kDispKindNtsc;
constexpr uint32_t kKinds23 = 1u << kDispKindPal | 1u << kDispKindPalB;

struct QueueSpec {
  uint32_t size;
  uint32_t data_size;
  uint32_t kinds;  // bit per mode kind
  uint32_t line;   // the line the queue inserts on (0: none)
};
// clang-format off
constexpr QueueSpec kQueue[kDispVbiQueues] = {
    {4096, 0, kKinds1, 21},      {4096, 0, kKinds1, 284}, {4096, 0, kKinds1, 20}, {4096, 0, kKinds23, 23},
    {16384, 14336, kKinds1, 0},  {16384, 14336, kKinds23, 0}, {4096, 1024, kKinds23, 0},
};
// clang-format on

DispVbiQueue& queue_of(DispState* st, uint32_t n) { return st->vbi_queue[kDispVbiQueueSlot[n]]; }
DispVbiBuffer* data_of(DispState* st, uint32_t n) { return n >= 4 ? &st->vbi_buffer[n - 4] : nullptr; }

bool mode_of_kinds(const DispState* st, uint32_t kinds) {
  return (kinds >> DispModeKindOf(DispModeWord(st->mode_index)) & 1) != 0;
}

bool holds_unread(DispState* st, uint32_t n) {
  const DispVbiQueue& q = queue_of(st, n);
  return q.read_position != q.write_position;
}

// The kernel's read-position notice of queue n: the bytes it consumed.
template <uint32_t n>
void read_position_notice(void* cookie, uint32_t, uint32_t* payload) {
  DispInstance* instance = Disp_ValidateHandle(cookie);
  if (!instance || !payload) return;
  DispMutexGuard lock(instance);
  DispVbiQueue& q = queue_of(instance->state, n);
  if (q.size == 0) return;
  q.read_position = (q.read_position + payload[0]) % q.size;
}
constexpr HwlCollectCallback kNotice[kDispVbiQueues] = {
    read_position_notice<0>, read_position_notice<1>, read_position_notice<2>, read_position_notice<3>,
    read_position_notice<4>, read_position_notice<5>, read_position_notice<6>,
};

uint32_t notice_word(uint32_t n) { return DispMessageWord(HWL_DISPLAY_1, n + 3, 0, false); }

void free_queue_buffers(DispState* st, uint32_t n) {
  DispVbiQueue& q = queue_of(st, n);
  if (q.cpu_address) VyrCore_VideoMemFree(static_cast<int>(st->chip), reinterpret_cast<void*>(q.cpu_address));
  q = DispVbiQueue{};
  if (DispVbiBuffer* d = data_of(st, n)) {
    if (d->cpu_address) VyrCore_VideoMemFree(static_cast<int>(st->chip), reinterpret_cast<void*>(d->cpu_address));
    *d = DispVbiBuffer{};
  }
}

// The queue's buffers, kernel configuration and notice, at its first use
// in the process: 0 or 9.
int allocate_queue(DispInstance* instance, uint32_t n) {
  DispState* st = instance->state;
  HWLFramex* frame = instance->context->frame;
  const int chip = static_cast<int>(st->chip);
  DispVbiQueue& q = queue_of(st, n);
  uint32_t offset = 0;
  void* cpu = VyrCore_VideoMemAlloc(chip, &frame->channel, kQueue[n].size, 4, &offset, 1);
  if (!cpu) return HWL_ERROR_OUT_OF_RESOURCE;
  VyrCore_VideoMemSetName(cpu, "Video Memory buffer");
  q = {kQueue[n].size, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cpu)), offset, 0, 0};
  uint32_t data_physical = 0;
  if (DispVbiBuffer* d = data_of(st, n)) {
    uint32_t data_offset = 0;
    void* data = VyrCore_VideoMemAlloc(chip, &frame->channel, kQueue[n].data_size, 128, &data_offset, 1);
    if (!data) {
      free_queue_buffers(st, n);
      return HWL_ERROR_OUT_OF_RESOURCE;
    }
    VyrCore_VideoMemSetName(data, "Video Memory buffer");
    *d = {kQueue[n].data_size, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)), data_offset};
    data_physical = data_offset;
  }
  const uint32_t config[3] = {q.physical_address, q.size, data_physical};
  FwHki_Send(instance->context, DispMessageWord(st->display, DISP_HKI_CONFIG_VBI_ENCODER + n, 3, true), config);
  FwHki_CollectEnable(instance->context, notice_word(n), kNoticeMask, kNotice[n], instance);
  instance->queue_flags |= kDispVbiQueueFlag[n];
  return HWL_OK;
}

void copy_into_ring(DispVbiQueue& q, uint32_t at, const uint8_t* bytes, uint32_t length) {
  uint8_t* ring = reinterpret_cast<uint8_t*>(q.cpu_address);
  for (uint32_t i = 0; i < length; ++i) ring[(at + i) % q.size] = bytes[i];
}

// Writes one entry at the write position: 0, 6 for an entry larger than
// the queue, 23 when it does not fit into the free space.
int write_entry(DispVbiQueue& q, uint32_t header, const uint8_t* data, uint32_t count, uint32_t* entry_size) {
  const uint32_t entry = (count + 8 + 3) & ~3u;
  if (q.size < entry) return HWL_ERROR_BAD_SIZE;
  uint32_t free_space = q.read_position - q.write_position;
  if (q.write_position >= q.read_position) free_space += q.size;
  if (entry >= free_space) return HWL_DISP_ERROR_BUSY;
  uint8_t words[8];
  std::memcpy(words, &header, 4);
  std::memcpy(words + 4, &count, 4);
  copy_into_ring(q, q.write_position, words, 8);
  copy_into_ring(q, q.write_position + 8, data, count);
  q.write_position = (q.write_position + entry) % q.size;
  *entry_size = entry;
  return HWL_OK;
}

bool window_holds(uint32_t first, uint32_t last, uint32_t line) { return line >= first && line <= last; }

// The line check of queues 0 to 3 while pass-through runs.
int check_pass_through_line(DispInstance* instance, uint32_t n) {
  if (!instance->state->vbi_pass_state) return HWL_OK;
  uint32_t f1a = 0, f1b = 0, f2a = 0, f2b = 0;
  if (Disp_ReadVbiWindow(instance, &f1a, &f1b, &f2a, &f2b, 1) != HWL_OK) return HWL_DISP_ERROR_BAD_SELECTOR;
  const uint32_t line = kQueue[n].line - 1;  // the window counts lines from 0
  const bool taken = kQueue[n].line == 284 ? window_holds(f2a, f2b, line) : window_holds(f1a, f1b, line);
  return taken ? HWL_DISP_ERROR_BAD_SELECTOR : HWL_OK;
}

// Queue 5: every named line inside the insertion window of its field, at
// most 43 bytes a line.
int check_line_packets(DispInstance* instance, uint32_t bytes, uint32_t line_word) {
  uint32_t f1a = 0, f1b = 0, f2a = 0, f2b = 0;
  if (Disp_ReadVbiWindow(instance, &f1a, &f1b, &f2a, &f2b, 0) != HWL_OK) return HWL_DISP_ERROR_BAD_SELECTOR;
  const bool field2 = (line_word & 0x80000000u) != 0;
  uint32_t lines = 0;
  for (uint32_t bit = 6; bit <= 22; ++bit) {
    if (!(line_word >> bit & 1)) continue;
    const uint32_t line = bit - 1;
    if (!(field2 ? window_holds(f2a, f2b, line) : window_holds(f1a, f1b, line))) return HWL_DISP_ERROR_BAD_SELECTOR;
    ++lines;
  }
  return bytes > 43 * lines ? HWL_ERROR_BAD_SIZE : HWL_OK;
}

int queue_send(HWL_HANDLE handle, uint32_t n, const uint8_t* data, uint32_t count, uint32_t header, bool display2_only,
               uint32_t line_word = 0) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  DispState* st = instance->state;
  if (display2_only && st->display != HWL_DISPLAY_1) return HWL_ERROR_NOT_ON_DISPLAY;
  if (count && !data) return HWL_ERROR_NULL_POINTER;
  if (n <= 3 && !mode_of_kinds(st, kQueue[n].kinds)) return HWL_DISP_ERROR_NOT_IN_MODE;
  DispMutexGuard lock(instance);
  if (n > 3 && !mode_of_kinds(st, kQueue[n].kinds)) return HWL_DISP_ERROR_NOT_IN_MODE;
  if (!(instance->queue_flags & kDispVbiQueueFlag[n])) {
    const int r = allocate_queue(instance, n);
    if (r != HWL_OK) return r;
  }
  DispVbiQueue& q = queue_of(st, n);
  if (n <= 3) {
    const int r = check_pass_through_line(instance, n);
    if (r != HWL_OK) return r;
  } else if (n == 4) {
    Disp_SetupVbiDataInsertion(instance, kDispVbiQueueFlag[4]);
  } else {
    const uint32_t other = n == 5 ? 6 : 5;
    if (st->vbi_pass_state || holds_unread(st, other)) return HWL_ERROR_NOT_ON_DISPLAY;
    if (q.read_position == q.write_position) {
      const int r = Disp_SetupVbiDataInsertion(instance, kDispVbiQueueFlag[n]);
      if (n == 6 && r != HWL_OK) return r;
    }
    if (n == 5) {
      const int r = check_line_packets(instance, count, line_word);
      if (r != HWL_OK) return r;
    }
  }
  uint32_t entry = 0;
  const int r = write_entry(q, header, data, count, &entry);
  if (r != HWL_OK) return r;
  return FwHki_Send(instance->context, DispMessageWord(st->display, DISP_HKI_SET_VBI_ENCODER + n, 1, true), &entry);
}

int block_send(HWL_HANDLE handle, const uint8_t* data, uint32_t length, bool reversed) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (!data) return HWL_ERROR_NULL_POINTER;
  if (length != 13) return HWL_ERROR_BAD_SIZE;
  if (instance->state->display != HWL_DISPLAY_1) return HWL_ERROR_NOT_ON_DISPLAY;
  uint8_t block[13];
  for (uint32_t i = 0; i < 13; ++i) {
    uint8_t b = data[i];
    if (reversed) {
      uint8_t r = 0;
      for (int bit = 0; bit < 8; ++bit) r |= static_cast<uint8_t>((b >> bit & 1) << (7 - bit));
      b = r;
    }
    block[i] = b;
  }
  return queue_send(handle, 6, block, 13, 0, true);
}

void write_whole(uint32_t chip, uint32_t offset, uint32_t value) {
  VyrCore_WriteReg32(static_cast<int>(chip), offset, value);
}
void write_bits(uint32_t chip, uint32_t offset, uint32_t low, uint32_t width, uint32_t value) {
  const uint32_t mask = ((1u << width) - 1) << low;
  const uint32_t v = VyrCore_ReadReg32(static_cast<int>(chip), offset);
  VyrCore_WriteReg32(static_cast<int>(chip), offset, (v & ~mask) | ((value << low) & mask));
}

constexpr uint32_t kLineBuffer2 = 0x1B00;

// The common head of the queue-5 and queue-6 set-ups.
struct DataColumn {
  uint32_t first_line, h_start, last_line, h_end, line_count;
  uint32_t reg_5c;  // 0: not written
  uint32_t reg_1c7c, reg_1c88, rate;
};

void write_data_column(uint32_t chip, const DataColumn& c) {
  write_whole(chip, 0x6888, 275);
  write_whole(chip, 0x6890, 0);
  write_whole(chip, 0x688C, 0);
  write_whole(chip, 0x6884, 0);
  write_whole(chip, 0x6880, 0);
  write_whole(chip, kLineBuffer2 + 0x68, 0);
  write_bits(chip, kLineBuffer2 + 0x28, 16, 11, c.first_line);
  write_bits(chip, kLineBuffer2 + 0x28, 0, 14, c.h_start);
  write_bits(chip, kLineBuffer2 + 0x2C, 16, 11, c.last_line);
  write_bits(chip, kLineBuffer2 + 0x2C, 0, 14, c.h_end);
  write_bits(chip, kLineBuffer2 + 0x54, 16, 11, c.line_count);
  write_bits(chip, kLineBuffer2 + 0x54, 0, 12, 752);
  write_whole(chip, kLineBuffer2 + 0x50, 0);
  if (c.reg_5c) write_whole(chip, kLineBuffer2 + 0x5C, c.reg_5c);
  write_whole(chip, 0x1C7C, c.reg_1c7c);
  write_whole(chip, 0x1C88, c.reg_1c88);
  write_bits(chip, 0x1CA0, 16, 9, 256);
  write_bits(chip, 0x1CB4, 16, 4, 4);
  write_bits(chip, 0x1CB4, 20, 4, 0);
  write_bits(chip, 0x1CB4, 24, 1, 1);
  write_whole(chip, kLineBuffer2 + 0x58, c.rate);
  write_whole(chip, kLineBuffer2 + 0x38, 0x300);
}

int program_stored_window(DispInstance* instance) {
  const DispState* st = instance->state;
  return Disp_ProgramVbiPassWindow(st->mode_index, st->display, st->vbi_window[0], st->vbi_window[1], st->vbi_window[2],
                                   st->vbi_window[3]);
}

void store_window(DispState* st, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  st->vbi_window[0] = a;
  st->vbi_window[1] = b;
  st->vbi_window[2] = c;
  st->vbi_window[3] = d;
}

}  // namespace

// ---- Queue entries ------------------------------------------------------------------------------

int HwlDisp_SendCcField1(HWL_HANDLE handle, const uint8_t* data, uint32_t pairs) {
  return queue_send(handle, 0, data, 2 * pairs, 0, true);
}
int HwlDisp_SendCcField2(HWL_HANDLE handle, const uint8_t* data, uint32_t pairs) {
  return queue_send(handle, 1, data, 2 * pairs, 0, true);
}
int HwlDisp_GetCcUnread(HWL_HANDLE handle, uint32_t* bytes) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (!bytes) return HWL_ERROR_NULL_POINTER;
  DispMutexGuard lock(instance);
  uint32_t unread = 0;
  for (uint32_t n = 0; n < 2; ++n) {
    const DispVbiQueue& q = queue_of(instance->state, n);
    if (q.size) unread += (q.write_position + q.size - q.read_position) % q.size;
  }
  *bytes = unread;
  return HWL_OK;
}
int HwlDisp_SendLine20Data(HWL_HANDLE handle, const uint8_t* data, uint32_t words) {
  return queue_send(handle, 2, data, 4 * words, 0, true);
}
int HwlDisp_SendLine23Data(HWL_HANDLE handle, const uint8_t* data, uint32_t pairs) {
  return queue_send(handle, 3, data, 2 * pairs, 0, true);
}
int HwlDisp_SendVbiPacket(HWL_HANDLE handle, const uint8_t* data, uint32_t bytes, uint32_t header) {
  return queue_send(handle, 4, data, bytes, header, false);
}
int HwlDisp_SendVbiLinePackets(HWL_HANDLE handle, const uint8_t* data, uint32_t bytes, uint32_t line_word) {
  if (!Disp_ValidateHandle(handle)) return HWL_ERROR_INVALID_HANDLE;
  if (bytes % 43 != 0) return HWL_ERROR_BAD_SIZE;
  return queue_send(handle, 5, data, bytes, line_word, true, line_word);
}
int HwlDisp_SendVbiBlock(HWL_HANDLE handle, const uint8_t* data, uint32_t length) {
  return block_send(handle, data, length, false);
}
int HwlDisp_SendVbiBlockReversed(HWL_HANDLE handle, const uint8_t* data, uint32_t length) {
  return block_send(handle, data, length, true);
}

int HwlDisp_FlushVbiQueue(HWL_HANDLE handle, uint32_t mask) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  DispState* st = instance->state;
  if (st->display != HWL_DISPLAY_1) return HWL_OK;
  DispMutexGuard lock(instance);
  uint32_t flushed = 0;
  for (uint32_t n = 0; n < kDispVbiQueues; ++n) {
    const uint32_t flag = kDispVbiQueueFlag[n];
    if (!(mask & flag) || !(instance->queue_flags & flag)) continue;
    FwHki_Send(instance->context, DispMessageWord(st->display, DISP_HKI_FLUSH_VBI_ENCODER + n, 0, false), nullptr);
    DispVbiQueue& q = queue_of(st, n);
    q.read_position = 0;
    q.write_position = 0;
    flushed |= flag;
  }
  Disp_ClearVbiEncoderData(instance, flushed & 0x0F);
  return HWL_OK;
}

int Disp_ReleaseVbiQueues(DispInstance* instance) {
  DispState* st = instance->state;
  // The state may be closed already (its display word cleared): the
  // instance's place in the process record names the display.
  const uint32_t display =
      instance == &Disp_ProcessData(instance->context)->instance[0] ? HWL_DISPLAY_0 : HWL_DISPLAY_1;
  for (uint32_t n = 0; n < kDispVbiQueues; ++n) {
    if (!(instance->queue_flags & kDispVbiQueueFlag[n])) continue;
    FwHki_CollectDisable(instance->context, notice_word(n));
    const uint32_t zero[3] = {0, 0, 0};
    FwHki_Send(instance->context, DispMessageWord(display, DISP_HKI_CONFIG_VBI_ENCODER + n, 3, true), zero);
    free_queue_buffers(st, n);
  }
  instance->queue_flags = 0;
  return HWL_OK;
}

// ---- Pass-through entries -----------------------------------------------------------------------

int HwlDisp_SetVbiPassthru(HWL_HANDLE handle, uint32_t enable, uint32_t format) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  DispState* st = instance->state;
  if (st->capture == 0 || st->capture == 0xFFFFFFFFu) return HWL_ERROR_NOT_CONNECTED;
  if (st->display != HWL_DISPLAY_1) return HWL_ERROR_NOT_ON_DISPLAY;
  if (enable == 1 && mode_of_kinds(st, kKinds1 | kKinds23)) HwlDisp_FlushVbiQueue(handle, HWL_DISP_VBI_ALL);
  DispMutexGuard lock(instance);
  const uint32_t m = st->mode_index;
  if (!(m == 38 || m == 43 || (m >= 54 && m <= 77) || m == 112)) return HWL_DISP_ERROR_NOT_IN_MODE;
  const int r =
      FwHki_Send(instance->context, DispMessageWord(st->display, DISP_HKI_VBI_PASS_THROUGH, enable, false), nullptr);
  if (r != HWL_OK) return r;
  return Disp_SetVbiPassThrough(instance, enable, format);
}

int HwlDisp_GetVbiPassthru(HWL_HANDLE handle, uint32_t* state) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (instance->state->display != HWL_DISPLAY_1) return HWL_ERROR_NOT_ON_DISPLAY;
  if (!state) return HWL_ERROR_NULL_POINTER;
  *state = instance->state->vbi_pass_state;
  return HWL_OK;
}

int HwlDisp_SetVbiSetting(HWL_HANDLE handle, uint32_t type, uint32_t value) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  DispState* st = instance->state;
  if (st->display != HWL_DISPLAY_1) return HWL_ERROR_NOT_ON_DISPLAY;
  if (st->vbi_pass_state) return HWL_ERROR_STILL_STREAMING;
  uint32_t* words = st->vbi_pass_settings;
  switch (type) {
    case 0: words[1] = value; return HWL_OK;
    case 2: words[2] = value; return HWL_OK;
    case 4:
      words[3] = value;
      words[4] = 0;
      return HWL_OK;
    case 6:
      if (value % 128 != 0) return HWL_ERROR_BAD_PARAMETER;
      words[0] = value;
      return HWL_OK;
    default: return HWL_ERROR_BAD_PARAMETER;
  }
}

int HwlDisp_GetVbiSetting(HWL_HANDLE handle, uint32_t type, uint32_t* value) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  const DispState* st = instance->state;
  if (st->display != HWL_DISPLAY_1) return HWL_ERROR_NOT_ON_DISPLAY;
  if (!value) return HWL_ERROR_NULL_POINTER;
  switch (type) {
    case 1: *value = st->vbi_pass_settings[1]; return HWL_OK;
    case 3: *value = st->vbi_pass_settings[2]; return HWL_OK;
    case 5: *value = st->vbi_pass_settings[3]; return HWL_OK;
    case 7: *value = st->vbi_pass_settings[0]; return HWL_OK;
    default: return HWL_ERROR_BAD_PARAMETER;
  }
}

int HwlDisp_SetVbiParams(HWL_HANDLE handle, const uint32_t* params) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  DispState* st = instance->state;
  if (st->display != HWL_DISPLAY_1) return HWL_ERROR_NOT_ON_DISPLAY;
  if (!params) return HWL_ERROR_NULL_POINTER;
  DispMutexGuard lock(instance);
  store_window(st, params[0], params[1], params[2], params[3]);
  return Disp_ApplyVbiWindow(instance);
}

int HwlDisp_GetVbiWindow(HWL_HANDLE handle, uint32_t* window) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (instance->state->display != HWL_DISPLAY_1) return HWL_ERROR_NOT_ON_DISPLAY;
  if (!window) return HWL_ERROR_NULL_POINTER;
  DispMutexGuard lock(instance);
  return Disp_ReadVbiWindow(instance, &window[0], &window[1], &window[2], &window[3], 1);
}

// ---- Set-ups --------------------------------------------------------------------------------------

int Disp_SetupVbiDataInsertion(DispInstance* instance, uint32_t queue_flag) {
  DispState* st = instance->state;
  if (st->display != HWL_DISPLAY_1) return HWL_OK;
  const uint32_t chip = st->chip;
  switch (queue_flag) {
    case 0x20:
      write_whole(chip, kLineBuffer2 + 0x2C, 0x290A62);
      write_whole(chip, kLineBuffer2 + 0x28, 0x100192);
      write_whole(chip, kLineBuffer2 + 0x54, 0xC0249);
      write_whole(chip, kLineBuffer2 + 0x50, 0);
      write_bits(chip, 0x1CB4, 16, 4, 5);
      write_bits(chip, 0x1CB4, 20, 4, 7);
      write_bits(chip, 0x1CB4, 24, 1, 1);
      write_whole(chip, kLineBuffer2 + 0x58, 0x2220444);
      write_whole(chip, kLineBuffer2 + 0x38, 0x300);
      write_bits(chip, dispreg::SD1_MAIN_CNTL, 11, 1, 1);
      write_whole(chip, kLineBuffer2 + 0x68, 4);
      write_whole(chip, 0x1AA0, 256);
      return HWL_OK;
    case 0x10:
      write_data_column(chip, {10, 481, 43, 3365, 16, 0, 0xD3801F4, 0xD3801F4, 0x216042C});
      store_window(st, 5, 21, Disp_VbiFieldLineToField2(0, 5), Disp_VbiFieldLineToField2(0, 21));
      program_stored_window(instance);
      write_bits(chip, dispreg::SD1_MAIN_CNTL, 11, 1, 1);
      return HWL_OK;
    case 0x40: {
      write_data_column(chip, {30, 609, 31, 3275, 0, 0x2000000, 0xCDE0273, 0xD090273, 0x2410483});
      store_window(st, 15, 15, 328, 328);
      switch (program_stored_window(instance)) {
        case 3: write_bits(chip, dispreg::SD1_MAIN_CNTL, 11, 1, 0); return HWL_ERROR_OUT_OF_RESOURCE;
        case 4: write_bits(chip, dispreg::SD1_MAIN_CNTL, 11, 1, 1); return HWL_OK;
        case 2: return HWL_OK;
        default: return HWL_ERROR_BAD_PARAMETER;
      }
    }
    default: return HWL_ERROR_BAD_PARAMETER;
  }
}

int Disp_ClearVbiEncoderData(DispInstance* instance, uint32_t mask) {
  const DispState* st = instance->state;
  const int chip = static_cast<int>(st->chip);
  const uint32_t base = st->display == HWL_DISPLAY_0 ? 0x14D0 : 0x1CD0;
  for (uint32_t n = 0; n < 4; ++n) {
    if (!(mask >> n & 1)) continue;
    const uint32_t reg = base + 4 * n;
    VyrCore_WriteReg32(chip, reg, VyrCore_ReadReg32(chip, reg) | 1u << 24);
    const uint64_t start = VyrCore_GetTimeCs();
    while (!(VyrCore_ReadReg32(chip, reg) & 1u << 25) && VyrCore_GetTimeCs() - start <= 100) {
    }
    if (n == 2) VyrCore_WriteReg32(chip, reg, VyrCore_ReadReg32(chip, reg) & ~(1u << 30));
    VyrCore_WriteReg32(chip, reg, VyrCore_ReadReg32(chip, reg) & ~(1u << 31));
  }
  return HWL_OK;
}

int Disp_LoadVbiLineConfig(DispInstance* instance, uint32_t mode) {
  DispState* st = instance->state;
  Disp_StopVbiPassThrough(st->display);
  st->vbi_pass_state = 0;
  DispVbiLineGeometry g{};
  g.Pitch = -1;
  Disp_GetVbiLineGeometry(mode, &g);
  if (g.Pitch == -1) return HWL_OK;  // no geometry for the mode
  uint32_t* w = st->vbi_pass_settings;
  w[0] = static_cast<uint32_t>(g.Pitch);
  w[1] = static_cast<uint32_t>(g.FirstSample);
  w[2] = static_cast<uint32_t>(g.Samples);
  w[3] = static_cast<uint32_t>(g.HStartSamples);
  w[4] = static_cast<uint32_t>(g.HStartClocks);
  return HWL_OK;
}

int Disp_SetVbiPassThrough(DispInstance* instance, uint32_t enable, uint32_t format) {
  DispState* st = instance->state;
  const uint32_t display = st->display;
  if (enable == 0) {
    Disp_StopVbiPassThrough(display);
    st->vbi_pass_state = 0;
    return HWL_OK;
  }
  const uint32_t* w = st->vbi_pass_settings;
  DispVbiLineGeometry g{
      static_cast<int32_t>(w[0]), static_cast<int32_t>(w[1]), static_cast<int32_t>(w[2]), static_cast<int32_t>(w[3]), 0,
      static_cast<int32_t>(w[4])};
  const uint32_t m = st->mode_index;
  DispVbiWindowRecord window{};
  if (m == 38 || (m >= 54 && m <= 57) || m == 112) {
    Disp_SetupVbiLineWindow525(&window, format, &g, m);
  } else if (m == 43 || (m >= 58 && m <= 77)) {
    Disp_SetupVbiLineWindow625(&window, format, &g, m);
  } else {
    return HWL_ERROR_BAD_PARAMETER;
  }
  Disp_SetupVbiLineBuffer(display, &window);
  Disp_ProgramVbiLineBuffer(display, &window);
  DispVbiPassLines lines{};
  Disp_GetVbiPassThroughLines(m, &lines, &g);
  if (Disp_SetupVbiPassThrough(0, display, &lines) != 2) return HWL_ERROR_OUT_OF_RESOURCE;
  store_window(st, lines.Field1First, lines.Field1Last, lines.Field2First, lines.Field2Last);
  const int answer = program_stored_window(instance);
  if (answer == 4) {
    Disp_StartVbiPassThrough(display);
  } else if (answer != 2) {
    return HWL_ERROR_BAD_PARAMETER;
  }
  st->vbi_pass_state = enable;
  return HWL_OK;
}

int Disp_ApplyVbiWindow(DispInstance* instance) {
  const int answer = program_stored_window(instance);
  if (answer == 4) {
    Disp_StartVbiPassThrough(instance->state->display);
    return HWL_OK;
  }
  return answer == 2 ? HWL_OK : HWL_ERROR_OUT_OF_RESOURCE;
}

int Disp_ReadVbiWindow(DispInstance* instance, uint32_t* f1_first, uint32_t* f1_last, uint32_t* f2_first,
                       uint32_t* f2_last, uint32_t selector) {
  const DispState* st = instance->state;
  return Disp_ReadVbiPassWindow(st->mode_index, st->display, f1_first, f1_last, f2_first, f2_last, selector) == 2
             ? HWL_OK
             : HWL_DISP_ERROR_NOT_IN_MODE;
}
