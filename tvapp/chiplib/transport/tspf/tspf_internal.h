// The transport-stream processor's internals: the object store's layout in
// the shared frame block, the per-process handle table, the component lock
// and the engine primitives that the processor's units share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"

// ---- The object store -----------------------------------------------------------------------
//
// Byte offsets from the start of the store (kHwlFramexTspf in the frame
// block). Every object starts with HwlTspfObjectHeader; all fields are
// 32-bit words.

inline constexpr uint32_t kTspfStoreBytes = kHwlFramexTspf.record_bytes;
inline constexpr uint32_t kTspfInitialisedFlag = 8;
inline constexpr uint32_t kTspfInstance = 16;
inline constexpr uint32_t kTspfPipes = 64, kTspfPipeStride = 20864, kTspfPipesReserved = 4;
inline constexpr uint32_t kTspfPidInPipe = 44, kTspfPidStride = 612, kTspfPidsPerPipe = 32;
inline constexpr uint32_t kTspfChkpInPipe = 19632, kTspfChkpStride = 152, kTspfChkpsPerPipe = 6;
inline constexpr uint32_t kTspfPipeInputStream = 20544;
inline constexpr uint32_t kTspfPipeSavedLength = 20744;  // framer lengths kept while a program stream runs
inline constexpr uint32_t kTspfPipeSectionNotifications = 20748;
inline constexpr uint32_t kTspfPipeStarted = 20752;
inline constexpr uint32_t kTspfPipeCaps = 20756;
inline constexpr uint32_t kTspfPipePidSlot = 20760;
inline constexpr uint32_t kTspfPipeRegMap = 20764;
inline constexpr uint32_t kTspfPipeDataSource = 20820;
inline constexpr uint32_t kTspfPipePsSlots = 20848;  // bit 0 slot 30, bit 1 slot 31 taken
inline constexpr uint32_t kTspfPipeInstanceIndex = 20852;
inline constexpr uint32_t kTspfPipeBankIndex = 20856;
inline constexpr uint32_t kTspfPsis = 83520, kTspfPsiStride = 1168, kTspfPsiCount = 32;
inline constexpr uint32_t kTspfPvrs = 120896, kTspfPvrStride = 112, kTspfPvrsReserved = 2;
inline constexpr uint32_t kTspfSubs = 121120, kTspfSubsStride = 908, kTspfSubsCount = 2;
inline constexpr uint32_t kTspfTablInSubs = 60, kTspfTablStride = 104, kTspfTablsPerSubs = 8;
inline constexpr uint32_t kTspfDescramblePids = 122936, kTspfDescramblePidCount = 32;
inline constexpr uint32_t kTspfAudioWa = 123064, kTspfAudioWaStride = 56, kTspfAudioWaCount = 2;
// Where each kind keeps its own words (offsets in the object).
inline constexpr uint32_t kTspfAudioWaAddresses = 44;  // two MCE data addresses
inline constexpr uint32_t kTspfPvrAttachCount = 88, kTspfPvrRegister = kHwlTspfPvrRegister;
inline constexpr uint32_t kTspfPvrBufferIndex = 104, kTspfPvrInstanceIndex = 108;
inline constexpr uint32_t kTspfSubsRegister = kHwlTspfSubsRegister, kTspfSubsDataArea = 896, kTspfSubsIrqBit = 900;
static_assert(kTspfPipes + kTspfPipesReserved * kTspfPipeStride == kTspfPsis);
static_assert(kTspfPsis + kTspfPsiCount * kTspfPsiStride == kTspfPvrs);
static_assert(kTspfPvrs + kTspfPvrsReserved * kTspfPvrStride == kTspfSubs);
static_assert(kTspfSubs + kTspfSubsCount * kTspfSubsStride == kTspfDescramblePids);
static_assert(kTspfAudioWa + kTspfAudioWaCount * kTspfAudioWaStride == 123176);
static_assert(kTspfPidInPipe + 31 * kTspfPidStride == 19016 && kTspfPidInPipe + 32 * kTspfPidStride <= kTspfChkpInPipe);
static_assert(kTspfChkpInPipe + kTspfChkpsPerPipe * kTspfChkpStride <= kTspfPipeInputStream);
static_assert(kTspfTablInSubs + kTspfTablsPerSubs * kTspfTablStride <= kTspfSubsStride - 8);

