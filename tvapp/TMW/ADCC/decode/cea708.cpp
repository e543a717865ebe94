// CEA-708 service buffers and the command interpreter: the service blocks
// of each service wait in a 256-byte ring until they are interpreted;
// DelayCancel and Reset act as they arrive, a Delay holds the interpreter
// back for its count of tenths of a second, which the decoder thread's
// passes measure on the set's clock, and a ring that would
// overflow is replaced by DeleteWindows of all windows. The interpreter
// turns whole commands into the caption state's window commands and hands
// text over in runs.
#include <cstring>

#include "tvapp/TMW/ADCC/decode/adccDecode_state.h"
#include "tvapp/TMW/ADCC/state/adccState.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

constexpr uint8_t kDelay = 0x8D;
constexpr uint8_t kDelayCancel = 0x8E;
constexpr uint8_t kReset = 0x8F;
constexpr uint8_t kDeleteWindows = 0x8C;
constexpr uint8_t kExt1 = 0x10;
constexpr uint32_t kRingFree = 255;
constexpr uint32_t kBacklog = 128;
constexpr uint32_t kDelayTenthMs = 100;  // a Delay counts tenths of a second

bool is_text(uint8_t b) { return b <= 0x0F || (b >= 0x20 && b <= 0x7F) || b >= 0xA0; }

uint8_t at(const Cea708Service* s, uint32_t pos) { return s->ring[pos & 0xFFu]; }

// The run of text bytes accumulated for one service in one run.
struct Text {
  AdccInstance* inst;
  uint32_t service;
  uint8_t bytes[256];
  uint32_t count = 0;

  void add(uint8_t b) {
    if (count == sizeof bytes) flush();
    bytes[count++] = b;
  }
  void flush() {
    if (count == 0) return;
    adccState_WriteText(inst, service, bytes, count, 1);
    count = 0;
  }
};

void stamp_watchdog(AdccInstance* inst, uint32_t service) {
  if (service != inst->selected_708) return;
  inst->decode->watchdog_708_ms = adcc_now_ms();
  inst->decode->wait_708_ms = 0;
}

// One C1 command with its parameter bytes p[0..] (after the code).
void command(AdccInstance* inst, uint32_t v, uint8_t code, const uint8_t* p) {
  switch (code) {
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
    case 0x84:
    case 0x85:
    case 0x86:
    case 0x87: adccState_SetCurrentWindow(inst, v, code & 7u); return;
    case 0x88:
      if (p[0]) adccState_ClearWindows(inst, v, p[0]);
      return;
    case 0x89:
      if (p[0]) adccState_DisplayWindows(inst, v, p[0]);
      return;
    case 0x8A:
      if (p[0]) adccState_HideWindows(inst, v, p[0]);
      return;
    case 0x8B:
      if (p[0]) adccState_ToggleWindows(inst, v, p[0]);
      return;
    case 0x8C:
      if (p[0]) adccState_DeleteWindows(inst, v, p[0]);
      return;
    case 0x90: {
      const AdccPenAttributes a{static_cast<uint8_t>(p[0] & 3u),       static_cast<uint8_t>(p[1] & 7u),
                                static_cast<uint8_t>(p[0] >> 4),       static_cast<uint8_t>((p[0] >> 2) & 3u),
                                static_cast<uint8_t>(p[1] >> 7),       static_cast<uint8_t>((p[1] >> 6) & 1u),
                                static_cast<uint8_t>((p[1] >> 3) & 7u)};
      adccState_SetPenAttributes(inst, v, &a);
      return;
    }
    case 0x91: {
      auto rgb = [](uint8_t b, int shift) { return static_cast<uint8_t>((b >> shift) & 3u); };
      const AdccPenColor c{rgb(p[0], 4), rgb(p[0], 2), rgb(p[0], 0), rgb(p[0], 6), rgb(p[1], 4), rgb(p[1], 2),
                           rgb(p[1], 0), rgb(p[1], 6), rgb(p[2], 4), rgb(p[2], 2), rgb(p[2], 0)};
      adccState_SetPenColor(inst, v, &c);
      return;
    }
    case 0x92: {
      const AdccPenLocation l{static_cast<int8_t>(p[0] & 0x0Fu), static_cast<int8_t>(p[1] & 0x3Fu)};
      adccState_SetPenLocation(inst, v, &l);
      return;
    }
    case 0x97: {
      auto two = [](uint8_t b, int shift) { return static_cast<uint8_t>((b >> shift) & 3u); };
      const AdccWindowAttributes a{two(p[2], 0),
                                   two(p[2], 4),
                                   two(p[2], 2),
                                   static_cast<uint8_t>((p[2] >> 6) & 1u),
                                   two(p[3], 0),
                                   two(p[3], 2),
                                   static_cast<uint8_t>(p[3] >> 4),
                                   two(p[0], 4),
                                   two(p[0], 2),
                                   two(p[0], 0),
                                   two(p[0], 6),
                                   static_cast<uint8_t>((p[1] >> 6) | ((p[2] >> 7) << 2)),
                                   two(p[1], 4),
                                   two(p[1], 2),
                                   two(p[1], 0)};
      adccState_SetWindowAttributes(inst, v, &a);
      return;
    }
    default: break;
  }
  if (code >= 0x98) {
    const AdccWindowDefinition d{static_cast<uint8_t>(code & 7u),
                                 static_cast<uint8_t>(p[0] & 7u),
                                 static_cast<uint8_t>(p[3] >> 4),
                                 static_cast<uint8_t>(p[1] >> 7),
                                 static_cast<uint8_t>(p[1] & 0x7Fu),
                                 p[2],
                                 p[4],
                                 static_cast<uint8_t>(p[3] & 0x0Fu),
                                 static_cast<uint8_t>((p[0] >> 4) & 1u),
                                 static_cast<uint8_t>((p[0] >> 3) & 1u),
                                 static_cast<uint8_t>((p[0] >> 5) & 1u),
                                 static_cast<uint8_t>((p[5] >> 3) & 7u),
                                 static_cast<uint8_t>(p[5] & 7u)};
    adccState_DefineWindow(inst, v, &d);
  }
  // 0x8D-0x8F and 0x93-0x96: nothing here (Delay is handled by the run,
  // DelayCancel and Reset at append time).
}

