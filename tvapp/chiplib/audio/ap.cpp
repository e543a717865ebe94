// The audio processor: instances across processes, links to the mixers,
// outputs and the stream interface, stream types and PCM resolution, start
// and stop, channel mode and block power.
#include "tvapp/chiplib/audio/ap.h"

#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/audio/ar_routing.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/audio/spdif.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

constexpr uint32_t kModule = HWL_AP;
// FIFO failures during start and stop are printed under this module and not under the processor's
// own.
constexpr uint32_t kFifoModule = 5;
constexpr uint32_t kNameModule = 6;  // the name query prints as module 6
constexpr uint32_t kChips = 4;
// The FIFO that brings in the stream interface's data. The primary processor runs it in addition
// to the FIFO looked up for its own instance.
constexpr uint32_t kInputFifo2 = 6;

using View = HwlAudioView<ApHandle, ApProcessArea, ApSharedRecord>;

// Prints at level 3 and hands the code back, so a refusal fits in one return. The text goes
// through "%s", so a percent sign in it would not be read as a format.
int fail(int code, const char* text) {
  Hwl_DebugPrint(kModule, 3, "%s", text);
  return code;
}

// Accepted names are consecutive and are used as `name - 1` to index the handles and link targets,
// so this check must come before any such access.
bool valid_name(uint32_t name) { return name >= HWL_AP_SPDIF && name <= HWL_AP_SECONDARY; }

// The handle check of every entry but Open.
int view_of(HWL_HANDLE h, View* out) {
  // The type word is compared before the context is followed. Closing a handle zeroes that word
  // through the callback given to HwlAudioHandleClose, so a stale pointer into the process area
  // stops here. `out` is filled on success only.
  auto* handle = static_cast<ApHandle*>(h);
  if (!handle || handle->type_word != HwlTypeWord(HWL_AP) || !handle->head.context || !handle->head.context->frame) {
    return fail(HWL_ERROR_INVALID_HANDLE, "Ap_GetContexts: Invalid process instance\n");
  }
  const uint32_t name = handle->head.name;
  if (!valid_name(name)) return fail(HWL_ERROR_INVALID_NAME, "Ap_GetContexts: Invalid name\n");
  *out = HwlAudioViewOf(handle, handle->head.context, name, Ap_ProcessArea, Ap_SharedRecord);
  return HWL_OK;
}

uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void wr(uint32_t chip, uint32_t reg, uint32_t value) { VyrCore_WriteReg32(static_cast<int>(chip), reg, value); }
// Replaces the masked bits and keeps the rest; bits of `value` outside the mask are dropped. With
// mask 0x20100 and value 0x100, bit 8 is set and bit 17 cleared.
void masked(uint32_t chip, uint32_t reg, uint32_t mask, uint32_t value) {
  wr(chip, reg, (rd(chip, reg) & ~mask) | (value & mask));
}
bool bit(uint32_t chip, uint32_t reg, uint32_t b) { return (rd(chip, reg) >> b) & 1u; }

uint32_t power_mask(uint32_t name) { return name == HWL_AP_SECONDARY ? 0x404u : 0x4u; }
// The S/PDIF and primary instances share path 0; the secondary one has path 1 to itself.
uint32_t path_of(uint32_t name) { return name == HWL_AP_SECONDARY ? 1u : 0u; }
// Two bits per instance, side by side: name 2 has bits 2 and 3.
uint32_t res_shift(uint32_t name) { return 2 * (name - 1); }

// The targets of this process's links, by chip, name and link bit, so that
// the chip's last close can route off what the record still holds.
HWL_HANDLE g_targets[kChips][3][kApLinkBits];

// Takes exactly one set bit: 0x8 gives 3. Zero or a combination gives kApLinkBits, which callers
// treat as no index.
uint32_t bit_index(uint32_t link) {
  for (uint32_t i = 0; i < kApLinkBits; ++i) {
    if (link == 1u << i) return i;
  }
  return kApLinkBits;
}

// A chip number beyond the table is skipped without an error. The link itself still works, but the
// last close then finds no target for it.
void remember(uint32_t chip, uint32_t name, uint32_t link, HWL_HANDLE target) {
  const uint32_t i = bit_index(link);
  if (chip < kChips && i < kApLinkBits) g_targets[chip][name - 1][i] = target;
}

// ---- Stream types ----

