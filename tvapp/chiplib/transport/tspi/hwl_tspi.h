// The transport-stream input component (component 19): the chip's input
// ports (port A and B, parallel and serial, the out-of-band input, the 1394
// link, two bus-master inputs) and its one transport-stream output. It
// connects a port, named by a one-bit key, to one of the transport-stream
// processor's pipes, keeps two connections off the same pins, programs the
// ports' signal options and routes a pipe, the stream interface or a port
// to the output.
//
// One instance (name 1), shared by every process of the chip: its record
// lives in the chip's frame block under a named mutex, beside a per-process
// record in the process context. Results: 0, the chip library's common
// codes and the component's 0x13000000 | n codes below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

inline constexpr int HWL_TSPI_ERROR_PIPE = 0x13000001;         // pipe unknown or fed, a processor call failed
inline constexpr int HWL_TSPI_ERROR_PORT = 0x13000002;         // port not available or in conflict
inline constexpr int HWL_TSPI_ERROR_OUTPUT_NAME = 0x13000003;  // output name or pipe index
inline constexpr int HWL_TSPI_ERROR_OPTION = 0x13000004;       // option not allowed or in conflict
inline constexpr int HWL_TSPI_ERROR_NO_SUCH_OPTION = 0x13000005;
inline constexpr int HWL_TSPI_ERROR_SELECTOR = 0x13000006;
inline constexpr int HWL_TSPI_ERROR_RANGE = 0x13000007;
inline constexpr int HWL_TSPI_ERROR_POWERED_DOWN = 29;
inline constexpr int HWL_TSPI_ERROR_NOT_INITIALIZED = 26;
inline constexpr uint32_t kTspiTypeWord = 0x13000000;
inline constexpr uint32_t kTspiPipes = 4;

// The chip-wide record in the frame block (80 bytes).
struct TspiPipeSlot {
  uint32_t key;
  uint32_t option;
  int32_t connected;
};
struct TspiShared {
  int32_t owner;  // 1 while open
  int32_t mode;   // of the first opener
  uint32_t count;
  uint32_t slot_count;
  int32_t powered_down;
  TspiPipeSlot slot[kTspiPipes];
  int32_t output_party;
  int32_t output_pipe;
  int32_t output_connected;
};
static_assert(sizeof(TspiShared) == 80);
static_assert(offsetof(TspiShared, count) == 4 * kHwlTspiRefCountWord);
static_assert(offsetof(TspiShared, slot_count) == 4 * kHwlTspiSlotCountWord);
static_assert(offsetof(TspiShared, slot) == 4 * kHwlTspiPipeSlotWord);

// The per-process record; the handle points at it.
struct TspiProcess {
  int32_t name;
  int32_t count;
  uint32_t mutex;  // anonymous, made on first use
  HwlProcessContext* context;
  uint32_t type_word;
  HWL_HANDLE link;  // the 1394 link while key 256 is connected
  int32_t pipe_connected[kTspiPipes];
  int32_t output_connected;
  uint32_t named_mutex;
};
static_assert(sizeof(TspiProcess) == 48);
static_assert(kHwlTspiProcessBytes >= sizeof(TspiProcess));

constexpr uint32_t TspiLockKey(uint32_t chip) { return 0x68776C98u + chip; }

int HwlTspi_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists);
// 16 while this process has a pipe or the output connected.
int HwlTspi_Close(HWL_HANDLE tspi);
// Feeds a pipe (party 18) from a port with option 0 or 1.
int HwlTspi_Connect(HWL_HANDLE tspi, uint32_t party, HWL_HANDLE pipe, uint32_t key, uint32_t option);
int HwlTspi_Disconnect(HWL_HANDLE tspi, uint32_t party, HWL_HANDLE pipe);
int HwlTspi_GetConnection(HWL_HANDLE tspi, uint32_t key, int32_t* connected, int32_t* option);
int HwlTspi_GetPipeConnection(HWL_HANDLE tspi, HWL_HANDLE pipe, uint32_t* key, uint32_t* option);
int HwlTspi_SetPortConfig(HWL_HANDLE tspi, uint32_t key, uint32_t type, uint32_t value);
int HwlTspi_GetPortConfig(HWL_HANDLE tspi, uint32_t key, uint32_t type, uint32_t* value);
// Routes a pipe (party 18) or the stream interface (party 14) to the output.
int HwlTspi_ConnectOutput(HWL_HANDLE tspi, uint32_t name, uint32_t party, uint32_t pipe_index);
int HwlTspi_DisconnectOutput(HWL_HANDLE tspi, uint32_t name, uint32_t party, uint32_t pipe_index);
int HwlTspi_SetOutputSource(HWL_HANDLE tspi, uint32_t key, uint32_t enable);
int HwlTspi_SetOutputOption(HWL_HANDLE tspi, uint32_t name, uint32_t selector, uint32_t value);
int HwlTspi_GetOutputOption(HWL_HANDLE tspi, uint32_t name, uint32_t selector, uint32_t* value);
int HwlTspi_GetInstanceName(HWL_HANDLE tspi, uint32_t* name);
// The port key that the registers show feeding a pipe (0 none) and whether
// it runs with option 1.
uint32_t Tspi_GetPipeSource(uint32_t chip, uint32_t pipe_index, uint32_t* option1);
// Power events from the chip core: 1 gates the block's clock, 2 ungates it
// (the answer is always 0).
int Tspi_PMNotifier(HWL_HANDLE tspi, uint32_t event);
