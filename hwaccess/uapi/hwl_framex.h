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
//               records at a fixed offset (the areas below, every one with
//               its offset, record size and count; the kernel's clean-up
//               repairs them for a process that ended; the stretches
//               between them belong to components whose records are not
//               laid out here yet, each named here as its owner lands);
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

// ---- Every area of the component area --------------------------------------------------
//
// Each area is a run of `records` records of `record_bytes` bytes at a byte
// offset of the block. The kernel's per-process clean-up repairs these
// records for a process that ended (or released a reservation), so their
// places are fixed here for both sides. Words inside records are numbered
// from 0; the word indexes named below are those the clean-up reads and
// writes, the rest of each record belongs to its component.

struct HwlFramexArea {
  uint32_t offset;
  uint32_t record_bytes;
  uint32_t records;
  constexpr uint32_t end() const { return offset + record_bytes * records; }
  constexpr uint32_t record(uint32_t i) const { return offset + record_bytes * i; }
};

// Analogue-to-digital converters of the audio inputs: two instance records.
inline constexpr HwlFramexArea kHwlFramexAdc = {0x1C, 60, 2};
enum : uint32_t { kHwlAdcResourceIdWord = 0, kHwlAdcRefCountWord = 2 };

// Audio mixer: two instance records; audio processor: three.
inline constexpr HwlFramexArea kHwlFramexAm = {0x94, 112, 2};
inline constexpr HwlFramexArea kHwlFramexAp = {0x174, 36, 3};
enum : uint32_t { kHwlAmResourceIdWord = 0, kHwlAmRefCountWord = 2 };

// Audio post-processing: one block of 312 bytes per instance id 1 to 3, at
// 0xA8 + 312 x id.
inline constexpr HwlFramexArea kHwlFramexApr = {0xA8 + 312, 312, 3};
constexpr uint32_t HwlFramexAprBlockOffset(uint32_t id) { return 0xA8 + 312 * id; }
enum : uint32_t { kHwlAprRefCountWord = 2 };

// The display controller's two states (see above).
inline constexpr HwlFramexArea kHwlFramexDisp = {368 + kHwlDispStateBytes, kHwlDispStateBytes, 2};

// I2S inputs (primary, secondary) and outputs (primary, secondary, tertiary).
inline constexpr HwlFramexArea kHwlFramexI2si = {0x18B8, 76, 2};
inline constexpr HwlFramexArea kHwlFramexI2so = {0x1950, 116, 3};

// The overlay block (see above).
inline constexpr HwlFramexArea kHwlFramexOvl = {kHwlFramexOvlSharedOffset, kHwlOvlSharedWords * 4, 1};
enum : uint32_t { kHwlOvlResourceIdWord = 0, kHwlOvlRefCountWord = 2, kHwlOvlBoundWord = 17 };

// The stream interface's chip block: elements in use, 128 element-used
// flags and a spare word, 128 assigned-name-used flags and a spare word,
// the 129-word name map, the count of open instances, a spare word, then
// one 124-byte stream object per assigned name (128, and room for the
// 129th that the clean-up's search reaches).
inline constexpr uint32_t kHwlSiTableWords = 129;
inline constexpr uint32_t kHwlFramexSiElementCount = 0x45B4;
inline constexpr uint32_t kHwlFramexSiElementUsed = 0x45B8;
inline constexpr uint32_t kHwlFramexSiNameUsed = kHwlFramexSiElementUsed + 4 * kHwlSiTableWords;
inline constexpr uint32_t kHwlFramexSiNameMap = kHwlFramexSiNameUsed + 4 * kHwlSiTableWords;
inline constexpr uint32_t kHwlFramexSiOpenCount = kHwlFramexSiNameMap + 4 * kHwlSiTableWords;
inline constexpr HwlFramexArea kHwlFramexSiObjects = {kHwlFramexSiOpenCount + 8, 124, 129};
inline constexpr HwlFramexArea kHwlFramexSi = {kHwlFramexSiElementCount,
                                               kHwlFramexSiObjects.end() - kHwlFramexSiElementCount, 1};
enum : uint32_t {
  kHwlSiAssignedNameWord = 1,  // the resource id
  kHwlSiRefCountWord = 3,
  kHwlSiBufferTypeWord = 5,  // 1 read, 2 write, 3 FIFO (two elements)
  kHwlSiElement0Word = 15,
  kHwlSiElement1Word = 16,
  kHwlSiParty0Word = 19,  // component code of the slot-0 party
  kHwlSiConnection0Word = 25,
  kHwlSiSpareWord = 27,
};