struct TypeRow {
  // Sets of type bits. A row fits when it shares at least one bit with the requested input and one
  // with the requested output.
  uint32_t input, output;
  // In this pair and the two below, only bits under the mask are changed, and a mask of 0 leaves
  // the register alone.
  uint32_t control_mask, control_value;  // 0x240C
  uint32_t format_mask, format_value;    // 0x2414
  uint32_t path_mask, path_value;        // 0x2404
};

// The order counts, as the first fitting row wins: input 0xC00 with output 0x400 takes the 0x800
// row and not the 0x400 one. The two rows with input 0x400000 are told apart by their output.
constexpr TypeRow kSpdifRows[] = {
    {0x800, 0x400, 0x20100, 0x100, 0x104, 0x104, 0, 0},
    {0x400, 0x400, 0x20100, 0x20000, 0x104, 0, 0, 0},
    {0x400000, 0x400000, 0x20100, 0x20100, 0x104, 0, 0x100000, 0},
    {0x400000, 0x800000, 0x20100, 0x100, 0x104, 0, 0x100000, 0},
    {0x100, 0x800000, 0x20100, 0x20100, 0x1F4, 0x10, 0x100000, 0x100000},
    {0x200, 0x800000, 0x20100, 0x20100, 0x1F4, 0x40, 0x100000, 0x100000},
};
constexpr TypeRow kPrimaryRows[] = {
    {0x800, 0x400, 0x200200, 0x200, 0x104, 0x104, 0, 0},
    {0x400, 0x400, 0x200200, 0x200000, 0x104, 0, 0, 0},
    {0x400000, 0x400000, 0x200200, 0x200200, 0x104, 0, 0x40000, 0},
};
// With this single row, the secondary instance refuses any input or output that lacks bit 0x400.
constexpr TypeRow kSecondaryRows[] = {
    {0x400, 0x400, 0x800400, 0x800000, 0x4008, 0, 0, 0},
};

// Taking the table by reference lets the compiler deduce its length, so the three tables can
// differ in size. No fitting row gives null.
template <size_t N>
const TypeRow* match(const TypeRow (&rows)[N], uint32_t input, uint32_t output) {
  for (const TypeRow& r : rows) {
    if ((r.input & input) && (r.output & output)) return &r;
  }
  return nullptr;
}

// Looks the pair up first and writes afterwards, so a refused combination leaves both the
// registers and the stored types as they were.
int set_stream_type(uint32_t chip, uint32_t name, ApSharedRecord* rec, uint32_t input, uint32_t output) {
  const TypeRow* row = name == HWL_AP_SPDIF     ? match(kSpdifRows, input, output)
                       : name == HWL_AP_PRIMARY ? match(kPrimaryRows, input, output)
                                                : match(kSecondaryRows, input, output);
  if (!row) return fail(HWL_AP_ERROR_STREAM_TYPE, "ApSetStreamType: Invalid stream type\n");
  if (row->control_mask) masked(chip, kApControlReg, row->control_mask, row->control_value);
  if (row->format_mask) masked(chip, kApFormatReg, row->format_mask, row->format_value);
  if (row->path_mask) masked(chip, kApPathReg, row->path_mask, row->path_value);
  const bool pes = (input & HWL_STREAM_PES) != 0;
  // Bit 6 is set in either case, while bit 4 follows the PES flag. Both are under the mask, so a
  // plain stream clears the bit 4 left by an earlier PES stream.
  masked(chip, kApFsControlReg, 0x50, 0x40 | (pes ? 0x10u : 0u));
  masked(chip, kApPathReg, 1u << 26, 0);
  if (pes) {
    // Read after the table's write, so the row's format bits are kept apart from the fields
    // replaced below.
    uint32_t v = rd(chip, kApFormatReg);
    const bool ac3 = (input & HWL_STREAM_AUDIO_AC3) != 0, mpeg = (input & HWL_STREAM_AUDIO_MPEG) != 0;
    const bool program = (input & HWL_STREAM_PROGRAM) != 0;
    if (name != HWL_AP_SECONDARY) {
      // Bits 4-7 and bit 1 are cleared first, or the codec of an earlier stream would stay mixed
      // in. This also overrides what a table row put into bits 4-7. If both codec flags are given,
      // AC3 wins.
      v &= ~(0x2u | 0xF0u);
      if (ac3) v |= 0x10;
      else if (mpeg) v |= 0x40;
      if (program) v |= 0x2;
    } else {
      // The same codec field six bits higher: 0x10 becomes 0x400 and 0x40 becomes 0x1000. The
      // program flag takes two bits here instead of one.
      v &= ~(0x3u | 0x3C00u);
      if (ac3) v |= 0x400;
      else if (mpeg) v |= 0x1000;
      if (program) v |= 0x3;
    }
    wr(chip, kApFormatReg, v);
  }
  // Stored once the registers are set. HwlAp_Start refuses to run while either word is 0, the
  // value a first open leaves.
  rec->input_type = input;
  rec->output_type = output;
  return HWL_OK;
}

