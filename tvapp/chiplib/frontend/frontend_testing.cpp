/*
 * Replaces the demodulator driver with functions that write each call down as a line of text, and
 * sets up the board that framework tests run on. The functions of recording_table go through
 * record, which logs the call and then answers a failure if the test has set one for that
 * operation. Tests read the lines back with calls or calls_starting, and can also stop a GetStatus
 * call midway to act while the driver is busy. One mutex, g_lock, guards all recording state; the
 * captured report text has its own. The state is global, so FrontendBoard::start resets it for
 * each test.
 */
#include "tvapp/chiplib/frontend/frontend_testing.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/frontend/hal/hal_td1636.h"
#include "tvapp/chiplib/frontend/scd/scd_os.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace fetest {
namespace {

// ---- Captured output ----

std::mutex g_out_lock;
std::string g_out;

void report_sink(const char* text) {
  std::lock_guard<std::mutex> guard(g_out_lock);
  g_out += text;
}

// ---- Recording ----

std::mutex g_lock;
std::vector<std::string> g_calls;
// Operation name to result code, at most one entry per operation; record removes an entry when it
// uses it.
std::map<std::string, uint32_t> g_failures;
const int32_t* g_script = nullptr;
std::vector<AddChipCall> g_add_chip_calls;
ChipOperationTable g_add_chip_table;
bool g_force_add_chip = false;
uint32_t g_forced_add_chip = 0;

std::condition_variable g_hold_cv;
// Both flags stay set until reset_recording. After a release, later calls with kHoldItem pass
// straight through.
bool g_held = false;
bool g_released = false;

// Takes the first word of the entry as its kind and casts by it, so the handle must point to
// readable memory even after its entry was freed. A chip entry with instance 0 gives "chip0".
std::string name_of(SCD_HANDLE h) {
  if (!h) return "null";
  switch (*static_cast<const uint32_t*>(h)) {
    case SCD_KIND_CHIP: return "chip" + std::to_string(static_cast<ScdChipEntry*>(h)->instance);
    case SCD_KIND_FAT: return "FAT" + std::to_string(static_cast<ScdReceiverEntry*>(h)->instance);
    case SCD_KIND_FDC: return "FDC";
    case SCD_KIND_TUNER: return "tuner" + std::to_string(static_cast<ScdTunerEntry*>(h)->instance);
    default: return "free";
  }
}

// Logs the line and answers the failure set for the operation, if any.
uint32_t record(const std::string& operation, const std::string& rest) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_calls.push_back(rest.empty() ? operation : operation + " " + rest);
  // Looked up by the operation alone: after fail_next("Start", 5) the next Start answers 5 for
  // whatever receiver, and the one after it answers 0. The failed call is logged too.
  auto it = g_failures.find(operation);
  if (it == g_failures.end()) return 0;
  uint32_t code = it->second;
  g_failures.erase(it);
  return code;
}

uint32_t rec_open(SCD_HANDLE, SCD_HANDLE target) { return record("Open", name_of(target)); }
uint32_t rec_close(SCD_HANDLE, SCD_HANDLE target) { return record("Close", name_of(target)); }
uint32_t rec_start(SCD_HANDLE, SCD_HANDLE rx, uint32_t format) {
  return record("Start", name_of(rx) + " " + std::to_string(format));
}
uint32_t rec_stop(SCD_HANDLE, SCD_HANDLE rx) { return record("Stop", name_of(rx)); }
uint32_t rec_set_frequency(SCD_HANDLE, SCD_HANDLE h, uint32_t hz, uint32_t format) {
  return record("SetFrequency", name_of(h) + " " + std::to_string(hz) + " " + std::to_string(format));
}
uint32_t rec_set_config(SCD_HANDLE, SCD_HANDLE h, uint32_t item, void* data, uint32_t size) {
  if (item == SCD_CONFIG_TUNING_SCRIPT && data && size == 4) {
    // The lock has its own scope because record takes the same mutex, which is not recursive. Only
    // the script's address is kept, not its contents.
    std::lock_guard<std::mutex> guard(g_lock);
    g_script = *static_cast<const int32_t* const*>(data);
  }
  return record("SetConfig", name_of(h) + " " + std::to_string(item));
}