// The records of the stream interface's chip block at the offsets above.
// The party handles are the processes' own handle words (ILP32).
struct SiStreamObject {
  uint32_t name;
  uint32_t assigned_name;
  uint32_t mode;         // 1: exclusive
  uint32_t ref_count;    // opens of the name on the chip
  uint32_t memory_type;  // 0: not set
  uint32_t buffer_type;
  uint32_t priority;
  uint32_t transform;
  uint32_t transform_memory_type;
  uint32_t start_pointer;
  uint32_t data_count;
  uint32_t transform_count;
  uint32_t active;
  uint32_t chain_changed;
  uint32_t elements_initialised;
  uint32_t element[2];  // slot 0, slot 1 (a FIFO: write, read)
  uint32_t client[2];
  uint32_t party[2];  // component code, 0: none
  uint32_t party_handle[2];
  uint32_t spare23[2];
  uint32_t connection[2];
  uint32_t spare27;
  uint32_t requeue_valid_length;
  uint32_t align_pending;
  uint32_t split_pending;
};
static_assert(sizeof(SiStreamObject) == 124);
static_assert(offsetof(SiStreamObject, assigned_name) == 4 * kHwlSiAssignedNameWord);
static_assert(offsetof(SiStreamObject, ref_count) == 4 * kHwlSiRefCountWord);
static_assert(offsetof(SiStreamObject, buffer_type) == 4 * kHwlSiBufferTypeWord);
static_assert(offsetof(SiStreamObject, element) == 4 * kHwlSiElement0Word);
static_assert(offsetof(SiStreamObject, element) + 4 == 4 * kHwlSiElement1Word);
static_assert(offsetof(SiStreamObject, party) == 4 * kHwlSiParty0Word);
static_assert(offsetof(SiStreamObject, connection) == 4 * kHwlSiConnection0Word);
static_assert(offsetof(SiStreamObject, spare27) == 4 * kHwlSiSpareWord);

struct SiChipBlock {
  uint32_t elements_in_use;
  uint32_t element_used[128];
  uint32_t spare0;
  uint32_t name_used[128];  // by assigned name
  uint32_t spare1;
  uint32_t name_map[kHwlSiTableWords];  // by name: the assigned name, 0 none
  uint32_t open_count;
  uint32_t spare2;
  SiStreamObject object[kHwlSiTableWords];  // by assigned name; the last is never used
};
static_assert(offsetof(SiChipBlock, element_used) == kHwlFramexSiElementUsed - kHwlFramexSiElementCount);
static_assert(offsetof(SiChipBlock, name_used) == kHwlFramexSiNameUsed - kHwlFramexSiElementCount);
static_assert(offsetof(SiChipBlock, name_map) == kHwlFramexSiNameMap - kHwlFramexSiElementCount);
static_assert(offsetof(SiChipBlock, open_count) == kHwlFramexSiOpenCount - kHwlFramexSiElementCount);
static_assert(offsetof(SiChipBlock, object) == kHwlFramexSiObjects.offset - kHwlFramexSiElementCount);
static_assert(sizeof(SiChipBlock) == kHwlFramexSi.record_bytes);

// Smart-card interfaces: three instance records.
inline constexpr HwlFramexArea kHwlFramexSmc = {0x8A4C, 60, 3};
// S/PDIF outputs: the primary record, then the secondary.
inline constexpr HwlFramexArea kHwlFramexSpdif = {0x8B00, 116, 2};

// System time clocks: twelve instance records, then the units driving the
// primary and the secondary loop.
inline constexpr HwlFramexArea kHwlFramexStc = {0x8BE8, 40, 12};
inline constexpr HwlFramexArea kHwlFramexStcLoops = {0x8DC8, 4, 2};
enum : uint32_t { kHwlStcNameWord = 0, kHwlStcRefCountWord = 2, kHwlStcIncrementWord = 8, kHwlStcPoweredDownWord = 9 };

// The transport-stream processor's object store. An object's resource id
// is its byte offset in the store; every object starts with this header.
inline constexpr HwlFramexArea kHwlFramexTspf = {0x8DD0, 123952, 1};
struct HwlTspfObjectHeader {
  uint32_t tag;        // four ASCII characters as stored
  uint32_t type_word;  // 0x12000000
  uint32_t in_use;
  uint32_t name;
  uint32_t mode;
  int32_t open_count;
  uint32_t slot;
  uint32_t enabled;
  uint32_t resource_id;  // the object's own offset in the store
  uint32_t other_type;
  uint32_t other_handle;
};
static_assert(sizeof(HwlTspfObjectHeader) == 44);
static_assert(offsetof(HwlTspfObjectHeader, open_count) == 20 && offsetof(HwlTspfObjectHeader, other_type) == 36);
// The tags, as the four characters read as one little-endian word.
constexpr uint32_t HwlTspfTag(const char (&t)[5]) {
  uint32_t tag = 0;
  for (int i = 3; i >= 0; --i) tag = tag << 8 | static_cast<uint8_t>(t[i]);
  return tag;
}
// Where each kind keeps the offset of the chip register that resets it
// (byte offsets in the object): a pipe its data-source register, a PID
// filter its PID register, a section filter its control register, a PVR
// unit and a substitution unit their register, the instance the engine's
// control register (an instance field of the store).
inline constexpr uint32_t kHwlTspfPipeRegister = 20776;
inline constexpr uint32_t kHwlTspfPidRegister = 72;
inline constexpr uint32_t kHwlTspfPsiRegister = 1080;
inline constexpr uint32_t kHwlTspfPvrRegister = 100;
inline constexpr uint32_t kHwlTspfSubsRegister = 892;
inline constexpr uint32_t kHwlTspfInstanceRegister = 123332 - 16;
inline constexpr uint32_t kHwlTspfFirstObject = 16;  // the store's header comes first

