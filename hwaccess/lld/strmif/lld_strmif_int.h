// What the two source files of the stream-interface engine share: its
// statics, the live-descriptor access through atomic register lists, and the
// walks over an element's descriptors and buffer-list entries.
#pragma once

#include <cstdint>

#include "hwaccess/lld/strmif/lld_strmif.h"

namespace si {

// The engine's statics, shared by all clients.
struct Engine {
  uint32_t initialised;
  SiElement element[VYR_SI_ELEMENTS];
  SiSplit split;
  uint8_t staging[VYR_SI_LIST_BYTES];  // buffer lists come in here
  uint32_t status[VYR_SI_STATUS_BYTES / 4];
  uint32_t bus[VYR_SI_MAX_ENTRIES];   // bus addresses of the entries being set up
  uint32_t held[VYR_SI_MAX_ENTRIES];  // the blocks that set-up holds so far
  uint32_t chip_info;
};
extern Engine g;

inline bool valid_element(uint32_t e) { return e < VYR_SI_ELEMENTS; }

// Descriptor j of an element: a table descriptor, or the extra descriptor of
// the element's split; null beyond.
uint32_t* desc(uint32_t e, uint32_t j);
// Buffer-list entry j, or null beyond the list.
const VyrSiBufferEntry* entry(const SiElement& el, uint32_t j);
// Sum of the lengths of entries 0..j-1.
uint32_t lengths_before(const SiElement& el, uint32_t j);
// The descriptor holding byte position p and the offset in it; false when p
// lies beyond the buffers.
bool locate(const SiElement& el, uint32_t p, uint32_t* j, uint32_t* offset);
bool user_mode(const SiElement& el);

// Live descriptor: one atomic register-access list with local interrupts off.
void read_live(tag_HKD_DEVICE_INFO* info, uint32_t e, uint32_t* d);
// A descriptor reload: enable off, the four word pairs, enable on. `why`
// names the reload in the driver's trace.
void reload_full(tag_HKD_DEVICE_INFO* info, uint32_t e, const uint32_t* d,
                 const char* why = "ForceDescriptorReload:Full");
// Enable off, the live descriptor with only NEXTTABLE from `table_desc`, enable on.
void reload_link_only(tag_HKD_DEVICE_INFO* info, uint32_t e, const uint32_t* table_desc);
// Loads word pair `pair` (1: words 2 and 3, 2: words 4 and 5) of `d` into the live descriptor.
void load_pair(tag_HKD_DEVICE_INFO* info, uint32_t e, uint32_t pair, const uint32_t* d);
void set_enable(tag_HKD_DEVICE_INFO* info, uint32_t e, bool on);

// The kernel's text output (printk), piece by piece.
void print_piece(void* ctx, const char* text);
void dump(const uint32_t* d, const char* title);

// The descriptor sanity check of every element with descriptors, reporting
// `active` as the element being started or stopped.
bool sanity_check(tag_HKD_DEVICE_INFO* info, uint32_t active);

}  // namespace si
