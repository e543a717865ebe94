// Pixel formats and surface configurations: the format table, the 38
// configurations and the search of a format list for the configurations
// that satisfy it.
#include <cstring>

#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/graphics/bcl_internal.h"

namespace {

struct FormatInfo {
  uint32_t bits;
  uint32_t engine;
  int32_t overlay;  // -1: no overlay source format
  uint32_t pitch_round;
};
// 0x601 to 0x60F by the offset from 0x600.
// clang-format off
constexpr FormatInfo kFormats[16] = {
    {0, 0, -1, 0},      {16, 4, -1, 32},  {16, 3, 3, 32},   {16, 15, 2, 32}, {32, 6, 0, 16},  {2, 2, -1, 32},
    {4, 2, -1, 32},     {8, 2, 7, 128},   {16, 11, -1, 128}, {16, 12, -1, 128}, {16, 3, 3, 32}, {8, 7, -1, 128},
    {1, 0, -1, 256},    {8, 7, -1, 32},   {32, 14, -1, 32}, {1, 0, -1, 32},
};
// clang-format on
constexpr FormatInfo kDepthFormat = {16, 4, -1, 32};

constexpr uint32_t bits_of(uint32_t format) {
  return format == kBclDepth16 ? 16 : (format >= 0x601 && format <= 0x60F ? kFormats[format - 0x600].bits : 0);
}

// One configuration: colour, 0x502, 0x506 and 0x503 in that order.
constexpr BclConfig colour(uint32_t format, int32_t count, int32_t depth) {
  return BclConfig{
      format,          depth ? kBclDepth16 : 0u, 0, 0, count, depth, 0, 0, count < 0 ? count : count + depth, 0,
      bits_of(format), depth ? 16u : 0u,         0, 0, 0};
}
constexpr BclConfig kind506(uint32_t format, int32_t count) {
  return BclConfig{0, 0, format, 0, 0, 0, count, 0, count, 0, 0, 0, bits_of(format), 0, 0};
}
constexpr BclConfig kind503(uint32_t format) {
  return BclConfig{0, 0, 0, format, 0, 0, 0, 1, 1, 0, 0, 0, 0, bits_of(format), 0};
}
constexpr BclConfig kDepthOnly = {0, kBclDepth16, 0, 0, 0, 1, 0, 0, 1, 0, 0, 16, 0, 0, 0};

constexpr uint32_t kMixed = 21;
constexpr uint32_t kColourTable = 21, kColourEntries = 9;
constexpr uint32_t kDepthTable = 30, kDepthEntries = 1;
constexpr uint32_t k506Table = 31, k506Entries = 4;
constexpr uint32_t k503Table = 35, k503Entries = 3;

// clang-format off
constexpr BclConfig kConfigs[kBclConfigCount] = {
    // The mixed configurations: one or two colour buffers with a 0x502 buffer ...
    colour(0x601, 1, 1), colour(0x601, 2, 1), colour(0x602, 1, 1), colour(0x602, 2, 1), colour(0x604, 1, 1),
    colour(0x604, 2, 1), colour(0x603, 1, 1), colour(0x603, 2, 1), colour(0x60A, 1, 1), colour(0x60A, 2, 1),
    // ... up to 3, 8 or 4 colour buffers ...
    colour(0x601, -3, 0), colour(0x602, -3, 0), colour(0x604, -3, 0), colour(0x60A, -3, 0), colour(0x603, -3, 0),
    colour(0x60B, -8, 0), colour(0x60D, -8, 0), colour(0x607, -4, 0),
    // ... up to 3 or 8 buffers of kind 0x506.
    kind506(0x608, -3), kind506(0x609, -3), kind506(0x60B, -8),
    // The colour-kind table.
    colour(0x601, 1, 0), colour(0x602, 1, 0), colour(0x604, 1, 0), colour(0x60A, 1, 0), colour(0x603, 1, 0),
    colour(0x60C, 1, 0), colour(0x60B, 1, 0), colour(0x60D, 1, 0), colour(0x607, 1, 0),
    // The kind-0x502 table, the kind-0x506 table, the kind-0x503 table.
    kDepthOnly,
    kind506(0x608, 2), kind506(0x608, 1), kind506(0x609, 2), kind506(0x609, 1),
    kind503(0x603), kind503(0x604), kind503(0x60A),
};
// clang-format on

constexpr uint32_t kMaxPairs = 1024;  // a list runs no further without its end

bool is_kind(uint32_t word) {
  return word == kBclKindColour || word == kBclKindDepth || word == kBclKind503 || word == kBclKind506;
}

// What a group asks of one kind: -1 anywhere means any; count 0 none.
struct Request {
  int64_t format = -1;
  int64_t count = 0;
  int64_t config_word = -1;
  int64_t bits = -1;
};

// The attributes of the group from `p` on, up to the next group or the end.
Request read_group(const uint32_t* p, uint32_t kind, bool defaults) {
  Request r;
  r.count = defaults ? 1 : -1;
  if (defaults) r.config_word = 0;
  if (kind == kBclKindDepth && defaults) {
    r.format = kBclDepth16;
    r.bits = 16;
  }
  for (uint32_t n = 0; n < kMaxPairs && p[0] != kBclEnd && p[0] != kBclGroup; ++n, p += 2) {
    switch (p[0]) {
      case kBclFormat:
        if (kind != kBclKindDepth) r.format = p[1];
        break;
      case kBclDepthFormat:
        if (kind == kBclKindDepth) r.format = p[1];
        break;
      case kBclBuffers: r.count = p[1]; break;
      case kBclConfigWord: r.config_word = p[1]; break;
      case kBclDepthBits:
        if (kind == kBclKindDepth) r.bits = p[1];
        break;
      default: break;  // 0x901 and 0xA01 to 0xA04 are taken and compared with nothing
    }
  }
  return r;
}

// A configuration's format, count and bits of a kind.
struct KindFields {
  uint32_t format;
  int32_t count;
  uint32_t bits;
};
KindFields fields(const BclConfig& c, uint32_t kind) {
  switch (kind) {
    case kBclKindColour: return {c.colourFormat, c.colourCount, c.colourBits};
    case kBclKindDepth: return {c.depthFormat, c.depthCount, c.depthBits};
    case kBclKind506: return {c.format506, c.count506, c.bits506};
    default: return {c.format503, c.count503, c.bits503};
  }
}

void set_count(BclConfig* c, uint32_t kind, int32_t count) {
  switch (kind) {
    case kBclKindColour: c->colourCount = count; break;
    case kBclKindDepth: c->depthCount = count; break;
    case kBclKind506: c->count506 = count; break;
    default: c->count503 = count; break;
  }
}

constexpr uint32_t kKinds[4] = {kBclKindColour, kBclKindDepth, kBclKind506, kBclKind503};

// A null-ended array of the configurations, or null when there are none.
BclConfig** result(BclConfig* const* found, uint32_t n, uint32_t* count) {
  if (count) *count = 0;
  if (n == 0) return nullptr;
  auto** a = static_cast<BclConfig**>(VyrCore_MemAlloc((n + 1) * sizeof(BclConfig*)));
  if (!a) return nullptr;
  std::memcpy(a, found, n * sizeof(BclConfig*));
  a[n] = nullptr;
  if (count) *count = n;
  return a;
}

BclConfig** match_kind(const uint32_t* group, uint32_t kind, uint32_t* count) {
  const Request r = read_group(group, kind, true);
  uint32_t first = kColourTable, entries = kColourEntries;
  if (kind == kBclKindDepth) first = kDepthTable, entries = kDepthEntries;
  if (kind == kBclKind506) first = k506Table, entries = k506Entries;
  if (kind == kBclKind503) first = k503Table, entries = k503Entries;
  BclConfig* found[kBclConfigCount];
  uint32_t n = 0;
  for (uint32_t i = first; i < first + entries; ++i) {
    const BclConfig& c = kConfigs[i];
    const KindFields f = fields(c, kind);
    if (r.format != -1 && f.format != r.format) continue;
    if (f.count != r.count) continue;
    if (kind == kBclKindColour && (c.configWord != r.config_word || c.depthCount != 0)) continue;
    if (kind == kBclKindDepth && (f.bits != r.bits || c.configWord != 0)) continue;
    found[n++] = const_cast<BclConfig*>(&c);
  }
  return result(found, n, count);
}

BclConfig** match_mixed(const uint32_t* list, uint32_t* count) {
  Request requests[4];
  const uint32_t* p = list;
  for (uint32_t n = 0; n < kMaxPairs && p[0] != kBclEnd; ++n, p += 2) {
    if (p[0] != kBclGroup || !is_kind(p[1])) continue;
    for (uint32_t k = 0; k < 4; ++k) {
      if (kKinds[k] == p[1]) requests[k] = read_group(p + 2, p[1], false);
    }
  }
  BclGlobal* g = bcl::global();
  BclConfig* found[kBclConfigCount];
  uint32_t n = 0;
  for (uint32_t i = 0; i < kMixed; ++i) {
    const BclConfig& c = kConfigs[i];
    BclConfig filled = c;
    bool match = true, built = false;
    int32_t total = 0;
    for (uint32_t k = 0; k < 4 && match; ++k) {
      const Request& r = requests[k];
      const KindFields f = fields(c, kKinds[k]);
      if (r.count == 0) {
        match = f.count == 0;
        continue;
      }
      if (f.count == 0) {
        match = false;
      } else if (f.count < 0) {
        const int64_t wanted = r.count == -1 ? 1 : r.count;
        match = wanted >= 1 && wanted <= -static_cast<int64_t>(f.count);
        set_count(&filled, kKinds[k], static_cast<int32_t>(wanted));
        total += static_cast<int32_t>(wanted);
        built = true;
      } else {
        match = r.count == -1 || r.count == f.count;
        total += f.count;
      }
      if (r.format != -1 && f.format != r.format) match = false;
      if (r.bits != -1 && f.bits != r.bits) match = false;
      if (r.config_word != -1 && c.configWord != r.config_word) match = false;
    }
    if (!match) continue;
    if (!built) {
      found[n++] = const_cast<BclConfig*>(&c);
      continue;
    }
    // A copy with the requested counts, kept in the global's list.
    if (!g) continue;
    auto* b = static_cast<BclBuiltConfig*>(VyrCore_MemAlloc(sizeof(BclBuiltConfig)));
    if (!b) continue;
    filled.totalCount = total;
    b->config = filled;
    b->next = g->formats;
    g->formats = b;
    found[n++] = &b->config;
  }
  return result(found, n, count);
}

}  // namespace