// The TS input: one instance record {owner name, mode, open count, pipe-slot
// count, powered down, four pipe slots of three words, output connection}.
inline constexpr HwlFramexArea kHwlFramexTspi = {0x27200, 80, 1};
enum : uint32_t { kHwlTspiNameWord = 0, kHwlTspiRefCountWord = 2, kHwlTspiSlotCountWord = 3, kHwlTspiPipeSlotWord = 5 };

// Video capture: four header words, the two units' records of 528 bytes
// (starting with four open counters: unit, video, VBI, ancillary data),
// then one word.
inline constexpr HwlFramexArea kHwlFramexVc = {0x27250, 16 + 2 * 528 + 4, 1};
constexpr uint32_t HwlFramexVcUnitOffset(uint32_t unit) { return 0x27260 + 528 * unit; }

// The MPEG video decoder: six group words (observer, initialised and
// powered flags of groups 0 and 1), then eight instance records of 49 words
// (open count in word 15, active flag in word 31).
inline constexpr uint32_t kHwlFramexVdcGroupWords = 161412;
inline constexpr HwlFramexArea kHwlFramexVdcInstances = {161436, 196, 8};
inline constexpr HwlFramexArea kHwlFramexVdc = {kHwlFramexVdcGroupWords, kHwlFramexVdcInstances.end() - 161412, 1};
enum : uint32_t { kHwlVdcOpenCountWord = 15, kHwlVdcActiveWord = 31 };

// The analogue video decoder's context `AvdcContext`: the count of opens
// (which the kernel's clean-up lowers), the monitor owner, two reserved
// words and the two instance records of 336 bytes.
inline constexpr HwlFramexArea kHwlFramexAvdc = {0x27CD0, 16 + 2 * 336, 1};

// The analogue audio decoder: two instance records of 152 bytes (name,
// sharing mode, index, then the open count over all processes).
inline constexpr HwlFramexArea kHwlFramexAadc = {0x27F84, 152, 2};
enum : uint32_t { kHwlAadcOpenCountWord = 3 };

// The descrambler's system context: a header of seven words, the control-word
// table image (64 entries of three words), the IV table image (16 of
// three), 16 internal-key records of three words, 8 IV contexts and 2 M2
// key contexts, 32 control-word contexts, 32 PID contexts and 4 pipe
// default-cipher records. A free record holds 0x21041962 in word 0 and its
// reference count in word 1.
inline constexpr uint32_t kHwlCaFreeMarker = 0x21041962;
inline constexpr uint32_t kHwlFramexCaOffset = 0x280C0;
inline constexpr HwlFramexArea kHwlFramexCaIk = {kHwlFramexCaOffset + 4 * (7 + 64 * 3 + 16 * 3), 12, 16};
inline constexpr HwlFramexArea kHwlFramexCaIv = {kHwlFramexCaIk.end(), 44, 8};
inline constexpr HwlFramexArea kHwlFramexCaM2 = {kHwlFramexCaIv.end(), 48, 2};
inline constexpr HwlFramexArea kHwlFramexCaCw = {kHwlFramexCaM2.end(), 44, 32};
inline constexpr HwlFramexArea kHwlFramexCaPid = {kHwlFramexCaCw.end(), 80, 32};
inline constexpr HwlFramexArea kHwlFramexCaPipes = {kHwlFramexCaPid.end(), 72, 4};
inline constexpr HwlFramexArea kHwlFramexCa = {kHwlFramexCaOffset, kHwlFramexCaPipes.end() - kHwlFramexCaOffset, 1};
// The handle values of the records (the resource ids of the reservations).
inline constexpr uint32_t kHwlCaIkHandle = 0x68776CB9;
inline constexpr uint32_t kHwlCaIvHandle = 0x68776CC9;
inline constexpr uint32_t kHwlCaM2Handle = 0x68776CD1;
inline constexpr uint32_t kHwlCaCwHandle = 0x68776CD3;
inline constexpr uint32_t kHwlCaPidHandle = 0x68776CF3;

