// One-ioctl wrappers of the chip library's services.
#include "tvapp/chiplib/os/os_wrappers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/board/board.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_pending.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

int status_of(int ioctl_result) { return ioctl_result == 0 ? 0 : 2; }

int32_t index_of(uint32_t handle) { return static_cast<int32_t>(handle & 0xFFFF) - 1; }

uint32_t read_word(uint32_t command) {
  uint32_t word = 0;
  return Os_Ioctl(command, &word) == 0 ? word : 0;
}

int value_command(uint32_t command, uint32_t value) {
  uint32_t word = value;
  return status_of(Os_Ioctl(command, &word));
}

}  // namespace

int VyrCore_HwResourceAlloc(uint32_t chip, uint32_t kind, uint32_t component, uint32_t instance) {
  vyrhw_words3 req = {{chip, kind, component << 24 | instance}};
  return status_of(Os_Ioctl(VYRHWIOC_HW_ALLOC, &req));
}

int VyrCore_HwResourceFree(uint32_t chip, uint32_t kind, uint32_t component, uint32_t instance) {
  vyrhw_words3 req = {{chip, kind, component << 24 | instance}};
  return status_of(Os_Ioctl(VYRHWIOC_HW_FREE, &req));
}

int Os_Strmif_Service(vyrhw_strmif_req* record) {
  if (Os_OpenDevice(0) < 0) {
    VyrCore_DebugPrint("Os_Strmif_Service : can't open KMOD");
    return 2;
  }
  if (!record || Os_Ioctl(VYRHWIOC_STRMIF, record) < 0) {
    VyrCore_DebugPrint("STRMIF ioctl failed !");
    return 2;
  }
  return static_cast<int>(record->w[26]);
}

uint32_t Os_QueueHandle(int chip, int32_t index) {
  return static_cast<uint32_t>(chip) << 16 | static_cast<uint32_t>(index + 1);
}

uint32_t Os_MsgQueueCreate(int chip) {
  int32_t index = 0;
  if (Os_Ioctl(VYRHWIOC_MSGQ_CREATE, &index) != 0 || index < 0) return 0;
  return Os_QueueHandle(chip, index);
}

int Os_MsgQueueDelete(uint32_t handle) {
  return status_of(Os_IoctlValue(VYRHWIOC_MSGQ_DELETE, static_cast<uint32_t>(index_of(handle))));
}

int Os_MsgQueueFlush(uint32_t handle) {
  return status_of(Os_IoctlValue(VYRHWIOC_MSGQ_FLUSH, static_cast<uint32_t>(index_of(handle))));
}

int Os_MsgQueueWait(uint32_t handle, int32_t timeout_ms, vyrhw_msg* message) {
  if (!message) return 2;
  vyrhw_msgq_wait_req req = {};
  req.queue = index_of(handle);
  req.timeout_ms = timeout_ms;
  int r = Os_Ioctl(VYRHWIOC_MSGQ_WAIT, &req);
  if (r == VYRHW_EAGAIN) return 1;
  if (r != 0) return 2;
  // The message leaves the record in 16-byte pieces (the last one shorter).
  const uint8_t* from = reinterpret_cast<const uint8_t*>(&req.msg);
  uint8_t* to = reinterpret_cast<uint8_t*>(message);
  for (size_t at = 0; at < sizeof req.msg; at += 16) {
    size_t n = sizeof req.msg - at < 16 ? sizeof req.msg - at : 16;
    std::memcpy(to + at, from + at, n);
  }
  return 0;
}

int Os_MsgQueuePoll(uint32_t handle, int* ready) {
  int r = Os_IoctlValue(VYRHWIOC_MSGQ_POLL, static_cast<uint32_t>(index_of(handle)));
  if (ready) *ready = r == 0 ? 1 : 0;
  return 0;
}

int Os_MsgPost(const vyrhw_msg* message) {
  if (!message) return 1;
  vyrhw_msg copy = *message;
  return Os_Ioctl(VYRHWIOC_MSG_POST, &copy) == 0 ? 0 : 1;
}

int Os_MsgActivate(uint32_t handle, bool on, uint32_t msg_class) {
  vyrhw_msg_activate_req req = {index_of(handle), on ? 1u : 0u, msg_class};
  return status_of(Os_Ioctl(VYRHWIOC_MSG_ACTIVATE, &req));
}