// Instance fields.
enum : uint32_t {
  kTspfLoadedTypes = 123176,
  kTspfFeatureFlag = 123180,
  kTspfSevenOrFive = 123184,
  kTspfOptionWord = 123188,
  kTspfTimestampArea = 123192,
  kTspfInsertionArea = 123196,
  kTspfTsVersion = 123200,  // major, minor, build
  kTspfPsVersion = 123212,
  kTspfParsers = 123224,  // the parser addresses, TspfParser order
  kTspfPsiRegBase = 123292,
  kTspfPvrRegBase = 123296,
  kTspfSubsDataAreas = 123300,
  kTspfSubsIrqBits = 123308,
  kTspfRegCodeLoad = 123316,
  kTspfRegCodeHigh = 123320,
  kTspfRegCodeLow = 123324,
  kTspfRegData = 123328,
  kTspfRegControl = 123332,
  kTspfRegSetup = 123336,
  kTspfRegPipeMask = 123340,
  kTspfReg7A24 = 123344,
  kTspfReg7A28 = 123348,
  kTspfSubsRegs = 123364,
  kTspfThirtyTwo = 123372,
  kTspfPipeCount = 123376,
  kTspfPvrCount = 123380,
  kTspfPsiCountField = 123384,
  kTspfChipIndex = 123392,
  kTspfChipId = 123396,
  kTspfGcOffset = 123912,
  kTspfGcSize = 123916,
  kTspfGcInfo = 123924,
  kTspfNoBuffer = 123944,
};
static_assert(kTspfInstance + kHwlTspfInstanceRegister == kTspfRegControl, "the kernel's clean-up stops the engine");
static_assert(kTspfNoBuffer + 4 <= kTspfStoreBytes);

// The parser addresses of the microcode (instance words from kTspfParsers).
enum TspfParser : uint32_t {
  kParserPes,
  kParserSec,
  kParserAux,
  kParserTsStart,
  kParserTsGoto,
  kParserGetByteCntxt,
  kParserSkipPes,
  kParserMpeg1Fix,
  kParserPipe1,  // to kParserPipe4
  kParserPsStart = kParserPipe1 + 4,
  kParserPsGoto,
  kParserPsPes,
  kParserPsSec,
  kParserAudioWa,
  kParserCount,
};
static_assert(kTspfParsers + 4 * kParserCount == kTspfPsiRegBase);

inline constexpr int kTspfNoContext = 26;  // no process context
inline constexpr int kTspfNotSupported = 25;
inline constexpr uint32_t kTspfTypeWord = uint32_t{HWL_TSPF} << 24;
inline constexpr uint32_t kTspfNoStreamBuffer = 127;
inline constexpr uint32_t kTspfGcName = 124;
constexpr uint32_t TspfLockKey(uint32_t chip) { return 0x68776C90u + chip; }

inline uint8_t* Tspf_Store(HWLFramex* frame) {
  return frame ? reinterpret_cast<uint8_t*>(frame) + kHwlFramexTspf.offset : nullptr;
}
inline uint32_t& Tspf_Word(uint8_t* store, uint32_t offset) { return *reinterpret_cast<uint32_t*>(store + offset); }
inline HwlTspfObjectHeader* Tspf_Object(uint8_t* store, uint32_t offset) {
  return reinterpret_cast<HwlTspfObjectHeader*>(store + offset);
}
inline uint32_t Tspf_PipeOffset(uint32_t pipe) { return kTspfPipes + pipe * kTspfPipeStride; }
inline uint32_t Tspf_PidOffset(uint32_t pipe, uint32_t slot) {
  return Tspf_PipeOffset(pipe) + kTspfPidInPipe + slot * kTspfPidStride;
}
inline uint32_t Tspf_ChkpOffset(uint32_t pipe, uint32_t slot) {
  return Tspf_PipeOffset(pipe) + kTspfChkpInPipe + slot * kTspfChkpStride;
}

