// The layout of the chip library's shared frame block `HWLFramex`: one
// named shared block per chip (the name "HWLFramex" with its last character
// replaced by '0' plus the chip index), mapped by every process of the chip
// library and registered with the kernel module as the clean-up block, so
// that the per-process clean-up of a process that ended can repair the
// components' shared records. Both sides address the block only through
// this header.
//
// The block, by byte offset:
//   0x00        the frame's header words: chip index, device word, user
//               count, video-memory channel, process bitmask;
//   0x14        the component area (up to 0x30000): each component's shared
//               records at a fixed offset (the named regions below; the
//               unnamed stretches belong to components not laid out here
//               yet, and each is given its name here as its owner lands);
//   0x30000     the frame's own tables (print levels, trace buffer, reply
//               slots, the interrupt client tables, the collect table and
//               the rest), which only the chip library reads.
//
// Addresses inside the block (callbacks, user data) are those of the
// process that wrote them; the block is ILP32 throughout.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Sizes the frame's tables are built from -----------------------------------------

inline constexpr int kHwlFramexModules = 28;  // print levels and reply masks, one per component code
inline constexpr int kHwlProcessesPerChip = 8;
inline constexpr int kHwlCollectEntries = 40;
inline constexpr int kHwlReplySlots = 15;

inline constexpr uint32_t kHwlComponentAreaStart = 0x14;
inline constexpr uint32_t kHwlComponentAreaEnd = 0x30000;

// ---- The component area ---------------------------------------------------------------

// The display controller: one `DispState` of 298 words per display (1 and
// 2), display 1's at 1560. The kernel's clean-up lowers the all-process
// client count, the state's fourth word.
inline constexpr uint32_t kHwlDispStateWords = 298;
inline constexpr uint32_t kHwlDispStateBytes = kHwlDispStateWords * 4;  // 1192
inline constexpr uint32_t kHwlDispStateClientCountWord = 3;
constexpr uint32_t HwlFramexDispStateOffset(uint32_t display) { return 368 + kHwlDispStateBytes * display; }
constexpr uint32_t HwlFramexDispClientCountOffset(uint32_t display) { return 380 + kHwlDispStateBytes * display; }

// The overlay and scaler component: the `OvlSharedBlock` of 2754 words,
// which opens with one `OvlSharedRecord` of 65 words (260 bytes) per
// overlay name 1 to 5.
inline constexpr uint32_t kHwlFramexOvlSharedOffset = 0x1AAC;
inline constexpr uint32_t kHwlOvlSharedWords = 2754;
inline constexpr uint32_t kHwlOvlRecordBytes = 260;
inline constexpr uint32_t kHwlOvlRecords = 5;
constexpr uint32_t HwlFramexOvlRecordOffset(uint32_t name) {
  return kHwlFramexOvlSharedOffset + kHwlOvlRecordBytes * (name - 1);
}

// Image correction: one `IcInstance` block of 896 bytes per instance name
// (1 and 2), at 193,624 + 896 x name.
inline constexpr uint32_t kHwlIcInstanceBytes = 896;
constexpr uint32_t HwlFramexIcInstanceOffset(uint32_t name) { return 193624 + kHwlIcInstanceBytes * name; }

// The component area's regions as word records; each component gives its
// region a typed view of its own (with the same size, checked there).
struct HwlFramexDispState {
  uint32_t word[kHwlDispStateWords];
};
struct HwlFramexOvlShared {
  uint32_t word[kHwlOvlSharedWords];
};
struct HwlFramexIcInstance {
  uint32_t word[kHwlIcInstanceBytes / 4];
};

// ---- Records of the frame's own tables ---------------------------------------------------

// The interrupt notification queues' client tables: one per queue index,
// shared by the processes whose queues have that index; 72 subscriptions
// of 7 words each (queue 0 marks a free entry).
inline constexpr int kFwIrqQueues = 10;
inline constexpr int kFwIrqClients = 72;
// `bits` are the event's bits that fall in the entry's mask; `flag` is the
// record's flag (1).
using FwIrqCallback = void (*)(void* user_data, uint32_t block, uint32_t status_reg, uint32_t bits, uint32_t flag);
using FwIrqTimedCallback = void (*)(void* user_data, uint32_t block, uint32_t status_reg, uint32_t bits,
                                    uint32_t flag, uint64_t time_stamp);