int Os_MsgActivateIrq(uint32_t handle, bool on, uint32_t block, uint32_t status_reg, uint32_t status_bits) {
  vyrhw_msg_activate_irq_req req = {index_of(handle), on ? 1u : 0u, block, status_reg, status_bits};
  return status_of(Os_Ioctl(VYRHWIOC_MSG_ACTIVATE_IRQ, &req));
}

int Os_IntSet(uint32_t handle, bool on, uint32_t status_reg, uint32_t status_bits, uint32_t block) {
  vyrhw_int_set_req req = {};
  req.queue = index_of(handle);
  req.set = on ? 1u : 0u;
  req.block = block;
  req.status_reg = status_reg;
  req.status_bits = status_bits;
  return status_of(Os_Ioctl(VYRHWIOC_INT_SET, &req));
}

uint32_t Os_IntsDisable() { return read_word(VYRHWIOC_INTS_DISABLE); }
int Os_IntsEnable() { return status_of(Os_Ioctl(VYRHWIOC_INTS_ENABLE, nullptr)); }

int Os_SetInfoWord(uint32_t word) { return value_command(VYRHWIOC_SET_INFO_WORD, word); }
uint32_t Os_GetMemClock() { return read_word(VYRHWIOC_GET_MCLOCK); }
uint32_t Os_GetMipsClock() { return read_word(VYRHWIOC_GET_MIPS_CLOCK); }

int Os_CacheInvalidate(uint32_t address, uint32_t length) {
  vyrhw_cache_req req = {address, length};
  return status_of(Os_Ioctl(VYRHWIOC_CACHE_INVALIDATE, &req));
}

int Os_BlockPower(uint32_t chip, uint32_t on_off, uint32_t mask_a, uint32_t mask_b) {
  vyrhw_pm_req req = {chip, on_off, mask_a, mask_b};
  Os_Ioctl(VYRHWIOC_PM_POWER_SAVING, &req);
  return 0;
}

int Os_FirmwareInit(bool start) { return value_command(VYRHWIOC_FW_INIT, start ? 1u : 0u); }

uint32_t Os_GetVersion(uint32_t selector) {
  uint32_t word = selector;
  return Os_Ioctl(VYRHWIOC_GET_VERSION, &word) == 0 ? word : 0;
}

uint32_t Os_ReadZero() {
  uint32_t word = 0;
  Os_Ioctl(VYRHWIOC_READ_ZERO, &word);
  return 0;
}

int Os_VdcBuffers(uint32_t emergency, uint32_t input_flush) {
  if (value_command(VYRHWIOC_VDC_EMERGENCY_BUFF, emergency) != 0) return 2;
  return value_command(VYRHWIOC_VDC_INPUTFLUSH_BUFF, input_flush);
}

int Os_PrintRegAccess(uint32_t arg) { return value_command(VYRHWIOC_PRINT_REG_ACCESS, arg); }

int Os_LogRegAccess(uint32_t arg0, uint32_t arg1) {
  uint32_t req[2] = {arg0, arg1};
  return status_of(Os_Ioctl(VYRHWIOC_LOG_REG_ACCESS, req));
}

int Os_SignOfLife(uint32_t on) { return value_command(VYRHWIOC_SIGN_OF_LIFE, on); }
int Os_Heartbeat(uint32_t on) { return value_command(VYRHWIOC_HEARTBEAT, on); }

int Os_RegisterCleanup(const char* name) {
  if (!name) return 2;
  vyrhw_cleanup_req req = {};
  std::strncpy(req.name, name, sizeof req.name - 1);
  return status_of(Os_Ioctl(VYRHWIOC_HW_SET_CLEANUP, &req));
}

int Os_GetRefFreq(uint32_t* hz) {
  if (Os_OpenDevice(0) < 0) {
    VyrCore_DebugPrint("Os_ : can't open KMOD");
    return 2;
  }
  uint32_t word = 0;
  if (Os_Ioctl(VYRHWIOC_GET_REF_FREQ, &word) != 0) {
    VyrCore_DebugPrint("Os_ : can't do ioctl");
    return 2;
  }
  if (hz) *hz = word;
  return 0;
}

int Os_AtomicRegAccess(void* request) {
  if (!request) return 2;
  return status_of(Os_Ioctl(VYRHWIOC_ATOMIC_REG_ACCESS, request));
}