// ---- Links ----

// The link bit of a target; 0 for an unlisted component or instance.
uint32_t link_bit(uint32_t component, HWL_HANDLE target) {
  uint32_t name = 0;
  switch (component) {
    case HWL_AM:
      if (Am_GetInstanceName(target, &name) != HWL_OK) return 0;
      return name == HWL_AM_PRIMARY ? kApLinkAmPrimary : name == HWL_AM_SECONDARY ? kApLinkAmSecondary : 0;
    case HWL_I2SO:
      if (I2SO_GetInstanceName(target, &name) != HWL_OK) return 0;
      switch (name) {
        case HWL_I2SO_PRIMARY: return kApLinkI2soPrimary;
        case HWL_I2SO_SECONDARY: return kApLinkI2soSecondary;
        case HWL_I2SO_TERTIARY: return kApLinkI2soTertiary;
        default: return 0;
      }
    case HWL_SPDIF:
      if (HwlSPDIF_GetInstanceName(target, &name) != HWL_OK) return 0;
      return name == HWL_SPDIF_PRIMARY ? kApLinkSpdif : 0;
    // The stream interface is taken as a single target, so the handle is not asked for a name.
    case HWL_SI: return kApLinkSi;
    default: return 0;
  }
}

// Expects the caller to hold the process-area and handle mutexes, as HwlAp_Connect does. Checks
// come first, then the route, then the record, so a failed route leaves no link bit behind.
int link(const View& s, uint32_t component, HWL_HANDLE target) {
  const uint32_t b = link_bit(component, target);
  if (b == 0) return HWL_ERROR_INVALID_TYPE;
  // One answer covers three cases: the link exists already, the S/PDIF instance is asked to feed a
  // secondary mixer or secondary I2S output, or an instance other than the primary asks for the
  // stream interface.
  if ((s.record->links & b) || (s.name == HWL_AP_SPDIF && (b == kApLinkAmSecondary || b == kApLinkI2soSecondary)) ||
      (b == kApLinkSi && s.name != HWL_AP_PRIMARY)) {
    return HWL_ERROR_ALREADY_CONNECTED;
  }
  if (int e = Ar_Connect(s.context, HWL_AP, s.handle, component, target, 1, 0)) return e;
  s.record->links |= b;
  remember(s.chip, s.name, b, target);
  // Tells the mixer who feeds it, so it can note the source and apply its stored stream
  // resolution. The answer is not checked and does not change the result of the link.
  if (component == HWL_AM) AmSetConnect(target, HWL_AP, s.handle, 1);
  return HWL_OK;
}

// Reverses link() in the same order and under the same mutexes. If the route cannot be taken down,
// the bit and the remembered target stay, so the call can be repeated.
int unlink(const View& s, uint32_t component, HWL_HANDLE target) {
  const uint32_t b = link_bit(component, target);
  if (b == 0) return HWL_ERROR_INVALID_TYPE;
  if (!(s.record->links & b)) return HWL_ERROR_NOT_CONNECTED;
  if (int e = Ar_Connect(s.context, HWL_AP, s.handle, component, target, 0, 0)) return e;
  s.record->links &= ~b;
  remember(s.chip, s.name, b, nullptr);
  if (component == HWL_AM) AmSetConnect(target, HWL_AP, s.handle, 0);
  return HWL_OK;
}

// Entry i is the component behind link bit 1 << i, so the order must match the kApLink values.
// unlink() works the bit out again from component and target, and a wrong entry would make it miss
// the link.
constexpr uint32_t kLinkComponent[kApLinkBits] = {HWL_AM, HWL_AM, HWL_I2SO, HWL_I2SO, HWL_SPDIF, HWL_SI, HWL_I2SO};

