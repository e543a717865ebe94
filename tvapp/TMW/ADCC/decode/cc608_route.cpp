// The line-21 pair router: parity, the data channel and service kind of
// each pair, XDS packets on field 2, doubled control codes, 608 presence,
// the fallback of a digital instance from 708 to 608, and the hand-over of
// the selected service's pairs to its caption or text record.
#include "tvapp/TMW/ADCC/adcc_render.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_state.h"
#include "tvapp/TMW/ADCC/decode/adccLine21.h"
#include "tvapp/TMW/ADCC/decode/cc608.h"

namespace {

constexpr uint8_t kNibbleBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
// A gap of exactly 50 ms still counts as continuous, as the test is strictly greater.
constexpr uint32_t kPresenceGapMs = 50;
constexpr uint32_t kFallbackMs = 5000;

// Codes not listed leave the channel's kind as it was: the erases 0x2C and 0x2E say nothing about
// caption or text, and 0x2A and 0x2B select text in the caller.
bool is_caption_code(uint32_t code) {
  return code == 0x20 || (code >= 0x25 && code <= 0x27) || code == 0x29 || code == 0x2F;
}

// Services 1 to 4 are the captions and 5 to 8 the texts of the same four channels, so 6 gives
// channels[1].text; 0 or anything above 8 gives null.
Cc608Record* record_of(Cc608Decoder* st, uint32_t service) {
  if (service >= 1 && service <= 4) return &st->channels[service - 1].caption;
  if (service >= 5 && service <= 8) return &st->channels[service - 5].text;
  return nullptr;
}

// One pair for a service record, under the serviceLock.
void decode_for(AdccInstance* inst, Cc608Field& f, Cc608Record* r, bool text, uint32_t b1, uint32_t b2, bool doubled) {
  if (adccState_Lock(inst) != 0) return;
  // Only control codes are dropped when doubled. A repeated character pair is real text ("AB" "AB"
  // shows ABAB), and repeating a 0x16 code just stores the same value again.
  if (b1 < 0x20 && b1 != 0x16 && doubled) {
    // Forgetting the pair lets a third identical code run again. For 0x14 0x28 the pair is kept,
    // so further repeats stay swallowed.
    if (!(b1 == 0x14 && b2 == 0x28)) f.last1 = f.last2 = 0;
    adccState_Unlock(inst);
    return;
  }
  if (b1 >= 0x20) {
    if (text) {
      cc608_text_chars(inst, r, b1, b2);
    } else {
      cc608_chars(inst, r, b1, b2);
    }
  } else if (b1 == 0x14 && b2 >= 0x20 && b2 <= 0x2F) {
    cc608_misc_control(inst, r, b2);
  } else if (b1 == 0x17 && b2 >= 0x21 && b2 <= 0x23) {
    cc608_tab_offset(inst, r, b2);
  } else if (b1 == 0x11 && b2 >= 0x20 && b2 <= 0x2F) {
    cc608_attribute(inst, r, b1, b2);
  } else if (b1 >= 0x10 && b1 <= 0x17 && b2 >= 0x40) {
    if (text) {
      cc608_text_pac(inst, r, b1, b2);
    } else {
      cc608_pac(inst, r, b1, b2);
    }
  } else if (b1 == 0x10 && b2 >= 0x20 && b2 <= 0x2F) {
    cc608_background(inst, r, b2);
  } else if (b1 == 0x17 && b2 >= 0x2D && b2 <= 0x2F) {
    cc608_foreground(inst, r, b2);
  } else if ((b1 == 0x11 && b2 >= 0x30 && b2 <= 0x3F) || ((b1 == 0x12 || b1 == 0x13) && b2 >= 0x20 && b2 <= 0x3F)) {
    cc608_extended_char(inst, r, b1, b2);
  } else if (b1 == 0x16) {
    // Article codes: consumed, nothing shown.
    if (b2 == 0x20) r->flags |= CC608_ARTICLE_NAME;
    if (b2 == 0x30) r->flags &= static_cast<uint8_t>(~CC608_ARTICLE_NAME);
    // The page is the low nibble plus one: 0x25 gives page 6.
    if (b2 >= 0x21 && b2 <= 0x2F) r->article_page = static_cast<uint8_t>((b2 & 0x0F) + 1);
  }
  adccState_Unlock(inst);
}

}  // namespace

// Counts over all eight bits, parity bit included: 0x94 has 2 + 1 bits and passes, 0x14 has 1 + 1
// and fails.
bool cc608_odd_parity(uint32_t byte) {
  return ((kNibbleBits[byte & 0x0F] ^ kNibbleBits[(byte >> 4) & 0x0F]) & 1u) != 0;
}