// ---- PLL requests ----------------------------------------------------------------

namespace {

using PllPart = OsPllPart;

constexpr size_t kPllDesc = offsetof(vyrhw_pll_req, description);
constexpr size_t kPllBlock1 = offsetof(vyrhw_pll_req, block1);
constexpr size_t kPllBlock2 = offsetof(vyrhw_pll_req, block2);
constexpr size_t kPllIo = offsetof(vyrhw_pll_req, io_range);
constexpr size_t kPllTune = offsetof(vyrhw_pll_req, tune_range);
constexpr size_t kPllInit = offsetof(vyrhw_pll_req, init_block);
constexpr size_t kPllTest = offsetof(vyrhw_pll_req, test_block);
constexpr size_t kPllProperty = offsetof(vyrhw_pll_req, property_block);
constexpr size_t kPllDescSize = sizeof(vyrhw_pll_req::description);
constexpr size_t kPllBlock1Size = sizeof(vyrhw_pll_req::block1);
constexpr size_t kPllBlock2Size = sizeof(vyrhw_pll_req::block2);
constexpr size_t kPllIoSize = sizeof(vyrhw_pll_req::io_range);
constexpr size_t kPllTuneSize = sizeof(vyrhw_pll_req::tune_range);
constexpr size_t kPllInitSize = sizeof(vyrhw_pll_req::init_block);
constexpr size_t kPllTestSize = sizeof(vyrhw_pll_req::test_block);
constexpr size_t kPllPropertySize = sizeof(vyrhw_pll_req::property_block);

void* in(const void* p) { return const_cast<void*>(p); }

template <size_t N>
int pll_blocks(uint32_t command, const PllPart (&parts)[N]) {
  return Os_PllRequest(command, parts, N);
}

// The selector commands: a selector word in, and its value word in (set)
// or back (get), of one of the three pairs (post divider, clock gate,
// clock multiplexer).
int pll_word(uint32_t command, size_t selector_offset, uint32_t selector, size_t value_offset, uint32_t* value,
             bool back) {
  return pll_blocks(command,
                    {{&selector, selector_offset, sizeof selector, false}, {value, value_offset, sizeof *value, back}});
}

}  // namespace

int Os_PllRequest(uint32_t command, const OsPllPart* parts, size_t count) {
  if (Os_OpenDevice(0) < 0) {
    VyrCore_DebugPrint("Os_ : can't open KMOD");
    return 2;
  }
  vyrhw_pll_req rec = {};
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&rec);
  for (size_t i = 0; i < count; ++i) {
    if (parts[i].caller) std::memcpy(bytes + parts[i].offset, parts[i].caller, parts[i].size);
  }
  rec.result = 1;
  if (Os_Ioctl(command, &rec) != 0) {
    VyrCore_DebugPrint("Os_ : can't do ioctl");
    return 2;
  }
  for (size_t i = 0; i < count; ++i) {
    if (parts[i].caller && parts[i].back) std::memcpy(parts[i].caller, bytes + parts[i].offset, parts[i].size);
  }
  return rec.result;
}

int Os_PllSet(const void* description, const void* block1, void* block2) {
  return pll_blocks(VYRHWIOC_PLL_SET, {{in(description), kPllDesc, kPllDescSize, false},
                                       {in(block1), kPllBlock1, kPllBlock1Size, false},
                                       {block2, kPllBlock2, kPllBlock2Size, true}});
}

int Os_PllGet(void* description, void* block1, void* block2) {
  return pll_blocks(VYRHWIOC_PLL_GET, {{description, kPllDesc, kPllDescSize, true},
                                       {block1, kPllBlock1, kPllBlock1Size, true},
                                       {block2, kPllBlock2, kPllBlock2Size, true}});
}

int Os_PllSetIORange(const void* description, void* io_range) {
  return pll_blocks(VYRHWIOC_PLL_SET_IO_RANGE,
                    {{in(description), kPllDesc, kPllDescSize, false}, {io_range, kPllIo, kPllIoSize, true}});
}

int Os_PllGetIORange(const void* description, void* io_range) {
  return pll_blocks(VYRHWIOC_PLL_GET_IO_RANGE,
                    {{in(description), kPllDesc, kPllDescSize, false}, {io_range, kPllIo, kPllIoSize, true}});
}