// The descrambler's records in that area (the chip library fills them; the
// kernel's clean-up reads counts and frees records through the areas above).
// The control word of a CW or IV table entry: bits 0-2 the key type's
// code, bit 3 set when the keys are table slots, keys A, B and C in bits
// 8-13, 16-21 and 24-29, bit 31 set to load the entry (the block clears it
// when it has taken the words).
struct CaKeyControlWord {
  uint32_t word;
  constexpr uint32_t type_code() const { return word & 7u; }
  constexpr bool keys_are_slots() const { return (word & 8u) != 0; }
  constexpr uint32_t key(uint32_t k) const { return (word >> (8 + 8 * k)) & 0x3Fu; }
  constexpr bool loading() const { return (word >> 31) != 0; }
};
static_assert(sizeof(CaKeyControlWord) == 4);
struct CaImageEntry {  // one key-table entry as last written to the block
  uint32_t key_word0;
  uint32_t key_word1;
  CaKeyControlWord control_word;
};
static_assert(offsetof(CaImageEntry, control_word) == 8);
struct CaIkRecord {
  uint32_t name;
  uint32_t ref_count;
  uint32_t mode;
};
struct CaKeyContext {  // a control-word or IV slot
  uint32_t name;
  uint32_t ref_count;
  uint32_t mode;
  uint32_t slot;
  uint32_t key_word0;
  uint32_t key_word1;
  uint32_t key_type;       // 1 to 3
  uint32_t internal_keys;  // 1: keys are internal-key numbers; 0: slots of the same table
  uint32_t key[3];         // A, B, C
};
struct CaM2KeyContext {
  uint32_t name;
  uint32_t ref_count;
  uint32_t mode;
  uint32_t index;
  uint32_t key_word[8];
};
struct CaPidFilterContext {
  uint32_t name;
  uint32_t ref_count;
  uint32_t mode;
  uint32_t pipe;
  uint32_t slot;
  uint32_t pid;
  uint32_t enable;
  uint32_t scrambler_type;
  uint32_t scrambler_mode;
  uint32_t scrambler_key[3];
  uint32_t scrambler_flag;
  uint32_t descrambler_type;
  uint32_t descrambler_mode;
  uint32_t m2_key;
  uint32_t descrambler_key[3];
  uint32_t descrambler_flag;
};
struct CaPipeCipher {
  uint32_t pipe;
  uint32_t select;  // bit 0 PID mask, bit 1 control flags, bit 2 scrambler, bit 3 descrambler
  uint32_t flag_a;
  uint32_t flag_b;
  uint32_t pid_mask;
  uint32_t scrambler_type;
  uint32_t scrambler_mode;
  uint32_t scrambler_key[3];
  uint32_t scrambler_flag;
  uint32_t descrambler_type;
  uint32_t descrambler_mode;
  uint32_t m2_key;
  uint32_t descrambler_key[3];
  uint32_t descrambler_flag;
};
struct CaSystemContext {
  uint32_t header[7];
  CaImageEntry cw_image[64];  // entry s: slot s parity 2; s + 32: parity 1
  CaImageEntry iv_image[16];  // entry s: slot s parity 2; s + 8: parity 1
  CaIkRecord ik[16];
  CaKeyContext iv[8];
  CaM2KeyContext m2[2];
  CaKeyContext cw[32];
  CaPidFilterContext pid[32];
  CaPipeCipher pipe[4];
};
static_assert(sizeof(CaImageEntry) == 12 && sizeof(CaIkRecord) == kHwlFramexCaIk.record_bytes);
static_assert(sizeof(CaKeyContext) == kHwlFramexCaCw.record_bytes &&
              sizeof(CaKeyContext) == kHwlFramexCaIv.record_bytes);
static_assert(sizeof(CaM2KeyContext) == kHwlFramexCaM2.record_bytes &&
              sizeof(CaPidFilterContext) == kHwlFramexCaPid.record_bytes);
static_assert(sizeof(CaPipeCipher) == kHwlFramexCaPipes.record_bytes &&
              offsetof(CaPipeCipher, descrambler_flag) == 17 * 4);
static_assert(offsetof(CaPidFilterContext, descrambler_type) == 13 * 4 &&
              offsetof(CaPidFilterContext, descrambler_flag) == 19 * 4);
static_assert(offsetof(CaKeyContext, key) == 8 * 4);
static_assert(offsetof(CaSystemContext, ik) == kHwlFramexCaIk.offset - kHwlFramexCaOffset);
static_assert(offsetof(CaSystemContext, iv) == kHwlFramexCaIv.offset - kHwlFramexCaOffset);
static_assert(offsetof(CaSystemContext, m2) == kHwlFramexCaM2.offset - kHwlFramexCaOffset);
static_assert(offsetof(CaSystemContext, cw) == kHwlFramexCaCw.offset - kHwlFramexCaOffset);
static_assert(offsetof(CaSystemContext, pid) == kHwlFramexCaPid.offset - kHwlFramexCaOffset);
static_assert(offsetof(CaSystemContext, pipe) == kHwlFramexCaPipes.offset - kHwlFramexCaOffset);
static_assert(sizeof(CaSystemContext) == kHwlFramexCa.record_bytes);

