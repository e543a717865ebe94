// The stream interface as user space and the kernel module share it: the
// request record of ioctl 0x26 with its sub-commands, the element
// configuration, the buffer-list entry, the registers of the stream
// controller and the hardware descriptor with its text form.
//
// A stream element (0..127) is one DMA channel of the stream controller. It
// runs through a ring (or chain) of hardware descriptors of eight words; the
// controller keeps the live descriptor of every element in its descriptor
// RAM, reached through an index register and two data registers.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- Sizes -------------------------------------------------------------------------

inline constexpr uint32_t VYR_SI_ELEMENTS = 128;
inline constexpr uint32_t VYR_SI_MAX_ENTRIES = 512;    // buffer-list entries, the end entry included
inline constexpr uint32_t VYR_SI_LIST_BYTES = 14336;   // the kernel's staging area (512 entries)
inline constexpr uint32_t VYR_SI_STATUS_BYTES = 2048;  // the status array (512 words)
inline constexpr uint32_t VYR_SI_DESC_WORDS = 8;
inline constexpr uint32_t VYR_SI_DESC_SLOT = 64;             // bytes per descriptor in a descriptor table
inline constexpr uint32_t VYR_SI_NO_LINK = 0xFFFF;           // configuration word 1: no linked element
inline constexpr uint32_t VYR_SI_NO_INT_POINT = 0x7FFFFFFF;  // entry word 5: no interrupt point

// ---- Sub-commands of the request -----------------------------------------------------

enum VyrSiSubCommand : uint32_t {
  VYR_SI_CONTROL_INITIALIZE = 1,
  VYR_SI_CONTROL_SHUTDOWN = 2,
  VYR_SI_ELEMENT_INITIALIZE = 3,
  VYR_SI_ELEMENT_CLEANUP = 4,
  VYR_SI_GET_BUFFER_STATUS = 5,
  VYR_SI_BUFFER_VALIDATE = 6,
  VYR_SI_SET_INTERRUPT_POINT = 7,
  VYR_SI_START = 8,
  VYR_SI_HALT = 9,
  VYR_SI_RESUME = 10,
  VYR_SI_GET_POSITION = 11,
  VYR_SI_SET_POSITION = 12,
  VYR_SI_GET_ACTIVE_DESCRIPTOR = 13,
  VYR_SI_RESET_THROTTLING = 14,
  VYR_SI_GET_CHIP_INFO = 15,
  VYR_SI_STOP_FIFO_WRITE_CLIENT = 16,
  VYR_SI_STOP_UNI_BUFFER = 17,
  VYR_SI_CLIENT_RESET = 18,
  VYR_SI_RESET_INTERRUPT_POINT = 19,
  VYR_SI_RESET_FIFO_LAG = 20,
  VYR_SI_ALIGN_DATA_BLOCK = 21,
  VYR_SI_BUFFER_SPLIT = 22,
};

// ---- Element configuration (17 words, kept per element) --------------------------------

// Element states (word 3).
inline constexpr uint32_t VYR_SI_STATE_STREAMING = 0;
inline constexpr uint32_t VYR_SI_STATE_STOPPED = 1;
inline constexpr uint32_t VYR_SI_STATE_SET_UP = 2;
inline constexpr uint32_t VYR_SI_STATE_START_PENDING = 3;

struct VyrSiElementConfig {
  uint32_t direction;            // 0: 1 sets C2S in every descriptor
  uint32_t linked;               // 1: linked element, VYR_SI_NO_LINK for none
  uint32_t looping;              // 2: the buffers repeat and need no validation
  uint32_t state;                // 3: set by the engine
  uint32_t unused4;              // 4
  uint32_t burst_code;           // 5: 0..7
  uint32_t chain_on_validation;  // 6: descriptors are linked as far as validated
  uint32_t flush;                // 7: non-zero sets Flush
  uint32_t unused8;              // 8
  uint32_t fifo_lag;             // 9: 24 bits
  uint32_t start_position;       // 10: bytes
  uint32_t buf_empty;            // 11: initial BufEmpty bit
  uint32_t pull_mode;            // 12: Pull_Mode_en
  uint32_t pipe;                 // 13: TPS_Pipe_Sel (3 bits)
  uint32_t threshold;            // 14: Pull_Mode_Threshold_Dep (24 bits)
  uint32_t end_des;              // 15: EndDes
  uint32_t end_src;              // 16: EndSrc
};
static_assert(sizeof(VyrSiElementConfig) == 68);
static_assert(offsetof(VyrSiElementConfig, state) == 12 && offsetof(VyrSiElementConfig, burst_code) == 20);
static_assert(offsetof(VyrSiElementConfig, fifo_lag) == 36 && offsetof(VyrSiElementConfig, start_position) == 40);
static_assert(offsetof(VyrSiElementConfig, end_src) == 64);

