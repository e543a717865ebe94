// The register-access log, the sign of life and the heartbeat switch.
#include "hwaccess/lld/clock/lld_reglog.h"

#include <cstring>

#include "hwaccess/lld/lld_frame_msg.h"
#include "hwaccess/lld/lld_frame_ops.h"
#include "hwaccess/lld/lld_os.h"

namespace {

// Log state (0 at load): enable flag, next entry index, sequence counter.
uint32_t g_log_enable = 0;
uint32_t g_log_index = 0;
uint32_t g_log_sequence = 0;

// Sign-of-life state.
uint32_t g_sol_enable = 0;
uint64_t g_sol_start_ms = 0;
uint32_t g_sol_ticks_per_ms = 0;
uint32_t g_sol_lines = 0;

// Adds up the nine 32-bit words before check_sum, so the result is the same whether or not
// check_sum is filled in. The logger uses it to seal an entry, the printer to verify one.
uint32_t sum_of(const RegAccessEntry& e) {
  uint32_t words[9];
  std::memcpy(words, &e, sizeof words);
  uint32_t sum = 0;
  for (uint32_t w : words) sum += w;
  return sum;
}

// A cleared entry passes the checksum test, because nine zero words add up to its zero check_sum.
// The printer needs this second test to mark it.
bool all_zero(const RegAccessEntry& e) {
  uint32_t words[9];
  std::memcpy(words, &e, sizeof words);
  for (uint32_t w : words) {
    if (w) return false;
  }
  return true;
}

// The table follows the REG_LOG_* numbers, with 0 as the unknown kind. The kind is the top four
// bits: 0x60000010 gives 6, "R-HWL", while 0x70000011 gives 7, past the table, and falls back to
// "Unkwn".
const char* kind_text(uint32_t access) {
  static const char* const kKinds[] = {"Unkwn", "W-LLD", "R-LLD", "R-HKD", "W-HKD", "W-HWL", "R-HWL"};
  uint32_t kind = access >> 28;
  return kind <= 6 ? kKinds[kind] : kKinds[0];
}

// The counter's ticks per millisecond: it runs at half the reference clock.
uint32_t ticks_per_ms(tag_HKD_DEVICE_INFO* info) { return (lld_get_reffreq(info) / 2 / 1000) & 0xFFFFFFu; }

}  // namespace

void lld_reglog_init() {
  g_log_enable = 0;
  g_log_index = 0;
  g_log_sequence = 0;
  g_sol_enable = 0;
  g_sol_start_ms = 0;
  g_sol_ticks_per_ms = 0;
  g_sol_lines = 0;
}

RegAccessEntry* lld_reg_log_ring() {
  // Translates the ring's last byte, 0xC0000 + 32760 - 1 = 0xC7FF7, so that a ring whose end has
  // no kernel mapping is answered with null.
  void* end = hk_phys_to_virt(REG_LOG_PHYS + REG_LOG_ENTRIES * sizeof(RegAccessEntry) - 1);
  return end ? static_cast<RegAccessEntry*>(hk_phys_to_virt(REG_LOG_PHYS)) : nullptr;
}

void lld_log_register_access_from(uint32_t access, uint32_t value, const char* function) {
  if (g_log_enable != 1) return;
  RegAccessEntry* ring = lld_reg_log_ring();
  if (!ring) return;
  // Index, sequence and ring slot must change as one step. An interrupt that logged in between
  // could otherwise take the same slot.
  IntsOff off;
  // The wrap is done late: after 819 entries the index rests at 819, and the 820th access brings
  // it back to 0.
  if (g_log_index >= REG_LOG_ENTRIES) g_log_index = 0;
  RegAccessEntry e = {};
  e.sequence = g_log_sequence++;
  e.access = access;
  e.value = value;
  // At most 23 characters are copied into a zeroed record, so the terminating zero stays and the
  // unused bytes enter the checksum as zeros.
  std::strncpy(e.function, function ? function : "", sizeof e.function - 1);
  e.check_sum = sum_of(e);
  std::memcpy(&ring[g_log_index], &e, sizeof e);
  ++g_log_index;
}

void lld_log_registers_access(uint32_t access, uint32_t value) {
  lld_log_register_access_from(access, value, "ioctl_device");
}