// Records the kernel does not read, after the descrambler's: the analogue
// video decoder's decoding-engine state (327 words) with room for the
// component/VGA module's state after it, the HDMI receiver's `HdmiContext`
// (61 words) and the 1394 link's ownership record {owning kind, open flag}.
inline constexpr HwlFramexArea kHwlFramexEngineStates = {0x29800, 327 * 4 + 1024, 1};
inline constexpr HwlFramexArea kHwlFramexHdmi = {0x2A200, 61 * 4, 1};
inline constexpr HwlFramexArea kHwlFramex1394 = {0x2A300, 2 * 4, 1};
// The graphics-engine access component's shared state: the open name, the
// exclusive flag and the count of opens in all processes.
inline constexpr HwlFramexArea kHwlFramexGfx = {0x2A310, 3 * 4, 1};

// The cipher engine's four entries, one per instance name (entry = name -
// 1), shared by the processes of the chip; the kernel keeps no clean-up
// for them.
struct CeSystemEntry {
  uint32_t name;              // 0 while free
  uint32_t mode;              // 0 shared, 1 exclusive
  uint32_t ref_count;         // opens on the chip
  uint32_t output_connected;  // 1 once the output buffer is bound
  uint32_t output_component;  // 14, the stream interface
  uint32_t output_si;         // the output's stream-interface handle
  uint32_t output_element;    // its stream element
  uint32_t input_component;   // 14, recorded by the stream interface
  uint32_t input_si;          // the input's stream-interface handle
};
static_assert(sizeof(CeSystemEntry) == 36);
static_assert(offsetof(CeSystemEntry, output_connected) == 12 && offsetof(CeSystemEntry, input_si) == 32);
inline constexpr uint32_t kHwlCeEntries = 4;
inline constexpr HwlFramexArea kHwlFramexCe = {0x2A400, sizeof(CeSystemEntry), kHwlCeEntries};

// The front end's chip-wide `FeContext`: three instance records of nine
// words (names 0 to 2), then the power word, the reset word and the AGC
// noise flag; the kernel keeps no clean-up for it.
inline constexpr HwlFramexArea kHwlFramexFe = {0x2A500, 3 * 36 + 12, 1};

// The audio clock containers 1 and 2 (ten words each; word 5, the container
// number, is 0 while the container is closed), followed by the flag word of
// the audio inputs' ownership.
inline constexpr HwlFramexArea kHwlFramexAudioContainers = {0x2EB84, 40, 2};
inline constexpr uint32_t kHwlAudioContainerInUseWord = 5;
inline constexpr HwlFramexArea kHwlFramexAudioInputFlags = {0x2EBD4, 4, 1};
// Audio routing's state, one per chip, opening with that flag word: the
// set of claimed audio multiplexers.
inline constexpr HwlFramexArea kHwlFramexArRoute = {kHwlFramexAudioInputFlags.offset, 40, 1};

// The audio clock and FIFO arbiter's state, one per chip: the clock state
// last programmed, the audio-mux flags the audio components set, and the
// audio FIFOs' owners, reservations, selectors and interrupt owners
// (tvapp/chiplib/audio/fw_audio.h).
inline constexpr HwlFramexArea kHwlFramexAudioFifo = {0x2EC00, 36 * 4, 1};

// The owners of the chip's four analogue-to-digital converters (a component
// code, 0 = none).
inline constexpr HwlFramexArea kHwlFramexA2dOwners = {0x2F7C4, 4, 4};

// Image correction (see above).
inline constexpr HwlFramexArea kHwlFramexIc = {HwlFramexIcInstanceOffset(1), kHwlIcInstanceBytes, 2};

