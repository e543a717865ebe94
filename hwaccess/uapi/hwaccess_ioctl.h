// The ioctl interface of the device "/dev/hwaccess%d": the command words and
// the fixed request records that user space and the kernel module share.
//
// A command word is laid out as usual for Linux ioctls:
//   bits  0..7   number (nr) of the command
//   bits  8..15  type, always 0xD7 for this device
//   bits 16..29  size field (mostly 4, whatever the record really copied)
//   bits 30..31  direction: 1 from user, 2 to user, 3 both, 0 none
// The driver compares the whole 32-bit word, so the size and direction bits
// are part of a command's identity: a word with a known number but other
// size or direction bits is an unknown command (it answers 0 and does
// nothing).
//
// The third ioctl argument is a user pointer to the command's record, or,
// for the commands marked "value", the datum itself.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Command words ----------------------------------------------------------

inline constexpr uint32_t VYRHWIOC_TYPE = 0xD7;

inline constexpr uint32_t vyrhwioc_word(uint32_t dir, uint32_t size, uint32_t nr) {
  return (dir << 30) | ((size & 0x3FFF) << 16) | (VYRHWIOC_TYPE << 8) | (nr & 0xFF);
}
inline constexpr uint32_t vyrhwioc_nr(uint32_t word) { return word & 0xFF; }
inline constexpr uint32_t vyrhwioc_type(uint32_t word) { return (word >> 8) & 0xFF; }
inline constexpr uint32_t vyrhwioc_size(uint32_t word) { return (word >> 16) & 0x3FFF; }
inline constexpr uint32_t vyrhwioc_dir(uint32_t word) { return word >> 30; }