Cc608Decoder* cc608_state(AdccInstance* inst) { return inst && inst->decode ? &inst->decode->line21 : nullptr; }

int32_t cc608_decode_pair(AdccInstance* inst, Cc608Decoder* st, uint32_t field, uint32_t byte1, uint32_t byte2) {
  if (!inst || !st || !inst->decode) return ADCC_DECODE_NO_STATE;
  if (field != 1 && field != 2) return ADCC_DECODE_ARGUMENT;
  // The first call sets up the records, even if its pair then fails parity.
  if (!st->ready) cc608_reset(inst, st);
  // 1. Parity.
  if (!cc608_odd_parity(byte1 & 0xFF) || !cc608_odd_parity(byte2 & 0xFF)) return ADCC_DECODE_OK;
  uint32_t b1 = byte1 & 0x7F, b2 = byte2 & 0x7F;
  AdccDecodeState* d = inst->decode;
  const uint32_t now = adcc_now_ms();
  // 2. Presence.
  if (inst->caption_enabled && !d->present_608 && inst->render_on && (!inst->in_use_708 || inst->analog_source)) {
    // A zero time means no earlier pair, so the first one already counts. A pair after too long a
    // gap only restarts the count and is not counted itself.
    if (d->valid_608_ms != 0 && now - d->valid_608_ms > kPresenceGapMs) {
      d->presence_608 = ADCC_PRESENCE_COUNT;
    } else if (d->presence_608 != 0 && --d->presence_608 == 0) {
      d->present_608 = 1;
      inst->present_608 = 1;
      adccRender_ShowService(inst);
    }
  }
  // 3. Pair time and doubling.
  d->valid_608_ms = now;
  Cc608Field& f = st->fields[field - 1];
  // Compared before the channel bit is stripped below, so 0x14 0x2C followed by 0x1C 0x2C is two
  // commands for two channels, not a doubled one.
  const bool doubled = f.last1 == b1 && f.last2 == b2;
  f.last1 = static_cast<uint8_t>(b1);
  f.last2 = static_cast<uint8_t>(b2);
  // 4. Channel and kind.
  const uint32_t field_bit = field - 1;
  // The mask ignores bit 0 (field) and bit 3 (channel), so 0x14, 0x15, 0x1C and 0x1D all match. On
  // field 1, 0x1C 0x20 selects channels[1] as caption.
  if ((b1 & 0x76) == 0x14 && b2 >= 0x20 && b2 <= 0x2F) {
    if (field == 2) f.xds_mode = 0;
    // With the wrong field bit, b1 stays unnormalised and matches no branch of decode_for, so the
    // code has no effect on the caption.
    if ((b1 & 1u) == field_bit) {
      f.channel = (b1 >> 3) & 1u;
      b1 = 0x14;
      Cc608Channel& ch = st->channels[field_bit * 2 + f.channel];
      if (is_caption_code(b2)) ch.kind = CC608_KIND_CAPTION;
      if (b2 == 0x2A || b2 == 0x2B) ch.kind = CC608_KIND_TEXT;
    }
  } else if (b1 >= 0x01 && b1 <= 0x0F) {
    if (field == 2) {
      f.xds_mode = 1;
    } else {
      // On field 1 the low first byte is discarded and the second stands alone: 0x01 0x41 becomes
      // the single character A.
      b1 = b2;
      b2 = 0;
    }
  } else if (b1 >= 0x10 && b1 <= 0x1F) {
    f.channel = (b1 >> 3) & 1u;
    // With the channel bit removed, decode_for needs to know only one form of each code: 0x19
    // becomes 0x11 on the second channel.
    b1 &= 0x77;
    if (field == 2) f.xds_mode = 0;
  }
  // Characters carry no channel, so they go to the one the field's last control code chose. Field
  // 2 uses channels[2] and channels[3].
  Cc608Channel& ch = st->channels[field_bit * 2 + f.channel];
  const bool in_xds = field == 2 && f.xds_mode;
  // 5. The fallback from 708 to 608.
  if (inst->caption_enabled && ch.kind != CC608_KIND_NONE && !in_xds && b1 > 0x0F) {
    const Cc608Record& r = ch.kind == CC608_KIND_TEXT ? ch.text : ch.caption;
    if (r.service == inst->selected_608) {
      d->selected_608_ms = now;
      const Cea708Service* s = inst->selected_708 < ADCC_708_SERVICES ? d->services[inst->selected_708] : nullptr;
      // Falls back only when the 708 wait has run for over 5 s and the selected 708 service is
      // absent or has nothing queued.
      if (!inst->analog_source && inst->in_use_708 && inst->allowed_708 && inst->render_on && d->wait_708_ms != 0 &&
          now - d->wait_708_ms > kFallbackMs && (!s || s->write == s->read)) {
        cea708_free_services(d);
        inst->in_use_708 = 0;
        // This also clears the channel kinds, so the triggering pair is dropped and drawing starts
        // once the service sends another code that sets its kind.
        cc608_reset(inst, st);
        adccState_Stop(inst);
        adccState_SelectService(inst);
        return ADCC_DECODE_OK;
      }
    }
  }
  // 6. XDS.
  if (in_xds) {
    // This runs before the drawing checks, so XDS is collected even while 708 is shown. The
    // closing 0x0F pair is handed over before the mode ends.
    if (inst->xds_enabled) xds_pair(inst, &st->xds, b1, b2);
    if (b1 == 0x0F) f.xds_mode = 0;
  }
  // 7. Nothing drawn.
  if ((inst->caption_enabled && !inst->render_on) || (!inst->analog_source && inst->in_use_708)) {
    // Otherwise the first control code after drawing resumes could be taken for a repeat of one
    // that was never executed.
    f.last1 = f.last2 = 0;
    return ADCC_DECODE_OK;
  }
  // 8. The selected service.
  if (in_xds || !inst->caption_enabled) return ADCC_DECODE_OK;
  const uint32_t selected = inst->selected_608;
  // The erase codes reach the selected caption service even while its channel is in text mode.
  if (b1 == 0x14 && (b2 == 0x2C || b2 == 0x2E)) {
    if (ch.caption.service == selected) decode_for(inst, f, &ch.caption, false, b1, b2, doubled);
    return ADCC_DECODE_OK;
  }
  if (ch.kind == CC608_KIND_TEXT && selected >= 5 && ch.text.service == selected) {
    decode_for(inst, f, &ch.text, true, b1, b2, doubled);
  } else if (ch.kind == CC608_KIND_CAPTION && ch.caption.service == selected) {
    decode_for(inst, f, &ch.caption, false, b1, b2, doubled);
  }
  return ADCC_DECODE_OK;
}

