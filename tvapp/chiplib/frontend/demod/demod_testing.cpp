/*
 * Builds the board the demodulator tests run on and turns the chip model's logs into values that
 * can be compared directly. Setup starts the host board on a manual clock, makes driver sleeps
 * advance that clock, and then initialises the framework. The log readers walk the model's records
 * by index until it answers null, so they return what has gathered since `clear_logs`, oldest
 * first.
 */
#include "tvapp/chiplib/frontend/demod/demod_testing.h"

#include <cstdio>
#include <cstring>

#include "platform/clock/clock.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace demodtest {
namespace {

// Sleeps move the manual clock by their length: the settling delays of a
// start pass in no real time.
void clock_sleeper(uint32_t microseconds) { pc::advance(static_cast<uint64_t>(microseconds) * 1000u); }

std::string line_of(const chip::demod::ServiceRecord& r) {
  std::string s = std::to_string(r.service) + ":";
  // Room for exactly a space, two hexadecimal digits and the terminator.
  char t[4];
  for (uint32_t i = 0; i < r.arg_count; ++i) {
    std::snprintf(t, sizeof t, " %02X", r.args[i]);
    s += t;
  }
  return s;
}

}  // namespace

void DemodBoard::SetUp() {
  fetest::BoardOptions o;
  o.manual_clock = true;
  start(o);
  // Installed before the framework is initialised, so that a sleep during initialisation already
  // moves the manual clock and costs no real time.
  VyrCore_HostSetSleeper(clock_sleeper);
  initialize();
}

SCD_HANDLE DemodBoard::chip() const {
  SCD_HANDLE c = nullptr;
  EXPECT_EQ(scdGetChipFromInstance(0, &c), 0u);
  return c;
}

void DemodBoard::open_chip() {
  SCD_HANDLE c = nullptr;
  ASSERT_EQ(scdOpenChip(0, &c), 0u) << out_->text();
  out_->clear();
}

SCD_HANDLE DemodBoard::open_receiver() {
  SCD_HANDLE fat = open_fat();
  out_->clear();
  return fat;
}

void DemodBoard::tune_and_start(SCD_HANDLE fat, uint32_t hz, uint32_t format) {
  ASSERT_EQ(scdSetTunerFrequency(fat, hz, format), 0u) << out_->text();
  ASSERT_EQ(scdStart(fat, format), 0u) << out_->text();
}

void DemodBoard::clear_logs() {
  chip::demod::clear_services();
  chip::demod::clear_writes();
}

void DemodBoard::add_source(uint32_t hz, uint32_t format, uint32_t snr_tenths_db, uint16_t agc) {
  chip::rf::RfSource s = {};
  s.frequency_hz = hz;
  s.format = format;
  std::snprintf(s.ts_file, sizeof s.ts_file, "source-%u.ts", hz);
  s.snr_tenths_db = snr_tenths_db;
  s.agc = agc;
  // A negative answer means the model did not take the source; stopping here avoids a misleading
  // lock failure later.
  ASSERT_GE(chip::rf::add_source(s), 0);
}

Strings services() {
  Strings out;
  for (uint32_t i = 0; const chip::demod::ServiceRecord* r = chip::demod::service(i); ++i) out.push_back(line_of(*r));
  return out;
}

Strings services_of(uint32_t service) {
  Strings out;
  for (uint32_t i = 0; const chip::demod::ServiceRecord* r = chip::demod::service(i); ++i) {
    if (r->service == service) out.push_back(line_of(*r));
  }
  return out;
}

Writes writes() { return writes_in(0, 0xFFFF); }

Writes writes_in(uint32_t first, uint32_t last) {
  Writes out;
  for (uint32_t i = 0; const chip::demod::WriteRecord* w = chip::demod::write(i); ++i) {
    if (w->address >= first && w->address <= last) out.emplace_back(w->address, w->value);
  }
  return out;
}

uint32_t model_be(uint32_t address, uint32_t bytes) {
  uint32_t v = 0;
  // The lowest address holds the highest byte: 2D, E2, 00 from 0xF482 on gives 0x2DE200.
  for (uint32_t i = 0; i < bytes; ++i) v = v << 8 | chip::demod::peek(address + i);
  return v;
}

}  // namespace demodtest