void lld_print_reg_access_buff() {
  RegAccessEntry* ring = lld_reg_log_ring();
  if (!ring) return;
  // The oldest entry: the smallest sequence number, the first of a tie.
  uint32_t first = 0;
  for (uint32_t i = 1; i < REG_LOG_ENTRIES; ++i) {
    // The strict comparison keeps the earlier entry on a tie, so an all-zero ring is printed from
    // entry 0.
    if (ring[i].sequence < ring[first].sequence) first = i;
  }
  for (uint32_t line = 0; line < REG_LOG_ENTRIES; ++line) {
    RegAccessEntry e;
    std::memcpy(&e, &ring[(first + line) % REG_LOG_ENTRIES], sizeof e);
    const bool broken = e.check_sum != sum_of(e) || all_zero(e);
    // The name is cut after 23 bytes whatever the ring holds; a broken
    // entry's is made printable first.
    char name[24];
    std::memcpy(name, e.function, 23);
    name[23] = '\0';
    if (broken) {
      for (int i = 0; i < 23; ++i) {
        const unsigned char ch = static_cast<unsigned char>(name[i]);
        // Space and zero bytes fall outside the kept range too, so an empty name prints as 23
        // dots.
        if (ch < 0x21 || ch > 0x7A) name[i] = '.';
      }
    }
    hk_printk("%03d: 0x%08lx 0x%04lx(%s)-%-30s 0x%08lx in %s() %s\n", static_cast<int>(line),
              static_cast<unsigned long>(e.sequence), static_cast<unsigned long>(e.access & 0xFFFFu),
              kind_text(e.access), "Unknown register", static_cast<unsigned long>(e.value), name,
              broken ? "<- Data Error!" : "");
    g_log_enable = 1;
  }
}

// ---- Sign of life ------------------------------------------------------------------------

int lld_sign_of_life_print_en(uint32_t enable) {
  tag_HKD_DEVICE_INFO* info = lld_GetLldInfoPtr(0);
  IntsOff off;
  const uint32_t ticks = info ? ticks_per_ms(info) : 0;
  if (ticks == 0) {
    hk_printk("\n\nerror: ref_freq in lld_sign_of_life_print_en is 0!!!\n\n");
    return 0;
  }
  g_sol_ticks_per_ms = ticks;
  g_sol_enable = enable;
  if (enable == 1) {
    g_sol_lines = 0;
    g_sol_start_ms = info->regbase ? lld_read_timer(info) / ticks : 0;
  }
  return 1;
}

void lld_sign_of_life_print(tag_HKD_DEVICE_INFO* info) {
  if (!g_sol_enable || g_sol_ticks_per_ms == 0 || !info || !info->regbase) return;
  const uint64_t now_ms = lld_read_timer(info) / g_sol_ticks_per_ms;
  const uint64_t elapsed = now_ms > g_sol_start_ms ? now_ms - g_sol_start_ms : 0;
  // The line count is compared with the ten-second marks passed. With no line yet, 0 < 0 fails and
  // one prints at once; after it, 9920 ms gives 0 < 1 and waits, 10020 ms gives 1 and prints.
  if (elapsed / 10000 < g_sol_lines) return;
  {
    IntsOff off;
    ++g_sol_lines;
  }
  hk_printk("[%02d:%02d:%02d:%03d][MemFree: %8lu kB]\n\r\n\r", static_cast<int>(elapsed / 3600000),
            static_cast<int>(elapsed / 60000 % 60), static_cast<int>(elapsed / 1000 % 60),
            static_cast<int>(elapsed % 1000), static_cast<unsigned long>(hk_nr_free_pages()) * 4ul);
}

// ---- Heartbeat ------------------------------------------------------------------------------

int lld_enable_heart_beat(tag_HKD_DEVICE_INFO* info, uint32_t on) {
  // The command number sits above five low bits that stay zero: 6 << 5 is 0xC0 and 5 << 5 is 0xA0.
  IntsOff off;
  // Frame commands 6 (heartbeat on) and 5 (off), without payload.
  lld_frame_ops()->put_message(info, (on ? FRAMEHKD_HEARTBEAT_ON : FRAMEHKD_HEARTBEAT_OFF) << 5, nullptr);
  return 1;
}