inline constexpr uint32_t VYRHWIOC_INT_READ = 0x4004D701;            // argument: user status buffer
inline constexpr uint32_t VYRHWIOC_INT_ADD_CLIENT = 0x8010D702;      // 16 / 0
inline constexpr uint32_t VYRHWIOC_INT_REMOVE_CLIENT = 0x2000D703;   // none
inline constexpr uint32_t VYRHWIOC_MEM_ALLOC = 0xC00CD704;           // 12 / 12
inline constexpr uint32_t VYRHWIOC_MEM_FREE = 0xC00CD705;            // 12 / 0
inline constexpr uint32_t VYRHWIOC_INT_ENABLE = 0x8004D706;          // value
inline constexpr uint32_t VYRHWIOC_GET_TIME = 0xC004D707;            // 0 / 8
inline constexpr uint32_t VYRHWIOC_GET_CHIP_ID = 0x4004D708;         // 0 / 4
inline constexpr uint32_t VYRHWIOC_BM_OPEN = 0xC004D709;             // 48 / 48
inline constexpr uint32_t VYRHWIOC_BM_CLOSE = 0x8030D70A;            // 48 / 0
inline constexpr uint32_t VYRHWIOC_BM_WRITE = 0x8030D70B;            // 48 / 0
inline constexpr uint32_t VYRHWIOC_BM_CANCEL = 0x8030D70C;           // 48 / 0
inline constexpr uint32_t VYRHWIOC_BM_WAIT = 0x4004D70D;             // 0 / 48
inline constexpr uint32_t VYRHWIOC_MSG_ACTIVATE = 0x4004D70E;        // 12 / 0
inline constexpr uint32_t VYRHWIOC_MSG_ACTIVATE_IRQ = 0x4004D70F;    // 20 / 0
inline constexpr uint32_t VYRHWIOC_MSGQ_CREATE = 0x4004D710;         // 4 / 4
inline constexpr uint32_t VYRHWIOC_MSGQ_DELETE = 0x4004D711;         // value = queue index
inline constexpr uint32_t VYRHWIOC_MSGQ_WAIT = 0x4004D712;           // 148 / 148
inline constexpr uint32_t VYRHWIOC_MSG_POST = 0x4004D713;            // 140 / 0
inline constexpr uint32_t VYRHWIOC_PCI_READ = 0xC014D714;            // 20 / 20
inline constexpr uint32_t VYRHWIOC_INT_SET = 0x4004D715;             // 20 / 0
inline constexpr uint32_t VYRHWIOC_SET_DEBUG_LEVEL = 0x4004D716;     // 8 / 0
inline constexpr uint32_t VYRHWIOC_PCI_WRITE = 0x4014D717;           // 20 / 0
inline constexpr uint32_t VYRHWIOC_MSGQ_POLL = 0x4004D718;           // value = queue index
inline constexpr uint32_t VYRHWIOC_SEM = 0x4004D719;                 // 16 / 16
inline constexpr uint32_t VYRHWIOC_EVENT = 0x4004D71A;               // 16 / 16
inline constexpr uint32_t VYRHWIOC_ATOMIC_REG_ACCESS = 0xC004D71B;   // value = user entry array
inline constexpr uint32_t VYRHWIOC_GET_MEM_INFO = 0xC004D71C;        // 0 / 12
inline constexpr uint32_t VYRHWIOC_I2C = 0xC004D71D;                 // 28 / 28
inline constexpr uint32_t VYRHWIOC_GPIO = 0xC004D71E;                // 20 / 20
inline constexpr uint32_t VYRHWIOC_SET_INFO_WORD = 0xC004D71F;       // 4 / 0
inline constexpr uint32_t VYRHWIOC_SHM_ALLOC = 0xC00CD720;           // 92 / 92
inline constexpr uint32_t VYRHWIOC_SHM_FREE = 0xC00CD721;            // 92 / 0
inline constexpr uint32_t VYRHWIOC_HW_ALLOC = 0xC00CD722;            // 12 / 0
inline constexpr uint32_t VYRHWIOC_HW_FREE = 0xC00CD723;             // 12 / 0
inline constexpr uint32_t VYRHWIOC_VIDMEM = 0xC004D725;              // 40 / 40
inline constexpr uint32_t VYRHWIOC_STRMIF = 0xC004D726;              // 108 / 108
inline constexpr uint32_t VYRHWIOC_GET_VERSION = 0x4004D727;         // 4 / 4
inline constexpr uint32_t VYRHWIOC_MSGQ_FLUSH = 0x4004D728;          // value = queue index
inline constexpr uint32_t VYRHWIOC_FW_INIT = 0x4004D729;             // 4 / 0
inline constexpr uint32_t VYRHWIOC_XCLK_SHUTDOWN = 0x4004D72A;       // 104 / 4
inline constexpr uint32_t VYRHWIOC_HW_SET_CLEANUP = 0x8004D72B;      // 80 / 0
inline constexpr uint32_t VYRHWIOC_CACHE_INVALIDATE = 0x4004D72C;    // 8 / 0
inline constexpr uint32_t VYRHWIOC_PM_POWER_SAVING = 0x4004D72D;     // 16 / 0
inline constexpr uint32_t VYRHWIOC_VDC_EMERGENCY_BUFF = 0x4004D72E;  // 4 / 0
inline constexpr uint32_t VYRHWIOC_RTC = 0xC004D72F;                 // 36 / 36
inline constexpr uint32_t VYRHWIOC_PRINT_REG_ACCESS = 0xC004D730;    // 4 / 0
inline constexpr uint32_t VYRHWIOC_LOG_REG_ACCESS = 0xC004D731;      // 8 / 0
// PLL commands, 608 / 608 each (see vyrhw_pll_req).
inline constexpr uint32_t VYRHWIOC_PLL_SET = 0xC260D732;               // HfwPll_setPLL
inline constexpr uint32_t VYRHWIOC_PLL_GET = 0xC260D733;               // HfwPll_getPLL
inline constexpr uint32_t VYRHWIOC_PLL_SET_IO_RANGE = 0xC260D734;      // HfwPll_setPLLIORange
inline constexpr uint32_t VYRHWIOC_PLL_GET_IO_RANGE = 0xC260D735;      // HfwPll_getPLLIORange
inline constexpr uint32_t VYRHWIOC_PLL_SET_TUNE_RANGE = 0xC260D736;    // HfwPll_setPLLTuneRange
inline constexpr uint32_t VYRHWIOC_PLL_GET_TUNE_RANGE = 0xC260D737;    // HfwPll_getPLLTuneRange
inline constexpr uint32_t VYRHWIOC_PLL_INIT = 0xC260D738;              // HfwPll_initPLL
inline constexpr uint32_t VYRHWIOC_PLL_TEST = 0xC260D739;              // HfwPll_testPLL
inline constexpr uint32_t VYRHWIOC_PLL_SET_PROPERTY = 0xC260D73A;      // HfwPll_setPLLProperty
inline constexpr uint32_t VYRHWIOC_PLL_GET_PROPERTY = 0xC260D73B;      // HfwPll_getPLLProperty
inline constexpr uint32_t VYRHWIOC_PLL_SET_POST_DIVIDER = 0xC260D73C;  // HfwPll_setPostDivider
inline constexpr uint32_t VYRHWIOC_PLL_GET_POST_DIVIDER = 0xC260D73D;  // HfwPll_getPostDivider
inline constexpr uint32_t VYRHWIOC_PLL_SET_CLOCK_GATE = 0xC260D73E;    // HfwPll_setClockGate
inline constexpr uint32_t VYRHWIOC_PLL_GET_CLOCK_GATE = 0xC260D73F;    // HfwPll_getClockGate
inline constexpr uint32_t VYRHWIOC_PLL_SET_CLOCK_MUX = 0xC260D740;     // HfwPll_setClockMux
inline constexpr uint32_t VYRHWIOC_PLL_GET_CLOCK_MUX = 0xC260D741;     // HfwPll_getClockMux
inline constexpr uint32_t VYRHWIOC_CEC = 0xC004D742;                   // 28 / 28
inline constexpr uint32_t VYRHWIOC_INTS_DISABLE = 0xC004D743;          // 0 / 4
inline constexpr uint32_t VYRHWIOC_INTS_ENABLE = 0xC004D744;           // none
inline constexpr uint32_t VYRHWIOC_INTS_RESTORE = 0xC004D745;          // 4 / 0
inline constexpr uint32_t VYRHWIOC_GET_REF_FREQ = 0xC004D746;          // 0 / 4
inline constexpr uint32_t VYRHWIOC_I2WIRE = 0xC004D747;                // 28 / 28
inline constexpr uint32_t VYRHWIOC_SIGN_OF_LIFE = 0xC004D748;          // 4 / 0
inline constexpr uint32_t VYRHWIOC_SPI = 0xC004D749;                   // 28 / 28
inline constexpr uint32_t VYRHWIOC_HEARTBEAT = 0xC004D74A;             // 4 / 0
inline constexpr uint32_t VYRHWIOC_BLPWM = 0xC004D74D;                 // 20 / 20
inline constexpr uint32_t VYRHWIOC_VDC_INPUTFLUSH_BUFF = 0x4004D74E;   // 4 / 0
inline constexpr uint32_t VYRHWIOC_BM_INIT = 0x8030D74F;               // 48 / 0
inline constexpr uint32_t VYRHWIOC_BM_TERMINATE = 0x8030D750;          // 48 / 0
inline constexpr uint32_t VYRHWIOC_READ_ZERO = 0x4004D751;             // 0 / 4
inline constexpr uint32_t VYRHWIOC_GET_MIPS_CLOCK = 0xC004D752;        // 0 / 4
inline constexpr uint32_t VYRHWIOC_GET_MCLOCK = 0xC004D753;            // 0 / 4