// The chip's last close: every link this process still knows the target of
// is routed off, so that its multiplexer claims do not outlive the instance.
void unlink_all(const View& s) {
  for (uint32_t i = 0; i < kApLinkBits; ++i) {
    const uint32_t b = 1u << i;
    if (!(s.record->links & b)) continue;
    // Null for a link made by another process or on a chip beyond the table. Such a link is passed
    // over and its bit stays set.
    HWL_HANDLE target = s.chip < kChips ? g_targets[s.chip][s.name - 1][i] : nullptr;
    if (!target) continue;
    // unlink() asks the target for its name again. A target that no longer answers yields no link
    // bit, so the link is reported here and stays in the record.
    if (unlink(s, kLinkComponent[i], target) != HWL_OK) {
      Hwl_DebugPrint(kModule, 4, "HwlAp_Close: link 0x%x not routed off\n", b);
    }
  }
  if (s.record->links == 0) s.record->linked = 0;
}

// ---- Start and stop ----

bool pll_source(HwlProcessContext* context, uint32_t path) {
  // Start picks its firmware message by this: with a fixed clock on the path it sends message 3 or
  // 4, otherwise 1 or 2.
  return Ar_State(context->frame)->paths[path].fixedClock != 0;
}

// Two bits per instance: 16 and 26 for S/PDIF, 20 and 24 for primary, 22 and 25 for secondary.
// Start sets the lower one and, for a wide output, also bit 26 or 24; Stop clears both without
// having to know which were set.
uint32_t run_mask(uint32_t name) {
  switch (name) {
    case HWL_AP_SPDIF: return 0x04010000u;
    case HWL_AP_PRIMARY: return 0x01100000u;
    default: return 0x02400000u;
  }
}

// The same message that Start sends for a path with a fixed clock.
uint32_t stop_message(uint32_t name) { return name == HWL_AP_SECONDARY ? ApMessage(4, 0) : ApMessage(3, 0); }

// Fills a two-bit select field in the path register: bits 10-11 for primary, 12-13 for secondary.
// The S/PDIF instance has none and passes through unchanged.
int output_select(uint32_t chip, uint32_t name) {
  const uint32_t path = rd(chip, kApPathReg);
  if (name == HWL_AP_PRIMARY) {
    uint32_t mode = HWL_AP_TWO_CHANNEL;
    Ap_GetChannelMode(chip, &mode);
    const bool b16 = (path >> 16) & 1u;
    // Four channels and path bit 16 exclude each other. Ap_SetChannelMode refuses the same pair
    // from the other side, but the bit may have been set after the mode was chosen.
    if (b16 && mode == HWL_AP_FOUR_CHANNEL) return HWL_ERROR_NOT_SUPPORTED;
    // Writes 0x800 with bit 16 set and 0x400 without it; the mask covers both bits, so the earlier
    // choice is cleared.
    masked(chip, kApPathReg, 3u << 10, (b16 ? 2u : 1u) << 10);
  } else if (name == HWL_AP_SECONDARY) {
    if ((path >> 17) & 1u) return HWL_ERROR_NOT_SUPPORTED;
    masked(chip, kApPathReg, 3u << 12, (bit(chip, kApSecondaryOutReg, 18) ? 2u : 1u) << 12);
  }
  return HWL_OK;
}

}  // namespace

// ---- Open and close ----------------------------------------------------------------------------------