struct FwIrqClient {
  uint32_t queue;
  uint32_t block;
  uint32_t status_reg;
  uint32_t mask;
  FwIrqCallback callback;  // a FwIrqTimedCallback when time_flag is 1
  void* user_data;
  uint32_t time_flag;      // 1: the callback also receives the time stamp
};
static_assert(sizeof(FwIrqClient) == 28, "client entries are 7 words");
static_assert(offsetof(FwIrqClient, callback) == 16 && offsetof(FwIrqClient, time_flag) == 24);

struct FwIrqClientTable {
  FwIrqClient entry[kFwIrqClients];
};
static_assert(sizeof(FwIrqClientTable) == 72 * 28);

struct FwIrqClientTables {
  FwIrqClientTable table[kFwIrqQueues];
};
static_assert(sizeof(FwIrqClientTables) == 20160);

// An unsolicited firmware message for a subscriber: (user data, message
// word, payload words).
using HwlCollectCallback = void (*)(void* user_data, uint32_t word, uint32_t* payload);
struct HwlCollectEntry {
  uint32_t word;
  uint32_t mask;
  HwlCollectCallback callback;
  void* user_data;
  uint32_t queue;  // collect queue of the owning process (0 = free)
};
static_assert(sizeof(HwlCollectEntry) == 20);

struct HwlAutoEventRecord {
  uint32_t event_offset;  // video-memory offset of the event buffer
  uint32_t event_size;
  uint32_t mask_offset;   // video-memory offset of the mask buffer
};
static_assert(sizeof(HwlAutoEventRecord) == 12);

// ---- The block ---------------------------------------------------------------------------

inline constexpr uint32_t kHwlFramexDispEnd = HwlFramexDispStateOffset(3);  // end of display 2's state
inline constexpr uint32_t kHwlFramexOvlSharedEnd = kHwlFramexOvlSharedOffset + kHwlOvlSharedWords * 4;
inline constexpr uint32_t kHwlFramexIcEnd = HwlFramexIcInstanceOffset(3);

struct HWLFramex {
  uint32_t chip;
  uint32_t device_id;      // PCI device id in the low 16 bits, revision above
  uint32_t user_count;     // opens of this chip summed over all processes
  uint32_t channel;        // video-memory channel (1 or 33)
  uint32_t process_mask;   // bit i: process slot i in use
  // The component area.
  uint8_t components_before_disp[HwlFramexDispStateOffset(1) - kHwlComponentAreaStart];
  HwlFramexDispState disp_state[2];  // displays 1 and 2
  uint8_t components_before_ovl[kHwlFramexOvlSharedOffset - kHwlFramexDispEnd];
  HwlFramexOvlShared ovl_shared;
  uint8_t components_before_ic[HwlFramexIcInstanceOffset(1) - kHwlFramexOvlSharedEnd];
  HwlFramexIcInstance ic_instance[2];  // image-correction names 1 and 2
  uint8_t components_after_ic[kHwlComponentAreaEnd - kHwlFramexIcEnd];
  // The frame's tables.
  int32_t print_level[kHwlFramexModules];
  uint32_t trace_offset;   // 0: no trace buffer lent
  uint32_t trace_size;
  uint32_t reply_slots[kHwlFramexModules];  // bit s-1: slot s in use
  uint32_t malformed_replies;
  FwIrqClientTables irq_tables;  // the client tables of the interrupt queues
  HwlCollectEntry collect[kHwlCollectEntries];
  uint32_t throttle_active;  // bit 0 input 1, bit 1 input 2
  uint32_t timer_low_reg;    // time-stamping counter registers (0: none)
  uint32_t timer_high_reg;
  uint32_t chip_sem;         // the chip-wide semaphore
  HwlAutoEventRecord auto_event;
  // Slots whose waiter gave up before the reply came: kept busy until the
  // late reply has gone by (bit s-1: slot s).
  uint32_t late_slots[kHwlFramexModules];
  // Replies that carried more payload than their waiter expected (the
  // excess was dropped).
  uint32_t oversized_replies;
};