static_assert(vyrhwioc_type(VYRHWIOC_FW_INIT) == VYRHWIOC_TYPE);
static_assert(VYRHWIOC_MSGQ_CREATE == vyrhwioc_word(1, 4, 0x10));
static_assert(vyrhwioc_size(VYRHWIOC_PLL_SET) == 608 && vyrhwioc_dir(VYRHWIOC_PLL_SET) == 3);

// Kernel results of the commands (negated errno values of the kernel).
inline constexpr int VYRHW_EIO = -5;
inline constexpr int VYRHW_EAGAIN = -11;
inline constexpr int VYRHW_EACCES = -13;
inline constexpr int VYRHW_EFAULT = -14;
inline constexpr int VYRHW_EBUSY = -16;
inline constexpr int VYRHW_ENODEV = -19;
inline constexpr int VYRHW_EINVAL = -22;
inline constexpr int VYRHW_ENOSYS = -89;
inline constexpr int VYRHW_ETIMEDOUT = -145;
inline constexpr int VYRHW_ERESTARTSYS = -512;  // a signal interrupted a wait: repeat the call

// ---- Notification messages ----------------------------------------------------

// Classes of queued messages (the first word of every message).
inline constexpr uint32_t VYR_MSG_TYPE_INTERRUPT_OCCURRED = 1;
inline constexpr uint32_t VYR_MSG_TYPE_FROM_HKD = 2;
inline constexpr uint32_t VYR_MSG_TYPE_FROM_HKD_UNSOLICITED = 4;