// ---- The request record of ioctl 0x26 (108 bytes, read and written in place) ------------

struct VyrSiRequest {
  uint32_t sub_command;  // 0
  uint32_t element;      // 4
  uint32_t arg8;         // 8, 12, 16, 20, 24: the sub-command's arguments
  uint32_t arg12;
  uint32_t arg16;
  uint32_t arg20;
  uint32_t arg24;
  uint32_t user_pointer;      // 28
  uint32_t user_length;       // 32: bytes at the pointer
  VyrSiElementConfig config;  // 36
  uint32_t result;            // 104: 2 until the engine answers
};
static_assert(sizeof(VyrSiRequest) == 108);
static_assert(offsetof(VyrSiRequest, arg12) == 12 && offsetof(VyrSiRequest, arg24) == 24);
static_assert(offsetof(VyrSiRequest, user_pointer) == 28 && offsetof(VyrSiRequest, user_length) == 32);
static_assert(offsetof(VyrSiRequest, config) == 36 && offsetof(VyrSiRequest, result) == 104);

// ---- Buffer-list entry (28 bytes) -------------------------------------------------------

// Memory kinds (word 3).
inline constexpr uint32_t VYR_SI_MEM_USER = 1;  // user virtual memory (when the first entry has it)
inline constexpr uint32_t VYR_SI_MEM_BUS = 2;   // a bus address
// Any other kind: memory of the kernel's OS-memory layer, by its address.

struct VyrSiBufferEntry {
  uint32_t address;
  uint32_t length;  // bytes
  int32_t index;    // its position; -1 ends the list
  uint32_t kind;
  uint32_t flag;        // shown by the dump
  uint32_t int_offset;  // interrupt point from the buffer start, VYR_SI_NO_INT_POINT for none
  uint32_t channel;     // video-memory channel of the descriptor table (first entry)
};
static_assert(sizeof(VyrSiBufferEntry) == 28);
static_assert(offsetof(VyrSiBufferEntry, index) == 8 && offsetof(VyrSiBufferEntry, channel) == 24);
static_assert(VYR_SI_LIST_BYTES == VYR_SI_MAX_ENTRIES * sizeof(VyrSiBufferEntry));

// ---- Registers ----------------------------------------------------------------------------

inline constexpr uint32_t VYR_SI_INT_STATUS0 = 0x3400;  // four status registers, 32 elements each
inline constexpr uint32_t VYR_SI_DESC_INDEX = 0x3410;   // element x 4 + pair; + 0x200 writes the pair
inline constexpr uint32_t VYR_SI_DESC_ODD = 0x3418;     // odd word of the selected pair
inline constexpr uint32_t VYR_SI_DESC_EVEN = 0x341C;    // even word of the selected pair
inline constexpr uint32_t VYR_SI_CONTROL = 0x3414;
inline constexpr uint32_t VYR_SI_ENABLE0 = 0x34DC;  // four enable registers, 32 elements each
inline constexpr uint32_t VYR_SI_CLIENT_RESET_REG = 0x3510;
inline constexpr uint32_t VYR_SI_STOP_HANDSHAKE = 0x3524;
inline constexpr uint32_t VYR_SI_CONFIG = 0x353C;
inline constexpr uint32_t VYR_SI_DESC_WRITE = 0x200;  // index flag: write the pair
inline constexpr uint32_t VYR_SI_DESC_LOAD = 0x600;   // index flag: load one pair into a live descriptor
// The eight client-map registers: four 7-bit element fields each.
inline constexpr uint32_t VYR_SI_CLIENT_MAPS[8] = {0x3420, 0x3424, 0x3428, 0x342C, 0x3430, 0x3434, 0x3504, 0x3518};

