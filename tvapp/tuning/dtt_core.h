// The DTT core: the registry and dispatcher of the tuning modules. A module
// wraps one chip component (or, for "other", board registers, the
// backlight and tuning-data files) and offers numbered opcodes; a call names
// the module, an instance index, an opcode, a direction and a values array.
// The core finds or opens the component instance, caches its handle under
// the index and hands the call to the module's handler.
//
// Callers: board control (its start-up and its picture and sound settings,
// always with its own handles) and the LOMA server's thread (the tuning
// tool). One mutex of the core serialises every dispatch, so the modules'
// static state and the handle slots are never changed by two threads at
// once.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_memory.h"

// ---- Records ---------------------------------------------------------------------------------

inline constexpr int32_t kDttModuleCount = 30;  // module ids 0 to 29
inline constexpr int32_t kDttSlotCount = 3;     // handle slots of every module
inline constexpr int32_t kDttFreeSlot = 255;    // the key of a free slot
// The most values a call carries (DTT_SetPara4096): opcodes whose word
// count the caller gives never reach past it.
inline constexpr uint32_t kDttMaxValues = 4096;

inline constexpr int32_t kDttSet = 0;
inline constexpr int32_t kDttGet = 1;

// Result codes of the core and the modules (other values are chip-library codes).
inline constexpr int32_t kDttOk = 0;
inline constexpr int32_t kDttWrongModule = 2;
inline constexpr int32_t kDttNoHandle = 3;
inline constexpr int32_t kDttUnsupportedOperation = 7;
inline constexpr int32_t kDttNotSupported = 10;
inline constexpr int32_t kDttInvalidConversion = 27;

// The call record, built on the caller's stack for one call.
struct DttParamRequest {
  HWL_HANDLE handle;  // 0: the core finds or opens the instance; the handle used is written back
  int32_t module;
  int32_t index;      // the instance index: the cache key and the instance an open asks for
  int32_t direction;  // kDttSet, kDttGet; a handler that reads it does nothing for other values
  int32_t opcode;
  uint32_t count;  // values passed or expected (traced, not checked)
  int32_t* values;
};
static_assert(sizeof(DttParamRequest) == 28);

struct DttHandleSlot {
  int32_t key;  // the instance index, kDttFreeSlot when free
  HWL_HANDLE handle;
};
static_assert(sizeof(DttHandleSlot) == 8);

using DttHandlerFn = int32_t (*)(DttParamRequest* request);
using DttOpenFn = int32_t (*)(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index);
using DttCloseFn = int32_t (*)(HWL_HANDLE handle);
// One opcode function; several opcodes may share one and tell themselves
// apart by the opcode.
using DttOpcodeFn = int32_t (*)(DttParamRequest* request, int32_t opcode);

struct DttModule {
  int32_t id;
  char name[16];
  int32_t slotCount;
  DttHandleSlot* slots;
  DttHandlerFn handler;
  DttOpenFn open;
  DttCloseFn close;
};
static_assert(sizeof(DttModule) == 40);

// ---- Entry points (also called by name through the LOMA server) ---------------------------------

// Opens chip 0 when no context is held yet and registers the modules once; 0.
int DTT_Initialize();
// Dispatches a set; 0 whatever the module answered (failures only print).
// Opcodes that act alike for both directions may write into `values`.
int DTT_SetParameter(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                     const uint32_t* values);
// Dispatches a get: the dispatch result; `values` receives the results.
int DTT_GetParameter(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                     uint32_t* values);
int DTT_SetPara256(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                   const uint32_t* values);
int DTT_GetPara256(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count, uint32_t* values);
int DTT_SetPara1024(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                    const uint32_t* values);
int DTT_GetPara1024(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count, uint32_t* values);
int DTT_SetPara4096(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count,
                    const uint32_t* values);
int DTT_GetPara4096(void* instance, uint32_t module, uint32_t index, uint32_t opcode, uint32_t count, uint32_t* values);
// "V2.21 190485 12042007".
const char* DTT_GetVersion();
// Sets the debug flag to `value` (1 turns the traces on; any other value keeps them off).
void DTT_ToggleDebugMsg(int32_t value);

// ---- The modules' side -------------------------------------------------------------------------