// Every area in the order of the block: each inside the component area and
// none overlapping the next.
// clang-format off
inline constexpr HwlFramexArea kHwlFramexAreas[] = {
    kHwlFramexAdc,   kHwlFramexAm,        kHwlFramexAp,   kHwlFramexApr,     kHwlFramexDisp, kHwlFramexI2si,
    kHwlFramexI2so,  kHwlFramexOvl,       kHwlFramexSi,   kHwlFramexSmc,     kHwlFramexSpdif, kHwlFramexStc,
    kHwlFramexStcLoops, kHwlFramexTspf,   kHwlFramexTspi, kHwlFramexVc,      kHwlFramexVdc,  kHwlFramexAvdc,
    kHwlFramexAadc,  kHwlFramexCa,        kHwlFramexEngineStates, kHwlFramexHdmi, kHwlFramex1394, kHwlFramexGfx, kHwlFramexCe,
    kHwlFramexFe,
    kHwlFramexAudioContainers, kHwlFramexArRoute, kHwlFramexAudioFifo, kHwlFramexA2dOwners, kHwlFramexIc,
};
// clang-format on
constexpr bool HwlFramexAreasInOrder() {
  uint32_t at = kHwlComponentAreaStart;
  for (const HwlFramexArea& a : kHwlFramexAreas) {
    if (a.offset < at || a.offset % 4 != 0 || a.record_bytes % 4 != 0 || a.records == 0) return false;
    at = a.end();
  }
  return at <= kHwlComponentAreaEnd;
}
static_assert(HwlFramexAreasInOrder(), "component areas lie inside the area, in order, without overlapping");
static_assert(kHwlFramexAdc.end() == kHwlFramexAm.offset && kHwlFramexAm.end() == kHwlFramexAp.offset);
static_assert(kHwlFramexAp.end() == HwlFramexAprBlockOffset(1) && kHwlFramexApr.end() == HwlFramexAprBlockOffset(4));
static_assert(kHwlFramexDisp.offset == HwlFramexDispStateOffset(1));
static_assert(kHwlFramexI2si.record(1) == 0x1904 && kHwlFramexI2so.record(1) == 0x19C4);
static_assert(kHwlFramexSi.offset == kHwlFramexOvl.end());
static_assert(kHwlFramexSiNameUsed == 0x47BC && kHwlFramexSiNameMap == 0x49C0 && kHwlFramexSiOpenCount == 0x4BC4);
static_assert(kHwlFramexSiObjects.offset == 0x4BCC);
static_assert(kHwlFramexSpdif.record(1) == 0x8B74 && kHwlFramexStc.end() == kHwlFramexStcLoops.offset);
static_assert(kHwlFramexStcLoops.end() == kHwlFramexTspf.offset && kHwlFramexTspf.offset == 36304);
static_assert(kHwlFramexTspf.end() == kHwlFramexTspi.offset && kHwlFramexTspi.end() == kHwlFramexVc.offset);
static_assert(HwlFramexVcUnitOffset(1) + 528 + 4 == kHwlFramexVc.end() && kHwlFramexVc.end() == kHwlFramexVdc.offset);
static_assert(kHwlFramexVdcInstances.record(0) + 4 * kHwlVdcOpenCountWord == 161496);
static_assert(kHwlFramexCaIk.record(16) == kHwlFramexCaIv.offset);
static_assert(kHwlFramexCaPid.record(32) == kHwlFramexCaPipes.offset);
static_assert(HwlTspfTag("_PID") == 0x4449505Fu);
static_assert(kHwlFramexAudioContainers.record(0) + 4 * kHwlAudioContainerInUseWord == 0x2EB98);
static_assert(kHwlFramexAudioContainers.record(1) + 4 * kHwlAudioContainerInUseWord == 0x2EBC0);
static_assert(kHwlFramexAudioContainers.end() == kHwlFramexAudioInputFlags.offset);
static_assert(kHwlFramexA2dOwners.end() <= kHwlFramexIc.offset);

// ---- Records of the frame's own tables ---------------------------------------------------

// The interrupt notification queues' client tables: one per queue index,
// shared by the processes whose queues have that index; 72 subscriptions
// of 7 words each (queue 0 marks a free entry).
inline constexpr int kFwIrqQueues = 10;
inline constexpr int kFwIrqClients = 72;
// `bits` are the event's bits that fall in the entry's mask; `flag` is the
// record's flag (1).
using FwIrqCallback = void (*)(void* user_data, uint32_t block, uint32_t status_reg, uint32_t bits, uint32_t flag);
using FwIrqTimedCallback = void (*)(void* user_data, uint32_t block, uint32_t status_reg, uint32_t bits, uint32_t flag,
                                    uint64_t time_stamp);
struct FwIrqClient {
  uint32_t queue;
  uint32_t block;
  uint32_t status_reg;
  uint32_t mask;
  FwIrqCallback callback;  // a FwIrqTimedCallback when time_flag is 1
  void* user_data;
  uint32_t time_flag;  // 1: the callback also receives the time stamp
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
  uint32_t mask_offset;  // video-memory offset of the mask buffer
};
static_assert(sizeof(HwlAutoEventRecord) == 12);

// ---- The block ---------------------------------------------------------------------------

inline constexpr uint32_t kHwlFramexDispEnd = HwlFramexDispStateOffset(3);  // end of display 2's state
inline constexpr uint32_t kHwlFramexOvlSharedEnd = kHwlFramexOvlSharedOffset + kHwlOvlSharedWords * 4;
inline constexpr uint32_t kHwlFramexIcEnd = HwlFramexIcInstanceOffset(3);