bool bclFormatInfo(uint32_t format, uint32_t* bits, uint32_t* engineCode, int32_t* overlayFormat,
                   uint32_t* pitchRound) {
  const FormatInfo* f = nullptr;
  if (format == kBclDepth16) f = &kDepthFormat;
  if (format >= 0x601 && format <= 0x60F) f = &kFormats[format - 0x600];
  if (!f) return false;
  if (bits) *bits = f->bits;
  if (engineCode) *engineCode = f->engine;
  if (overlayFormat) *overlayFormat = f->overlay;
  if (pitchRound) *pitchRound = f->pitch_round;
  return true;
}

BclConfig** bclChooseFormat(const uint32_t* a, uint32_t* count) {
  if (count) *count = 0;
  if (!a) return nullptr;
  if (a[0] == kBclSearch && a[1] != 0) return match_mixed(a + 2, count);
  uint32_t i = a[0] == kBclSearch ? 2 : 0;
  for (uint32_t n = 0; n < kMaxPairs && a[i] != kBclEnd; ++n, i += 2) {
    if (is_kind(a[i + 1])) return match_kind(a + i + 2, a[i + 1], count);
  }
  return nullptr;
}

int bclDestroyFormat(BclConfig** configs) {
  if (!configs) return kBclNullConfigList;
  BclGlobal* g = bcl::global();
  for (BclConfig** c = configs; *c; ++c) {
    for (BclBuiltConfig** b = g ? &g->formats : nullptr; b && *b; b = &(*b)->next) {
      if (&(*b)->config == *c) {
        BclBuiltConfig* gone = *b;
        *b = gone->next;
        VyrCore_MemFree(gone);
        break;
      }
    }
  }
  VyrCore_MemFree(configs);
  return kBclOk;
}

const BclConfig* bclGetConfigs(uint32_t* count) {
  if (count) *count = kBclConfigCount;
  return kConfigs;
}

int bclGetConfigAttribute(const BclConfig* config, uint32_t code, uint32_t* value) {
  if (!config) return kBclBadRenderer;
  if (!value) return kBclBadAttribute;
  switch (code) {
    case kBclConfigWord: *value = config->configWord; return kBclOk;
    case kBclDepthBits: *value = config->depthBits; return kBclOk;
    case kBclDepthFormat:
    case 0x901:
    case 0xA01:
    case 0xA02:
    case 0xA03:
    case 0xA04: *value = 0; return kBclOk;
    default: return kBclBadAttribute;
  }
}