// The header words and the component area.
static_assert(offsetof(HWLFramex, process_mask) == 0x10);
static_assert(offsetof(HWLFramex, components_before_disp) == kHwlComponentAreaStart);
static_assert(offsetof(HWLFramex, disp_state) == 1560);
static_assert(offsetof(HWLFramex, disp_state) == HwlFramexDispStateOffset(1));
static_assert(offsetof(HWLFramex, disp_state) + sizeof(HwlFramexDispState) == HwlFramexDispStateOffset(2));
static_assert(HwlFramexDispStateOffset(1) + 4 * kHwlDispStateClientCountWord == HwlFramexDispClientCountOffset(1));
static_assert(HwlFramexDispStateOffset(2) + 4 * kHwlDispStateClientCountWord == HwlFramexDispClientCountOffset(2));
static_assert(HwlFramexDispClientCountOffset(1) == 380 + 1192 && HwlFramexDispClientCountOffset(2) == 380 + 2 * 1192);
static_assert(offsetof(HWLFramex, ovl_shared) == 0x1AAC);
static_assert(HwlFramexOvlRecordOffset(5) + kHwlOvlRecordBytes <= kHwlFramexOvlSharedEnd);
static_assert(kHwlFramexOvlSharedEnd == 0x45B4);
static_assert(offsetof(HWLFramex, ic_instance) == HwlFramexIcInstanceOffset(1));
static_assert(offsetof(HWLFramex, ic_instance) == 193624 + 896);
static_assert(offsetof(HWLFramex, ic_instance) + sizeof(HwlFramexIcInstance) == HwlFramexIcInstanceOffset(2));
static_assert(kHwlFramexIcEnd <= kHwlComponentAreaEnd);
static_assert(offsetof(HWLFramex, components_after_ic) == kHwlFramexIcEnd);
// The frame's tables.
static_assert(offsetof(HWLFramex, print_level) == kHwlComponentAreaEnd);
static_assert(offsetof(HWLFramex, reply_slots) == kHwlComponentAreaEnd + 0x78);
static_assert(offsetof(HWLFramex, irq_tables) == kHwlComponentAreaEnd + 0xEC);
static_assert(offsetof(HWLFramex, collect) == kHwlComponentAreaEnd + 0xEC + 20160);
static_assert(sizeof(HWLFramex) == kHwlComponentAreaEnd + 0xEC + 20160 + 800 + 28 + 112 + 4);

// ---- The analogue decoder's decoding-engine states ----------------------------------------
//
// The VDEC engine's `HfwVdecState` (327 words), directly followed by the
// component/VGA module's state, in the component area: after the audio ADC
// records (2 x 152 bytes from 0x27F84, ending at 0x280B4) and well before
// the audio containers at 0x2EB98. Both engines reach their state through
// the engine context the decoder component builds from this place.
inline constexpr uint32_t kHwlFramexVdecStateOffset = 0x28400;
inline constexpr uint32_t kHwlFramexVdecStateBytes = 327 * 4;
inline constexpr uint32_t kHwlFramexYprpbStateOffset = kHwlFramexVdecStateOffset + kHwlFramexVdecStateBytes;
static_assert(kHwlFramexVdecStateOffset % 4 == 0);
static_assert(kHwlFramexVdecStateOffset >= kHwlFramexOvlSharedEnd && kHwlFramexYprpbStateOffset + 1024 <= HwlFramexIcInstanceOffset(1),
              "between the overlay block and the image-correction blocks");
static_assert(kHwlFramexVdecStateOffset >= 0x27F84 + 2 * 152, "after the audio ADC records");
static_assert(kHwlFramexYprpbStateOffset + 1024 <= 0x2EB98, "room for the component/VGA state before the audio containers");
inline void* HwlFramexVdecState(HWLFramex* frame) {
  return reinterpret_cast<uint8_t*>(frame) + kHwlFramexVdecStateOffset;
}
inline void* HwlFramexYprpbState(HWLFramex* frame) {
  return reinterpret_cast<uint8_t*>(frame) + kHwlFramexYprpbStateOffset;
}


// ---- The video capture component's shared record ----------------------------------------
//
// `VcSharedData`: the capture component's area, one per chip. Its two unit
// records `VcUnitShare` (528 bytes each) lie at 0x27260 + 528 x unit; the
// kernel's per-process clean-up of a capture reservation lowers a unit
// record's four counters (its first four words) and, when the unit's open
// count reaches 0 at a process's end, clears words 1 to 9 (the type counts,
// flags and sharing modes).
struct HwlVcRing {
  uint32_t Offset;    // the ring's address in video memory
  uint32_t Capacity;  // 0: the slicer is off
};
struct HwlVcGemLine {
  uint32_t Line;  // line within its field, 10 to 25
  uint32_t Type;
  uint32_t Enabled;
};
struct HwlVcWindow {
  uint32_t FirstLine;
  uint32_t LineCount;
};

