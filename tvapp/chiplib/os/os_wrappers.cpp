// One-ioctl wrappers of the chip library's services.
#include "tvapp/chiplib/os/os_wrappers.h"

#include <cstring>

#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_pending.h"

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
  vyrhw_int_set_req req = {index_of(handle), on ? 1u : 0u, status_reg, status_bits, block};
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