// ---- The per-process handle table ------------------------------------------------------------
//
// A handle is the address of one record; every record starts with these
// four words.
struct TspfHandleTable;
struct TspfRecord {
  HwlTspfObjectHeader* object;
  uint32_t count;  // times this process holds the object open
  TspfHandleTable* table;
  uint8_t* store;
};
struct TspfPipeRecord {
  TspfRecord r;
  TspfRecord* instance;
};
struct TspfPidRecord {
  TspfRecord r;
  HwlTspfObjectHeader* audio_wa;
  HwlTspfObjectHeader* secondary;
  TspfPipeRecord* pipe;
};
struct TspfChkpRecord {
  TspfRecord r;
  TspfPidRecord* pid;
  TspfPipeRecord* pipe;
};
struct TspfPsiRecord {
  TspfRecord r;
  TspfPidRecord* parent;
  TspfRecord* instance;
};
struct TspfPvrRecord {
  TspfRecord r;
  uint32_t event;
  TspfPidRecord* feed;
  TspfPipeRecord* pipe;
  TspfRecord* instance;
};
struct TspfAudioRecord {
  TspfRecord r;
  TspfRecord* instance;
};
struct TspfTablRecord {
  TspfRecord r;
  TspfRecord* subs;
};
struct TspfSubsRecord {
  TspfRecord r;
  TspfTablRecord tabl[kTspfTablsPerSubs];
  TspfRecord* instance;
  TspfPidRecord* attached;
};
struct TspfHandleTable {
  uint32_t initialised;
  HwlProcessContext* context;
  TspfRecord instance;
  uint32_t queue[2];  // pipe/filter notifications, checkpoint notifications
  uint32_t queue_users[2];
  TspfPipeRecord pipe[kTspfPipesReserved];
  TspfPidRecord pid[kTspfPipesReserved][kTspfPidsPerPipe];
  TspfChkpRecord chkp[kTspfPipesReserved][kTspfChkpsPerPipe];
  TspfPsiRecord psi[kTspfPsiCount];
  TspfPvrRecord pvr[kTspfPvrsReserved];
  TspfAudioRecord audio[kTspfAudioWaCount];
  TspfSubsRecord subs[kTspfSubsCount];
  HWL_HANDLE gc_si;
  void* gc_mapping;
};
static_assert(sizeof(TspfRecord) == 16 && sizeof(TspfPidRecord) == 28);
static_assert(sizeof(TspfHandleTable) <= kHwlTspfTableBytes, "the table fits its place in the process context");

inline TspfHandleTable* Tspf_Table(HwlProcessContext* context) {
  return reinterpret_cast<TspfHandleTable*>(context->tspf_table);
}

// ---- Process-local state, lock, handles and objects --------------------------------------------

struct TspfProcess {
  uint32_t lock;         // the component mutex, 0 when none
  uint32_t allocations;  // objects this process holds (all kinds)
  TspfHandleTable* table;
};
TspfProcess& Tspf_Process();

bool tspfLock();
void tspfUnlock();
bool tspfCheckHandle(const void* handle);
bool tspfCheckObject(const void* object);
HwlTspfObjectHeader* tspfGetObject(const void* handle);
// This process's handle record of a store object, from its kind's place
// (pipe, unit and slot); null for an address that is no object.
TspfRecord* tspfGetHandle(const HwlTspfObjectHeader* object);
// The object behind a handle when it is in use and carries the tag, else null.
HwlTspfObjectHeader* Tspf_ObjectOf(const void* handle, uint32_t tag);
bool tspfAllocObject(HwlTspfObjectHeader* first, uint32_t count, uint32_t stride, uint32_t name, uint32_t mode,
                     uint32_t* exist, HwlTspfObjectHeader** out, TspfRecord* record);
bool tspfReleaseObject(HwlTspfObjectHeader* object, uint32_t tag, TspfRecord* record);

// The instance's chip index, chip id and context (the table's).
uint32_t Tspf_Chip(uint8_t* store);

// ---- Microcode engine and chip set-up ----------------------------------------------------------

void Tspf_MceStop(uint32_t chip);
void Tspf_MceStart(uint32_t chip);
void Tspf_MceWriteData(uint32_t chip, uint32_t address, uint8_t value);
uint8_t Tspf_MceReadData(uint32_t chip, uint32_t address);
void Tspf_MceClearData(uint32_t chip);
void Tspf_MceWriteDataString(uint32_t chip, uint32_t address, const uint8_t* bytes, uint32_t count);
// Loads a code image of `length` bytes (its 4-byte header first); true.
bool Tspf_MceLoadCode(uint32_t chip, const uint8_t* image, uint32_t length);
void Tspf_MceIdle(uint32_t chip);
// Busy-waits until the firmware time stamp has advanced by 27 x `us` ticks;
// gives up with a warning when the stamp is 0 or stops moving.
void Tspf_BusyWait(HwlProcessContext* context, uint32_t us);
void Tspf_SplitTicks(uint64_t ticks, uint32_t* seconds, uint32_t* milliseconds, uint32_t* microseconds);
void Tspf_ChipRegisterInit(uint8_t* store);
// A pipe's register map and its close reset (store initialisation, last close).
int tspfInitPipe(void* pipe, uint32_t index);
void Tspf_InstanceReset(uint8_t* store);

