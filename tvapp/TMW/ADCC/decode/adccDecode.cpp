// The caption decoder of one instance: the shared caption hardware
// context, the decode state with its entries (open, close, start, stop,
// render and 708 switches, injection), the chip library's callbacks, the
// ordering of the digital user-data records by presentation time and the
// line-21 pass-through to the display's caption insertion.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "tvapp/TMW/ADCC/adcc_render.h"
#include "tvapp/TMW/ADCC/decode/adccDecode.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_state.h"
#include "tvapp/TMW/ADCC/decode/adccLine21.h"
#include "tvapp/TMW/ADCC/state/adccState.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/periphery/disp_vbi.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

namespace {

constexpr int kChip = 0;
constexpr int kVideoMemoryAperture = 1;
constexpr uint32_t kDisplayName = 2;
constexpr uint32_t kCapturePort0 = 275;
constexpr uint32_t kCaptureOther = 291;
constexpr uint32_t kReportMask = 4;
constexpr uint32_t kVideoMemoryClass = 1;  // below the GUI window
constexpr int32_t kSlotUnusable = -3;      // the user-data buffer could not be had
constexpr uint32_t kEraseSleepMs = 310;    // the longest the erase burst is waited for
constexpr uint32_t kEraseCheckMs = 17;     // about a field: the encoder reads a pair a field
constexpr uint32_t kDisplayBusy = 23;
constexpr const char* kLockText = "&decodeState->decodeLock";

// One context serves the whole process and no use count is kept. Each decode state holds a pointer
// to it and may hold handles taken from it, so it may be released only when no instance uses it
// any longer.
AdccHwContext* g_context = nullptr;
// The user-data callback ignores its cookie, so this pointer is how it finds its instance. Start
// sets it before the reports can arrive; stop and close clear it if it still names their instance,
// so that a later starter's claim is left alone.
AdccInstance* volatile g_receiver = nullptr;  // the instance that receives user-data reports

// A port number with the top bit set counts as no port, because the test is made on the signed
// value.
bool none(uint32_t port) { return static_cast<int32_t>(port) < 0; }

void free_video(uint8_t*& block) {
  if (block) VyrCore_VideoMemFree(kChip, block);
  block = nullptr;
}

// Also takes a half-built context. create_context zeroes the memory first, so a handle or block
// that was never obtained is still null and is skipped. The clients are closed before the chip
// handle they were opened on, and the buffers are freed last.
void release(AdccHwContext* c) {
  // The video decoder may stay open for the picture: it must not write
  // records into the buffer freed below, nor keep the reports switched on
  // for a later context's first start.
  if (c->vdc && c->reports_on) HwlVdc_DisableUserDataReports(c->vdc);
  if (c->vdc) HwlVdc_Close(c->vdc);
  // With a single capture port both handles are the same one, and it must be closed only once.
  if (c->capture_b && c->capture_b != c->capture_a) HwlVc_Close(c->capture_b);
  if (c->capture_a) HwlVc_Close(c->capture_a);
  if (c->chip_opened) HwlClose(c->chip);
  free_video(c->user_data_virt);
  free_video(c->slicer_virt);
  VyrCore_MemFree(c);
}

uint8_t* video_block(uint32_t size, uint32_t* offset, const char* name) {
  uint32_t channel = 1;
  void* block = VyrCore_VideoMemAlloc(kChip, &channel, size, 128, offset, kVideoMemoryClass);
  if (block) VyrCore_VideoMemSetName(block, name);
  return static_cast<uint8_t*>(block);
}

int open_capture(AdccHwContext* c, uint32_t port, HWL_HANDLE* handle) {
  uint32_t existed = 0;
  return HwlVc_Open(handle, c->chip, port == 0 ? kCapturePort0 : kCaptureOther, HWL_MODE_SHARED, &existed);
}

// Every failure passes through release and leaves *out unwritten, so g_context stays null and the
// next request can try again. The slicer buffer is required. The user-data buffer is not: without
// it the context still serves one analog instance, while a digital start fails.
int32_t create_context(uint32_t port_a, uint32_t port_b, uint32_t decoder, AdccHwContext** out) {
  auto* c = static_cast<AdccHwContext*>(VyrCore_MemAlloc(sizeof(AdccHwContext)));
  if (!c) return ADCC_DECODE_NO_MEMORY;
  std::memset(c, 0, sizeof *c);
  c->decoder = c->port_a = c->port_b = ADCC_NONE;
  c->slots[0].owner = c->slots[1].owner = ADCC_NONE;
  // Mode 1 needs two different valid ports. Ports 0 and 1 give 1; ports 0 and 0, or port 0 alone,
  // give 0, and then the second handle below is only another name for the first.
  c->mode = !none(port_a) && !none(port_b) && port_b != port_a ? 1 : 0;
  if (Hwl_Open(kChip, &c->chip) != 0) {
    release(c);
    return ADCC_DECODE_CHIP;
  }
  c->chip_opened = 1;
  uint32_t at = 0;
  c->user_data_virt = video_block(ADCC_USER_DATA_BUFFER, &at, "VDC User Data Buffer");
  c->user_data_phys = at;
  // Rounds up to the next multiple of 128: an offset of 1000 becomes 1127 & ~127 = 1024, and 1024
  // stays 1024. The range given to the hardware and the bounds that start sets for incoming
  // records both begin at this rounded offset.
  c->user_data_aligned = (at + 127u) & ~127u;
  c->slicer_virt = video_block(ADCC_SLICER_BUFFER, &at, "CC Slicer Buffer");
  c->slicer_phys = at;
  if (!c->slicer_virt) {
    release(c);
    return ADCC_DECODE_NO_MEMORY;
  }
  // The two offsets lie ADCC_SLICER_HALF apart, and start gives each slicer exactly that many
  // bytes, so caption and XDS data do not overwrite each other.
  c->slots[0] = {c->slicer_virt, c->slicer_phys, c->slicer_phys, c->slicer_phys + ADCC_SLICER_HALF, ADCC_NONE};
  if (c->user_data_virt) {
    // The second slot has no memory of its own: it uses the start of the user-data buffer.
    c->slots[1] = {c->user_data_virt, c->user_data_phys, c->user_data_phys, c->user_data_phys + ADCC_SLICER_HALF,
                   ADCC_NONE};
  } else {
    // Start takes only a slot whose owner is ADCC_NONE, so this value keeps the slot from ever
    // being handed out.
    c->slots[1].owner = kSlotUnusable;
  }
  if (decoder <= 1) {
    int exists = 0;
    if (HwlVdc_Open(&c->vdc, c->chip, decoder == 0 ? HWL_VDC_OBSERVER_0 : HWL_VDC_OBSERVER_1, HWL_MODE_SHARED,
                    &exists) != 0) {
      // release closes any handle that is not null, so a handle whose open failed is cleared
      // first. The capture opens below do the same.
      c->vdc = nullptr;
      release(c);
      return ADCC_DECODE_CHIP;
    }
    c->decoder = static_cast<int32_t>(decoder);
  }
  if (!none(port_a)) {
    if (open_capture(c, port_a, &c->capture_a) != 0) {
      c->capture_a = nullptr;
      release(c);
      return ADCC_DECODE_CHIP;
    }
    c->port_a = static_cast<int32_t>(port_a);
  }
  if (c->mode == 1) {
    if (open_capture(c, port_b, &c->capture_b) != 0) {
      c->capture_b = nullptr;
      release(c);
      return ADCC_DECODE_CHIP;
    }
    c->port_b = static_cast<int32_t>(port_b);
  } else {
    c->port_b = c->port_a;
    c->capture_b = c->capture_a;
  }
  *out = c;
  return ADCC_DECODE_OK;
}

// ---- Line-21 output ------------------------------------------------------------------------------

int send_field(AdccDecodeState* d, uint32_t field, const uint8_t* bytes, uint32_t pairs) {
  const int r =
      field == 1 ? HwlDisp_SendCcField1(d->display, bytes, pairs) : HwlDisp_SendCcField2(d->display, bytes, pairs);
  // A pair that was queued may put text on the screen again, so the next erase_burst has to send
  // its burst once more.
  if (r == HWL_OK) d->line21_erased = 0;
  return r;
}

void erase_burst(AdccDecodeState* d) {
  static constexpr uint8_t kField1[] = {0x94, 0x2C, 0x94, 0x2C, 0x1C, 0x2C, 0x1C, 0x2C};
  static constexpr uint8_t kField2[] = {0x15, 0x2C, 0x15, 0x2C, 0x9D, 0x2C, 0x9D, 0x2C};
  // A second burst with no pair sent since the first erases nothing more
  // (a stop with the injection on, then the injection's end).
  if (!d->display || d->line21_erased) return;
  // Sent directly and not through send_field, which would clear line21_erased. Both fields are
  // tried even if the first fails, and one that was queued is enough to go on.
  const bool field1 = HwlDisp_SendCcField1(d->display, kField1, 4) == HWL_OK;
  const bool field2 = HwlDisp_SendCcField2(d->display, kField2, 4) == HWL_OK;
  if (!field1 && !field2) return;  // nothing queued: nothing to wait for
  d->line21_erased = 1;
  // The pause lets the encoder put the burst on the air before the caller
  // stops the output: it ends once the encoder has read the pairs, after
  // 310 ms at most.
  for (uint32_t waited = 0; waited < kEraseSleepMs; waited += kEraseCheckMs) {
    uint32_t unread = 0;
    if (HwlDisp_GetCcUnread(d->display, &unread) == HWL_OK && unread == 0) return;
    // The last sleep is shortened to keep the limit: 18 sleeps of 17 ms make 306 ms, and the
    // nineteenth lasts 4 ms. A failed query counts as still unread, so it leads to another sleep
    // and not to an early return.
    VyrCore_Sleep(std::min(kEraseCheckMs, kEraseSleepMs - waited));
  }
}

// ---- User-data ordering --------------------------------------------------------------------------

void release_head(AdccInstance* inst, AdccDecodeState* d) {
  // The callers hold the decodeLock, which guards both lists. The node goes back to the free list
  // only after parsing, because the record may be the node's own copy and a reused node would
  // overwrite it.
  AdccUserDataNode* n = d->pending;
  if (!n) return;
  adcc_list_unlink(&d->pending, n);
  bool parse = true;
  if (!adcc_uses_708(inst)) {
    // While the line-21 services are in use, a record with the same time and picture number as the
    // last one released is skipped. Of two records with time 9000 and picture 5 released in a row,
    // only the first is parsed. With 708 in use every record is parsed.
    parse = !d->released_any || n->pts != d->released_pts || n->picture != d->released_picture;
    d->released_pts = n->pts;
    d->released_picture = n->picture;
    d->released_any = 1;
  }
  if (parse) adcc_parse_user_data(inst, d, n->record, n->size);
  n->next = d->free_list;
  d->free_list = n;
}

// Signed distance from a to b in 90 kHz ticks (the counter wraps).
int32_t ahead(uint32_t from, uint32_t to) { return static_cast<int32_t>(to - from); }

// Puts all nodes on the free list, which drops pending records without parsing them. Counting down
// makes nodes[0] the first to be handed out. The format history is emptied too, so formats seen
// before no longer decide which records are accepted.
void reset_ordering(AdccDecodeState* d) {
  d->free_list = nullptr;
  for (uint32_t i = ADCC_NODES; i-- > 0;) {
    d->nodes[i].next = d->free_list;
    d->nodes[i].record = nullptr;
    d->free_list = &d->nodes[i];
  }
  d->pending = nullptr;
  std::memset(d->history, 0, sizeof d->history);
  d->history_or = 0;
  d->history_index = 0;
}

void reset_line21_presence(AdccDecodeState* d) {
  d->presence_608 = ADCC_PRESENCE_COUNT;
  d->present_608 = 0;
}

// ---- Callbacks of the chip library -----------------------------------------------------------------

int user_data_report(void*, void* payload) {
  // The pointer is read once into a local, since stop may clear the global between the test and
  // the use. The callback parses nothing and takes no decodeLock: it queues the payload's first
  // word as a kind 0 notice, the kind that adcc_user_data_notice takes as a record's offset.
  AdccInstance* inst = g_receiver;
  if (!inst || !inst->decode) return 0;
  AdccDecodeState* d = inst->decode;
  // Noted before the input_enabled test, so the arrival time stays current even while the records
  // themselves are being ignored.
  d->user_data_ms = adcc_now_ms();
  if (!inst->input_enabled || !payload) return 0;
  if (adcc_queue_push_notice(d, 0, static_cast<const uint32_t*>(payload)[0])) VyrCore_EventSet(d->input_event);
  return 0;
}

int picture_event(void* cookie, void* payload) {
  auto* inst = static_cast<AdccInstance*>(cookie);
  if (!inst || !inst->decode || !payload) return 0;
  const auto* words = static_cast<const uint32_t*>(payload);
  if (words[0] != 0 && words[0] != 4 && words[0] != 5) return 0;
  // The third word travels as a kind 1 notice, the kind whose value adcc_user_data_notice makes
  // the current presentation time.
  if (adcc_queue_push_notice(inst->decode, 1, words[2])) VyrCore_EventSet(inst->decode->input_event);
  return 0;
}

void slicer_data(AdccInstance* inst, uint32_t field) {
  AdccDecodeState* d = inst ? inst->decode : nullptr;
  if (!d || !d->capture) return;
  uint16_t read = 0;
  // Field 1 is read through the caption call and field 2 through the XDS call, both into the same
  // read_buffer. The count is limited afterwards so that the loop cannot run past the entries
  // asked for.
  const int r = field == 1 ? HwlVc_GetCCData(d->capture, d->read_buffer, ADCC_READ_ENTRIES, &read)
                           : HwlVc_GetXDSData(d->capture, d->read_buffer, ADCC_READ_ENTRIES, &read);
  if (r != 0) return;
  if (read > ADCC_READ_ENTRIES) read = ADCC_READ_ENTRIES;
  for (uint32_t i = 0; i < read; ++i) {
    const uint16_t w = d->read_buffer[i].Data;
    // The low byte is the first of the pair: a word of 0x2C94 is queued as 0x94, then 0x2C.
    adcc_queue_push_pair(d, field, static_cast<uint8_t>(w & 0xFFu), static_cast<uint8_t>(w >> 8));
  }
  VyrCore_EventSet(d->input_event);
}

void caption_slicer(void* cookie, uint32_t, uint32_t*) { slicer_data(static_cast<AdccInstance*>(cookie), 1); }
void xds_slicer(void* cookie, uint32_t, uint32_t*) { slicer_data(static_cast<AdccInstance*>(cookie), 2); }

// There are two kinds of failure. Until inst->decode is set, this function frees what it made and
// the instance keeps no state. After that it returns with the state in place, and adcc_decode_open
// calls adcc_decode_close to take it down.
int32_t create_state(AdccInstance* inst, AdccHwContext* context) {
  auto* d = static_cast<AdccDecodeState*>(VyrCore_MemAlloc(sizeof(AdccDecodeState)));
  if (!d) return ADCC_DECODE_NO_MEMORY;
  new (d) AdccDecodeState{};
  d->slot = ADCC_NONE;
  d->context = context;
  d->decodeLock = adcc_decode_mutex_create();
  if (d->decodeLock == 0) {
    VyrCore_MemFree(d);
    return ADCC_DECODE_CHIP;
  }
  // Start, stop and close work out the same condition again to decide whether there are threads
  // and events to handle. The two flags must therefore keep their values for as long as the state
  // lives.
  const bool threads = inst->caption_enabled || inst->xds_enabled;
  if (threads) {
    d->resume_event = VyrCore_EventCreate(0, 0);
    d->wake_event = VyrCore_EventCreate(0, 0);
    d->queue_mutex = adcc_decode_mutex_create();
    d->input_event = VyrCore_EventCreate(0, 0);
    d->input_ended = VyrCore_EventCreate(0, 0);
    d->decoder_ended = VyrCore_EventCreate(0, 0);
    if (!d->resume_event || !d->wake_event || !d->queue_mutex || !d->input_event || !d->input_ended ||
        !d->decoder_ended) {
      for (uint32_t e : {d->resume_event, d->wake_event, d->input_event, d->input_ended, d->decoder_ended}) {
        if (e) VyrCore_EventDelete(e);
      }
      adcc_decode_mutex_delete(d->queue_mutex);
      adcc_decode_mutex_delete(d->decodeLock);
      VyrCore_MemFree(d);
      return ADCC_DECODE_CHIP;
    }
  }
  inst->decode = d;
  AdccDecodeGuard lock(d, &AdccDecodeState::decodeLock, kLockText, __FILE__);
  if (!lock.held()) return ADCC_DECODE_LOCK;
  uint32_t existed = 0;
  if (HwlDisp_Open(&d->display, context ? context->chip : nullptr, kDisplayName, HWL_MODE_SHARED, &existed) != 0) {
    // Cleared so that adcc_decode_close does not close a handle that was never opened. The missing
    // display fails the open just below.
    d->display = nullptr;
  }
  if (inst->source_kind != ADCC_SOURCE_ANALOG_ONLY) d->dtvcc.sequence = ADCC_NO_SEQUENCE;
  if (!d->display) return ADCC_DECODE_CHIP;
  d->frame_rate = 0;
  d->field1_flag = 0;
  d->field2_flag = 1;
  reset_line21_presence(d);
  reset_ordering(d);
  adcc_xds_install(inst);
  // The lists, the display and the XDS part are set up before the thread that may use them starts.
  // The decodeLock is still held here, so a thread that asks for it waits until this function
  // returns.
  if (threads && adcc_input_thread_start(inst) != 0) return ADCC_DECODE_CHIP;
  if (inst->caption_enabled) {
    for (uint32_t& e : inst->window_events) e = VyrCore_EventCreate(0, 1);
    return adccState_Open(inst);
  }
  return ADCC_DECODE_OK;
}

}  // namespace