struct HWLFramex {
  uint32_t chip;
  uint32_t device_id;     // PCI device id in the low 16 bits, revision above
  uint32_t user_count;    // opens of this chip summed over all processes
  uint32_t channel;       // video-memory channel (1 or 33)
  uint32_t process_mask;  // bit i: process slot i in use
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
  uint32_t trace_offset;  // 0: no trace buffer lent
  uint32_t trace_size;
  uint32_t reply_slots[kHwlFramexModules];  // bit s-1: slot s in use
  uint32_t malformed_replies;
  FwIrqClientTables irq_tables;  // the client tables of the interrupt queues
  HwlCollectEntry collect[kHwlCollectEntries];
  uint32_t throttle_active;  // bit 0 input 1, bit 1 input 2
  uint32_t timer_low_reg;    // time-stamping counter registers (0: none)
  uint32_t timer_high_reg;
  uint32_t chip_sem;  // the chip-wide semaphore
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
inline constexpr uint32_t kHwlFramexVdecStateOffset = kHwlFramexEngineStates.offset;
inline constexpr uint32_t kHwlFramexVdecStateBytes = 327 * 4;
inline constexpr uint32_t kHwlFramexYprpbStateOffset = kHwlFramexVdecStateOffset + kHwlFramexVdecStateBytes;
static_assert(kHwlFramexVdecStateOffset % 4 == 0);
static_assert(kHwlFramexVdecStateOffset >= kHwlFramexOvlSharedEnd &&
                  kHwlFramexYprpbStateOffset + 1024 <= HwlFramexIcInstanceOffset(1),
              "between the overlay block and the image-correction blocks");
static_assert(kHwlFramexVdecStateOffset >= 0x27F84 + 2 * 152, "after the audio ADC records");
static_assert(kHwlFramexYprpbStateOffset + 1024 <= 0x2EB98,
              "room for the component/VGA state before the audio containers");
inline void* HwlFramexVdecState(HWLFramex* frame) {
  return reinterpret_cast<uint8_t*>(frame) + kHwlFramexVdecStateOffset;
}
inline void* HwlFramexYprpbState(HWLFramex* frame) {
  return reinterpret_cast<uint8_t*>(frame) + kHwlFramexYprpbStateOffset;
}

// ---- The audio components' shared records ------------------------------------------------
//
// Every audio component keeps one shared record per instance name in the
// component area, at the offsets the kernel's per-component clean-up reads
// (each record opens with the instance name, 0 when free, then the sharing
// mode and the all-process open count, except where a component says
// otherwise). The records of one component follow one another, name 1
// first. Each component gives its record a typed view of its own with the
// size given here.
//
//   the compressed-audio decoder (names 1, 2)      2 x  60 bytes from 0x1C
//   the mixer (names 1, 2)                         2 x 112 bytes from 0x94
//   the audio processor (names 1 to 3)             3 x  36 bytes from 0x174
//   the post-processing (names 1 to 3)             3 x 312 bytes from 0x1E0
//   the I2S input (names 1, 2)                     2 x  76 bytes from 0x18B8
//   the I2S output (names 1 to 3)                  3 x 116 bytes from 0x1950
//   the S/PDIF output (names 1, 2)                 2 x 116 bytes from 0x8B00
//   the analogue TV-audio decoder (instances 0, 1) 2 x 152 bytes from 0x27F84
//
// and audio routing's state, one per chip (40 bytes from 0x2EBD4), whose
// first word is the set of claimed audio multiplexers: the framework's
// clean-up of a process that ended clears there the multiplexers the
// process still held (its kind-0 reservations 0x02000000 | multiplexer).
// The audio components' regions are the areas named above.
using HwlFramexAudioRegion = HwlFramexArea;

// The places the kernel's clean-up names: the decoder's records at 0x1C,
// the mixer's at word 37, the audio processor's at word 93, the
// post-processing's at 0xA8 + 312 x name, the I2S inputs' at 0x18B8 and
// 0x1904, the I2S outputs' at 0x1950 and 0x19C4, the S/PDIF outputs' at
// 0x8B00 and 0x8B74, the analogue decoder's at 0x27F84 + 152 x instance;
// audio routing's multiplexer set is the flag word at 0x2EBD4.
static_assert(kHwlFramexAm.offset == 37 * 4 && kHwlFramexAp.offset == 93 * 4 && kHwlFramexApr.offset == 120 * 4);
static_assert(kHwlFramexApr.record(0) == 0xA8 + 312 * 1 && kHwlFramexApr.record(2) == 0xA8 + 312 * 3);
static_assert(kHwlFramexI2si.record(1) == 0x1904 && kHwlFramexI2so.record(1) == 0x19C4);
static_assert(kHwlFramexSpdif.record(1) == 0x8B74 && kHwlFramexAadc.record(1) == 0x27F84 + 152);
// Each follows the one before it where the clean-up's offsets leave no gap.
static_assert(kHwlFramexAdc.end() == kHwlFramexAm.offset && kHwlFramexAm.end() == kHwlFramexAp.offset);
static_assert(kHwlFramexAp.end() == kHwlFramexApr.offset && kHwlFramexI2si.end() == kHwlFramexI2so.offset);
// Inside the component area, clear of the display, overlay, image-correction
// and decoding-engine regions and of each other.
static_assert(kHwlFramexAdc.offset >= kHwlComponentAreaStart + 8, "after the component area's first two words");
static_assert(kHwlFramexApr.end() <= HwlFramexDispStateOffset(1), "before the display states");
static_assert(kHwlFramexI2si.offset >= kHwlFramexDispEnd && kHwlFramexI2so.end() <= kHwlFramexOvlSharedOffset,
              "between the display states and the overlay block");
static_assert(kHwlFramexSpdif.offset >= kHwlFramexOvlSharedEnd && kHwlFramexSpdif.end() <= kHwlFramexAadc.offset);
static_assert(kHwlFramexAadc.end() <= kHwlFramexVdecStateOffset, "before the decoding engines' states");
static_assert(kHwlFramexArRoute.offset >= 0x2EBC0 + 4, "after the audio containers' in-use words");
static_assert(kHwlFramexArRoute.end() <= 0x2F7C4, "before the A2D owner words");
static_assert(kHwlFramexArRoute.offset >= kHwlFramexYprpbStateOffset + 1024 &&
              kHwlFramexArRoute.end() <= HwlFramexIcInstanceOffset(1));
static_assert(kHwlFramexI2si.offset % 4 == 0 && kHwlFramexSpdif.offset % 4 == 0 && kHwlFramexArRoute.offset % 4 == 0);

// A component's record of the n-th name (0 = the first) in the block.
inline void* HwlFramexAudioRecord(HWLFramex* frame, const HwlFramexAudioRegion& region, uint32_t n) {
  return reinterpret_cast<uint8_t*>(frame) + region.record(n);
}

// ---- The HDMI receiver and the IEEE 1394 link --------------------------------------------
//
// The HDMI receiver's `HdmiContext` (61 words: name, sharing mode, instance,
// open count, the information records, the outputs' state and the powered
// flag), one per chip, followed by the 1394 link's ownership record {owning
// kind, open flag}: in the component area after the room kept for the
// component/VGA module's state and before the audio containers at 0x2EB98.
// The kernel's clean-up reads neither.
inline constexpr uint32_t kHwlFramexHdmiContextOffset = kHwlFramexHdmi.offset;
inline constexpr uint32_t kHwlFramexHdmiContextBytes = 61 * 4;
inline constexpr uint32_t kHwlFramex1394OwnerOffset = kHwlFramex1394.offset;
inline constexpr uint32_t kHwlFramex1394OwnerBytes = 2 * 4;
static_assert(kHwlFramexHdmiContextOffset % 4 == 0 && kHwlFramex1394OwnerOffset % 4 == 0);
static_assert(kHwlFramexHdmiContextOffset >= kHwlFramexYprpbStateOffset + 1024,
              "after the room of the component/VGA module's state");
static_assert(kHwlFramexHdmiContextOffset + kHwlFramexHdmiContextBytes <= kHwlFramex1394OwnerOffset);
static_assert(kHwlFramex1394OwnerOffset + kHwlFramex1394OwnerBytes <= 0x2EB98, "before the audio containers");
static_assert(kHwlFramex1394OwnerOffset + kHwlFramex1394OwnerBytes <= HwlFramexIcInstanceOffset(1));
inline void* HwlFramexHdmiContext(HWLFramex* frame) {
  return reinterpret_cast<uint8_t*>(frame) + kHwlFramexHdmiContextOffset;
}
inline uint32_t* HwlFramex1394Owner(HWLFramex* frame) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(frame) + kHwlFramex1394OwnerOffset);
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
  uint8_t Powered;  // the power handler's flag of the unit
  uint8_t reserved;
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
};
static_assert(offsetof(VcSharedData, Unit) == 16 && sizeof(VcSharedData) == 16 + 2 * 528 + 4);
static_assert(sizeof(VcSharedData) == kHwlFramexVc.record_bytes, "the capture area the kernel's clean-up knows");

inline constexpr uint32_t kHwlVcUnitShareBytes = sizeof(VcUnitShare);
inline constexpr uint32_t kHwlVcUnitCounters = 4;  // OpenCount, video, VBI, ANC
static_assert(HwlFramexVcUnitOffset(1) - HwlFramexVcUnitOffset(0) == kHwlVcUnitShareBytes);
inline constexpr uint32_t kHwlFramexVcSharedOffset = HwlFramexVcUnitOffset(0) - offsetof(VcSharedData, Unit);
inline constexpr uint32_t kHwlFramexVcSharedEnd = kHwlFramexVcSharedOffset + sizeof(VcSharedData);
static_assert(kHwlFramexVcSharedOffset == 0x27250 && HwlFramexVcUnitOffset(1) == 0x27470);
static_assert(kHwlFramexVcSharedOffset == kHwlFramexVc.offset);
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