int HwlAp_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed) {
  if (!context) return fail(HWL_ERROR_INVALID_HANDLE, "HwlAp_Open: Invalid handle\n");
  if (!valid_name(name)) return fail(HWL_ERROR_INVALID_NAME, "HwlAp_Open: Invalid name\n");
  if (!Hwl_ContextValid(context)) return fail(HWL_ERROR_NULL_POINTER, "HwlAp_Open: Null process context\n");
  if (!context->frame) return fail(HWL_ERROR_NULL_POINTER, "HwlAp_Open: Null context\n");
  if (!handle) return HWL_ERROR_NULL_POINTER;
  const uint32_t chip = context->frame->chip;
  ApProcessArea* area = Ap_ProcessArea(context);
  ApSharedRecord* rec = Ap_SharedRecord(context->frame, name);
  ApHandle* h = &area->handle[name - 1];
  {
    // The inner block ends the lock before the handle is opened and the block reserved.
    // undo_counts takes the same mutex, so it has to run outside this block.
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&area->mutex, ApMutexKey(chip)));
    if (!lock.held()) return fail(HWL_ERROR_CORE_DRIVER, "HwlAp_Open: Invalid process context mutex ID\n");
    if (rec->name == name) {
      // The first opener's mode decides. An exclusive record turns everyone away, while on a
      // shared record the `sharing` argument of a later open is not looked at.
      if (rec->sharing == HWL_MODE_EXCLUSIVE) {
        lock.release();
        *handle = nullptr;
        return fail(HWL_ERROR_NOT_SHARED, "HwlAp_Open: Cannot open as shared\n");
      }
      ++rec->open_count;
      if (existed) *existed = 1;
    } else {
      // A record without this name is free, so it is claimed here with a count of 1 and without
      // links or stream types from an earlier user.
      if (existed) *existed = 0;
      rec->open_count = 1;
      rec->sharing = sharing;
      rec->name = name;
      rec->links = rec->linked = rec->input_type = rec->output_type = 0;
      if (name == HWL_AP_PRIMARY) Ap_SetChannelMode(chip, HWL_AP_TWO_CHANNEL);
    }
    ++area->open_count;
  }
  // Undoes this open's counts (under the process-context mutex).
  const auto undo_counts = [&] {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&area->mutex, ApMutexKey(chip)));
    if (area->open_count > 0) --area->open_count;
    // Zeroing the name when the count reaches 0 frees the record, so the next open takes the fresh
    // branch and reports `existed` as 0.
    if (rec->open_count > 0 && --rec->open_count == 0) rec->name = rec->sharing = 0;
  };
  bool ok = false;
  HwlAudioHandleOpen(h, name, context, HWL_AP, &ok);
  if (!ok) {
    undo_counts();
    *handle = nullptr;
    return fail(HWL_ERROR_CORE_DRIVER, "HwlAp_Open: Invalid process instance mutex ID\n");
  }
  // The first open on the chip powers the block up ahead of the reservation, which is why a
  // refused reservation has to power it down again.
  const bool first_on_chip = rec->open_count == 1;
  if (first_on_chip) {
    VyrCore_PmSetBlockPower(chip, 0, 0, power_mask(name));
    rec->standby = 0;
  }
  if (VyrCore_HwResourceAlloc(chip, HWL_AP, 0, name) != 0) {
    // A refused reservation undoes the open: the kernel's clean-up would
    // never lower a count it did not see raised.
    HwlAudioHandleClose(h, true, [](ApHandle* r) { r->type_word = 0; });
    undo_counts();
    if (first_on_chip) {
      VyrCore_PmSetBlockPower(chip, 1, 0, power_mask(name));
      rec->standby = 1;
    }
    *handle = nullptr;
    return fail(HWL_ERROR_CORE_DRIVER, "HwlAp_Open: VyrCore_HwResourceAlloc() failed\n");
  }
  *handle = h;
  return HWL_OK;
}

// The order is fixed by what each step needs: links and resolution go while the handle still
// passes view_of, then the handle is closed, then the reservation is freed, and last the block
// loses power if nobody is left.
int HwlAp_Close(HWL_HANDLE handle) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  const uint32_t name = s.name;
  // A count of 1 means this is the chip's last open. With more, others still use the links, so
  // they stay.
  if (s.record->open_count == 1) {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, ApMutexKey(s.chip)));
    VyrCoreMutexGuard inner(VyrCore_MutexMadeOnce(&s.handle->head.mutex, 0));
    if (lock.held() && inner.held()) unlink_all(s);
  }
  int result;
  {
    VyrCoreMutexGuard inner(VyrCore_MutexMadeOnce(&s.handle->head.mutex, 0));
    // Must come before the handle is closed, since HwlAp_SetPcmRes checks the handle again. Its
    // result is what the close returns if nothing later fails.
    result = HwlAp_SetPcmRes(handle, 0);
    if (s.area->open_count > 0) --s.area->open_count;
    // The handle's own count covers this process only, so the synchronizer goes off with the
    // process's last close of this name, even if another process has the instance open.
    if (s.handle->head.open_count == 1) {
      Hwl_DebugPrint(kModule, 4, "HwlAp_Close: Disabling synchronizer\n");
      ApSetSyncControl(s.context, name, 0);
    }
  }
  HwlAudioHandleClose(s.handle, true, [](ApHandle* r) { r->type_word = 0; });
  if (VyrCore_HwResourceFree(s.chip, HWL_AP, 0, name) != 0) {
    return fail(HWL_ERROR_CORE_DRIVER, "HwlAp_Close: VyrCore_HwResourceFree() failed\n");
  }
  // This function does not lower the shared count itself: the kernel's clean-up does so when the
  // reservation is freed. The test for 0 therefore has to follow the free.
  if (s.record->open_count == 0) {
    VyrCore_PmSetBlockPower(s.chip, 1, 0, power_mask(name));
    s.record->standby = 1;
  }
  return result;
}

// ---- Links ----------------------------------------------------------------------------------------------