// Post kinds (word 0 of the post record).
inline constexpr uint32_t VYRHW_POST_TO_FIRMWARE = 3;
inline constexpr uint32_t VYRHW_POST_LOOPBACK = 0x80000002;  // negative: pushed back to the class-2 queues

// A queued message as the wait command copies it out: class, byte count n of
// what follows, then n bytes (message word and payload, or an interrupt
// record). The post record (0x13) has the same layout with the post kind in
// place of the class.
struct vyrhw_msg {
  uint32_t kind;   // post kind, or message class when read from a queue
  uint32_t count;  // 4 + 4 x payload length (4 without payload)
  uint32_t word;   // HkdMessageWord
  uint32_t payload[32];
};
static_assert(sizeof(vyrhw_msg) == 140, "the post record is 140 bytes");
static_assert(offsetof(vyrhw_msg, word) == 8 && offsetof(vyrhw_msg, payload) == 12);

// Interrupt notification (class 1) as queued: class 1, count 24, then this.
struct vyrhw_irq_note {
  uint32_t block;       // 0..22
  uint32_t status_reg;  // byte offset of the status register
  uint32_t status_bits;
  uint32_t flag;  // always 1
  uint32_t time_low;
  uint32_t time_high;
};
static_assert(sizeof(vyrhw_irq_note) == 24);

// 0x12 wait: queue index and time-out in milliseconds in, the message out.
struct vyrhw_msgq_wait_req {
  int32_t queue;
  int32_t timeout_ms;  // -1: at most 100 ticks per call
  vyrhw_msg msg;
};
static_assert(sizeof(vyrhw_msgq_wait_req) == 148);
static_assert(offsetof(vyrhw_msgq_wait_req, msg) == 8);

// 0x0E activate / deactivate a message class on a queue.
struct vyrhw_msg_activate_req {
  int32_t queue;
  uint32_t activate;  // 1 activate, 0 deactivate
  uint32_t msg_class;
};
static_assert(sizeof(vyrhw_msg_activate_req) == 12);

// 0x0F interrupt subscription of a queue.
struct vyrhw_msg_activate_irq_req {
  int32_t queue;
  uint32_t activate;  // 1 subscribe, 0 unsubscribe
  uint32_t block;
  uint32_t status_reg;
  uint32_t status_bits;
};
static_assert(sizeof(vyrhw_msg_activate_irq_req) == 20);

// 0x15 switch an interrupt source on (set non-zero) or off.
// The three words follow the order of the subscription record (0x0F).
struct vyrhw_int_set_req {
  int32_t queue;
  uint32_t set;
  uint32_t block;
  uint32_t status_reg;
  uint32_t status_bits;
};
static_assert(sizeof(vyrhw_int_set_req) == 20);

// ---- Semaphores and events (0x19, 0x1A) ---------------------------------------

struct vyrhw_kobj_req {
  uint32_t op;
  uint32_t key_or_id;
  int32_t value;
  int32_t result;
};
static_assert(sizeof(vyrhw_kobj_req) == 16);

inline constexpr uint32_t VYRHW_KOBJ_CREATE = 0;
inline constexpr uint32_t VYRHW_KOBJ_DELETE = 1;
inline constexpr uint32_t VYRHW_KOBJ_LOCK = 2;
inline constexpr uint32_t VYRHW_KOBJ_UNLOCK = 3;
inline constexpr uint32_t VYRHW_KOBJ_WAIT = 4;
inline constexpr uint32_t VYRHW_KOBJ_SET = 5;
inline constexpr uint32_t VYRHW_KOBJ_RESET = 6;
inline constexpr uint32_t VYRHW_KOBJ_LIST = 7;

inline constexpr int32_t VYRHW_SEM_MUTEX = -16;  // kind of a mutex
inline constexpr int VYRHW_KOBJ_MEMBERS = 8;
inline constexpr int VYRHW_KOBJ_ENTRIES = 128;