// ---- Shared with the decoder's other files --------------------------------------------------------

uint32_t adcc_now_ms() {
  // The time is cut to 32 bits and wraps after about 49.7 days, so two times must be compared by
  // their unsigned difference. Zero is never returned, which leaves a stored 0 free to mean that
  // no time was noted.
  const auto t = static_cast<uint32_t>(VyrCore_GetTimeMs());
  return t ? t : 1;
}

bool adcc_decode_take(AdccDecodeState* d) { return adcc_decode_lock(d, d->decodeLock, kLockText, __FILE__) == 1; }
void adcc_decode_give(AdccDecodeState* d) { adcc_decode_unlock(d, d->decodeLock, kLockText, __FILE__); }

// The lock is held only if adcc_decode_lock returned 1; a null state takes nothing. The caller
// must test held() before touching guarded data. The destructor gives back only a lock that was
// taken, on every way out of the scope.
AdccDecodeGuard::AdccDecodeGuard(AdccDecodeState* decode, uint32_t AdccDecodeState::* mutex, const char* text,
                                 const char* path)
    : decode_(decode), text_(text), path_(path) {
  if (!decode_) return;
  mutex_ = decode_->*mutex;
  held_ = adcc_decode_lock(decode_, mutex_, text_, path_) == 1;
}
AdccDecodeGuard::~AdccDecodeGuard() {
  if (held_) adcc_decode_unlock(decode_, mutex_, text_, path_);
}

