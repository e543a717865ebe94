// The stream-interface engine's second half: the active descriptor,
// positions, interrupt points, FIFO lag and pull-mode throttling fields,
// aligning and splitting buffers, the dumps, and the inspection functions
// the audio and capture code calls.
#include <cstring>

#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/lld/mem/lld_vidmem.h"
#include "hwaccess/lld/strmif/lld_strmif.h"
#include "hwaccess/lld/strmif/lld_strmif_int.h"

using namespace si;

namespace {

void* user_ptr(uint32_t address) { return reinterpret_cast<void*>(static_cast<uintptr_t>(address)); }

uint32_t bus_of(const void* kernel_address) {
  uint32_t phys = 0;
  return hk_virt_to_phys(kernel_address, &phys) ? phys : 0;
}

// The descriptor and offset that (buffer, offset) of a request name. In user
// virtual memory the buffer is a user block and the offset counts from the
// block's start; it is brought to the entry that holds it.
bool descriptor_of(uint32_t e, uint32_t buffer, uint32_t offset, uint32_t* j, uint32_t* in_j) {
  const SiElement& el = g.element[e];
  if (user_mode(el)) {
    if (buffer >= el.blocks->blocks) return false;
    const SiUserLock& l = si_user_locks(el.blocks)[buffer];
    if (offset >= l.length) return false;
    uint32_t k = l.first_entry;
    while (k < el.entries && offset >= entry(el, k)->length) {
      offset -= entry(el, k)->length;
      ++k;
    }
    if (k >= el.entries) return false;
    *j = k;
    *in_j = offset;
    return true;
  }
  if (buffer >= el.count || !desc(e, buffer)) return false;
  *j = buffer;
  *in_j = offset;
  return true;
}

}  // namespace

// ---- Inspection -----------------------------------------------------------------------

int32_t lld_StreamGetActiveIndex(tag_HKD_DEVICE_INFO* info, uint32_t e) {
  if (!valid_element(e)) return -1;
  const SiElement& el = g.element[e];
  const uint32_t* d0 = desc(e, 0);
  if (!el.table || !d0) return -1;
  uint32_t live[VYR_SI_DESC_WORDS];
  read_live(info, e, live);
  const uint32_t n = el.count;
  // Descriptor 0 links to the table's base + 64 (to the base in a ring of
  // one), so this is the live link's distance from the table's base. It is
  // taken from the table's address: a split before descriptor 1 redirects
  // descriptor 0's link.
  uint32_t d = vyrsi::next_table(live) - el.table_bus;
  uint32_t candidate = d / VYR_SI_DESC_SLOT != 0 ? d / VYR_SI_DESC_SLOT - 1 : n - 1;
  return candidate < n && d % VYR_SI_DESC_SLOT == 0 ? static_cast<int32_t>(candidate) : -1;
}

int lld_IsStreamElementIndexActive(tag_HKD_DEVICE_INFO* info, uint32_t e) {
  return lld_StreamGetActiveIndex(info, e) >= 0 ? 1 : 0;
}

int lld_IsStreamElementIndexInitialized(tag_HKD_DEVICE_INFO*, uint32_t e) {
  return valid_element(e) && g.element[e].table ? 1 : 0;
}

void lld_StreamReadSGDescriptor(tag_HKD_DEVICE_INFO* info, uint32_t e, uint32_t* out) {
  if (!out) return;
  if (!valid_element(e)) {
    std::memset(out, 0, VYR_SI_DESC_WORDS * 4);
    return;
  }
  read_live(info, e, out);
}

int lld_StreamGetDescrCount(tag_HKD_DEVICE_INFO*, uint32_t e, uint32_t* out) {
  if (!out) return 0;
  *out = valid_element(e) ? g.element[e].count : 0;
  return 1;
}

void lld_StreamGetFifoDepth(tag_HKD_DEVICE_INFO* info, uint32_t e, uint32_t* out) {
  if (!out) return;
  uint32_t live[VYR_SI_DESC_WORDS];
  lld_StreamReadSGDescriptor(info, e, live);
  *out = vyrsi::lag(live);
}

int lld_StreamGetStartEnd(tag_HKD_DEVICE_INFO*, uint32_t e, uint32_t address, uint32_t* start, uint32_t* end) {
  if (!start || !end || !valid_element(e)) return 0;
  const SiElement& el = g.element[e];
  if (!el.table || el.count == 0) return 0;
  for (uint32_t j = 0; j < el.count; ++j) {
    const uint32_t* d = desc(e, j);
    if (!d) continue;
    if (address == 0 || (vyrsi::start_addr(d) <= address && address <= vyrsi::end_addr(d))) {
      *start = d[3] >> 7;
      *end = d[4] >> 7;
      return 1;
    }
  }
  return 0;
}