constexpr uint32_t VyrSiStatusReg(uint32_t element) { return VYR_SI_INT_STATUS0 + 4 * (element / 32); }
constexpr uint32_t VyrSiEnableReg(uint32_t element) { return VYR_SI_ENABLE0 + 4 * (element / 32); }
constexpr uint32_t VyrSiElementBit(uint32_t element) { return 1u << (element % 32); }

// ---- The hardware descriptor --------------------------------------------------------------
//
// Word 0 PtrAddr; word 1 EndSrc (0), Flush (1), EndDes (2), SG_Location (3),
// BurstSize (4-15), C2S (16), Location (17), Status (18), BlkLftSta (19),
// BlockLeft (20-31); word 2 Lag (0-23), Link enable (24), linked element
// (25-31); word 3 BufEmpty (0), BufFull (1), Dec_Cnt (2-4), StartAddr (7-31);
// word 4 LIMITADDR (4), NEXTTABLE (5), Loop (6), EndAddr (7-31); word 5
// LimitAddr; word 6 NextTable (2-31); word 7 Pull_Mode_Threshold_Dep (0-23),
// TPS_Pipe_Sel (24-26), Pull_Mode_en (27). StartAddr and EndAddr hold
// 128-byte units, NextTable 4-byte units: their field values are the
// address shifted right by 7 and 2.