// Takes no lock itself. The render entries carry out the same three resets with the decodeLock
// held.
void adcc_reset_708(AdccInstance* inst) {
  cea708_free_services(inst->decode);
  adccState_ResetService(inst);
  adcc_line21_reset(inst);
}

void adcc_user_data_notice(AdccInstance* inst, uint32_t kind, uint32_t value) {
  AdccDecodeState* d = inst->decode;
  if (kind == 1) {
    AdccDecodeGuard lock(d, &AdccDecodeState::decodeLock, kLockText, __FILE__);
    if (!lock.held()) return;
    // The records of the picture shown (and of earlier ones, and any more
    // than 5 s ahead of it) are parsed; then its time is the current one.
    while (d->pending && (ahead(d->pending->pts, value) >= 0 ||
                          ahead(value, d->pending->pts) > static_cast<int32_t>(ADCC_PTS_AHEAD))) {
      // The list is in time order, so the loop can stop at the first record still to come. With a
      // picture time of 90000, a record at 87000 or 90000 is parsed now, while one at 93000 waits
      // for a later picture.
      release_head(inst, d);
    }
    d->current_pts = value;
    return;
  }
  // The aperture stays null until a digital start has fetched it, so record notices that come
  // earlier are dropped.
  if (kind != 0 || !d->aperture) return;
  // The offset must lie inside the reported range with room for a whole header before its end. The
  // subtraction cannot wrap, because value < record_high has been tested by then.
  if (value < d->record_low || value >= d->record_high || d->record_high - value < ADCC_RECORD_HEADER) return;
  // The bytes left up to the end of the range are passed as the size, and adcc_queue_record checks
  // the record's own extent against them. No copy is made: the node points straight into the
  // buffer. The decodeLock is not held here because adcc_queue_record takes it.
  adcc_queue_record(inst, d->aperture + value, d->record_high - value, false);
}