int lld_StreamGetNextStartEnd(tag_HKD_DEVICE_INFO*, uint32_t e, uint32_t start, uint32_t* start_out,
                              uint32_t* end_out) {
  if (!start_out || !end_out || !valid_element(e)) return 0;
  const SiElement& el = g.element[e];
  if (!el.table || el.count == 0) return 0;
  for (uint32_t j = 0; j < el.count; ++j) {
    const uint32_t* d = desc(e, j);
    if (!d || (d[3] >> 7) != start) continue;
    const uint32_t* nd = el.count == 1 ? d : desc(e, (j + 1) % el.count);
    if (!nd) return 0;
    *start_out = nd[3] >> 7;
    *end_out = nd[4] >> 7;
    return 1;
  }
  return 0;
}

int lld_StreamGetAudioClientBitPoition(tag_HKD_DEVICE_INFO* info, uint32_t e) {
  uint32_t a = lld_rd32(info->regbase, 0x342C);
  uint32_t b = lld_rd32(info->regbase, 0x3430);
  if (((a >> 8) & 0x7F) == e) return 19;
  if (((a >> 16) & 0x7F) == e) return 20;
  if (((a >> 24) & 0x7F) == e) return 21;
  if ((b & 0x7F) == e) return 22;
  return -1;
}

int lld_StreamControlElementAdjustFifoLag(tag_HKD_DEVICE_INFO* info, uint32_t e, uint32_t descriptor, uint32_t lag) {
  uint32_t* d = desc(e, descriptor);
  if (!d) return 2;
  d[2] = (d[2] & ~0xFFFFFFu) | (lag & 0xFFFFFFu);
  load_pair(info, e, 1, d);
  return 0;
}

// ---- Positions -------------------------------------------------------------------------

uint32_t lld_StreamGetPosition(tag_HKD_DEVICE_INFO* info, uint32_t e, uint32_t* position) {
  *position = 0;
  if (!valid_element(e)) return 2;
  const SiElement& el = g.element[e];
  uint32_t live[VYR_SI_DESC_WORDS];
  read_live(info, e, live);
  uint32_t j = 0;
  while (j < el.count) {
    const uint32_t* d = desc(e, j);
    if (d && (d[3] >> 7) == (live[3] >> 7)) break;
    ++j;
  }
  *position = live[0] - vyrsi::start_addr(live) + lengths_before(el, j);
  return 0;
}

uint32_t lld_StreamSetPosition(tag_HKD_DEVICE_INFO*, uint32_t e, uint32_t position) {
  if (!valid_element(e)) return 2;
  SiElement& el = g.element[e];
  if ((!el.list && !el.blocks) || el.count == 0) return 3;
  if (position >= lengths_before(el, el.entries)) return 3;
  el.config.start_position = position;
  return 0;
}

uint32_t lld_StreamGetActiveDescriptor(tag_HKD_DEVICE_INFO* info, uint32_t e, VyrSiElementConfig* out) {
  if (!valid_element(e)) return 2;
  const SiElement& el = g.element[e];
  if (!out || (!el.list && !el.blocks)) return 3;
  uint32_t live[VYR_SI_DESC_WORDS];
  read_live(info, e, live);
  out->direction = (live[1] & vyrsi::kC2S) ? 1 : 0;
  out->linked = (live[2] & vyrsi::kLinkEnable) ? vyrsi::linked_element(live) : VYR_SI_NO_LINK;
  out->burst_code = vyrsi::code_of_burst(vyrsi::burst_size(live));
  out->flush = (live[1] & vyrsi::kFlush) ? 1 : 0;
  out->fifo_lag = vyrsi::lag(live);
  out->end_des = (live[1] & vyrsi::kEndDes) ? 1 : 0;
  out->end_src = (live[1] & vyrsi::kEndSrc) ? 1 : 0;
  return 0;
}

// ---- Interrupt points, lag, throttling --------------------------------------------------------

uint32_t lld_StreamControlElementSetInterruptPoint(tag_HKD_DEVICE_INFO*, uint32_t e, uint32_t buffer, uint32_t offset) {
  uint32_t j = 0, in_j = 0;
  if (!valid_element(e) || !descriptor_of(e, buffer, offset, &j, &in_j)) return 2;
  uint32_t* d = desc(e, j);
  d[5] = vyrsi::start_addr(d) + in_j;
  d[4] |= vyrsi::kLimitAddr;
  return 0;
}