int HwlAp_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE target) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (component != HWL_AM && component != HWL_I2SO && component != HWL_SI && component != HWL_SPDIF) {
    return fail(HWL_ERROR_INVALID_TYPE, "HwlAp_Connect: Invalid component\n");
  }
  // Process-area mutex first, handle mutex second. Disconnect and Close take them in the same
  // order, which keeps two callers from each waiting for the other.
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, ApMutexKey(s.chip)));
  VyrCoreMutexGuard inner(VyrCore_MutexMadeOnce(&s.handle->head.mutex, 0));
  if (!lock.held() || !inner.held()) return HWL_ERROR_CORE_DRIVER;
  const int r = link(s, component, target);
  // `linked` sums up the link bits: set by any successful link, cleared when the last bit goes.
  if (r == HWL_OK) s.record->linked = 1;
  return r;
}

int HwlAp_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE target) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  // While the instance streams, a link can be taken down only if bit 7 of this register is set.
  // The check comes before the mutexes are taken.
  if (!bit(s.chip, kApDisconnectReg, 7) && s.record->streaming == 1) {
    return fail(HWL_ERROR_STILL_STREAMING, "HwlAp_Disconnect: Still streaming\n");
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, ApMutexKey(s.chip)));
  VyrCoreMutexGuard inner(VyrCore_MutexMadeOnce(&s.handle->head.mutex, 0));
  if (!lock.held() || !inner.held()) return HWL_ERROR_CORE_DRIVER;
  const int r = unlink(s, component, target);
  if (r == HWL_OK && s.record->links == 0) s.record->linked = 0;
  return r;
}

// ---- Stream types and resolution --------------------------------------------------------------------

int HwlAp_SetStreamType(HWL_HANDLE handle, uint32_t input, uint32_t output) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  return set_stream_type(s.chip, s.name, s.record, input, output);
}

// `a` and `b` carry no information and come back as 0. When no type is set, `input` and `output`
// are left untouched.
int HwlAp_GetStreamType(HWL_HANDLE handle, uint32_t* a, uint32_t* b, uint32_t* input, uint32_t* output) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (!a || !b || !input || !output) return fail(HWL_ERROR_NULL_POINTER, "HwlAp_GetStreamType: Null pointer\n");
  *a = *b = 0;
  if (s.record->input_type == 0 || s.record->output_type == 0) {
    return fail(HWL_AP_ERROR_STREAM_TYPE, "HwlAp_GetStreamType: Stream type not set\n");
  }
  *input = s.record->input_type;
  *output = s.record->output_type;
  return HWL_OK;
}

int HwlAp_SetPcmRes(HWL_HANDLE handle, uint32_t code) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  // Keeps the low two bits of the code, so 5 is stored as 1. For name 2, code 3 sets bits 2 and 3
  // of the control register.
  masked(s.chip, kApControlReg, 3u << res_shift(s.name), (code & 3u) << res_shift(s.name));
  return HWL_OK;
}

int HwlAp_GetPcmRes(HWL_HANDLE handle, uint32_t* code) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (!code) return fail(HWL_ERROR_NULL_POINTER, "HwlAp_GetPcmRes: Null pointer\n");
  *code = (rd(s.chip, kApControlReg) >> res_shift(s.name)) & 3u;
  return HWL_OK;
}

// ---- Start and stop -----------------------------------------------------------------------------------