// The section filters' units: a record's first state and its stop, its
// DATA or STATUS buffer (sub-kind 2) connected or disconnected, its output.
int tspfInitSectionFilter(void* filter, uint32_t slot);
int tspfStopPSIFilter(void* filter);
int tspfSetPSIFilterDestination(void* filter, uint32_t type, HWL_HANDLE party, uint32_t connect, uint32_t sub_kind);
int tspfSetPSIFilterOutput(void* filter, uint32_t kind);
// What a PID filter asks of the section filters hanging on it: how many
// of them are enabled, their stream-interface connection checks (printed
// under the caller's name), and its capture ring refreshed from its
// destination (0, or the failure).
int tspfCountEnabledSectionFilters(void* pid_filter);
int tspfCheckSectionFilterConnections(void* pid_filter, const char* name);
int tspfRefreshCaptureRing(void* pid_filter);
// The delivery of a PID filter's captured records from its capture ring
// (a PID-filter handle), and the copy of the last one captured.
int tspfCapturePIDFilterData(HWL_HANDLE filter);
int Tspf_GetPIDFilterCapture(HWL_HANDLE filter, void* buffer, uint32_t size);

// The PVR units: first state (feed none, no stream buffer, register bits
// 16-30 all ones), their destination (a stream interface, 14, or the TS
// input's output, 19; 25 for the I2S input, 7 others), the picture
// catalogue's operations (21 on the chips of this family).
int tspfResetPvr(void* pvr, uint32_t slot);
int tspfSetPVRDestination(void* pvr, uint32_t type, HWL_HANDLE party, uint32_t connect, uint32_t option);
// The unit routed to (1) or from (0) the TS input's output through its feed
// filter; a PID filter routed to (1) or taken off (0) a unit; a unit's feed
// filter made ready (reset, transport output, routed to the unit, no
// stream element, PID 9).
int tspfSetPVRTsOutput(void* pvr, HWL_HANDLE tspi, uint32_t connect);
int tspfConnectPIDFilterToPVR(void* filter, void* pvr, uint32_t connect);
int tspfInitPVRFeedFilter(void* filter, void* pvr);
int tspfSetPVRCatalogNotify(void* pvr, const void* feed_record, uint32_t offset, uint32_t size, uint32_t threshold,
                            void* callback, uint32_t user_data);
int tspfReadPVRCatalog(void* pvr, void* destination, uint32_t* bytes, uint32_t* overflow);
int tspfSelectPVRCatalogElements(void* pvr, uint32_t mask);
int tspfSetPVRPictureCount(void* pvr, uint32_t count);
// The PVR unit's start (its filters' PVR enable cycled around the unit's
// enable and routing pulse, its stream-buffer index written), stop, and the
// reset entry that first takes the unit's filters off it.
int tspfStartPVR(void* pvr);
int tspfStopPVR(void* pvr);
int tspfResetPVR(void* pvr);
// The substitution units: first state (inactive, 188 zero bytes in their
// data area), a packet written, attached to a PID filter's secondary.
int tspfInitSubstitution(void* subs);
int tspfWriteSubstitutionPacket(void* subs, const uint8_t* packet);
int tspfAttachSubstitution(void* subs, TspfPidRecord* filter);
// A substitution unit's interrupt notification: its bit on the input status
// register of its pipe (kTspfSubsStatusBase + 4 x pipe) joined with a
// callback (called with the component lock released), left with null.
using TspfSubstitutionCallback = void (*)(HWL_HANDLE subs, uint32_t user_data);
inline constexpr uint32_t kTspfSubsStatusBase = 0x7984;
int tspfSetSubstitutionNotification(void* subs, TspfSubstitutionCallback callback, uint32_t user_data);

// The filters' link to a stream interface: connected as a source of this
// component (an interface already connected answers its stream-buffer
// index instead), and disconnected after 30 us with the index back to 127.
int Tspf_SiSourceConnect(HWL_HANDLE si, uint32_t stream_type, uint32_t* index);
int Tspf_SiSourceDisconnect(HwlProcessContext* context, HWL_HANDLE si, uint32_t* index);

// Polls of the engine FIFO after a stop and unchanged time-stamp reads
// after which the waits give up.
inline constexpr uint32_t kTspfFifoPolls = 10000;
inline constexpr uint32_t kTspfStuckStampReads = 100000;
