// The descrambler (component 23): the chip's stream descrambler and
// scrambler block on the four pipes of the transport-stream processor. Up
// to 32 CA PID filters, each a PID on one pipe, descramble and/or scramble
// the matching packets with keys of the block's control-word table; each
// pipe has a default scrambler and descrambler besides.
//
// The chip-wide records (CaSystemContext, hwaccess/uapi/hwl_framex.h) are
// shared by all processes of the chip, but every process's first open
// re-initialises them and the block, and the slots are picked from the
// process's own handles: the component serves one process per chip, the
// demultiplexer's. Every open of a PID filter or control word reserves a
// kernel hardware resource (kind 23) whose clean-up frees the slot when
// the process closes it or dies holding it.
//
// Every entry answers a 32-bit result code (0 success) and prints its
// failures through the chip library's debug print (module 23, level 3).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/fw/hwl_context.h"

// ---- Result codes (the common ones: fw/hwl_context.h) --------------------------------------

inline constexpr int HWL_CA_ERROR_RANGE = 7;             // a field of a request is out of range
inline constexpr int HWL_CA_ERROR_STILL_OPEN = 20;       // close refused: something is still open
inline constexpr int HWL_CA_ERROR_NO_HARDWARE = 21;      // no hardware support on this chip
inline constexpr int HWL_CA_ERROR = 0x17000001;          // a mutex, context, index or field is invalid
inline constexpr int HWL_CA_ERROR_TIMEOUT = 0x17000003;  // a key-table load did not finish

// ---- Values ----------------------------------------------------------------------------------

inline constexpr uint32_t HWL_CA_NAME = 1;
inline constexpr uint32_t kCaTypeWord = HWL_CA << 24;
inline constexpr uint32_t kCaFree = kHwlCaFreeMarker;
inline constexpr uint32_t kCaPidSlots = 32;
inline constexpr uint32_t kCaCwSlots = 32;
inline constexpr uint32_t kCaIvSlots = 8;
inline constexpr uint32_t kCaIkSlots = 16;
inline constexpr uint32_t kCaPipes = 4;

// The five named mutexes: k = 0 process, 1 IK, 2 IV, 4 CW, 5 PID.
enum : uint32_t { kCaMutexProcess = 0, kCaMutexIk = 1, kCaMutexIv = 2, kCaMutexCw = 4, kCaMutexPid = 5 };
constexpr uint32_t CaMutexKey(uint32_t chip, uint32_t k) { return 0x68776CB8u + 7 * chip + k; }

// Control-word parities and key sources.
inline constexpr uint32_t HWL_CA_PARITY_ODD = 1;   // table entry slot + 32 (IV: + 8)
inline constexpr uint32_t HWL_CA_PARITY_EVEN = 2;  // table entry slot
inline constexpr uint32_t HWL_CA_KEYS_INTERNAL = 1;
inline constexpr uint32_t HWL_CA_KEYS_TABLE = 2;

// Registers (byte offsets in the chip's register window).
inline constexpr uint32_t CA_CONTROL = 0x3000;       // bits 4-11: two control bits per pipe
inline constexpr uint32_t CA_CAPABILITIES = 0x3004;  // bits 0-4 FIFO depth, block counts above
inline constexpr uint32_t CA_CW_INDEX = 0x3010;      // control-word entry 0..63
inline constexpr uint32_t CA_CW_KEY0 = 0x3014;
inline constexpr uint32_t CA_CW_KEY1 = 0x3018;
inline constexpr uint32_t CA_CW_CONTROL = 0x301C;  // bit 31: load, clear once processed
inline constexpr uint32_t CA_IV_INDEX = 0x3030;    // IV entry 0..15
inline constexpr uint32_t CA_IV_KEY0 = 0x3034;
inline constexpr uint32_t CA_IV_KEY1 = 0x3038;
inline constexpr uint32_t CA_IV_CONTROL = 0x303C;
inline constexpr uint32_t CA_M2_KEY0 = 0x3050;  // eight words each
inline constexpr uint32_t CA_M2_KEY1 = 0x3078;
inline constexpr uint32_t CA_EXIT_CLEAR = 0x30B0;  // nine words cleared at reset
inline constexpr uint32_t CA_PID_INDEX = 0x3100;   // PID entry 0..31
inline constexpr uint32_t CA_PID_WORD = 0x3104;    // bits 0-12 PID, 13-14 pipe, 24 enable
inline constexpr uint32_t CA_PID_DESCRAMBLER = 0x3108;
inline constexpr uint32_t CA_PID_SCRAMBLER = 0x310C;
inline constexpr uint32_t CA_CRC = 0x3300;
constexpr uint32_t CaPipeMaskRegister(uint32_t pipe) { return 0x3114u + 4 * pipe; }
constexpr uint32_t CaPipeDescramblerRegister(uint32_t pipe) { return 0x3124u + 4 * pipe; }
constexpr uint32_t CaPipeScramblerRegister(uint32_t pipe) { return 0x3134u + 4 * pipe; }