void adcc_queue_record(AdccInstance* inst, const uint8_t* record, uint32_t size, bool copy) {
  AdccDecodeState* d = inst->decode;
  // The order matters: the extent is worked out from the header, so the size must be known to
  // cover a header first.
  if (!record || size < ADCC_RECORD_HEADER || adcc_record_extent(record) > size) return;
  if (copy && size > ADCC_RECORD_MAX) return;
  // A record without payload gets 0 here, which the next test turns away. 0x47 is the letter G
  // that begins the GA94 identifier of ATSC A/53 user data; 0x03 marks the SCTE 20 form.
  const uint8_t first = adcc_record_length(record) ? adcc_payload_byte(record, 0) : 0;
  if (first != 0x47 && first != 0x03) return;
  AdccDecodeGuard lock(d, &AdccDecodeState::decodeLock, kLockText, __FILE__);
  if (!lock.held()) return;
  // The formats of the last 8 pictures.
  const uint32_t picture = adcc_record_picture(record);
  if (picture != d->last_picture) {
    // A new picture takes over the oldest entry, and the union is built again from what is left.
    // If A/53 data is seen only in picture 10 and each picture brings a record, the bit lasts
    // through picture 17 and goes when picture 18 reuses the entry.
    d->history_index = (d->history_index + 1) % ADCC_HISTORY;
    d->history[d->history_index] = 0;
    d->history_or = 0;
    for (uint8_t h : d->history) d->history_or |= h;
  }
  const uint8_t before = d->history_or;
  d->history[d->history_index] |= first == 0x47 ? ADCC_FORMAT_A53 : ADCC_FORMAT_SCTE20;
  d->history_or |= d->history[d->history_index];
  d->last_picture = picture;
  // An SCTE 20 record is dropped while A/53 data was seen in the remembered pictures, so that a
  // stream carrying both forms is not decoded twice. It is also dropped when 708 is in use without
  // being allowed.
  if (first == 0x03 && ((before & ADCC_FORMAT_A53) || (!inst->allowed_708 && inst->in_use_708))) return;
  if (inst->capture_file) {
    // Each entry in the file is the four-letter tag, the length in the machine's byte order, then
    // header, padding and payload. Writing happens before the sorting, so the file keeps the order
    // of arrival and lacks the records turned away above.
    const uint32_t length = ADCC_RECORD_HEADER + adcc_record_padding(record) + adcc_record_length(record);
    std::fwrite("ADCC", 1, 4, inst->capture_file);
    std::fwrite(&length, 4, 1, inst->capture_file);
    std::fwrite(record, 1, length, inst->capture_file);
    std::fflush(inst->capture_file);
  }
  AdccUserDataNode* n = d->free_list;
  if (!n) {  // cannot happen: the head is released whenever the last node is taken
    release_head(inst, d);
    n = d->free_list;
    if (!n) return;
  }
  d->free_list = n->next;
  const uint8_t* kept = record;
  if (copy) {  // an injected record is the caller's: the node keeps its own copy
    std::memcpy(n->copy, record, size);
    kept = n->copy;
  }
  n->next = nullptr;
  n->pts = adcc_record_pts(record);
  n->picture = picture;
  n->record = kept;
  n->size = size;
  // Before the first pending node that is later, but not more than 5 s later.
  AdccUserDataNode* prev = nullptr;
  for (AdccUserDataNode* p = d->pending; p; prev = p, p = p->next) {
    // With 3000 and 9000 pending, a record at 6000 gives -3000 and then 3000, so it goes in before
    // 9000. Equal times do not stop the search, which keeps their order of arrival. The signed
    // difference survives the counter's wrap: from 0xFFFFFF00 to 0x100 is 512.
    const int32_t diff = ahead(n->pts, p->pts);
    if (diff > 0 && diff <= static_cast<int32_t>(ADCC_PTS_AHEAD)) break;
  }
  if (prev) {
    adcc_list_insert_after(prev, n);
  } else {
    n->next = d->pending;
    d->pending = n;
  }
  while (d->pending && (ahead(d->current_pts, d->pending->pts) < 0 ||
                        ahead(d->current_pts, d->pending->pts) > static_cast<int32_t>(ADCC_PTS_AHEAD))) {
    // A record whose picture has already passed is parsed at once: with a current time of 90000,
    // one at 87000 is released here. One at exactly 90000 stays until the next picture notice.
    release_head(inst, d);
  }
  // Keeps at least one node free for the next record, at the price of parsing the earliest pending
  // one before its time.
  if (!d->free_list) release_head(inst, d);
}