// The length of an extended code: EXT1, the code c and what follows it. A
// variable-length C3 code (0x90-0x9F) has a header byte whose low six bits
// count the bytes after it; 0 when that header is not there (yet).
uint32_t ext1_length(uint8_t c, const uint8_t* header) {
  if (c <= 0x07 || (c >= 0x20 && c <= 0x7F) || c >= 0xA0) return 2;
  if (c <= 0x0F) return 3;
  if (c <= 0x17) return 4;
  if (c <= 0x1F) return 5;
  if (c <= 0x87) return 6;
  if (c <= 0x8F) return 7;
  return header ? (*header & 0x3Fu) + 3u : 0;
}

// Interprets the unit of length len at the read index of service v.
void interpret(Text& text, AdccInstance* inst, uint32_t v, const Cea708Service* s, uint32_t len) {
  stamp_watchdog(inst, v);
  uint8_t u[256];
  for (uint32_t i = 0; i < len; ++i) u[i] = at(s, s->read + i);
  uint32_t i = 0;
  while (i < len) {
    const uint8_t b = u[i];
    if (is_text(b)) {
      text.add(b);
      ++i;
      continue;
    }
    if (b == kExt1) {
      if (i + 1 >= len) break;
      const uint8_t c = u[i + 1];
      if ((c >= 0x20 && c <= 0x7F) || c >= 0xA0) {
        text.add(kExt1);
        text.add(c);
        i += 2;
        continue;
      }
      // C2 and C3 codes: skipped by their length.
      const uint32_t skip = ext1_length(c, i + 2 < len ? &u[i + 2] : nullptr);
      i += skip ? skip : len - i;
      continue;
    }
    if (b >= 0x11 && b <= 0x17) {
      i += 2;
      continue;
    }
    if (b >= 0x18 && b <= 0x1F) {
      i += 3;
      continue;
    }
    // C1: the whole unit is this command.
    text.flush();
    uint8_t p[8] = {};
    for (uint32_t k = 0; k < 7 && i + 1 + k < len; ++k) p[k] = u[i + 1 + k];
    if (b == kDelay && p[0] != 0) return;
    command(inst, v, b, p);
    i = len;
  }
}

// The C1 command lengths.
uint32_t c1_length(uint8_t b) {
  if (b <= 0x87 || b == 0x8E || b == 0x8F || (b >= 0x93 && b <= 0x96)) return 1;
  if (b <= 0x8D) return 2;
  if (b == 0x90 || b == 0x92) return 3;
  if (b == 0x91) return 4;
  if (b == 0x97) return 5;
  return 7;
}

}  // namespace

uint32_t cea708_unit_length(const Cea708Service* s, uint8_t pos, uint32_t n) {
  if (n == 0) return 0;
  const uint8_t b = at(s, pos);
  uint32_t len = 0;
  if (is_text(b)) {
    len = 1;
    while (len < n && is_text(at(s, pos + len))) ++len;
    return len;
  }
  if (b == kExt1) {
    if (n < 2) return 0;
    const uint8_t header = n >= 3 ? at(s, pos + 2u) : 0;
    len = ext1_length(at(s, pos + 1u), n >= 3 ? &header : nullptr);
    if (len == 0) return 0;
  } else if (b <= 0x17) {
    len = 2;
  } else if (b <= 0x1F) {
    len = 3;
  } else {
    len = c1_length(b);
  }
  return len > n ? 0 : len;
}

