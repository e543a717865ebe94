// The graphics planes' register writers: a plane's register-field block
// into the chip's plane registers (chip 0), and the register lists that
// the kernel frame applies and answers at the display's next vertical
// blank (plane 2's source address, every CLUT enable, the planar
// surfaces' blend bits). Failures are only logged.
#include <cstdint>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"

namespace {

// Turns a graphics plane's settings block into register values, along two paths. The direct path
// merges fields into the registers at once, by read-modify-write. The other path computes an
// address and value pair, puts it in a video-memory list and sends the kernel a set-registers
// request. WriteCLUTLoadRegFields, DisableCLUT and WriteBlendRegFields each prepare one such pair
// and pass it to SyncGrRegs. SyncGrRegs either waits and frees the list itself, or parks it in the
// mutex-guarded g_unwaited pool, which is emptied after a later waited request succeeds.
constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kFailure = 3;
constexpr int kRegChip = 0;
constexpr uint32_t kPlane1 = 1;
constexpr uint32_t kPlane2 = 2;

uint32_t rd(uint32_t reg) { return VyrCore_ReadReg32(kRegChip, reg); }
void wr(uint32_t reg, uint32_t value) { VyrCore_WriteReg32(kRegChip, reg, value); }

// Width 32 is handled apart because shifting a 32-bit value by 32 is undefined. For example,
// mask(7, 21) is 0x0FFFFF80, bits 7 to 27.
constexpr uint32_t mask(uint32_t lo, uint32_t width) { return (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1)) << lo; }
// Bits outside the field survive, and a field value too large for its width is cut rather than
// spilling into its neighbours. For example, put(0xFFFFFFFF, 5, 4, 3) clears 0x70, then sets 0x50,
// giving 0xFFFFFFDF.
constexpr uint32_t put(uint32_t value, uint32_t field, uint32_t lo, uint32_t width) {
  return (value & ~mask(lo, width)) | ((field << lo) & mask(lo, width));
}

// One field of a register: the block's word into bits lo..lo+width-1.
struct Field {
  // Index into the block's word array, not a register offset.
  uint32_t word;
  uint32_t lo;
  uint32_t width;
};

template <size_t N>
void write_fields(uint32_t reg, const uint32_t* w, const Field (&fields)[N]) {
  // All fields are merged into one local copy, so the register is read once and written once and
  // never holds a half-updated mix of them.
  uint32_t v = rd(reg);
  for (const Field& f : fields) v = put(v, w[f.word], f.lo, f.width);
  wr(reg, v);
}

// Words 39 and 42 as this writer places them: bits 5-10 of the word kept in place.
uint32_t copy_5_10(uint32_t value, uint32_t word) { return (value & ~mask(5, 6)) | (word & mask(5, 6)); }

// Except for 0x11B0, which is replaced whole, each register keeps the bits that no listed field
// covers.
void write_plane1(const uint32_t* w) {
  // Word 0 lands in bits 0-10 and word 1 in bits 16-27, so words 1 and 2 would give 0x00020001 in
  // those fields.
  write_fields(0x1104, w, {{0, 0, 11}, {1, 16, 12}});
  write_fields(0x100C, w, {{2, 0, 14}, {3, 16, 11}});
  write_fields(0x1010, w, {{4, 0, 14}, {5, 16, 11}});
  write_fields(0x110C, w, {{18, 4, 12}, {19, 16, 1}});
  write_fields(0x1108, w, {{16, 4, 12}, {17, 16, 3}});
  write_fields(0x1114, w, {{22, 4, 12}, {23, 16, 11}});
  write_fields(0x1110, w, {{20, 4, 12}, {21, 16, 11}});
  write_fields(0x111C, w, {{24, 7, 6}});
  write_fields(0x1118, w, {{25, 7, 21}});
  write_fields(0x11A0, w, {{26, 0, 4}});
  (void)rd(0x11B0);
  wr(0x11B0, w[27]);
  write_fields(0x1040, w, {{28, 3, 1}});
  write_fields(0x1170, w, {{29, 11, 1}, {30, 12, 1}, {31, 19, 1}, {32, 20, 1}, {33, 13, 1}, {34, 14, 1}, {35, 16, 3}});
  // Word 14 serves twice: at bit 16 here, and at bit 8 of 0x1900 when the source is 1920x1080.
  write_fields(0x1100, w, {{9, 0, 1}, {10, 2, 1}, {11, 3, 1}, {12, 6, 2}, {13, 8, 8}, {14, 16, 1}, {15, 20, 11}});
  // Both dimensions must match exactly. For other source sizes words 36 and 38 to 43 are not
  // applied, and the fields they would fill keep their present contents.
  if (w[kGrWSrcWidth] == 1920 && w[kGrWSrcHeight] == 1080) {
    write_fields(0x1900, w, {{14, 8, 1}, {38, 4, 3}});
    wr(0x1918, put(put(copy_5_10(rd(0x1918), w[39]), w[40], 16, 11), w[41], 31, 1));
    wr(0x191C, put(copy_5_10(rd(0x191C), w[42]), w[43], 16, 11));
    // A second read-modify-write of 0x1100, so it builds on the value written just before the size
    // test.
    write_fields(0x1100, w, {{36, 4, 1}});
  }
  // Word 37 is applied for every source size, after the size-dependent fields of the same
  // register.
  write_fields(0x1900, w, {{37, 0, 1}});
}