void adcc_pass_through(AdccInstance* inst, uint32_t field, uint8_t byte1, uint8_t byte2) {
  AdccDecodeState* d = inst->decode;
  if (!inst->injection_608 || !d->display || (field != 1 && field != 2)) return;
  AdccPassThrough& p = d->pass[field - 1];
  if (p.count >= 3) p.count = 0;
  p.pairs[p.count++] = static_cast<uint16_t>(byte1 | byte2 << 8);
  uint8_t bytes[6];
  for (uint32_t i = 0; i < p.count; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(p.pairs[i] & 0xFFu);
    bytes[2 * i + 1] = static_cast<uint8_t>(p.pairs[i] >> 8);
  }
  const int r = send_field(d, field, bytes, p.count);
  // A pair refused as busy gets one more chance. If A is refused it is kept, and when B arrives
  // both are sent in one call; whatever that call returns, the store is emptied. Any other result,
  // success included, empties it at once.
  if (!(static_cast<uint32_t>(r) == kDisplayBusy && p.count < 2)) p.count = 0;
}

// ---- The shared hardware context -----------------------------------------------------------------

int32_t adcc_decode_get_context(uint32_t port_a, uint32_t port_b, uint32_t decoder, AdccHwContext** context) {
  if (!context) return ADCC_DECODE_ARGUMENT;
  *context = nullptr;
  if (g_context) {
    const AdccHwContext* c = g_context;
    const auto a = static_cast<int32_t>(port_a), b = static_cast<int32_t>(port_b);
    // create_context stores a decoder number above 1 as ADCC_NONE, so the request is put in the
    // same form before the two are compared.
    const int32_t dec = decoder <= 1 ? static_cast<int32_t>(decoder) : ADCC_NONE;
    // A second port equal to the first is accepted as well: a context made for ports 0 and 1 also
    // serves a request for 0 and 0.
    if (a != c->port_a || dec != c->decoder || (b != c->port_b && b != a)) return ADCC_DECODE_ARGUMENT;
    *context = g_context;
    return ADCC_DECODE_OK;
  }
  if (const int32_t r = create_context(port_a, port_b, decoder, &g_context)) return r;
  *context = g_context;
  return ADCC_DECODE_OK;
}