uint32_t lld_StreamControlElementResetInterruptPoint(tag_HKD_DEVICE_INFO* info, uint32_t e, uint32_t buffer,
                                                     uint32_t offset) {
  uint32_t j = 0, in_j = 0;
  if (!valid_element(e) || !descriptor_of(e, buffer, offset, &j, &in_j)) return 2;
  uint32_t* d = desc(e, j);
  d[5] = vyrsi::start_addr(d) + in_j;
  if (lld_StreamGetActiveIndex(info, e) == static_cast<int32_t>(j)) load_pair(info, e, 2, d);
  return 0;
}

uint32_t lld_StreamControlElementResetFifoLag(tag_HKD_DEVICE_INFO* info, uint32_t e, uint32_t lag) {
  if (!valid_element(e)) return 2;
  const SiElement& el = g.element[e];
  for (uint32_t j = 0; j < el.count; ++j) {
    if (uint32_t* d = desc(e, j)) d[2] = (d[2] & ~0xFFFFFFu) | (lag & 0xFFFFFFu);
  }
  if (el.config.state != VYR_SI_STATE_STREAMING) return 0;
  int32_t a = lld_StreamGetActiveIndex(info, e);
  if (a >= 0) load_pair(info, e, 1, desc(e, static_cast<uint32_t>(a)));
  return 0;
}

uint32_t lld_StreamControlElementResetThrottling(tag_HKD_DEVICE_INFO*, uint32_t e, uint32_t pull_enable, uint32_t pipe,
                                                 uint32_t threshold) {
  if (!valid_element(e)) return 2;
  const SiElement& el = g.element[e];
  for (uint32_t j = 0; j < el.count; ++j) {
    if (uint32_t* d = desc(e, j))
      d[7] = (d[7] & 0xF0000000u) | ((pull_enable & 1u) << 27) | ((pipe & 7u) << 24) | (threshold & 0xFFFFFFu);
  }
  return 0;
}

// ---- Align and split -------------------------------------------------------------------------

uint32_t lld_StreamAlignDataBlock(tag_HKD_DEVICE_INFO* info, uint32_t e, uint32_t buffer, uint32_t length,
                                  uint32_t aperture1) {
  if (!valid_element(e)) return 2;
  const VyrSiBufferEntry* en = entry(g.element[e], buffer);
  if (!en || length > en->length) return 2;
  if (length == 0) return 0;
  uint32_t region = en->channel, offset = 0;
  auto* temp = static_cast<uint8_t*>(lld_video_mem_alloc(info, &region, length, 4, &offset, 3));
  if (!temp) return 2;
  uint32_t base = aperture1 + en->address;
  bool ok = lld_os_copy_from_user(temp, user_ptr(base), length) == 0 &&
            lld_os_copy_to_user(user_ptr(base + en->length - length), temp, length) == 0;
  lld_video_mem_free(info, temp);
  return ok ? 0 : 2;
}