// ---- Records ---------------------------------------------------------------------------------

// A handle record: every handle the component gives out points at one.
struct CaHandle {
  uint32_t name;  // kCaFree when free
  uint32_t ref_count;
  uint32_t type_word;  // kCaTypeWord
  HwlProcessContext* owner;
};
static_assert(sizeof(CaHandle) == 16 && offsetof(CaHandle, owner) == 12);

// The process's record, a member of its HwlProcessContext; the instance
// handle points at it.
struct CaProcessContext {
  uint32_t name;        // HWL_CA_NAME while open, kCaFree after close
  uint32_t open_count;  // the instance's opens plus every open PID filter and control word
  uint32_t mode;        // 0 shared, 1 exclusive
  uint32_t type_word;   // kCaTypeWord while open
  uint32_t mutex;       // the process mutex
  HwlProcessContext* owner;
  CaHandle css;
  uint32_t ik_mutex;
  CaHandle ik[kCaIkSlots];
  uint32_t iv_mutex;
  CaHandle iv[kCaIvSlots];
  CaHandle m2[2];
  uint32_t cw_mutex;
  CaHandle cw[kCaCwSlots];
  uint32_t pid_mutex;
  CaHandle pid[kCaPidSlots];
};
static_assert(sizeof(CaProcessContext) == kHwlCaProcessBytes);
static_assert(offsetof(CaProcessContext, css) == 24 && offsetof(CaProcessContext, ik) == 44);
static_assert(offsetof(CaProcessContext, iv_mutex) == 300 && offsetof(CaProcessContext, m2) == 432);
static_assert(offsetof(CaProcessContext, cw_mutex) == 464 && offsetof(CaProcessContext, pid_mutex) == 980);

struct CaDescramblerDescriptor {
  uint32_t mode;
  uint32_t type;
  HWL_HANDLE key[3];  // control-word handles A, B, C, or null
  HWL_HANDLE m2;      // M2 system key handle (type 6), or null
  uint32_t flag;
};
static_assert(sizeof(CaDescramblerDescriptor) == 28 && offsetof(CaDescramblerDescriptor, flag) == 24);

struct CaScramblerDescriptor {
  uint32_t mode;
  uint32_t type;
  HWL_HANDLE key[3];
  uint32_t flag;
};
static_assert(sizeof(CaScramblerDescriptor) == 24);

struct CaPidFilterProperties {
  uint32_t enable;
  uint32_t pid;
  CaScramblerDescriptor scrambler;
  CaDescramblerDescriptor descrambler;  // its M2 handle is not written
};
static_assert(sizeof(CaPidFilterProperties) == 15 * 4 && offsetof(CaPidFilterProperties, descrambler) == 32);

// A control word or IV to load (or read back, the caller setting the parity).
struct CaCwIvDescriptor {
  uint32_t parity;      // 1 odd, 2 even
  uint32_t key_source;  // 1 internal keys, 2 slots of the same table
  uint32_t key_type;    // 1 to 3
  uint32_t key_word1;
  uint32_t key_word0;
  HWL_HANDLE key[3];  // A, B, C; null leaves the key unchanged
};
static_assert(sizeof(CaCwIvDescriptor) == 32 && offsetof(CaCwIvDescriptor, key) == 20);

inline CaProcessContext* Ca_ProcessContext(HwlProcessContext* context) {
  return reinterpret_cast<CaProcessContext*>(context->ca);
}
inline CaSystemContext* Ca_SystemContext(HWLFramex* frame) {
  return reinterpret_cast<CaSystemContext*>(reinterpret_cast<uint8_t*>(frame) + kHwlFramexCaOffset);
}

// ---- Entry points: instance and CA PID filters ----------------------------------------------

int HwlCa_Open(HWL_HANDLE* ca, HwlProcessContext* chip, uint32_t name, uint32_t mode, uint32_t* exist);
int HwlCa_Close(HWL_HANDLE ca);
int HwlCa_OpenPidFilter(HWL_HANDLE ca, HWL_HANDLE tspfPipe, HWL_HANDLE* pidFilter, uint32_t name, uint32_t mode,
                        uint32_t* exist);