int Os_PllSetTuneRange(const void* description, void* tune_range) {
  return pll_blocks(VYRHWIOC_PLL_SET_TUNE_RANGE,
                    {{in(description), kPllDesc, kPllDescSize, false}, {tune_range, kPllTune, kPllTuneSize, true}});
}

int Os_PllGetTuneRange(const void* description, void* tune_range) {
  return pll_blocks(VYRHWIOC_PLL_GET_TUNE_RANGE,
                    {{in(description), kPllDesc, kPllDescSize, false}, {tune_range, kPllTune, kPllTuneSize, true}});
}

int Os_PllInit(void* description, const void* init_block) {
  return pll_blocks(VYRHWIOC_PLL_INIT,
                    {{description, kPllDesc, kPllDescSize, true}, {in(init_block), kPllInit, kPllInitSize, false}});
}

int Os_PllTest(const void* description, const void* test_block) {
  return pll_blocks(VYRHWIOC_PLL_TEST, {{in(description), kPllDesc, kPllDescSize, false},
                                        {in(test_block), kPllTest, kPllTestSize, false}});
}

int Os_PllSetProperty(const void* description, const void* property_block) {
  return pll_blocks(VYRHWIOC_PLL_SET_PROPERTY, {{in(description), kPllDesc, kPllDescSize, false},
                                                {in(property_block), kPllProperty, kPllPropertySize, false}});
}

int Os_PllGetProperty(const void* description, void* property_block) {
  return pll_blocks(VYRHWIOC_PLL_GET_PROPERTY, {{in(description), kPllDesc, kPllDescSize, false},
                                                {property_block, kPllProperty, kPllPropertySize, true}});
}

constexpr size_t kPostDividerSel = offsetof(vyrhw_pll_req, post_divider_sel);
constexpr size_t kPostDividerVal = offsetof(vyrhw_pll_req, post_divider_val);
constexpr size_t kClockGateSel = offsetof(vyrhw_pll_req, clock_gate_sel);
constexpr size_t kClockGateVal = offsetof(vyrhw_pll_req, clock_gate_val);
constexpr size_t kClockMuxSel = offsetof(vyrhw_pll_req, clock_mux_sel);
constexpr size_t kClockMuxVal = offsetof(vyrhw_pll_req, clock_mux_val);

int Os_PllSetPostDivider(uint32_t selector, uint32_t value) {
  return pll_word(VYRHWIOC_PLL_SET_POST_DIVIDER, kPostDividerSel, selector, kPostDividerVal, &value, false);
}

int Os_PllGetPostDivider(uint32_t selector, uint32_t* value) {
  return pll_word(VYRHWIOC_PLL_GET_POST_DIVIDER, kPostDividerSel, selector, kPostDividerVal, value, true);
}

int Os_PllSetClockGate(uint32_t selector, uint32_t value) {
  return pll_word(VYRHWIOC_PLL_SET_CLOCK_GATE, kClockGateSel, selector, kClockGateVal, &value, false);
}

int Os_PllGetClockGate(uint32_t selector, uint32_t* value) {
  return pll_word(VYRHWIOC_PLL_GET_CLOCK_GATE, kClockGateSel, selector, kClockGateVal, value, true);
}

int Os_PllSetClockMux(uint32_t selector, uint32_t value) {
  return pll_word(VYRHWIOC_PLL_SET_CLOCK_MUX, kClockMuxSel, selector, kClockMuxVal, &value, false);
}

int Os_PllGetClockMux(uint32_t selector, uint32_t* value) {
  return pll_word(VYRHWIOC_PLL_GET_CLOCK_MUX, kClockMuxSel, selector, kClockMuxVal, value, true);
}

// ---- Board buses -------------------------------------------------------------------