int32_t cc608_reset(AdccInstance* inst, Cc608Decoder* st) {
  if (!inst || !st) return ADCC_DECODE_NO_STATE;
  if (AdccDecodeState* d = inst->decode) {
    d->presence_608 = ADCC_PRESENCE_COUNT;
    d->present_608 = 0;
    d->valid_608_ms = 0;
  }
  for (Cc608Field& f : st->fields) f = Cc608Field{};
  for (uint32_t i = 0; i < 4; ++i) {
    st->channels[i].kind = CC608_KIND_NONE;
    cc608_channel_init(&st->channels[i].caption, i + 1);
    cc608_channel_init(&st->channels[i].text, i + 5);
  }
  // xds_init runs once per decoder, guarded by ready, while xds_reset runs on every reset; ready
  // must therefore be set after this test.
  if (!st->ready) xds_init(inst, &st->xds);
  st->ready = 1;
  xds_reset(inst, &st->xds, true, true, true, true);
  return ADCC_DECODE_OK;
}

int32_t cc608_erase_selected(AdccInstance* inst, Cc608Decoder* st) {
  if (!inst || !st) return ADCC_DECODE_NO_STATE;
  Cc608Record* r = record_of(st, inst->selected_608);
  if (!r) return ADCC_DECODE_ARGUMENT;
  if (adccState_Lock(inst) != 0) return ADCC_DECODE_LOCK;
  adccState_ClearWindows(inst, r->service, 0xFF);
  // Set under the same lock as the clearing, so no pair is decoded between the two.
  r->flags |= CC608_PEN_PENDING;
  adccState_Unlock(inst);
  return ADCC_DECODE_OK;
}

// ---- The decoder's entries -----------------------------------------------------------------

int32_t adcc_line21_decode(AdccInstance* inst, uint32_t field, uint32_t byte1, uint32_t byte2) {
  // Without an instance or decode state, cc608_state gives null and the call returns
  // ADCC_DECODE_NO_STATE.
  return cc608_decode_pair(inst, cc608_state(inst), field, byte1, byte2);
}
int32_t adcc_line21_reset(AdccInstance* inst) { return cc608_reset(inst, cc608_state(inst)); }
int32_t adcc_line21_erase_selected(AdccInstance* inst) { return cc608_erase_selected(inst, cc608_state(inst)); }
