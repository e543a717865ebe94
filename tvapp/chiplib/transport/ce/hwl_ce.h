// The cipher engine (component 25): the chip's memory-to-memory AES-128
// engine, which reads one stream-interface buffer, ciphers it and writes
// the result into another. The engine has four entries, each with its own
// buffer routing, cipher settings, key and IV; an instance is one entry
// (instance name n, 1 to 4, is entry n - 1) and one entry at a time runs
// with a byte count.
//
// The two buffers are bound from two sides: HwlCe_Connect makes the engine
// the writer of the output buffer (Si_SourceConnect), and the stream
// interface's own HwlSi_Connect with sink type 25 makes it the reader of the
// input buffer and reports that buffer here through IccCe_SetConnect.
// HwlCe_Config needs both.
//
// Every entry answers a 32-bit result code (0 success) and prints its
// failures through the chip library's debug print (module 25, level 3).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/fw/hwl_context.h"

// ---- Result codes (the common ones: fw/hwl_context.h) --------------------------------------

inline constexpr int HWL_CE_ERROR_CIPHER_TYPE = 10;  // a cipher type other than AES-128
inline constexpr int HWL_CE_ERROR_CANNOT_STOP = 23;  // a stop before the byte count is processed
inline constexpr int HWL_CE_ERROR_NOT_INITIALIZED = 26;

// ---- Values ----------------------------------------------------------------------------------

inline constexpr uint32_t kCeTypeWord = HWL_CE << 24;
inline constexpr uint32_t HWL_CE_CIPHER_AES128 = 5;
inline constexpr uint32_t HWL_CE_MODE_CTR = 5;
inline constexpr uint32_t HWL_CE_DESCRAMBLE = 0;
inline constexpr uint32_t HWL_CE_SCRAMBLE = 1;

// The process mutex of the cipher engine: every process of the chip takes
// the same one.
constexpr uint32_t CeMutexKey(uint32_t chip) { return 0x68776CC8u + chip; }

// Registers (byte offsets in the chip's register window).
inline constexpr uint32_t CE_SYSTEM_LUT_INDEX = 0x5C00;   // entry whose 0x5C04 and 0x5C0C are reached
inline constexpr uint32_t CE_SYSTEM_BUF_CMP = 0x5C04;     // routing of the selected entry
inline constexpr uint32_t CE_BYTE_COUNT = 0x5C08;         // bits 0-27 count, 28 count mode, 31 stop request
inline constexpr uint32_t M434_CE_CIPHER_TABLE = 0x5C0C;  // cipher settings of the selected entry
inline constexpr uint32_t CE_CONTROL = 0x5C90;         // bits 0-6 output element, 25, 26, 29 busy, 30 reset, 31 start
inline constexpr uint32_t CE_SECOND_COUNT = 0x5C94;    // bits 0-27
inline constexpr uint32_t CE_START_STROBE_A = 0x5CA0;  // written 1 at every start
inline constexpr uint32_t CE_START_STROBE_B = 0x5CB0;
inline constexpr uint32_t kCeEnginePllRegister = 77;  // bit 29 switches the engine on
constexpr uint32_t CeKeyRegister(uint32_t name, uint32_t word) { return 0x5C00u + 16 * name + 4 * word; }
constexpr uint32_t CeIvRegister(uint32_t name, uint32_t word) { return 0x5C40u + 16 * name + 4 * word; }

// ---- Records ---------------------------------------------------------------------------------

// The caller's configuration; words 3 to 5 are not read.
struct CeConfig {
  uint32_t cipher_type;  // 5: AES-128, the only one accepted
  uint32_t mode;         // 5: CTR (3 bits)
  uint32_t key_field;    // 2 bits
  uint32_t unused[3];
  uint32_t operation;  // 0 descramble, 1 scramble
  uint32_t flag;       // 1 sets bit 31 of the cipher word
};
static_assert(sizeof(CeConfig) == 32 && offsetof(CeConfig, operation) == 24);

struct CeStartParams {
  uint32_t byte_count;
  uint32_t second_count;
  uint32_t count_mode;  // bit 0
};
static_assert(sizeof(CeStartParams) == 12);

struct CeStatus {
  uint32_t byte_count;    // bits 0-27 of 0x5C08
  uint32_t second_count;  // bits 0-27 of 0x5C94
  uint32_t count_mode;    // bit 28 of 0x5C08
};
static_assert(sizeof(CeStatus) == 12);