// Reads the same block layout as write_plane1 but picks different words: 6, 7 and 8 are used only
// here, while 0 and 1 are not used at all.
void write_plane2(const uint32_t* w) {
  write_fields(0x6904, w, {{6, 0, 12}});
  write_fields(0x6908, w, {{7, 0, 12}, {8, 16, 11}});
  write_fields(0x690C, w, {{2, 0, 14}, {3, 16, 11}});
  write_fields(0x6910, w, {{4, 0, 14}, {5, 16, 11}});
  write_fields(0x691C, w, {{18, 4, 12}, {19, 16, 1}});
  // Bits 5-27 are kept, the low five bits of word 22 fill bits 0-4, and the low four bits of word
  // 23 fill bits 28-31. With words 3 and 2 the new parts are 0x20000003.
  wr(0x6920, (rd(0x6920) & mask(5, 23)) | (w[22] & 0x1F) | (w[23] << 28));
  write_fields(0x6918, w, {{24, 7, 6}});
  write_fields(0x6914, w, {{25, 7, 21}});
  (void)rd(0x695C);
  wr(0x695C, w[27]);
  // Register 0x1040 is shared by both planes: word 28 goes to bit 3 for plane 1 and to bit 19
  // here, so the merge must preserve the other plane's bit.
  write_fields(0x1040, w, {{28, 19, 1}});
  write_fields(0x6948, w, {{30, 12, 1}, {31, 19, 1}});
  write_fields(0x6900, w, {{9, 0, 1}, {12, 1, 1}, {11, 4, 1}});
}

// The handle's process context and chip, or false.
bool contexts(HWL_HANDLE ovl, HwlProcessContext** context, uint32_t* chip) {
  OvlInstance* instance = nullptr;
  OvlProcessData* process = nullptr;
  OvlSharedBlock* shared = nullptr;
  OvlSharedRecord* record = nullptr;
  HWL_HANDLE loopback = nullptr;
  // The frame is part of the test because alloc_list reads context->frame->channel without
  // checking it. The instance, process and shared results are fetched only to satisfy the call.
  return Ovl_GetContexts(ovl, context, &instance, &process, &shared, &record, &loopback, chip) == 0 && *context &&
         (*context)->frame;
}

// The channel is copied to a local because the allocator takes its address. The offset it returns
// is what the request's payload carries to the kernel.
void* alloc_list(HwlProcessContext* context, uint32_t chip, uint32_t bytes, uint32_t* offset) {
  uint32_t channel = context->frame->channel;
  return VyrCore_VideoMemAlloc(static_cast<int>(chip), &channel, bytes, 4, offset, 1);
}

// Lists sent without waiting stay allocated until the kernel has surely
// read them: the frame reads a list when it takes the request, and requests
// are taken in order, so every earlier list is done once a later request
// has been answered. A later waited request frees them; a full pool frees
// its oldest.
struct UnwaitedList {
  // Kept beside the buffer because freeing needs the chip the memory was allocated on.
  int chip;
  void* buffer;
};
constexpr int kUnwaitedLists = 16;
// Ordered oldest first. Only slots 0 to g_unwaited_count - 1 are meaningful, and the mutex below
// guards both the array and the count.
UnwaitedList g_unwaited[kUnwaitedLists];
int g_unwaited_count = 0;
uint32_t g_unwaited_mutex = 0;