// Results in the record.
inline constexpr int32_t VYRHW_KOBJ_OK = 0;
inline constexpr int32_t VYRHW_KOBJ_BAD_OP = 1;
inline constexpr int32_t VYRHW_KOBJ_INVALID = 2;  // bad value or id, not a member, no table
inline constexpr int32_t VYRHW_KOBJ_TIMEOUT = 3;  // timed out or not available
inline constexpr int32_t VYRHW_KOBJ_FULL_MEMBERS = 4;
inline constexpr int32_t VYRHW_KOBJ_TABLE_FULL = 5;
inline constexpr int32_t VYRHW_KOBJ_SIGNAL = 6;
inline constexpr int32_t VYRHW_KOBJ_KIND = 8;  // the key exists with another kind

// Entries as listed with op 7 (member files are kernel handles, -1 free).
struct vyrhw_sem_entry {
  int32_t kind;  // initial value, -16 mutex, -1 free
  int32_t count;
  uint32_t key;
  int32_t users[VYRHW_KOBJ_MEMBERS];
  int32_t held[VYRHW_KOBJ_MEMBERS];
  int32_t opens[VYRHW_KOBJ_MEMBERS];
  uint32_t wait_q[2];
};
static_assert(sizeof(vyrhw_sem_entry) == 116, "a listed semaphore is 116 bytes");

struct vyrhw_event_entry {
  int32_t state;  // 1 set, 0 reset, -1 free
  uint32_t key;
  int32_t users[VYRHW_KOBJ_MEMBERS];
  uint32_t wait_q[2];
};
static_assert(sizeof(vyrhw_event_entry) == 48, "a listed event is 48 bytes");

// ---- Small records owned by this interface -------------------------------------

// 0x14 / 0x17 PCI configuration access.
struct vyrhw_pci_req {
  uint32_t offset;
  uint32_t value;
  uint32_t width;     // 1, 2 or 4 (writes)
  uint32_t selector;  // must be 0
  uint32_t device_id;
};
static_assert(sizeof(vyrhw_pci_req) == 20);

// 0x16 debug level.
struct vyrhw_debug_level_req {
  uint32_t ignored;
  uint32_t level;
};
static_assert(sizeof(vyrhw_debug_level_req) == 8);

// 0x1C memory information.
struct vyrhw_mem_info {
  uint32_t first;        // 0x500
  uint32_t linux_start;  // physical start of the operating system's memory
  uint32_t size;         // memory size in bytes
};
static_assert(sizeof(vyrhw_mem_info) == 12);

// 0x2C cache invalidation.
struct vyrhw_cache_req {
  uint32_t address;
  uint32_t length;
};
static_assert(sizeof(vyrhw_cache_req) == 8);

// 0x2D block power.
struct vyrhw_pm_req {
  uint32_t chip;  // not used
  uint32_t on_off;
  uint32_t mask_a;
  uint32_t mask_b;
};
static_assert(sizeof(vyrhw_pm_req) == 16);

// 0x2A XCLK shutdown: argument word and 25-word parameter block in; the
// result word is copied back over the first word.
struct vyrhw_xclk_req {
  uint32_t arg;
  uint32_t params[25];
};
static_assert(sizeof(vyrhw_xclk_req) == 104);

// ---- Records whose fields belong to the serving routine -------------------------
// Sizes fixed here; the meaning of the words is the serving routine's.