struct VcUnitShare {
  // Counters, lowered by the kernel's clean-up.
  uint32_t OpenCount;       // opens of the unit by all processes
  uint32_t VideoOpenCount;  // opens per capture type
  uint32_t VbiOpenCount;
  uint32_t AncOpenCount;
  uint32_t VideoOpen;  // the type is held by somebody
  uint32_t VbiOpen;
  uint32_t AncOpen;
  uint32_t VideoShareMode;  // sharing mode of the type's latest opener
  uint32_t VbiShareMode;
  uint32_t AncShareMode;
  uint32_t UnitIndex;  // 0 or 1
  uint32_t BusMode;    // 0 low bus, 4 high bus, 8 both buses
  uint32_t Closed;     // 1 after the unit's last close
  // The VBI slicers' rings and line tables.
  HwlVcRing CcRing;
  HwlVcRing XdsRing;
  HwlVcRing TeletextRing;
  HwlVcRing WssRing;
  HwlVcRing VpsRing;
  uint32_t GemBuffers[8];
  uint32_t GemBufferCount;
  HwlVcGemLine GemLines[32];  // lines 10-25 of the first field, then of the second
  uint8_t GemLineCount[2];
  uint8_t reserved[2];
  HwlVcWindow CcXdsWindow;
  uint32_t VgaLutBlock;  // video-memory offset of the VGA mode table, 0: none
};
static_assert(sizeof(VcUnitShare) == 528, "a unit record is 528 bytes");
static_assert(offsetof(VcUnitShare, AncOpenCount) == 12 && offsetof(VcUnitShare, AncShareMode) == 36,
              "the four counters first, words 1 to 9 the counts, flags and modes");
static_assert(offsetof(VcUnitShare, Closed) == 48 && offsetof(VcUnitShare, CcRing) == 52);
static_assert(offsetof(VcUnitShare, GemLines) == 128 && offsetof(VcUnitShare, GemLineCount) == 512);
static_assert(offsetof(VcUnitShare, CcXdsWindow) == 516 && offsetof(VcUnitShare, VgaLutBlock) == 524);

struct VcSharedData {
  uint32_t PortOwner;          // 1 once any unit has been opened
  uint32_t BusSelect;          // unit 0 in bits 0-3, unit 1 in bits 8-11
  uint32_t SharedLock;         // the component's named lock (key 0x68776CA0)
  HWLFramex* LastOpenerFrame;  // the frame block as the latest opener maps it
  VcUnitShare Unit[2];
  uint32_t CapPortsPriorityEn;
  uint32_t UnitPowered[2];     // the power handler's flag per unit
};
static_assert(offsetof(VcSharedData, Unit) == 16 && sizeof(VcSharedData) == 16 + 2 * 528 + 12);

inline constexpr uint32_t kHwlVcUnitShareBytes = sizeof(VcUnitShare);
inline constexpr uint32_t kHwlVcUnitCounters = 4;  // OpenCount, video, VBI, ANC
constexpr uint32_t HwlFramexVcUnitOffset(uint32_t unit) { return 0x27260 + kHwlVcUnitShareBytes * unit; }
inline constexpr uint32_t kHwlFramexVcSharedOffset = HwlFramexVcUnitOffset(0) - offsetof(VcSharedData, Unit);
inline constexpr uint32_t kHwlFramexVcSharedEnd = kHwlFramexVcSharedOffset + sizeof(VcSharedData);
static_assert(kHwlFramexVcSharedOffset == 0x27250 && HwlFramexVcUnitOffset(1) == 0x27470);
static_assert(kHwlFramexVcSharedOffset % 4 == 0);
static_assert(kHwlFramexVcSharedOffset >= kHwlFramexOvlSharedEnd, "after the overlay block");
static_assert(kHwlFramexVcSharedEnd <= 0x27F84, "before the audio ADC records");
static_assert(kHwlFramexVcSharedEnd <= kHwlFramexVdecStateOffset, "before the decoding engines' states");
inline VcSharedData* HwlFramexVcShared(HWLFramex* frame) {
  return reinterpret_cast<VcSharedData*>(reinterpret_cast<uint8_t*>(frame) + kHwlFramexVcSharedOffset);
}
inline VcUnitShare* HwlFramexVcUnit(HWLFramex* frame, uint32_t unit) {
  return reinterpret_cast<VcUnitShare*>(reinterpret_cast<uint8_t*>(frame) + HwlFramexVcUnitOffset(unit));
}