uint32_t rec_get_status(SCD_HANDLE, SCD_HANDLE h, uint32_t item, void* data, uint32_t size) {
  // Recorded first, so a failure set for GetStatus returns before the hold and before any data is
  // written.
  uint32_t r = record("GetStatus", name_of(h) + " " + std::to_string(item));
  if (r != 0) return r;
  if (item == kHoldItem) {
    std::unique_lock<std::mutex> guard(g_lock);
    g_held = true;
    g_hold_cv.notify_all();
    // The wait gives up g_lock, so other threads can still record calls and release the hold. The
    // predicate is tested before sleeping, so an early release is not missed; when the bound runs
    // out the call also answers 0.
    g_hold_cv.wait_for(guard, std::chrono::seconds(vyrtest::wait_bound_seconds()), [] { return g_released; });
    return 0;
  }
  if (item == SCD_STATUS_TUNING_SCRIPT) {
    // As the demodulator: the in-band receiver's tuner hands out its script.
    if (*static_cast<const uint32_t*>(h) != SCD_KIND_FAT || size != 4 || !data) return SCD_ERR_BAD_ARGUMENT;
    SCD_HANDLE tuner = nullptr;
    if (uint32_t t = scdGetTuner(h, &tuner)) return t;
    return scdTunerIOCTL(tuner, kTunerIoctlTuningScript, data, nullptr);
  }
  // Only the first eight bytes are filled; the rest of a larger buffer keeps what the caller put
  // there.
  if ((item == SCD_STATUS_FAT || item == SCD_STATUS_FDC) && data && size >= 8) {
    static_cast<uint32_t*>(data)[0] = 0xA5A5A5A5u;
    static_cast<uint32_t*>(data)[1] = 0xDEADBEEFu;  // the framework's word
  }
  return 0;
}

uint32_t rec_write_gpio(SCD_HANDLE, uint32_t mask, uint32_t value) {
  char t[32];
  std::snprintf(t, sizeof t, "%04X %04X", mask, value);
  return record("WriteGPIO", t);
}
uint32_t rec_read_gpio(SCD_HANDLE, uint32_t mask, uint32_t* value) {
  // The answer depends on the mask: 0x00FF reads as 0x005A. It is written even when a failure is
  // set for ReadGPIO.
  if (value) *value = mask & 0x5A5Au;
  char t[16];
  std::snprintf(t, sizeof t, "%04X", mask);
  return record("ReadGPIO", t);
}

// The sub-address takes two digits per byte of its length and is left out when that length is 0.
// Address 0xC2, sub-address 0x12 of two bytes and data 01 AB give "C2 sub 0012 01 AB".
std::string i2c_line(uint32_t address, uint32_t sub, uint32_t sub_length, uint32_t length, const uint8_t* data) {
  char t[32];
  std::snprintf(t, sizeof t, "%02X", address);
  std::string line = t;
  if (sub_length != 0) {
    std::snprintf(t, sizeof t, " sub %0*X", static_cast<int>(sub_length * 2), sub);
    line += t;
  }
  if (data && length) {
    line += ' ';
    line += hex_bytes(data, length);
  }
  return line;
}

uint32_t rec_write_i2c(SCD_HANDLE, uint32_t address, uint32_t sub, uint32_t sub_length, uint32_t length,
                       uint8_t* data) {
  return record("WriteI2C", i2c_line(address, sub, sub_length, length, data));
}
uint32_t rec_read_i2c(SCD_HANDLE, uint32_t address, uint32_t sub, uint32_t sub_length, uint32_t length, uint8_t* data) {
  // Counts up from B0, so three bytes read as B0 B1 B2 and a test can tell order and length. The
  // log line ends with the length in decimal, not with the data.
  for (uint32_t i = 0; data && i < length; ++i) data[i] = static_cast<uint8_t>(0xB0 + i);
  return record("ReadI2C", i2c_line(address, sub, sub_length, 0, nullptr) + " " + std::to_string(length));
}
uint32_t rec_get_version(SCD_HANDLE, uint32_t kind, ScdVersion* v) {
  // The requested kind comes back in the last field, which shows that it was passed through.
  if (v) *v = {"REC CHIP", 1, 2, 3, kind};
  return record("GetVersion", std::to_string(kind));
}

}  // namespace

// ---- Captured output ----

ReportCapture::ReportCapture() {
  // Text left by an earlier capture is dropped before the sink goes in. Sink and text are global,
  // so captures must not overlap: the end of one removes the sink for both.
  clear();
  scdHostSetReportSink(report_sink);
}
ReportCapture::~ReportCapture() { scdHostSetReportSink(nullptr); }
std::string ReportCapture::text() const {
  std::lock_guard<std::mutex> guard(g_out_lock);
  return g_out;
}
void ReportCapture::clear() {
  std::lock_guard<std::mutex> guard(g_out_lock);
  g_out.clear();
}

// ---- Recording ----