struct vyrhw_words3 {
  uint32_t w[3];
};  // 0x04, 0x05 memory; 0x22, 0x23 hardware resources
struct vyrhw_int_client_req {
  uint32_t w[4];
};  // 0x02
struct vyrhw_shm_req {
  uint32_t w[23];
};  // 0x20, 0x21
struct vyrhw_vidmem_req {
  uint32_t w[10];
};  // 0x25
struct vyrhw_strmif_req {
  uint32_t w[27];
};  // 0x26
struct vyrhw_cleanup_req {
  char name[80];
};  // 0x2B
struct vyrhw_rtc_req {
  uint32_t w[9];
};  // 0x2F
// Bus master (0x09..0x0D, 0x4F, 0x50): one request record for every command.
struct vyrhw_bm_req {
  uint32_t handle;        // assigned by open, given back afterwards
  uint32_t mode;          // low 4 bits go to the engine; 5 is the fill mode
  uint32_t flags;         // VYRHW_BM_*
  uint32_t lines;         // 2-D: number of lines
  uint32_t line_bytes;    // 2-D: bytes per line
  uint32_t chip_pitch;    // 2-D: line pitch on the chip side
  uint32_t memory_pitch;  // 2-D: line pitch in memory
  uint32_t buffer;        // start of the transfer window in the caller's memory
  uint32_t chip_address;  // chip-side address
  uint32_t length;        // bytes
  uint32_t caller_word0;  // given back with the completion
  uint32_t caller_word1;
};
inline constexpr uint32_t VYRHW_BM_CONTIGUOUS = 0x10000;    // the buffer is a contiguous block (kind 1)
inline constexpr uint32_t VYRHW_BM_NO_REPORT = 0x20000;     // start only on a free engine; no completion
inline constexpr uint32_t VYRHW_BM_2D = 0x40000;            // two-dimensional transfer
inline constexpr uint32_t VYRHW_BM_BUS_ADDRESS = 0x100000;  // the buffer address is a bus address
inline constexpr uint32_t VYRHW_BM_FILL_MODE = 5;
static_assert(offsetof(vyrhw_bm_req, buffer) == 28 && offsetof(vyrhw_bm_req, caller_word1) == 44);

// Bus requests: {op, arguments, result}; 28 bytes for I2C, 2-wire, SPI and
// CEC, 20 bytes for GPIO and backlight PWM.
struct vyrhw_bus28_req {
  uint32_t op;
  uint32_t arg[5];
  int32_t result;
};
struct vyrhw_bus20_req {
  uint32_t op;
  uint32_t arg[3];
  int32_t result;
};
static_assert(sizeof(vyrhw_words3) == 12 && sizeof(vyrhw_int_client_req) == 16);
static_assert(sizeof(vyrhw_bm_req) == 48 && sizeof(vyrhw_shm_req) == 92);
static_assert(sizeof(vyrhw_vidmem_req) == 40 && sizeof(vyrhw_strmif_req) == 108);
static_assert(sizeof(vyrhw_cleanup_req) == 80 && sizeof(vyrhw_rtc_req) == 36);
static_assert(sizeof(vyrhw_bus28_req) == 28 && sizeof(vyrhw_bus20_req) == 20);

// ---- PLL record (0x32..0x41) ------------------------------------------------------

struct vyrhw_pll_req {
  uint8_t description[212];  // the PLL and its reference
  uint8_t block1[80];        // settings block 1 (set/get PLL)
  uint8_t block2[116];       // settings block 2 (set/get PLL)
  uint32_t io_range[7];
  uint32_t tune_range[6];
  uint8_t init_block[72];
  uint32_t test_block[4];
  uint32_t property_block[8];
  uint32_t post_divider_sel;
  uint32_t clock_gate_sel;
  uint32_t clock_mux_sel;
  uint32_t post_divider_val;
  uint32_t clock_gate_val;
  uint32_t clock_mux_val;
  int32_t result;  // 1 before the call, then the routine's result
};
static_assert(sizeof(vyrhw_pll_req) == 608, "the PLL record is 608 bytes");
static_assert(offsetof(vyrhw_pll_req, block1) == 212);
static_assert(offsetof(vyrhw_pll_req, block2) == 292);
static_assert(offsetof(vyrhw_pll_req, io_range) == 408);
static_assert(offsetof(vyrhw_pll_req, tune_range) == 436);
static_assert(offsetof(vyrhw_pll_req, init_block) == 460);
static_assert(offsetof(vyrhw_pll_req, test_block) == 532);
static_assert(offsetof(vyrhw_pll_req, property_block) == 548);
static_assert(offsetof(vyrhw_pll_req, post_divider_sel) == 580);
static_assert(offsetof(vyrhw_pll_req, clock_mux_val) == 600);
static_assert(offsetof(vyrhw_pll_req, result) == 604);

// 0x27 version selectors.
inline constexpr uint32_t VYRHW_VERSION_LLD = 0;
inline constexpr uint32_t VYRHW_VERSION_HKD = 1;
inline constexpr uint32_t VYRHW_VERSION_BSP = 2;