namespace vyrsi {

constexpr uint32_t field(uint32_t w, int lo, int bits) {
  return (w >> lo) & ((bits == 32) ? 0xFFFFFFFFu : ((1u << bits) - 1));
}
constexpr uint32_t with(uint32_t w, int lo, int bits, uint32_t v) {
  uint32_t m = ((bits == 32) ? 0xFFFFFFFFu : ((1u << bits) - 1)) << lo;
  return (w & ~m) | ((v << lo) & m);
}

// Word 1.
inline constexpr uint32_t kEndSrc = 1u << 0;
inline constexpr uint32_t kFlush = 1u << 1;
inline constexpr uint32_t kEndDes = 1u << 2;
inline constexpr uint32_t kSgLocation = 1u << 3;
inline constexpr uint32_t kC2S = 1u << 16;
inline constexpr uint32_t kLocation = 1u << 17;
inline constexpr uint32_t kStatus = 1u << 18;
inline constexpr uint32_t kBlkLftSta = 1u << 19;
constexpr uint32_t burst_size(const uint32_t* d) { return field(d[1], 4, 12); }
// Word 2.
inline constexpr uint32_t kLinkEnable = 1u << 24;
constexpr uint32_t lag(const uint32_t* d) { return d[2] & 0xFFFFFFu; }
constexpr uint32_t linked_element(const uint32_t* d) { return d[2] >> 25; }
// Word 3.
inline constexpr uint32_t kBufEmpty = 1u << 0;
inline constexpr uint32_t kBufFull = 1u << 1;
inline constexpr uint32_t kAddrMask = 0xFFFFFF80u;  // StartAddr and EndAddr as addresses
constexpr uint32_t start_addr(const uint32_t* d) { return d[3] & kAddrMask; }
// Word 4.
inline constexpr uint32_t kLimitAddr = 1u << 4;
inline constexpr uint32_t kNextTable = 1u << 5;
inline constexpr uint32_t kLoop = 1u << 6;
constexpr uint32_t end_addr(const uint32_t* d) { return d[4] & kAddrMask; }
// Word 6.
constexpr uint32_t next_table(const uint32_t* d) { return d[6] & ~3u; }
// Word 7.
inline constexpr uint32_t kPullMode = 1u << 27;

// BurstSize in bytes of a burst code (codes above 7 are refused).
constexpr uint32_t burst_of_code(uint32_t code) {
  constexpr uint32_t kSizes[8] = {512, 512, 376, 188, 128, 64, 32, 16};
  return code < 8 ? kSizes[code] : 0;
}
// The burst code of a BurstSize; any other size reads as code 4.
constexpr uint32_t code_of_burst(uint32_t size) {
  switch (size) {
    case 512: return 0;
    case 376: return 2;
    case 188: return 3;
    case 128: return 4;
    case 64: return 5;
    case 32: return 6;
    case 16: return 7;
    default: return 4;
  }
}

// ---- Text form ---------------------------------------------------------------------------
//
// A descriptor is printed as a run of pieces, each handed to `emit` (the
// kernel's printk, the core console). The kernel form starts with a title
// line; the numbered form of the user-side dump starts with "#nnn-" instead
// and begins four of its lines with five blanks.

using Emit = void (*)(void* ctx, const char* text);

inline void emitf(Emit emit, void* ctx, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
inline void emitf(Emit emit, void* ctx, const char* fmt, ...) {
  char piece[96];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(piece, sizeof piece, fmt, ap);
  va_end(ap);
  emit(ctx, piece);
}

inline char tf(uint32_t w, uint32_t bit) { return (w & bit) ? 'T' : 'F'; }

// numbered < 0: the kernel form with `title`; else the numbered form.
inline void format_descriptor(const uint32_t* d, const char* title, int numbered, Emit emit, void* ctx) {
  const bool kernel = numbered < 0;
  if (kernel) {
    emitf(emit, ctx, "%s\n", title ? title : "");
    emitf(emit, ctx, "PtrAddr   %8.8lx  ", static_cast<unsigned long>(d[0]));
    emitf(emit, ctx, "SG_Location %s   ", (d[1] & kSgLocation) ? "SYS" : "VID");
  } else {
    emitf(emit, ctx, "#%3.3d-PtrAddr   %8.8lx  ", numbered, static_cast<unsigned long>(d[0]));
    emitf(emit, ctx, "SG_Location %s   ", (d[1] & kSgLocation) ? "SYS  " : "VID  ");
  }
  emitf(emit, ctx, "BurstSize %8.8x  ", burst_size(d));
  emitf(emit, ctx, "Location  %s     \n", (d[1] & kLocation) ? "SYS" : "VID");
  if (kernel) emitf(emit, ctx, "Status    %8.8x  ", field(d[1], 18, 1));
  else emitf(emit, ctx, "     Status    %8.8x  ", field(d[1], 18, 1));
  emitf(emit, ctx, "BlkLftSta %8.8x  ", field(d[1], 19, 1));
  emitf(emit, ctx, "BlockLeft %8.8x  ", field(d[1], 20, 12));
  emitf(emit, ctx, "Lag       %8.8x  \n", lag(d));
  const char* link = (d[2] & kLinkEnable) ? "ENA" : "DIS";
  if (kernel) emitf(emit, ctx, "Link %s  %8.8x  ", link, linked_element(d));
  else emitf(emit, ctx, "     Link %s  %8.8x  ", link, linked_element(d));
  emitf(emit, ctx, "Dec_Cnt   %8.8x  ", field(d[3], 2, 3));
  emitf(emit, ctx, "StartAddr %8.8x  ", d[3] >> 7);
  emitf(emit, ctx, "EndAddr   %8.8x  \n", d[4] >> 7);
  const char* limit = (d[4] & kLimitAddr) ? "LIMITADDR" : "limitaddr";
  if (kernel) emitf(emit, ctx, "%s %8.8lx  ", limit, static_cast<unsigned long>(d[5]));
  else emitf(emit, ctx, "     %s %8.8lx  ", limit, static_cast<unsigned long>(d[5]));
  emitf(emit, ctx, "%s %8.8x  \n", (d[4] & kNextTable) ? "NEXTTABLE" : "nexttable", d[6] >> 2);
  if (kernel) emitf(emit, ctx, "BufEmpty %c, ", tf(d[3], kBufEmpty));
  else emitf(emit, ctx, "     BufEmpty %c, ", tf(d[3], kBufEmpty));
  emitf(emit, ctx, "BufFull %c, ", tf(d[3], kBufFull));
  emitf(emit, ctx, "C2S %c, ", tf(d[1], kC2S));
  emitf(emit, ctx, "Flush %c, ", tf(d[1], kFlush));
  emitf(emit, ctx, "EndDes %c, ", tf(d[1], kEndDes));
  emitf(emit, ctx, "EndSrc %c, ", tf(d[1], kEndSrc));
  emitf(emit, ctx, "Loop %c\n", tf(d[4], kLoop));
  if (kernel) emitf(emit, ctx, "Pull_Mode_en %c ", tf(d[7], kPullMode));
  else emitf(emit, ctx, "     Pull_Mode_en %c ", tf(d[7], kPullMode));
  emitf(emit, ctx, "TPS_Pipe_Sel %d ", static_cast<int>(field(d[7], 24, 3)));
  emitf(emit, ctx, "Pull_Mode_Threshold_Dep 0x%X\n", field(d[7], 0, 24));
}

}  // namespace vyrsi