uint32_t lld_StreamControlElementBufferSplit(tag_HKD_DEVICE_INFO* info, uint32_t e, uint32_t aperture1,
                                             uint32_t selector, uint32_t b, uint32_t mode) {
  if (!valid_element(e)) return 2;
  SiElement& el = g.element[e];
  if (!el.table || el.count == 0) return 2;
  if (mode == 1) {
    const VyrSiBufferEntry* first = entry(el, 0);
    const uint32_t c = (selector & 0x7F) + 128;
    // One split at a time (the spare slot), before a descriptor of the table,
    // copying no more than the first buffer holds.
    if (g.split.element != -1 || b >= el.table_count || !first || c > first->length) return 2;
    const uint32_t n = first->length;
    lld_HaltStreaming(info, e);
    uint32_t region = first->channel, offset = 0;
    auto* block = static_cast<uint8_t*>(lld_video_mem_alloc(info, &region, n, 128, &offset, 3));
    bool ok = block && lld_os_copy_from_user(block + n - c, user_ptr(aperture1 + first->address), c) == 0;
    region = first->channel;
    auto* extra = ok ? static_cast<uint8_t*>(lld_video_mem_alloc(info, &region, 64, 128, &offset, 3)) : nullptr;
    if (!extra) {
      if (block) lld_video_mem_free(info, block);
      lld_ResumeStreaming(info, e);
      return 2;
    }
    const uint32_t block_bus = bus_of(block), extra_bus = bus_of(extra);
    const uint32_t* d0 = desc(e, 0);
    auto* x = reinterpret_cast<uint32_t*>(extra);
    std::memset(x, 0, 64);
    x[0] = block_bus + n - c;
    x[1] = d0[1] & ~vyrsi::kLocation;
    x[2] = d0[2];
    x[3] = (block_bus & vyrsi::kAddrMask) | (d0[3] & 0x7Fu);
    x[4] = ((block_bus + n) & vyrsi::kAddrMask) | (d0[4] & (0xFu | vyrsi::kNextTable | vyrsi::kLoop));
    x[5] = d0[5];
    x[7] = d0[7];
    uint32_t* prev = desc(e, b == 0 ? el.table_count - 1 : b - 1);
    x[6] = (d0[6] & 3u) | (prev[6] & ~3u);
    prev[6] = (prev[6] & 3u) | extra_bus;
    g.split = SiSplit{static_cast<int32_t>(e), b, extra, extra_bus, block, block_bus};
    el.count += 1;
  } else {
    if (g.split.element != static_cast<int32_t>(e) || b > el.count) return 2;
    lld_HaltStreaming(info, e);
    // The descriptor the split pointed at the extra one gets its link back.
    uint32_t* prev = desc(e, g.split.before == 0 ? el.table_count - 1 : g.split.before - 1);
    const auto* x = reinterpret_cast<const uint32_t*>(g.split.extra);
    prev[6] = (prev[6] & 3u) | (x[6] & ~3u);
    uint8_t* block = g.split.block;
    if (lld_video_mem_free(info, g.split.extra) != 0) {
      lld_ResumeStreaming(info, e);
      return 1;
    }
    if (block) lld_video_mem_free(info, block);
    g.split = SiSplit{-1, 0, nullptr, 0, nullptr, 0};
    el.count -= 1;
    if (el.last_validated >= static_cast<int32_t>(el.count)) el.last_validated = static_cast<int32_t>(el.count) - 1;
  }
  lld_ResumeStreaming(info, e);
  return 0;
}

// ---- Dumps ------------------------------------------------------------------------------------

int lld_StreamDumpActive(tag_HKD_DEVICE_INFO* info, uint32_t e) {
  if (!valid_element(e)) return 0;
  const SiElement& el = g.element[e];
  int32_t active = lld_StreamGetActiveIndex(info, e);
  for (uint32_t j = 0; j < el.count; ++j) {
    const uint32_t* d = desc(e, j);
    bool next = d && (d[4] & vyrsi::kNextTable);
    char c;
    if (static_cast<int32_t>(j) == active) {
      c = next ? '*' : ']';
    } else {
      const VyrSiBufferEntry* en = entry(el, j);
      bool flagged = en && en->flag != 0;
      c = flagged ? (next ? 'R' : 'r') : (next ? 'N' : 'n');
    }
    hk_printk("%c", c);
  }
  hk_printk("\n");
  uint32_t live[VYR_SI_DESC_WORDS];
  read_live(info, e, live);
  dump(live, "");
  return 0;
}

int lld_SGSanityCheck(tag_HKD_DEVICE_INFO* info) {
  // The two spare descriptor slots after each table's descriptors are zeroed
  // at set-up and written by nothing: they must still agree.
  for (uint32_t e = 0; e < VYR_SI_ELEMENTS; ++e) {
    const SiElement& el = g.element[e];
    if (!el.table) continue;
    const uint8_t* dummy1 = el.table + el.table_count * VYR_SI_DESC_SLOT;
    const uint8_t* dummy2 = dummy1 + VYR_SI_DESC_SLOT;
    if (std::memcmp(dummy1, dummy2, VYR_SI_DESC_SLOT) != 0) {
      hk_printk("****** lld_SGSanityCheck: StreamElementIndex %d DUMMY DESCRIPTORS CORRUPTION ******\n",
                static_cast<int>(e));
      hk_printk("dummyDescriptor1\n");
      for (uint32_t i = 0; i < VYR_SI_DESC_SLOT; ++i) hk_printk("%02x", dummy1[i]);
      hk_printk("\ndummyDescriptor2\n");
      for (uint32_t i = 0; i < VYR_SI_DESC_SLOT; ++i) hk_printk("%02x", dummy2[i]);
      hk_printk("\n");
    }
    if (!sanity_check(info, e)) return 0;
  }
  return 1;
}