int32_t adcc_decode_release_context() {
  if (!g_context) return ADCC_DECODE_OK;
  release(g_context);
  g_context = nullptr;
  return ADCC_DECODE_OK;
}

// ---- Entries -----------------------------------------------------------------------------------------

int32_t adcc_decode_open(AdccInstance* inst, const ADCC_INSTANCE_CONFIG* config, AdccHwContext* context) {
  if (!inst || !config) return ADCC_DECODE_ARGUMENT;
  inst->handle = adcc_handle_of(config->instance);
  inst->caption_enabled = config->caption_enabled;
  inst->xds_enabled = config->xds_enabled;
  inst->selected_608 = 1;
  inst->selected_708 = 1;
  inst->stopped = 1;
  inst->present_608 = 1;
  inst->injection_608 = 0;
  inst->render_on = 0;
  inst->input_enabled = 1;
  inst->video_aspect = inst->second_aspect = ADCC_ASPECT_UNKNOWN;
  const bool analog = config->source_kind == ADCC_SOURCE_ANALOG_ONLY;
  inst->analog_source = analog ? 1 : 0;
  inst->allowed_708 = analog ? 0 : 1;
  inst->in_use_708 = analog ? 0 : 1;
  std::memset(&inst->program, 0, sizeof inst->program);
  inst->user_data_source = context;
  const int32_t r = create_state(inst, context);
  // After a late failure the state is still attached, and the normal close frees it along with
  // whatever threads, events and display it has by then.
  if (r != ADCC_DECODE_OK && inst->decode) adcc_decode_close(inst);
  return r;
}

// Slicer callbacks and picture events carry the instance as their cookie, and this function does
// not switch them off. adcc_decode_stop does, so a started instance has to be stopped first.
int32_t adcc_decode_close(AdccInstance* inst) {
  if (!inst || !inst->decode) return ADCC_DECODE_OK;
  AdccDecodeState* d = inst->decode;
  if (g_receiver == inst) g_receiver = nullptr;
  const bool threads = inst->caption_enabled || inst->xds_enabled;
  // The threads end before the state goes: neither may run on freed memory.
  if (threads) {
    // Done before the decodeLock is taken, because a thread on its way out may still need that
    // lock.
    adcc_decoder_thread_end(d);
    adcc_input_thread_stop(d);
  }
  {
    // The inner block makes the guard give the lock back before the mutex is deleted and the state
    // holding its id is freed.
    AdccDecodeGuard lock(d, &AdccDecodeState::decodeLock, kLockText, __FILE__);
    if (d->display) HwlDisp_Close(d->display);
    d->display = nullptr;
    if (inst->caption_enabled) {
      if (inst->sample_window) {
        adccRender_ReleaseSurface(inst, inst->sample_window);
        adccWin_Destroy(inst->sample_window);
        inst->sample_window = nullptr;
      }
      adccState_Close(inst);
      for (uint32_t& e : inst->window_events) {
        if (e) VyrCore_EventDelete(e);
        e = 0;
      }
    }
    cea708_free_services(d);
    if (threads) {
      for (uint32_t e : {d->resume_event, d->wake_event, d->input_event, d->input_ended, d->decoder_ended}) {
        if (e) VyrCore_EventDelete(e);
      }
      adcc_decode_mutex_delete(d->queue_mutex);
    }
  }
  adcc_decode_mutex_delete(d->decodeLock);
  // The memory is freed without running a destructor, so members added to the state must not
  // depend on one.
  VyrCore_MemFree(d);
  inst->decode = nullptr;
  return ADCC_DECODE_OK;
}

int32_t adcc_decode_start(AdccInstance* inst, const ADCC_DECODE_CONFIG*) {
  if (!inst) return ADCC_DECODE_ARGUMENT;
  AdccDecodeState* d = inst->decode;
  if (!d) return ADCC_DECODE_NO_STATE;
  if (inst->caption_enabled || inst->xds_enabled) adcc_decoder_thread_start(inst);
  AdccDecodeGuard lock(d, &AdccDecodeState::decodeLock, kLockText, __FILE__);
  if (!lock.held()) return ADCC_DECODE_LOCK;
  if (inst->caption_enabled) {
    if (const int32_t r = adccState_SelectService(inst)) return r;
  }
  const uint32_t now = adcc_now_ms();
  // All three timers begin at the same moment, so no time from before the start counts towards
  // their limits.
  d->selected_608_ms = d->wait_708_ms = d->watchdog_708_ms = now;
  if (inst->allowed_708) inst->in_use_708 = 1;
  adcc_xds_reset(inst);
  AdccHwContext* c = d->context;
  if (inst->analog_source) {
    if (!c) return ADCC_DECODE_CHIP;
    const uint32_t n = inst->handle >> 8;
    AdccSlicerSlot* slot = nullptr;
    for (uint32_t i = 0; i < 2 && !slot; ++i) {
      if (c->slots[i].owner == ADCC_NONE) {
        slot = &c->slots[i];
        slot->owner = static_cast<int32_t>(n);
        d->slot = static_cast<int32_t>(i);
      }
    }
    d->capture = c->mode == 1 && inst->capture_port == 1 ? c->capture_b : c->capture_a;
    if (!slot) return ADCC_DECODE_OK;  // both slots busy: nothing enabled
    // The offsets are copied into the state because stop passes them to the slicer calls again
    // after it has given the slot back.
    d->cc_buffer = slot->cc_buffer;
    d->xds_buffer = slot->xds_buffer;
    int r = 0;
    if (inst->caption_enabled) {
      r |= HwlVc_ccSlicerEn(d->capture, 1, d->cc_buffer, ADCC_SLICER_HALF);
      r |= HwlVc_ccCallbackEnable(d->capture, caption_slicer, inst);
    }
    // Unlike the caption slicer, this one is enabled whatever caption_enabled says, and stop
    // mirrors that. The results are combined so that every step is tried and any failure is
    // reported.
    r |= HwlVc_xdsSlicerEn(d->capture, 1, d->xds_buffer, ADCC_SLICER_HALF);
    r |= HwlVc_xdsCallbackEnable(d->capture, xds_slicer, inst);
    return r ? ADCC_DECODE_CHIP : ADCC_DECODE_OK;
  }
  reset_ordering(d);
  d->aperture = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(kChip, kVideoMemoryAperture));
  if (!c || !c->vdc || !c->user_data_virt) return ADCC_DECODE_CHIP;
  d->vdc = c->vdc;
  d->record_low = c->user_data_aligned;
  d->record_high = c->user_data_aligned + ADCC_USER_DATA_REPORTED;
  g_receiver = inst;
  int r = 0;
  // The reports are switched on once per context. Stop only removes the callback, so a later start
  // just has to put it back; the reports themselves end in release.
  if (!c->reports_on) {
    const HwlVdcUserDataConfig config{kReportMask, c->user_data_aligned, ADCC_USER_DATA_REPORTED, user_data_report};
    r = HwlVdc_EnableUserDataReports(c->vdc, &config);
    if (r == 0) c->reports_on = 1;
  } else {
    r = HwlVdc_SetUserDataCallback(c->vdc, user_data_report);
  }
  if (r != 0) return ADCC_DECODE_CHIP;
  return HwlVdc_EnablePictureEventReports(c->vdc, picture_event, inst, 0) != 0 ? ADCC_DECODE_CHIP : ADCC_DECODE_OK;
}