int HwlAp_Start(HWL_HANDLE handle) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  ApSharedRecord* rec = s.record;
  if (rec->standby) return fail(HWL_ERROR_POWER_STANDBY, "HwlAp_Enable: Standby mode\n");
  if (rec->input_type == 0 || rec->output_type == 0) {
    return fail(HWL_AP_ERROR_STREAM_TYPE, "HwlAp_Start: Invalid stream type\n");
  }
  const uint32_t chip = s.chip, name = s.name, path = path_of(name);
  // The new bits are gathered in this copy and written in one go after the switch.
  uint32_t control = rd(chip, kApControlReg);
  const uint32_t path_reg = rd(chip, kApPathReg);
  // Needs both the primary I2S link and path bit 16; it adds the second run bit, so a wide S/PDIF
  // start sets bits 16 and 26.
  const bool wide = (rec->links & kApLinkI2soPrimary) && ((path_reg >> 16) & 1u);
  uint32_t message;
  bool input_fifo = false;
  switch (name) {
    case HWL_AP_SPDIF:
      message = pll_source(s.context, 0) ? ApMessage(3, 0) : ApMessage(1, 0);
      control |= 1u << 16 | (wide ? 1u << 26 : 0u);
      // Opens the S/PDIF run; Stop sends the matching message 18. The answer is not checked.
      FwHki_Send(s.context, ApMessage(17, 2), nullptr);
      break;
    case HWL_AP_PRIMARY:
      if (rec->links & kApLinkSi) {
        // Any resolution other than 0 starts the input FIFO with 3, and 0 starts it with 0.
        const uint32_t res = (control >> res_shift(name)) & 3u;
        FwAfo_Fifo_StartStream(s.context, res != 0 ? 3 : 0, 0, kInputFifo2);
        input_fifo = true;
      }
      message = pll_source(s.context, 0) ? ApMessage(3, 0) : ApMessage(1, 0);
      control |= 1u << 20 | (wide ? 1u << 24 : 0u);
      break;
    default:
      message = pll_source(s.context, 1) ? ApMessage(4, 0) : ApMessage(2, 0);
      control |= 1u << 22;
      break;
  }
  // Limited to this instance's own bits, so undoing a failed start leaves the other instances in
  // this shared register running.
  const uint32_t run_bits = control & run_mask(name);
  wr(chip, kApControlReg, control);
  wr(chip, kApPathReg, path_reg);

  // A start that fails part way leaves nothing running that a Stop (which
  // needs the streaming word) could no longer reach.
  bool routed = false, fifo_started = false, sent = false;
  uint32_t fifo = kAfoNoFifo;
  // Goes backwards through the steps. A flag is set right after its step succeeds, so a failing
  // Ar_Start, for example, stops just the input FIFO and clears the run bits. The code is passed
  // through, so the caller can return the result directly.
  const auto undo = [&](int code) {
    if (sent) FwHki_Send(s.context, stop_message(name), nullptr);
    if (fifo_started) FwAfo_Fifo_StopStream(s.context, fifo, 1);
    if (routed) Ar_Start(s.context, HWL_AP, handle, path, 0);
    if (input_fifo) FwAfo_Fifo_StopStream(s.context, kInputFifo2, 1);
    wr(chip, kApControlReg, rd(chip, kApControlReg) & ~run_bits);
    return code;
  };
  if (int e = Ar_Start(s.context, HWL_AP, handle, path, 1)) return undo(e);
  routed = true;
  // Start looks for a FIFO already assigned to this instance and does not acquire one; without one
  // it ends here and the route is taken down again.
  if (int e = FwAfo_GetFifoIndex(s.context, {HWL_AP, name}, &fifo)) {
    Hwl_DebugPrint(kFifoModule, 3, "ApStart: Query FIFO failed, ERROR!\n");
    return undo(e);
  }
  if (int e = FwAfo_Fifo_StartStream(s.context, 0, 0, fifo)) {
    Hwl_DebugPrint(kFifoModule, 3, "ApStart: FIFO start failed, ERROR!\n");
    return undo(e);
  }
  fifo_started = true;
  if (int e = FwHki_Send(s.context, message, nullptr)) return undo(e);
  sent = true;
  // The last step that can refuse, for instance four channels with path bit 16 set. By then
  // everything runs, so the undo covers all the steps above.
  if (int e = output_select(chip, name)) return undo(e);
  rec->streaming = 1;
  return HWL_OK;
}

// Carries on past failures so that one bad step does not keep the rest running. Route and FIFO
// failures are only printed; a failed stop message or input FIFO is returned, the later one
// winning.
int HwlAp_Stop(HWL_HANDLE handle) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  ApSharedRecord* rec = s.record;
  // Stopping twice, or before a start, counts as success and touches no hardware.
  if (rec->streaming == 0) {
    Hwl_DebugPrint(kModule, 4, "HwlAp_Stop: Not currently streaming\n");
    return HWL_OK;
  }
  const uint32_t chip = s.chip, name = s.name;
  int result = HWL_OK;
  if (name == HWL_AP_SPDIF) FwHki_Send(s.context, ApMessage(18, 2), nullptr);
  if (Ar_Start(s.context, HWL_AP, handle, path_of(name), 0) != HWL_OK) {
    Hwl_DebugPrint(kModule, 5, "ApStop: FwAr_Stop() failed\n");
  }
  uint32_t fifo = kAfoNoFifo;
  if (FwAfo_GetFifoIndex(s.context, {HWL_AP, name}, &fifo) != HWL_OK) {
    Hwl_DebugPrint(kFifoModule, 3, "ApStop: Query FIFO failed, ERROR!\n");
  } else if (FwAfo_Fifo_StopStream(s.context, fifo, 1) != HWL_OK) {
    Hwl_DebugPrint(kFifoModule, 3, "ApStop: FIFO reset failed, ERROR!\n");
  }
  if (int e = FwHki_Send(s.context, stop_message(name), nullptr)) {
    Hwl_DebugPrint(kModule, 5, "ApStop: FwHki_Send() failed\n");
    result = e;
  }
  if (name == HWL_AP_PRIMARY) {
    const bool wide = (rec->links & kApLinkI2soPrimary) && bit(chip, kApPathReg, 16);
    masked(chip, kApPathReg, wide ? 1u << 11 : 1u << 10, 0);
    if (rec->links & kApLinkSi) {
      if (int e = FwAfo_Fifo_StopStream(s.context, kInputFifo2, 1)) {
        Hwl_DebugPrint(kModule, 5, "HwlAp_Stop: Flush I2S Rx FIFO 2 failed.\n");
        result = e;
      }
    }
  }
  // Cleared after the route, FIFOs and firmware have been told to stop. With `streaming` at 0, a
  // further Stop does nothing and Disconnect is allowed again.
  wr(chip, kApControlReg, rd(chip, kApControlReg) & ~run_mask(name));
  rec->streaming = 0;
  return result;
}