// Takes ownership of the buffer, so the caller must not free it afterwards.
void keep_unwaited(int chip, void* buffer) {
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&g_unwaited_mutex, 0));
  if (g_unwaited_count == kUnwaitedLists) {
    VyrCore_VideoMemFree(g_unwaited[0].chip, g_unwaited[0].buffer);
    // The remaining 15 entries move down one slot to keep the oldest at index 0. The ranges
    // overlap, which is why this is memmove and not memcpy.
    std::memmove(g_unwaited, g_unwaited + 1, sizeof(UnwaitedList) * (kUnwaitedLists - 1));
    --g_unwaited_count;
  }
  g_unwaited[g_unwaited_count++] = {chip, buffer};
}

// Call this only after a waited request has succeeded, since that answer is what shows the kernel
// has finished with the earlier lists.
void free_unwaited() {
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&g_unwaited_mutex, 0));
  for (int i = 0; i < g_unwaited_count; ++i) VyrCore_VideoMemFree(g_unwaited[i].chip, g_unwaited[i].buffer);
  g_unwaited_count = 0;
}

// Dereferences the block unchecked, so callers test it for null first.
uint32_t plane_of(const GrScalerRegFields* fields) { return fields->word[kGrWPlaneId]; }

}  // namespace

// Drops the bookkeeping without freeing the buffers. It resets the mutex word itself and therefore
// takes no lock, so it must not overlap with keep_unwaited or free_unwaited.
void Ovl_GrHostForget() {
  g_unwaited_mutex = 0;
  g_unwaited_count = 0;
}

// With through_kernel zero the whole block is written directly, the handle is ignored, and a null
// block or another plane id does nothing. Otherwise only the start-address register is handled,
// and the call waits for the kernel's answer.
void WriteGraphicsRegFields(HWL_HANDLE ovl, GrScalerRegFields* fields, uint32_t through_kernel) {
  if (!through_kernel) {
    if (!fields) return;
    if (plane_of(fields) == kPlane1) write_plane1(fields->word);
    if (plane_of(fields) == kPlane2) write_plane2(fields->word);
    return;
  }
  // A handle with all bits set is refused just like a null one.
  if (!ovl || ovl == reinterpret_cast<HWL_HANDLE>(~uintptr_t{0})) {
    Hwl_DebugPrint(kModule, kFailure, "WriteGraphicsRegFields: Invalid overlay handle\n");
    return;
  }
  if (!fields) {
    Hwl_DebugPrint(kModule, kFailure, "WriteGraphicsRegFields: Invalid pointer address to scaler register fields\n");
    return;
  }
  HwlProcessContext* context = nullptr;
  uint32_t chip = 0;
  if (!contexts(ovl, &context, &chip)) {
    Hwl_DebugPrint(kModule, kFailure, "WriteGraphicsRegFields: Invalid overlay handle\n");
    return;
  }
  uint32_t offset = 0;
  void* buffer = alloc_list(context, chip, sizeof(OvlRegEntry), &offset);
  if (!buffer) {
    Hwl_DebugPrint(kModule, kFailure, "WriteGraphicsRegFields: Invalid pBuffer address - memory allocation fails\n");
    return;
  }
  VyrCore_VideoMemSetName(buffer, "GR Scaler buffer");
  // A block of neither plane has no register to flip: its list is empty
  // (an entry {0, 0} would have the frame write chip register 0).
  OvlRegEntry entry{0, 0};
  // Word 0 is the list's offset and word 1 its entry count. Word 2 is set to 1 for plane 2's
  // registers, here and in the functions below.
  uint32_t payload[4] = {offset, 0, 0, 0};
  if (plane_of(fields) == kPlane1) {
    entry = {0x1118, put(rd(0x1118), fields->word[kGrWStartAddress], 7, 21)};
    // Plane 1's address is written at once, so its request goes out with an entry count of 0.
    wr(0x1118, entry.value);
  } else if (plane_of(fields) == kPlane2) {
    // Plane 2's register is only read here. The merged value travels in the list, and the frame
    // does the write.
    entry = {0x6914, put(rd(0x6914), fields->word[kGrWStartAddress], 7, 21)};
    payload[1] = 1;
    payload[2] = 1;
  }
  std::memcpy(buffer, &entry, sizeof entry);
  VyrCore_VideoMemCacheInvalidate(static_cast<int>(chip), buffer, sizeof entry);
  uint32_t reply = kOvlSyncSetRegsReply;
  const int rc = FwHki_SendReceive(context, kOvlSyncSetRegsWord, payload, &reply, nullptr, kOvlSyncTimeoutMs);
  if (rc != 0) {
    Hwl_DebugPrint(kModule, kFailure, "WriteGraphicsRegFields: FwHki_SendReceive(0x%x) fails with error 0x%lx\n",
                   kOvlSyncSetRegsWord, static_cast<unsigned long>(rc));
  } else {
    free_unwaited();
  }
  VyrCore_VideoMemFree(static_cast<int>(chip), buffer);
}