// Stores the descriptor under its id: 0, or -1 (" Invalid ID \n") outside 0 to 29.
int32_t DTT_RegisterModule(int32_t id, DttModule* module);
// Runs one request (under the core's mutex): a result code.
int32_t DTT_Dispatch(DttParamRequest* request);
// Caches a handle under an index of a module (the first slot with that key,
// else the first free one; nothing when all three hold other indexes); 0.
int32_t DTT_StoreHandle(HWL_HANDLE handle, int32_t module, int32_t index);
// Whether a handle is one the module's slots hold (the check of handles
// that come from outside).
bool DTT_IsCachedHandle(int32_t module, HWL_HANDLE handle);
// Prints and flushes the standard output while the debug flag is 1;
// answers 1 when silent, else 0.
int32_t DTT_DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints and flushes the standard output always; 0.
int32_t DTT_ErrorPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t DTT_DebugFlag();
HwlProcessContext* DTT_ChipContext();

// ---- Board control's services ------------------------------------------------------------------

inline constexpr uint32_t kDttNameBytes = 32;  // the transfer start request's name field

// What the modules ask of board control, which stands on the core and hands
// its services over before it initialises the core: the backlight, the
// tuning-data file index and transfers (module "other"), board control's
// chip context (the overlay's probe). An entry left null, or no services
// handed over, does nothing and answers 0 (a null context).
struct DttBoardOps {
  void (*set_backlight_level)(float level);
  void (*set_file_index)(uint32_t index);
  uint32_t (*get_file_index)();
  void (*start_transfer)(const char* name, uint32_t size);
  void (*transfer_data)(const void* package, uint32_t length);
  void (*transfer_data2)(const void* package, uint32_t length);
  void (*complete_transfer)();
  HwlProcessContext* (*hwl_context)();
};
// The services stay the caller's; null takes them back.
void DTT_SetBoardOps(const DttBoardOps* ops);
// The services handed over, else a set of null entries (never null).
const DttBoardOps* DTT_BoardOps();

// A module's opcode table and its texts, for the handler every module runs:
// a request for another module (wrong_text, 2), an opcode outside the
// table (opcode_text, 10), an empty entry (" Not Supported Opcode (%d) \n",
// 10), else the entry's own result.
struct DttOpcodeTable {
  int32_t id;
  const char* wrong_text;
  const char* opcode_text;
  bool empty_text_always;  // the empty-entry text goes through DTT_ErrorPrint
  uint32_t size;
  DttOpcodeFn* entries;
};
int32_t DTT_HandleRequest(const DttOpcodeTable& table, DttParamRequest* request);
// The same for a module whose opcodes all read or write the values array:
// a request for a served opcode without one reads and changes nothing (0).
int32_t DTT_HandleValuesRequest(const DttOpcodeTable& table, DttParamRequest* request);
// A module init's common part: the slots freed, the table cleared.
void DTT_ResetModule(DttModule* module, DttOpcodeFn* entries, uint32_t size);

// Before a chip-library call of an opcode: its call text as a line, while
// the debug flag is 1.
void DTT_CallText(const char* text);
// A failed chip-library call, on the console always: "<call> failed.
// (code=0x%X)\n" and "!!!!! Line = %d\n" (`call` carries its brackets, as
// "HwlApr_SetTLV()"); answers the code unchanged.
int32_t DTT_CallFailed(const char* call, int32_t code, int line);

// A block of the chip library's heap for one call, released on every path.
template <typename T>
class DttHeapBlock {
 public:
  explicit DttHeapBlock(uint32_t count) : block_(static_cast<T*>(VyrCore_MemAlloc(count * sizeof(T)))) {}
  ~DttHeapBlock() {
    if (block_) VyrCore_MemFree(block_);
  }
  DttHeapBlock(const DttHeapBlock&) = delete;
  DttHeapBlock& operator=(const DttHeapBlock&) = delete;
  explicit operator bool() const { return block_ != nullptr; }
  T* get() const { return block_; }

 private:
  T* block_;
};

// ---- Host ----------------------------------------------------------------------------------------

// Closes the instances the core opened itself (newest first) and forgets
// the chip context, the module table, every cached handle, the modules'
// own state and the debug flag, as a new start of the program (tests).
void DTT_HostForget();