// ---- Name, channel mode, stream-interface link, power ---------------------------------------------------

int Ap_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (!name) {
    Hwl_DebugPrint(kNameModule, 3, "Ap_GetInstanceName: Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  *name = s.name;
  return HWL_OK;
}

// Takes the chip and not a handle, so HwlAp_Open can call it before a handle exists. Two channels
// are accepted in any state; four are refused while path bit 16 is set.
int Ap_SetChannelMode(uint32_t chip, uint32_t mode) {
  if (mode == HWL_AP_TWO_CHANNEL) {
    masked(chip, kApChannelReg, 3u << 26, 0);
    return HWL_OK;
  }
  if (mode != HWL_AP_FOUR_CHANNEL) return HWL_ERROR_INVALID_PARAMETER;
  if (bit(chip, kApPathReg, 16)) return HWL_ERROR_NOT_SUPPORTED;
  masked(chip, kApChannelReg, 3u << 26, 1u << 26);
  return HWL_OK;
}

int Ap_GetChannelMode(uint32_t chip, uint32_t* mode) {
  // Any non-zero value of the field, 1 to 3, reads as four channels, though the setter writes 1.
  if (!mode) return HWL_ERROR_NULL_POINTER;
  *mode = ((rd(chip, kApChannelReg) >> 26) & 3u) ? HWL_AP_FOUR_CHANNEL : HWL_AP_TWO_CHANNEL;
  return HWL_OK;
}

int ApSetConnect(HWL_HANDLE handle, uint32_t component, uint32_t connect) {
  auto* h = static_cast<ApHandle*>(handle);
  // Checked here before view_of, so a foreign handle is refused without a printed message; view_of
  // then covers the context and the name.
  if (!h || h->type_word != HwlTypeWord(HWL_AP)) return HWL_ERROR_INVALID_HANDLE;
  if (component != HWL_SI) return HWL_ERROR_INVALID_TYPE;
  View s;
  if (int e = view_of(handle, &s)) return e;
  const FwAfoPair pair{HWL_AP, s.name};
  uint32_t fifo = kAfoNoFifo;
  const bool found = FwAfo_GetFifoIndex(s.context, pair, &fifo) == HWL_OK;
  // Owning a FIFO is itself the connected state, and nothing is stored in the record. A second
  // connect therefore finds the FIFO and is refused, as is a disconnect that finds none.
  if (connect) return found ? HWL_ERROR_STILL_CONNECTED : Acquire_Fifo(s.context, pair);
  return found ? Release_Fifo(s.context, pair) : HWL_ERROR_NOT_CONNECTED;
}

int Ap_PMNotifier(HWL_HANDLE handle, uint32_t event) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  // Event 1 powers the block down and event 2 up. Comparing with `standby` makes a repeated event
  // do nothing, and other events are accepted without effect. HwlAp_Start refuses while `standby`
  // is set.
  if (event == 1 && s.record->standby == 0) {
    VyrCore_PmSetBlockPower(s.chip, 1, 0, power_mask(s.name));
    s.record->standby = 1;
  } else if (event == 2 && s.record->standby != 0) {
    VyrCore_PmSetBlockPower(s.chip, 0, 0, power_mask(s.name));
    s.record->standby = 0;
  }
  return HWL_OK;
}