namespace {

static_assert(sizeof(void*) == 4, "a buffer address travels in one 32-bit word of the bus record");

uint32_t address_word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The answer of a bus request is its result word, which starts as the
// operation's failure answer: an ioctl that fails, or that nobody serves,
// leaves it so.
template <typename Rec>
int32_t bus_issue(uint32_t command, Rec* rec, int32_t failure) {
  rec->result = failure;
  Os_Ioctl(command, rec);
  return rec->result;
}

int32_t i2c(uint32_t op, std::initializer_list<uint32_t> args, int32_t failure) {
  vyrhw_bus28_req rec = {};
  rec.op = op;
  size_t i = 0;
  for (uint32_t a : args) rec.arg[i++] = a;
  return bus_issue(VYRHWIOC_I2C, &rec, failure);
}

int32_t gpio(uint32_t op, std::initializer_list<uint32_t> args, int32_t failure) {
  vyrhw_bus20_req rec = {};
  rec.op = op;
  size_t i = 0;
  for (uint32_t a : args) rec.arg[i++] = a;
  return bus_issue(VYRHWIOC_GPIO, &rec, failure);
}

int32_t blpwm(uint32_t op, uint32_t chip, uint32_t frequency_hz, uint32_t duty_percent) {
  vyrhw_bus20_req rec = {};
  rec.op = op;
  rec.arg[0] = chip;
  rec.arg[1] = frequency_hz;
  rec.arg[2] = duty_percent;
  return bus_issue(VYRHWIOC_BLPWM, &rec, 1);
}

}  // namespace

int Os_I2cInit(uint32_t word) { return i2c(1, {word}, 1); }

uint32_t Os_I2cOpen(uint32_t chip, uint32_t port, uint32_t clock_hz, uint32_t timeout) {
  return static_cast<uint32_t>(i2c(2, {chip, port, clock_hz, timeout}, 0));
}

int Os_I2cClose(uint32_t handle) { return i2c(3, {handle}, 1); }

int Os_I2cRead(uint32_t handle, uint32_t address, void* buffer, uint32_t length, uint32_t flags) {
  if (!buffer && length) return 1;
  return i2c(4, {handle, address, address_word(buffer), length, flags}, 1);
}

int Os_I2cWrite(uint32_t handle, uint32_t address, const void* buffer, uint32_t length, uint32_t flags) {
  if (!buffer && length) return 1;
  return i2c(5, {handle, address, address_word(buffer), length, flags}, 1);
}

uint32_t Os_GpioOpen(uint32_t chip, uint32_t group, uint32_t mask) {
  return static_cast<uint32_t>(gpio(1, {chip, group, mask}, 0));
}

int Os_GpioClose(uint32_t handle) { return gpio(2, {handle}, 1); }

int Os_GpioRead(uint32_t handle, uint32_t* value) {
  if (!value) return 1;
  return gpio(3, {handle, address_word(value)}, 1);
}

int Os_GpioWrite(uint32_t handle, uint32_t value, uint32_t mask) { return gpio(4, {handle, value, mask}, 1); }

int Os_GpioSetDirection(uint32_t handle, uint32_t direction, uint32_t mask) {
  return gpio(5, {handle, direction, mask}, 1);
}

int Os_BlPwmSetConfig(uint32_t chip, uint32_t frequency_hz, uint32_t duty_percent) {
  return blpwm(1, chip, frequency_hz, duty_percent);
}
int Os_BlPwmEnable(uint32_t chip) { return blpwm(2, chip, 0, 0); }
int Os_BlPwmDisable(uint32_t chip) { return blpwm(3, chip, 0, 0); }

// ---- Power and memory layout ---------------------------------------------------------

int Os_XclkShutdown(vyrhw_xclk_req* record) {
  if (!record) return 2;
  return status_of(Os_Ioctl(VYRHWIOC_XCLK_SHUTDOWN, record));
}

int Os_GetMemInfo(vyrhw_mem_info* info) {
  vyrhw_mem_info rec = {};
  if (Os_Ioctl(VYRHWIOC_GET_MEM_INFO, &rec) != 0) return 2;
  if (info) *info = rec;
  bool valid = rec.first >= 1 && rec.first <= 0x100000 && rec.first <= rec.linux_start && rec.linux_start <= rec.size;
  return valid ? 0 : 2;
}

uint32_t Os_GetMemSize() {
  vyrhw_mem_info rec = {};
  return Os_GetMemInfo(&rec) == 0 ? rec.size : 0;
}

// ---- System time ---------------------------------------------------------------------

int Os_SetSystemTime(uint32_t seconds) {
  hk_timeval tv = {static_cast<long>(seconds), 0};
  return board::settimeofday(&tv) == 0 ? 0 : 2;
}

int Os_GetSystemTime(uint32_t* seconds) {
  hk_timeval tv = {};
  if (!seconds || board::gettimeofday(&tv) != 0) return 2;
  *seconds = static_cast<uint32_t>(tv.tv_sec);
  return 0;
}