// payload[1] supplies the entry count, and payload[0] is overwritten with the list's offset, so
// the caller's array changes. The fields pointer is only checked for null. Nothing is returned, so
// a caller cannot tell a failure from success.
void SyncGrRegs(HWL_HANDLE ovl, GrScalerRegFields* fields, const OvlRegEntry* entry, uint32_t* payload, uint32_t wait) {
  if (!ovl || ovl == reinterpret_cast<HWL_HANDLE>(~uintptr_t{0})) {
    Hwl_DebugPrint(kModule, kFailure, "SyncGrRegs: Invalid overlay handle\n");
    return;
  }
  if (!fields || !entry || !payload) {
    Hwl_DebugPrint(kModule, kFailure, "SyncGrRegs: Invalid pointer address to scaler register fields\n");
    return;
  }
  HwlProcessContext* context = nullptr;
  uint32_t chip = 0;
  if (!contexts(ovl, &context, &chip)) {
    Hwl_DebugPrint(kModule, kFailure, "SyncGrRegs: Invalid overlay handle\n");
    return;
  }
  // One entry is all a caller hands over; the list holds at least that one.
  const uint32_t bytes = sizeof(OvlRegEntry) * (payload[1] ? payload[1] : 1);
  void* buffer = alloc_list(context, chip, bytes, &payload[0]);
  if (!buffer) {
    Hwl_DebugPrint(kModule, kFailure, "SyncGrRegs: Invalid pBuffer address - memory allocation fails\n");
    return;
  }
  std::memset(buffer, 0, bytes);
  std::memcpy(buffer, entry, sizeof *entry);
  VyrCore_VideoMemCacheInvalidate(static_cast<int>(chip), buffer, bytes);
  int rc = 0;
  if (wait) {
    uint32_t reply = kOvlSyncSetRegsReply;
    rc = FwHki_SendReceive(context, kOvlSyncSetRegsWord, payload, &reply, nullptr, kOvlSyncTimeoutMs);
  } else {
    // Without waiting, rc reports only whether the request was sent, not whether the register was
    // written.
    rc = FwHki_Send(context, kOvlSyncSetRegsWord, payload);
  }
  if (rc != 0) {
    Hwl_DebugPrint(kModule, kFailure, "SyncGrRegs: FwHki_SendReceive(0x%x) fails with error 0x%lx\n",
                   kOvlSyncSetRegsWord, static_cast<unsigned long>(rc));
  }
  if (wait && rc == 0) free_unwaited();
  if (wait || rc != 0) {
    VyrCore_VideoMemFree(static_cast<int>(chip), buffer);
  } else {
    // Only a list that was sent successfully and not waited for goes to the pool. In the other
    // cases it was freed above.
    keep_unwaited(static_cast<int>(chip), buffer);
  }
}