int32_t adcc_decode_stop(AdccInstance* inst) {
  if (!inst) return ADCC_DECODE_ARGUMENT;
  AdccDecodeState* d = inst->decode;
  if (!d) return ADCC_DECODE_NO_STATE;
  if (inst->injection_608) erase_burst(d);
  // Paused before the lock is taken, since the decoder thread may need the decodeLock to reach its
  // pause.
  if (inst->caption_enabled || inst->xds_enabled) adcc_decoder_thread_pause(d);
  AdccDecodeGuard lock(d, &AdccDecodeState::decodeLock, kLockText, __FILE__);
  if (!lock.held()) return ADCC_DECODE_LOCK;
  int r = 0;
  AdccHwContext* c = d->context;
  if (inst->analog_source) {
    // An instance that found both slots busy has no slot, and nothing was enabled for it that
    // would have to be switched off.
    if (c && d->slot >= 0) {
      c->slots[d->slot].owner = ADCC_NONE;
      d->slot = ADCC_NONE;
      if (inst->caption_enabled) {
        r |= HwlVc_ccSlicerEn(d->capture, 0, d->cc_buffer, ADCC_SLICER_HALF);
        r |= HwlVc_ccCallbackDisable(d->capture);
      }
      r |= HwlVc_xdsSlicerEn(d->capture, 0, d->xds_buffer, ADCC_SLICER_HALF);
      r |= HwlVc_xdsCallbackDisable(d->capture);
    }
  } else if (d->vdc) {
    r |= HwlVdc_SetUserDataCallback(d->vdc, nullptr);
    if (g_receiver == inst) g_receiver = nullptr;
    r |= HwlVdc_DisablePictureEventReports(d->vdc);
  }
  // The queue's mutex exists only for an instance with threads.
  if (d->queue_mutex) adcc_queue_flush(d);
  adcc_line21_reset(inst);
  int32_t result = r ? ADCC_DECODE_CHIP : ADCC_DECODE_OK;
  // The codes are merged bit by bit, so a mixed result need not be a listed code: 2 and 5 would
  // give 7. Only zero against non-zero can be relied on.
  if (inst->caption_enabled) result |= adccState_Stop(inst);
  return result;
}

int32_t adcc_decode_render_on(AdccInstance* inst) {
  if (!inst || !inst->decode) return ADCC_DECODE_NO_STATE;
  AdccDecodeState* d = inst->decode;
  AdccDecodeGuard lock(d, &AdccDecodeState::decodeLock, kLockText, __FILE__);
  if (!lock.held()) return ADCC_DECODE_LOCK;
  adcc_line21_reset(inst);
  adccState_ResetService(inst);
  cea708_free_services(d);
  inst->render_on = 1;
  d->selected_608_ms = d->wait_708_ms = d->watchdog_708_ms = adcc_now_ms();
  return ADCC_DECODE_OK;
}

int32_t adcc_decode_render_off(AdccInstance* inst) {
  if (!inst || !inst->decode) return ADCC_DECODE_NO_STATE;
  AdccDecodeGuard lock(inst->decode, &AdccDecodeState::decodeLock, kLockText, __FILE__);
  if (!lock.held()) return ADCC_DECODE_LOCK;
  adcc_line21_reset(inst);
  adccState_ResetService(inst);
  cea708_free_services(inst->decode);
  inst->render_on = 0;
  return ADCC_DECODE_OK;
}