// The engine's registers: 0x5C90, 0x5C94, 0x5C08, then per entry i the
// routing and cipher words, the key words (word 11 + 4j + i) and the IV
// words (word 27 + 4j + i).
struct CeRegisterImage {
  uint32_t control;
  uint32_t second_count;
  uint32_t byte_count;
  uint32_t routing[kHwlCeEntries];
  uint32_t cipher[kHwlCeEntries];
  uint32_t key[4][kHwlCeEntries];  // [word j][entry i]
  uint32_t iv[4][kHwlCeEntries];
};
static_assert(sizeof(CeRegisterImage) == 43 * 4);
static_assert(offsetof(CeRegisterImage, routing) == 3 * 4 && offsetof(CeRegisterImage, cipher) == 7 * 4);
static_assert(offsetof(CeRegisterImage, key) == 11 * 4 && offsetof(CeRegisterImage, iv) == 27 * 4);

// The handle record, one per instance name in each process.
struct CeProcessInstance {
  uint32_t name;
  uint32_t ref_count;
  uint32_t type_word;  // 0x19000000 while open
  uint32_t mutex_id;   // a private mutex
  HwlProcessContext* owner;
};
static_assert(sizeof(CeProcessInstance) == 20 && offsetof(CeProcessInstance, type_word) == 8);

// The process's record, a member of its HwlProcessContext.
struct CeProcessContext {
  uint32_t open_count;
  uint32_t mutex_id;  // the named process mutex
  CeProcessInstance instance[kHwlCeEntries];
};
static_assert(sizeof(CeProcessContext) == kHwlCeProcessBytes);

inline CeProcessContext* Ce_ProcessContext(HwlProcessContext* context) {
  return reinterpret_cast<CeProcessContext*>(context->ce);
}
inline CeSystemEntry* Ce_SystemEntry(HWLFramex* frame, uint32_t name) {
  return reinterpret_cast<CeSystemEntry*>(reinterpret_cast<uint8_t*>(frame) + kHwlFramexCe.record(name - 1));
}

// ---- Entry points ------------------------------------------------------------------------------

int HwlCe_Open(HWL_HANDLE* ce, HwlProcessContext* chip, uint32_t name, uint32_t mode, uint32_t* exist);
int HwlCe_Close(HWL_HANDLE ce);
int HwlCe_Connect(HWL_HANDLE ce, uint32_t component, HWL_HANDLE si);
int HwlCe_Disconnect(HWL_HANDLE ce, uint32_t component, HWL_HANDLE si);
int HwlCe_Config(HWL_HANDLE ce, CeConfig* config);
int HwlCe_Start(HWL_HANDLE ce, CeStartParams* params);
int HwlCe_Stop(HWL_HANDLE ce);
int HwlCe_IsCipherBusy(HWL_HANDLE ce, CeStatus* status, uint32_t* busy);
int HwlCe_Reset(HWL_HANDLE ce);
// The stream interface's report of the buffer the engine reads.
int IccCe_SetConnect(HWL_HANDLE ce, HWL_HANDLE si, uint32_t component);

// ---- The register layer ----------------------------------------------------------------------

int Ce_GetContexts(HWL_HANDLE ce, HwlProcessContext** owner, CeProcessInstance** instance, CeProcessContext** process,
                   HWLFramex** frame, CeSystemEntry** entry, uint32_t* chip);
int Ce_Init(uint32_t chip);
int Ce_Reset(uint32_t chip);
int Ce_Config(uint32_t name, uint32_t chip, const CeConfig* config, uint32_t output_element, uint32_t input_element);
int Ce_Start(uint32_t name, uint32_t chip, CeStartParams* params);
int Ce_Stop(uint32_t chip);
int Ce_IsStreaming(uint32_t chip, CeStatus* status, uint32_t* busy);
int Ce_SetSWKeys(uint32_t name, uint32_t chip, const uint32_t key[4], const uint32_t iv[4]);
int Ce_GetSWKeys(uint32_t name, uint32_t chip, uint32_t key[4], uint32_t iv[4]);
int Ce_SaveRegisters(uint32_t chip, CeRegisterImage* image);
int Ce_RestoreRegisters(uint32_t chip, CeRegisterImage image);