ChipOperationTable recording_table() {
  // Filled by position, so the order must follow the fields of ChipOperationTable. The last two
  // operations are absent.
  return {rec_open,       rec_close,     rec_start,     rec_stop,     rec_set_frequency, rec_set_config, rec_get_status,
          rec_write_gpio, rec_read_gpio, rec_write_i2c, rec_read_i2c, rec_get_version,   nullptr,        nullptr};
}

std::vector<std::string> calls() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_calls;
}

void clear_calls() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_calls.clear();
}

std::vector<std::string> calls_starting(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& c : calls()) {
    // A plain prefix test, not a match on the operation name: "Set" collects both SetFrequency and
    // SetConfig lines.
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  }
  return out;
}

const int32_t* loaded_script() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_script;
}

void fail_next(const std::string& operation, uint32_t code) {
  std::lock_guard<std::mutex> guard(g_lock);
  // A second call for the same operation before it runs replaces the first code; failures do not
  // queue up.
  g_failures[operation] = code;
}

bool wait_until_held(vyrtest::source_location where) {
  return vyrtest::wait_until(
      [] {
        std::lock_guard<std::mutex> guard(g_lock);
        return g_held;
      },
      "a GetStatus call held inside the driver", 0, where);
}

void release_hold() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_released = true;
  g_hold_cv.notify_all();
}

std::vector<AddChipCall> add_chip_calls() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_add_chip_calls;
}

void set_add_chip_table(const ChipOperationTable& table) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_add_chip_table = table;
}

// Unlike fail_next this is not used up: each registration answers `result` until reset_recording.
void force_add_chip_result(uint32_t result) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_force_add_chip = true;
  g_forced_add_chip = result;
}

// Logs the call even when a result is forced. On false only `forced` is written, on true only
// `table`, so the caller must look at the return value first.
bool note_add_chip(const AddChipCall& call, ChipOperationTable* table, uint32_t* forced) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_add_chip_calls.push_back(call);
  if (g_force_add_chip) {
    *forced = g_forced_add_chip;
    return false;
  }
  *table = g_add_chip_table;
  return true;
}

void reset_recording() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_calls.clear();
  g_failures.clear();
  g_script = nullptr;
  g_add_chip_calls.clear();
  // Back to the recording functions, so that a table chosen by one test does not reach the next.
  g_add_chip_table = recording_table();
  g_force_add_chip = false;
  g_held = false;
  g_released = false;
}

std::string hex_bytes(const uint8_t* data, uint32_t count) {
  std::string s;
  // Room for a space, two digits and the terminator. Bytes 0A FF give "0A FF", and a count of 0
  // gives an empty string.
  char t[4];
  for (uint32_t i = 0; i < count; ++i) {
    std::snprintf(t, sizeof t, i ? " %02X" : "%02X", data[i]);
    s += t;
  }
  return s;
}

// ---- The board ----

void FrontendBoard::start(const BoardOptions& o) {
  vyrtest::MachineOptions mo;
  mo.chip.device_word = o.device_word;
  mo.manual_clock = o.manual_clock;
  m_ = std::make_unique<vyrtest::TestMachine>(mo);
  ASSERT_TRUE(m_->ok());
  ASSERT_EQ(m_->load_result(), 0);
  // Sleeps return at once, so the driver's delays cost no real time; they do not move a manual
  // clock either.
  VyrCore_HostSetSleeper([](uint32_t) {});
  reset_recording();
  {
    ostest::ConsoleCapture console;
    int core = VyrCore_Initialize();
    // The core's result is checked only on request, which lets a test go on with a core that
    // failed to start.
    if (o.core) {
      ASSERT_EQ(core, 0) << console.text();
    }
  }
  out_ = std::make_unique<ReportCapture>();
}

void FrontendBoard::initialize() {
  ASSERT_EQ(scdInitialize(0), 0u) << out_->text();
  // Drops the reports of the start itself, so a test sees only what its own calls print. Needs
  // start to have run, as that creates out_.
  out_->clear();
}

SCD_HANDLE FrontendBoard::open_fat() {
  SCD_HANDLE fat = nullptr;
  EXPECT_EQ(scdOpenFAT(0, &fat), 0u) << out_->text();
  return fat;
}

void FrontendBoard::TearDown() {
  // Comes first so that a thread still held in rec_get_status can leave the driver before the
  // framework is taken down.
  release_hold();
  if (m_) {
    scdCleanup();  // 2 when the framework was not started
    VyrCore_Terminate();
    VyrCore_HostForgetCore();
  }
  out_.reset();
  VyrCore_HostSetSleeper(nullptr);
  // The machine goes last, after the framework and the core that were started on it.
  m_.reset();
}

}  // namespace fetest