int HwlCa_ClosePidFilter(HWL_HANDLE pidFilter);
int HwlCa_SetPidFilter(HWL_HANDLE pidFilter, uint32_t pid);
int HwlCa_GetPidFilter(HWL_HANDLE pidFilter, uint32_t* pid);
int HwlCa_EnablePidFilter(HWL_HANDLE pidFilter, uint32_t enable);
int HwlCa_GetPidFilterEnableStatus(HWL_HANDLE pidFilter, uint32_t* enabled);
int HwlCa_SetPidDescrambler(HWL_HANDLE pidFilter, const CaDescramblerDescriptor* descriptor);
int HwlCa_GetPidDescrambler(HWL_HANDLE pidFilter, CaDescramblerDescriptor* descriptor);
int HwlCa_SetPidScrambler(HWL_HANDLE pidFilter, const CaScramblerDescriptor* descriptor);
int HwlCa_GetPidScrambler(HWL_HANDLE pidFilter, CaScramblerDescriptor* descriptor);
int HwlCa_GetPidFilterProperties(HWL_HANDLE pidFilter, CaPidFilterProperties* properties);
int Ca_GetNumberOfBlocks(HWL_HANDLE ca, uint32_t kind, uint32_t* a, uint32_t* b, uint32_t* c);
int Ca_GetFifoDepth(HWL_HANDLE ca, uint32_t* depth);
int Ca_ClearCrc(HWL_HANDLE ca);
int Ca_GetCrc(HWL_HANDLE ca, uint32_t* crc);
void Ca_PMNotifier(HWL_HANDLE ca);

// ---- Entry points: control words and IVs ------------------------------------------------------

int HwlCa_OpenCW(HWL_HANDLE ca, HWL_HANDLE* cw, uint32_t name, uint32_t mode, uint32_t* exist);
int HwlCa_CloseCW(HWL_HANDLE cw);
int HwlCa_SetCWIV(HWL_HANDLE cwOrIv, uint32_t isControlWord, const CaCwIvDescriptor* descriptor);
int HwlCa_GetCWIV(HWL_HANDLE cwOrIv, uint32_t isControlWord, CaCwIvDescriptor* descriptor);

// ---- Inside the component --------------------------------------------------------------------

int Ca_GetSysContext(HWL_HANDLE ca, HwlProcessContext** owner, CaProcessContext** process, CaSystemContext** system,
                     uint32_t* chip, uint32_t* device);
int Ca_GetPidContext(HWL_HANDLE pidFilter, HwlProcessContext** owner, CaHandle** handle, CaProcessContext** process,
                     CaSystemContext** system, CaPidFilterContext** context, uint32_t* chip, uint32_t* device);
int Ca_GetCwContext(HWL_HANDLE cw, HwlProcessContext** owner, CaHandle** handle, CaProcessContext** process,
                    CaSystemContext** system, CaKeyContext** context, CaImageEntry** entry, uint32_t* chip,
                    uint32_t* device);
int Ca_GetIvContext(HWL_HANDLE iv, HwlProcessContext** owner, CaHandle** handle, CaProcessContext** process,
                    CaSystemContext** system, CaKeyContext** context, CaImageEntry** entry, uint32_t* chip,
                    uint32_t* device);
int Ca_GetIkContext(HWL_HANDLE ik, HwlProcessContext** owner, CaProcessContext** process, CaIkRecord** context,
                    uint32_t* chip);
int Ca_GetM2Context(HWL_HANDLE m2, HwlProcessContext** owner, CaProcessContext** process, CaM2KeyContext** context,
                    uint32_t* chip);
int Ca_GetCssContext(HWL_HANDLE css, HwlProcessContext** owner, CaProcessContext** process, uint32_t* chip);
int Ca_CheckMutex(uint32_t mutex);
int Ca_SetPidFilter(uint32_t chip, uint32_t device, const CaPidFilterContext* context);
int Ca_GetPidFilter(uint32_t chip, uint32_t device, CaPidFilterContext* context);
int Ca_SetCW(uint32_t chip, uint32_t device, const CaKeyContext* context, uint32_t parity, CaImageEntry* entry);
int Ca_SetIV(uint32_t chip, uint32_t device, const CaKeyContext* context, uint32_t parity, CaImageEntry* entry);
int Ca_GetCW(uint32_t chip, uint32_t device, CaKeyContext* context, uint32_t parity, const CaImageEntry* entry);
int Ca_GetIV(uint32_t chip, uint32_t device, CaKeyContext* context, uint32_t parity, const CaImageEntry* entry);
void Ca_WriteCwControl(uint32_t chip, uint32_t reg, uint32_t value);
int Ca_SetM2Key(uint32_t chip, uint32_t device, const CaM2KeyContext* context);
int Ca_GetM2Key(uint32_t chip, uint32_t device, CaM2KeyContext* context);
int Ca_SetDefaultPipeCipher(uint32_t chip, uint32_t device, const CaPipeCipher* cipher);
int Ca_GetDefaultPipeCipher(uint32_t chip, uint32_t device, CaPipeCipher* cipher);
int Ca_Init(uint32_t chip, uint32_t device, CaSystemContext* system);
int Ca_Exit(uint32_t chip, uint32_t device, CaSystemContext* system);

// True on this set's chips (device ids 0x4884 and 0x4872), which lack some blocks.
constexpr bool Ca_LimitedChip(uint32_t device) {
  return (device & 0xFFFFu) == 0x4884u || (device & 0xFFFFu) == 0x4872u;
}