// The supporting registers are written directly, and the register holding the enable in bit 0 is
// left to the frame, so the enable takes effect after its settings are in place.
void WriteCLUTLoadRegFields(HWL_HANDLE ovl, GrScalerRegFields* fields, const OvlClutLoad* load, uint32_t wait) {
  if (!fields || !load) return;
  const uint32_t* w = fields->word;
  const uint32_t* l = load->word;
  const uint32_t target = l[0];
  OvlRegEntry entry{};
  uint32_t payload[4] = {0, 1, 0, 0};
  switch (target) {
    case 1:
      // Target 1 sets these extra registers, then falls through to share the rest of its work with
      // target 6.
      write_fields(0x1900, w, {{37, 0, 1}, {38, 4, 3}});
      wr(0x1918, put(put(put(rd(0x1918), w[39], 5, 6), w[40], 16, 11), w[41], 31, 1));
      wr(0x191C, put(put(rd(0x191C), w[42], 5, 6), w[43], 16, 11));
      [[fallthrough]];
    case 6:
      write_fields(0x1100, w, {{36, 4, 1}});
      wr(0x1944, put(rd(0x1944), l[6], 7, 21));
      // With l[4] = 1 and l[5] = 2 the merged fields are 0x00200001: bit 0 from the first, bits
      // 20-30 from the second.
      entry = {0x1940, put(put(rd(0x1940), l[4], 0, 1), l[5], 20, 11)};
      break;
    case 2:
      wr(0x6964, put(rd(0x6964), l[6], 7, 21));
      entry = {0x6960, put(put(rd(0x6960), l[4], 0, 1), l[5], 20, 11)};
      payload[2] = 1;
      break;
    case 7:
      write_fields(0x1100, w, {{36, 4, 1}});
      // Target 7 takes its three values from load words 7 to 9, where the other targets use 4 to
      // 6.
      wr(0x1994, put(rd(0x1994), l[9], 7, 21));
      entry = {0x1990, put(put(rd(0x1990), l[7], 0, 1), l[8], 20, 11)};
      break;
    default: Hwl_DebugPrint(kModule, kFailure, "WriteCLUTLoadRegFields: No Hardware Support\n"); return;
  }
  SyncGrRegs(ovl, fields, &entry, payload, wait);
}

void DisableCLUT(HWL_HANDLE ovl, OvlGrPlane* plane, uint32_t target, uint32_t wait) {
  // Either flag is enough to go on. With both clear there is nothing to switch off, and no request
  // is sent.
  if (!plane || (!plane->clut_enabled && !plane->clut7_enabled)) return;
  if (target == 1 && plane->clut_mode != 1) return;
  VyrCore_Sleep(1);
  uint32_t reg = 0;
  uint32_t payload[4] = {0, 1, 0, 0};
  switch (target) {
    case 1:
    case 6:
      // The flag is cleared before the request goes out, so the plane's state does not depend on
      // how the request ends.
      plane->clut_enabled = 0;
      reg = 0x1940;
      break;
    case 2:
      plane->clut_enabled = 0;
      reg = 0x6960;
      payload[2] = 1;
      break;
    case 7:
      plane->clut7_enabled = 0;
      reg = 0x1990;
      break;
    default: Hwl_DebugPrint(kModule, kFailure, "DisableCLUT: No Hardware Support\n"); return;
  }
  // Clears bit 0 alone, the bit WriteCLUTLoadRegFields fills from l[4] or l[7], and keeps the rest
  // of the register as it reads now.
  const OvlRegEntry entry{reg, rd(reg) & ~1u};
  SyncGrRegs(ovl, &plane->state.RegFields, &entry, payload, wait);
}

void WriteBlendRegFields(HWL_HANDLE ovl, GrScalerRegFields* fields, uint32_t target, uint32_t blend, uint32_t wait) {
  uint32_t reg = 0;
  if (target == 6) {
    reg = 0x1900;
  } else if (target == 7) {
    reg = 0x1948;
  } else {
    Hwl_DebugPrint(kModule, kFailure, "WriteBlendRegFields: No Hardware Support\n");
    return;
  }
  // Only bit 3 changes, and only the lowest bit of blend counts: 1 sets it, while 0 or 2 clears
  // it.
  const OvlRegEntry entry{reg, put(rd(reg), blend, 3, 1)};
  uint32_t payload[4] = {0, 1, 0, 0};
  SyncGrRegs(ovl, fields, &entry, payload, wait);
}