int32_t adcc_decode_set_708(AdccInstance* inst, uint32_t value) {
  if (!inst || !inst->decode) return ADCC_DECODE_NO_STATE;
  AdccDecodeState* d = inst->decode;
  AdccDecodeGuard lock(d, &AdccDecodeState::decodeLock, kLockText, __FILE__);
  if (!lock.held()) return ADCC_DECODE_LOCK;
  if (inst->analog_source) {
    inst->in_use_708 = value;
    return ADCC_DECODE_OK;
  }
  cea708_free_services(d);
  const bool running = !inst->stopped;
  // The service is stopped while in_use_708 still has its old value and selected again under the
  // new one, so each call sees the mode it belongs to.
  if (running) adccState_Stop(inst);
  inst->in_use_708 = value;
  adcc_line21_reset(inst);
  // Without this, A/53 data seen before the switch would keep SCTE 20 records out for the next few
  // pictures.
  std::memset(d->history, 0, sizeof d->history);
  d->history_or = 0;
  if (running) adccState_SelectService(inst);
  return ADCC_DECODE_OK;
}

int32_t adcc_decode_rearm_708(AdccInstance* inst) {
  if (!inst || !inst->decode) return ADCC_DECODE_NO_STATE;
  AdccDecodeGuard lock(inst->decode, &AdccDecodeState::decodeLock, kLockText, __FILE__);
  if (!lock.held()) return ADCC_DECODE_LOCK;
  adcc_line21_reset(inst);
  adccState_Stop(inst);
  inst->present_608 = inst->render_on;
  inst->in_use_708 = 1;
  inst->decode->wait_708_ms = adcc_now_ms();
  return adccState_SelectService(inst);
}

int32_t adcc_decode_apply_service(AdccInstance* inst) {
  if (!inst || !inst->decode) return ADCC_DECODE_NO_STATE;
  AdccDecodeGuard lock(inst->decode, &AdccDecodeState::decodeLock, kLockText, __FILE__);
  if (!lock.held()) return ADCC_DECODE_LOCK;
  uint32_t active = 0;
  adccState_GetActiveSlot(inst, &active);
  // Each mode has its own selected slot. Nothing is done if that slot is already active; the
  // line-21 decoder is reset only when a line-21 slot really changes.
  if (adcc_uses_708(inst)) {
    return active != inst->selected_708 ? adccState_SetActiveSlot(inst, inst->selected_708) : 0;
  }
  if (active == inst->selected_608) return 0;
  adcc_line21_reset(inst);
  return adccState_SetActiveSlot(inst, inst->selected_608);
}

int32_t adcc_decode_set_frame_rate(AdccInstance* inst, uint32_t code) {
  static constexpr uint32_t kRates[] = {30, 24, 24, 25, 30, 30, 50, 60, 60};
  if (!inst || !inst->decode) return ADCC_DECODE_NO_STATE;
  if (code >= sizeof kRates / sizeof kRates[0]) return ADCC_DECODE_ARGUMENT;
  // The table follows the MPEG-2 frame rate codes with fractional rates rounded up: code 1
  // (23.976) gives 24, code 4 (29.97) gives 30 and code 7 (59.94) gives 60. Code 0 gives 30.
  inst->decode->frame_rate = kRates[code];
  return ADCC_DECODE_OK;
}

int32_t adcc_decode_injection_on(AdccInstance* inst) {
  if (!inst || !inst->decode) return ADCC_DECODE_NO_STATE;
  AdccDecodeGuard lock(inst->decode, &AdccDecodeState::decodeLock, kLockText, __FILE__);
  if (!lock.held()) return ADCC_DECODE_LOCK;
  // A pair left over from an earlier injection would otherwise go out together with the first new
  // one.
  inst->decode->pass[0].count = inst->decode->pass[1].count = 0;
  inst->injection_608 = 1;
  return ADCC_DECODE_OK;
}

int32_t adcc_decode_injection_off(AdccInstance* inst) {
  if (!inst || !inst->decode) return ADCC_DECODE_NO_STATE;
  AdccDecodeGuard lock(inst->decode, &AdccDecodeState::decodeLock, kLockText, __FILE__);
  if (!lock.held()) return ADCC_DECODE_LOCK;
  // The wait of up to 310 ms runs with the decodeLock held. Others that want the lock wait too,
  // well within the 10 attempts of 1,000 ms they are allowed.
  erase_burst(inst->decode);
  inst->injection_608 = 0;
  return ADCC_DECODE_OK;
}

int32_t adcc_decode_inject_pair(AdccInstance* inst, uint32_t field, uint32_t byte1, uint32_t byte2) {
  if (!inst || !inst->decode) return ADCC_DECODE_NO_STATE;
  if (field != 1 && field != 2) return ADCC_DECODE_ARGUMENT;
  AdccDecodeGuard lock(inst->decode, &AdccDecodeState::decodeLock, kLockText, __FILE__);
  if (!lock.held()) return ADCC_DECODE_LOCK;
  // Only the low 8 bits of each value count: 0x194 is decoded as 0x94.
  return adcc_line21_decode(inst, field, byte1 & 0xFFu, byte2 & 0xFFu);
}

int32_t adcc_decode_inject_user_data(AdccInstance* inst, const void* record, uint32_t, uint32_t) {
  if (!inst || !inst->decode) return ADCC_DECODE_NO_STATE;
  if (!record) return ADCC_DECODE_ARGUMENT;
  const auto* r = static_cast<const uint8_t*>(record);
  // The size comes from the record's own header, so the caller must supply that many readable
  // bytes. The decodeLock is taken inside the call. A record that is turned away there still gives
  // success here.
  adcc_queue_record(inst, r, adcc_record_extent(r), true);
  return ADCC_DECODE_OK;
}

int32_t adcc_decode_get_program_info(AdccInstance* inst) {
  if (!inst || !inst->decode) return ADCC_DECODE_NO_STATE;
  return adcc_xds_get_program(inst);
}