void cea708_service_append(AdccInstance* inst, uint32_t service, const uint8_t* bytes, uint32_t count) {
  AdccDecodeState* d = inst->decode;
  if (!d || service >= ADCC_708_SERVICES || (!bytes && count)) return;
  Cea708Service*& s = d->services[service];
  if (!s) {
    s = static_cast<Cea708Service*>(VyrCore_MemAlloc(sizeof(Cea708Service)));
    if (!s) return;  // the block is dropped
    std::memset(s, 0, sizeof *s);
  }
  // 1. Room, or everything pending replaced by DeleteWindows of all windows.
  const uint32_t pending = static_cast<uint8_t>(s->write - s->read);
  if (count > kRingFree - pending) {
    s->ring[s->scan] = kDeleteWindows;
    s->ring[static_cast<uint8_t>(s->scan + 1)] = 0xFF;
    s->read = s->scan;
    s->delay_running = 0;
    s->write = s->scan = static_cast<uint8_t>(s->scan + 2);
    if (count > kRingFree - 2) count = kRingFree - 2;
  } else if (pending >= kBacklog && s->ring[s->read] == kDelay) {
    s->ring[static_cast<uint8_t>(s->read + 1)] = 0;  // the backlog is released
  }
  // 2. The block.
  for (uint32_t i = 0; i < count; ++i) s->ring[static_cast<uint8_t>(s->write + i)] = bytes[i];
  s->write = static_cast<uint8_t>(s->write + count);
  // 3. The scan for DelayCancel and Reset.
  while (s->scan != s->write) {
    const uint32_t len = cea708_unit_length(s, s->scan, static_cast<uint8_t>(s->write - s->scan));
    if (len == 0) break;
    const uint8_t b = s->ring[s->scan];
    if (len == 1 && b == kDelayCancel) {
      uint8_t p = s->read;
      while (p != s->scan) {
        const uint32_t l = cea708_unit_length(s, p, static_cast<uint8_t>(s->scan - p));
        if (l == 0) break;
        if (s->ring[p] == kDelay) {
          s->ring[p] = kDelayCancel;
          s->ring[static_cast<uint8_t>(p + 1)] = kDelayCancel;
          break;
        }
        p = static_cast<uint8_t>(p + l);
      }
      s->scan = static_cast<uint8_t>(s->scan + 1);
    } else if (len == 1 && b == kReset) {
      s->scan = static_cast<uint8_t>(s->scan + 1);
      s->read = s->scan;
      s->delay_running = 0;
      if (adccState_Lock(inst) == 0) {
        adccState_ResetServiceSlot(inst, service);
        adccState_Unlock(inst);
      }
    } else {
      s->scan = static_cast<uint8_t>(s->scan + len);
    }
  }
}

int32_t cea708_run_services(AdccInstance* inst) {
  AdccDecodeState* d = inst ? inst->decode : nullptr;
  if (!d) return ADCC_DECODE_NO_STATE;
  if (const int32_t r = adccState_Lock(inst)) return r;
  bool any = true;
  while (any) {
    any = false;
    for (uint32_t v = 0; v < ADCC_708_SERVICES; ++v) {
      Cea708Service* s = d->services[v];
      if (!s) continue;
      Text text{inst, v, {}, 0};
      while (s->read != s->scan) {
        if (s->ring[s->read] == kDelay) {
          text.flush();
          if (s->ring[static_cast<uint8_t>(s->read + 1)] != 0) {
            // The service's next command: its countdown starts now.
            if (!s->delay_running) {
              s->delay_running = 1;
              s->delay_since_ms = adcc_now_ms();
            }
            break;
          }
          s->read = static_cast<uint8_t>(s->read + 2);
          s->delay_running = 0;
          any = true;
          continue;
        }
        const uint32_t len = cea708_unit_length(s, s->read, static_cast<uint8_t>(s->scan - s->read));
        if (len == 0) break;
        interpret(text, inst, v, s, len);
        s->read = static_cast<uint8_t>(s->read + len);
        s->delay_running = 0;
        any = true;
      }
      text.flush();
    }
  }
  adccState_Unlock(inst);
  return 0;
}

bool cea708_count_delays(AdccDecodeState* d, uint32_t now_ms) {
  bool expired = false;
  for (Cea708Service* s : d->services) {
    if (!s || s->read == s->scan || s->ring[s->read] != kDelay) continue;
    uint8_t& count = s->ring[static_cast<uint8_t>(s->read + 1)];
    if (count == 0) continue;
    if (!s->delay_running) {
      s->delay_running = 1;
      s->delay_since_ms = now_ms;
    }
    if (now_ms - s->delay_since_ms < count * kDelayTenthMs) continue;
    count = 0;
    s->delay_running = 0;
    expired = true;
  }
  return expired;
}

void cea708_free_services(AdccDecodeState* d) {
  if (!d) return;
  for (Cea708Service*& s : d->services) {
    if (s) VyrCore_MemFree(s);
    s = nullptr;
  }
}
