// Film pulldown detection (see pulldown.h).
#include "hwaccess/hkd/ovl/deint/pulldown.h"

#include <algorithm>
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

// Decides for each field whether the picture carries a 3:2 film cadence, and reports either a
// field pairing or plain video. The interrupt entries call detect, which builds a Detection on the
// stack and passes it through fixed steps: read the counts, classify the like count, test for
// weave, move the counters, choose the phase. What is remembered between fields lives in the
// caller's PdState; its history rows describe earlier fields until move_histories runs, so the
// tests must come before it. Setup and init stand apart from this path and program thresholds and
// control values into the unit's registers.
constexpr char kFile[] = "hkd/ovl/pulldown";
constexpr uint32_t kCap15 = 0x7FFF;
constexpr uint32_t kSceneChange = 100000;

// The detector's trace setting: 0 gives 0x2000, 2 0x60002000, 4 0x80002000,
// 6 0xA0002000, 8 no traces, anything else is the level word itself.
constexpr uint32_t kTraceSetting = 6;
constexpr uint32_t trace_level(uint32_t setting) {
  switch (setting) {
    case 0: return 0x2000;
    case 2: return 0x60002000;
    case 4: return 0x80002000;
    case 6: return 0xA0002000;
    default: return setting;
  }
}
// The do/while wrapper makes a trace one statement, so it can follow an if without braces, as it
// does in counters.
#define PD_TRACE(...)                                                            \
  do {                                                                           \
    if (kTraceSetting != 8) hki_printf(trace_level(kTraceSetting), __VA_ARGS__); \
  } while (0)

void write_reg(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) {
  lld_wr32(info->regbase, offset, value);
  hkd_log_RegWriteEvent(info, offset, value);
}

// Packs the low byte of four words, the first word lowest: 32, 48, 78, 100 become 0x644E3020.
// Higher bits of each word are dropped.
uint32_t bytes4(const uint32_t* w) {
  return (w[0] & 0xFF) | (w[1] & 0xFF) << 8 | (w[2] & 0xFF) << 16 | (w[3] & 0xFF) << 24;
}

// The margin a count may rise above a reference x before it counts as higher: about 40 percent of
// x, held between 30 and 120. A reference of 200 gives 81, 50 gives 30 and 1000 gives 120.
uint32_t dlim(uint32_t x) { return std::min<uint32_t>(120, std::max<uint32_t>(30, x * 26 / 64)); }

// One detection's unit, its counts and state, and the figures its steps hand on.
struct Detection {
  tag_HKD_DEVICE_INFO* info;
  uint32_t unit;
  PdResult* r;
  PdCounts* c;
  PdState* s;
  uint32_t sub_opp[4] = {}, sub_like[4] = {};
  // motion starts at 2; a scene change makes it 3, and counters may lower a remaining 2 to 0.
  uint32_t L = 0, motion = 2;
  bool recent_scene = false;
  // The recent minimum like counts, the like test and the weave test.
  uint32_t m[4] = {};
  // 0 means the field matches its like-parity predecessor; 1 to 3 tell which branch of like_test
  // saw a change.
  uint32_t lk_chngd = 0;
  uint32_t weave[4] = {0, 0, 0, 0};
  // The next-match counts before and after this field.
  uint32_t N1 = 0, N2 = 0, N = 0;
};

// 1. The counts, once.
void read_counts(Detection& d) {
  PdCounts* c = d.c;
  const uint32_t b = d.unit - 1;
  for (uint32_t i = 0; i < 4; ++i) {
    c->opp_cnt[i] = lld_rd32(d.info->regbase, PD_OPP_REG[b][i]);
    c->like_cnt[i] = lld_rd32(d.info->regbase, PD_LIKE_REG[b][i]);
  }
  // Subtracting neighbours leaves what belongs to one band alone, and the last band keeps its
  // whole count. Counts of 900, 400, 150, 50 give 500, 250, 100, 50. The values are unsigned, so
  // this relies on counts that do not rise with the index.
  for (uint32_t i = 0; i < 3; ++i) {
    d.sub_opp[i] = c->opp_cnt[i] - c->opp_cnt[i + 1];
    d.sub_like[i] = c->like_cnt[i] - c->like_cnt[i + 1];
  }
  d.sub_opp[3] = c->opp_cnt[3];
  d.sub_like[3] = c->like_cnt[3];
  d.L = c->like_cnt[3];
}

// 2., 3. Motion, and the recent minimum like counts.
void motion_and_minimum(Detection& d) {
  PdState* s = d.s;
  const uint32_t* like = d.c->like_cnt;
  if (like[2] > kSceneChange) {
    d.motion = 3;
    PD_TRACE("************ Scene change detected!\n");
  }
  // Only unit 1 refreshes high_motion; a detection on unit 2 leaves it as it was.
  if (d.unit == 1) s->high_motion = like[2] > s->motion_threshold ? 1 : 0;
  // This field's level enters motion_lvl only in move_histories, so these are the three fields
  // before it.
  d.recent_scene = s->motion_lvl[0] == 3 || s->motion_lvl[1] == 3 || s->motion_lvl[2] == 3;
  // 3. The recent minimum like counts.
  const bool two = s->motion_lvl[0] == 3 && (s->prev_lk_mismatch == 4 || s->prev_lk_mismatch == 9);
  for (uint32_t i = 0; i < 4; ++i) {
    // The minimum covers the last two fields if the previous one was a scene change at mismatch 4
    // or 9, otherwise the last four.
    d.m[i] = std::min(s->like_hist[0][i], s->like_hist[1][i]);
    if (!two) d.m[i] = std::min({d.m[i], s->like_hist[2][i], s->like_hist[3][i]});
  }
}

// 4. The like test: has the like count changed, and how?
uint32_t like_test(const Detection& d) {
  const PdState* s = d.s;
  const uint32_t* like = d.c->like_cnt;
  const uint32_t* m = d.m;
  const uint32_t L = d.L;
  // The innermost count dominates: it exceeds twice the band around it, and that band plus 30.
  // With like[2] at 140 and L at 100 the band is 40, and 80 < 100 reports a change.
  if (d.sub_like[2] + std::max<uint32_t>(30, d.sub_like[2]) < L) return 1;
  // Reports a change unless the count has fallen far below its recent minimum. The ceiling on m[3]
  // grows with L in pieces that nearly meet: L + 70 up to 10, 7 L up to 130, 15 L - 1040 up to
  // 200, then 20 L - 2040. At L = 100 a minimum of 700 still means changed, while 701 passes on to
  // the next test.
  if ((like[1] >= 10 || L >= 10) && m[1] <= 15 * like[1] && (m[3] <= L + 70 || L > 10) &&
      (m[3] <= 7 * L || L < 11 || L > 130) && (m[3] + 1040 <= 15 * L || L < 131 || L > 200) &&
      (m[3] + 2040 <= 20 * L || L < 201)) {
    return 2;
  }
  // In film mode a rise of more than 150 over the last matched count is also a change; after a
  // recent scene change it takes more than 250.
  const uint32_t jump = d.recent_scene ? 250 : 150;
  return (s->mode_is_32 && L > s->last_lk_matched_base + jump) ? 3 : 0;
}

// 4. A like match: the bases taken from this field.
void like_matched(const Detection& d) {
  PdState* s = d.s;
  s->last_lk_matched_base = d.L;
  for (uint32_t i = 0; i < 4; ++i) {
    // If the previous field wove, its bands are no use as a calm reference, so this field's are
    // taken. Row 0 of the history is still the previous field here.
    s->sub_opp_cnt_base[i] = s->prev_weave_det ? d.sub_opp[i] : s->sub_opp_hist[0][i];
    s->valid[i] = 0;
  }
  s->weave_det = 0;
}

// 5. The weave test of each band against its base, held or forced by the
// film phase.
void weave_test(Detection& d) {
  PdState* s = d.s;
  const uint32_t* sub_opp = d.sub_opp;
  uint32_t* weave = d.weave;
  const uint32_t P = s->prev_lk_mismatch;
  // P is the mismatch count left by the previous field, so these flags name the phase before this
  // one. Outside film mode both are false and only the plain test below applies.
  const bool phase4 = P % 5 == 4 && s->mode_is_32;
  const bool phase_odd = (P % 5 == 1 || P % 5 == 3) && s->mode_is_32;
  const bool phased = phase4 || phase_odd;
  bool forced = false;
  for (uint32_t i = 1; i < 4; ++i) {
    const uint32_t cc = sub_opp[i], bb = s->sub_opp_cnt_base[i], limit = i == 1 ? 600 : 250;
    // A band weaves outright above its limit. Below that it must clear its base by the dlim margin
    // and also exceed either the band before it or twice the base. With a base of 100 the margin
    // is 40, so 150 weaves only if the band before holds less than 150, while 201 weaves in any
    // case.
    weave[i] =
        (cc > limit || (cc > bb + dlim(bb) && (cc > sub_opp[i - 1] || cc > std::max<uint32_t>(10, 2 * bb)))) ? 1 : 0;
    // A band that wove at an earlier film phase and has not grown past the margin since is taken
    // as a standing pattern and cleared.
    if (weave[i] && s->valid[i] && phased && cc <= s->last_sub_opp_cnt[i] + dlim(s->last_sub_opp_cnt[i]) && cc <= limit)
      weave[i] = 0;
    // After phase 4 without weave, a rise of more than about 9 percent over the previous field is
    // enough: from 128, a count of 141 forces weave.
    if (phase4 && !s->prev_weave_det && !weave[i] && s->sub_opp_hist[0][i] * 70 / 64 < cc) {
      weave[i] = 1;
      forced = true;
    }
  }
  if (phased) {
    const uint32_t* prev = s->sub_opp_hist[0];
    // A steep fall against the previous field overrules a detection: below a seventh for bands 2
    // and 3, below an eighteenth for band 1.
    if (7 * sub_opp[3] < prev[3]) weave[3] = 0;
    if (7 * sub_opp[2] < prev[2]) weave[2] = 0;
    if (18 * sub_opp[1] < prev[1] || (sub_opp[2] < 12 && sub_opp[3] < 3)) weave[1] = 0;
  }
  s->weave_det = (weave[1] | weave[2] | weave[3]) ? 1 : 0;
  if (!phased) return;
  for (uint32_t i = 1; i < 4; ++i) {
    const uint32_t cc = sub_opp[i];
    // Bases only sink here, halfway towards a lower count: 200 with a count of 100 becomes 150.
    // The next like match replaces them.
    if (cc < s->sub_opp_cnt_base[i]) s->sub_opp_cnt_base[i] = (s->sub_opp_cnt_base[i] + cc) / 2;
    // A forced detection is not remembered, so it cannot serve to clear a later one.
    if (!s->weave_det || forced) {
      s->valid[i] = 0;
    } else {
      s->last_sub_opp_cnt[i] = cc;
      s->valid[i] = weave[i];
    }
  }
}

// 6. - 9. Real motion, the counters, entering film mode and no motion.
void counters(Detection& d) {
  PdState* s = d.s;
  const uint32_t L = d.L;
  // Needs the final weave_det. Without a recent scene change, motion survives only with L of 500
  // or more, or with L of 10 or more and weave.
  if (d.motion == 2 && !((L >= 500 || d.recent_scene || s->weave_det) && (L > 9 || d.recent_scene))) d.motion = 0;
  // 7. Counters.
  if (d.lk_chngd == 0) {
    s->lk_match = std::min(s->lk_match + 1, kCap15);
    s->lk_mismatch = 0;
  } else {
    s->lk_match = 0;
    s->lk_mismatch = std::min(s->lk_mismatch + 1, kCap15);
  }
  d.N1 = s->nxt_match[0];
  d.N2 = s->nxt_match[1];
  // N is the run of fields without weave, ended by weave and capped at 255. N = 1 therefore means
  // that the run began with this field.
  d.N = s->weave_det ? 0 : std::min<uint32_t>(d.N1 + 1, 255);
  // 8. Entering film mode.
  if (s->lk_match == 1 && s->prev_lk_mismatch == 4) {
    if (s->mode_is_32 == 0) PD_TRACE("************ Enter 3:2 pulldown detection sequence!\n");
    if (s->mode_is_32 == 1) PD_TRACE("************ Raise confidence again for 3:2 pulldown detection sequence!\n");
    s->mode_is_32 = 3;
  }
  // Taking off a whole cycle keeps the phase: 15 becomes 10, which stays within the cases of
  // phase_decision.
  if (s->mode_is_32 && s->lk_mismatch > 14) s->lk_mismatch -= 5;
  // 9. No motion.
  if (d.motion == 0) {
    s->no_real_motion = std::min<uint32_t>(s->no_real_motion + 1, 255);
    // The fourth motionless field in a row ends film mode; phase_decision then sees 0 and clears
    // the mode as well.
    if (s->no_real_motion > 3 && s->mode_is_32) {
      PD_TRACE("************ Drop out of 3:2 pulldown detection sequence! (no motion)\n");
      s->mode_is_32 = 0;
    }
  } else {
    s->no_real_motion = 0;
  }
}

void drop(PdState* s) {
  s->mode_is_32 = 0;
  s->mode = 0;
  PD_TRACE("************ Drop out of 3:2 pulldown detection sequence!\n");
}

void try_shift() { PD_TRACE("************ Try to shift 3:2 sequence, maybe it is just out of sync!\n"); }

// 11. The phase at the lock's fields of the cycle (0, 5, 10).
void phase_at_lock(const Detection& d) {
  PdState* s = d.s;
  if (s->mode_is_32 == 3 && s->lk_mismatch != 5) {
    s->mode = 1;
  } else if (d.N == 0) {
    // Weave where none is expected costs confidence first, and drops the lock if it was already at
    // 1.
    if (s->mode_is_32 == 1) {
      drop(s);
    } else {
      s->mode_is_32 = 1;
      s->mode = d.N1 ? 2 : d.N2 ? 3 : 0;
    }
  } else {
    s->mode = 1;
    if (s->mode_is_32 == 1) {
      s->mode_is_32 = 2;
      // Restarts the cycle count at the same phase, since 0, 5 and 10 are equal modulo 5.
      s->lk_mismatch = 0;
    }
  }
}

// 11. The phase at the fields one and three after the lock (1, 3, 6, 8, 11, 13).
void phase_odd_fields(const Detection& d) {
  PdState* s = d.s;
  const bool odd_one = s->lk_mismatch % 5 == 1;
  auto do_shift = [&] {
    try_shift();
    s->mode = 1;
    s->mode_is_32 = 2;
    // Moves the phase one field on and back into the first cycle: 1, 6 or 11 become 2, and 3, 8 or
    // 13 become 4. The value is saved for the next field, so a like match right after 4 restores
    // full confidence.
    s->lk_mismatch = odd_one ? 2 : 4;
  };
  if (s->mode_is_32 == 1) {
    if (d.N == 1) {
      do_shift();
    } else {
      s->mode = odd_one ? 3 : 0;
    }
  } else if (d.N1) {
    s->mode = 2;
  } else if (d.N == 1) {
    do_shift();
  } else {
    // Reached only when this field and the previous one both wove.
    s->mode_is_32 = 1;
    s->mode = d.N2 ? 3 : 0;
  }
}

// 11. The phase at the fields two and four after the lock (2, 4, 7, 9, 12, 14).
void phase_even_fields(const Detection& d) {
  PdState* s = d.s;
  if (d.N > 0) {
    s->mode = 1;
    if (s->mode_is_32 == 1) s->mode_is_32 = 2;
  } else if (s->mode_is_32 == 1) {
    drop(s);
  } else if (d.N2) {
    s->mode_is_32 = 1;
    s->mode = 3;
  } else if (!d.N1) {
    s->mode_is_32 = 1;
    s->mode = 0;
  } else {
    // The previous field was free of weave but the one before it and this one were not, so the
    // count is set to the odd phase 3, where that pattern fits.
    try_shift();
    s->lk_mismatch = 3;
    s->mode_is_32 = 2;
    s->mode = 2;
  }
}

// 10 to 12. The phase decision.
void phase_decision(const Detection& d) {
  PdState* s = d.s;
  // More than ten weave-free fields together with more than ten mismatches contradict the cadence.
  if (d.N > 10 && s->lk_mismatch > 10) {
    if (s->mode_is_32) {
      PD_TRACE("************ Drop out of 3:2 pulldown detection sequence! (too many opp matched)\n");
      s->mode_is_32 = 0;
    }
    s->mode = 0;
    return;
  }
  if (s->mode_is_32 == 0) {
    s->mode = 0;
    return;
  }
  switch (s->lk_mismatch) {
    case 0:
    case 5:
    case 10: phase_at_lock(d); break;
    case 1:
    case 6:
    case 11:
    case 3:
    case 8:
    case 13: phase_odd_fields(d); break;
    case 2:
    case 4:
    case 7:
    case 9:
    case 12:
    case 14: phase_even_fields(d); break;
    default:
      PD_TRACE("************ ERROR ************ Like_mismatched becase too big while in 32 pd mode!\n");
      drop(s);
      break;
  }
}

// 13. The result.
void result(PdResult* r, const PdState* s) {
  switch (s->mode) {
    case 1:
      r->FieldPairing = 1;
      r->VideoMode = 0;
      break;
    case 2:
      r->FieldPairing = 0;
      r->VideoMode = 0;
      break;
    case 3:
      r->FieldPairing = 2;
      r->VideoMode = 0;
      break;
    // FieldPairing keeps its last value here, so it has meaning only while VideoMode is 0.
    default: r->VideoMode = 1; break;
  }
  r->ResultUpdated = 1;
}

// 14. The histories.
void move_histories(const Detection& d) {
  PdState* s = d.s;
  const PdCounts* c = d.c;
  // Rows move one place back and the oldest falls off; memmove is needed because the ranges
  // overlap.
  std::memmove(s->like_hist[1], s->like_hist[0], sizeof s->like_hist - sizeof s->like_hist[0]);
  std::memmove(s->opp_hist[1], s->opp_hist[0], sizeof s->opp_hist - sizeof s->opp_hist[0]);
  std::memmove(s->sub_opp_hist[1], s->sub_opp_hist[0], sizeof s->sub_opp_hist - sizeof s->sub_opp_hist[0]);
  std::memcpy(s->like_hist[0], c->like_cnt, sizeof s->like_hist[0]);
  std::memcpy(s->opp_hist[0], c->opp_cnt, sizeof s->opp_hist[0]);
  std::memcpy(s->sub_opp_hist[0], d.sub_opp, sizeof s->sub_opp_hist[0]);
  s->prev_weave_det = s->weave_det;
  std::memmove(&s->motion_lvl[1], &s->motion_lvl[0], 3 * sizeof(uint32_t));
  s->motion_lvl[0] = d.motion;
  std::memmove(&s->nxt_match[1], &s->nxt_match[0], 4 * sizeof(uint32_t));
  s->nxt_match[0] = d.N;
  s->prev_lk_mismatch = s->lk_mismatch;
}

// 15. The trace.
void trace(const Detection& d) {
  const PdState* s = d.s;
  const PdCounts* c = d.c;
  const uint32_t* like = c->like_cnt;
  const uint32_t* sub_opp = d.sub_opp;
  const uint32_t* sub_like = d.sub_like;
  const uint32_t* weave = d.weave;
  PD_TRACE("mode = %d, mode_is_32 = %d\n", static_cast<int>(s->mode), static_cast<int>(s->mode_is_32));
  PD_TRACE("weave_det = %d, motion_lvl %d, weave[1-3] = %d, %d, %d\n", static_cast<int>(s->weave_det),
           static_cast<int>(d.motion), static_cast<int>(weave[1]), static_cast<int>(weave[2]),
           static_cast<int>(weave[3]));
  PD_TRACE("lk_match = %d, lk_mismatch = %d, nxt_match = %d, no_real_motion = %d\n", static_cast<int>(s->lk_match),
           static_cast<int>(s->lk_mismatch), static_cast<int>(d.N), static_cast<int>(s->no_real_motion));
  PD_TRACE("opp_cnt[0-3] = %d, %d, %d, %d\n", static_cast<int>(c->opp_cnt[0]), static_cast<int>(c->opp_cnt[1]),
           static_cast<int>(c->opp_cnt[2]), static_cast<int>(c->opp_cnt[3]));
  PD_TRACE("like_cnt[0-3] = %d, %d, %d, %d, last_lk_matched_base = %d \n", static_cast<int>(like[0]),
           static_cast<int>(like[1]), static_cast<int>(like[2]), static_cast<int>(like[3]),
           static_cast<int>(s->last_lk_matched_base));
  PD_TRACE("sub_opp_cnt[0-3] = %d, %d, %d, %d\n", static_cast<int>(sub_opp[0]), static_cast<int>(sub_opp[1]),
           static_cast<int>(sub_opp[2]), static_cast<int>(sub_opp[3]));
  PD_TRACE("sub_opp_cnt_base[0-3] = %d, %d, %d, %d\n", static_cast<int>(s->sub_opp_cnt_base[0]),
           static_cast<int>(s->sub_opp_cnt_base[1]), static_cast<int>(s->sub_opp_cnt_base[2]),
           static_cast<int>(s->sub_opp_cnt_base[3]));
  PD_TRACE("last_sub_opp_cnt[0-3] = %d, %d, %d, %d; valid: %d %d %d %d\n", static_cast<int>(s->last_sub_opp_cnt[0]),
           static_cast<int>(s->last_sub_opp_cnt[1]), static_cast<int>(s->last_sub_opp_cnt[2]),
           static_cast<int>(s->last_sub_opp_cnt[3]), static_cast<int>(s->valid[0]), static_cast<int>(s->valid[1]),
           static_cast<int>(s->valid[2]), static_cast<int>(s->valid[3]));
  PD_TRACE("sub_like_cnt[0-3] = %d, %d, %d, %d\n", static_cast<int>(sub_like[0]), static_cast<int>(sub_like[1]),
           static_cast<int>(sub_like[2]), static_cast<int>(sub_like[3]));
  PD_TRACE("min_lk_cnts = %d, lk_chngd = %d\n", static_cast<int>(d.m[1]), static_cast<int>(d.lk_chngd));
  PD_TRACE("-----------------------\n");
}

void detect(tag_HKD_DEVICE_INFO* info, uint32_t unit, PdResult* r, PdCounts* c, PdState* s) {
  if (!pulldown_chip(info->chip_id)) return;
  Detection d{info, unit, r, c, s};
  read_counts(d);
  motion_and_minimum(d);
  d.lk_chngd = like_test(d);
  // Exactly one branch sets weave_det, which counters reads next. After a match the weave flags
  // keep their initial zeros.
  if (d.lk_chngd == 0) {
    like_matched(d);
  } else {
    weave_test(d);
  }
  counters(d);
  phase_decision(d);
  result(r, s);
  move_histories(d);
  trace(d);
}

}  // namespace

bool pulldown_chip(uint32_t d) {
  const uint16_t id = static_cast<uint16_t>(d & 0xFFFF);
  // Two ids are compared by their low 16 bits, so 0x14884 qualifies too; 0x124865 must match as a
  // whole word.
  return d == 0x124865 || id == 0x4884 || id == 0x4872;
}

uint32_t fw_pulldown_setup(tag_HKD_DEVICE_INFO* info, uint32_t unit, PdCounts* c) {
  if (!pulldown_chip(info->chip_id)) return 1;
  if (unit != 1 && unit != 2) return 2;
  const uint32_t b = unit - 1;
  write_reg(info, PD_THRESHOLD1_REG[b], bytes4(c->threshold1));
  write_reg(info, PD_THRESHOLD2_REG[b], bytes4(c->threshold2));
  const uint32_t ctl = lld_rd32(info->regbase, PD_CONTROL_REG[b]);
  // Replaces bits 0 to 10 and 16 to 26 and keeps the others as read. Values of 1 and 1 set
  // 0x00010001 in these fields.
  write_reg(info, PD_CONTROL_REG[b], (ctl & ~0x07FF07FFu) | (c->value_a & 0x7FF) | (c->value_b & 0x7FF) << 16);
  return 0;
}

// The detector state is left untouched, so clearing it is up to the caller.
void fw_pulldown_init(tag_HKD_DEVICE_INFO* info, uint32_t unit, PdResult* r, PdCounts* c, PdState*) {
  if (!pulldown_chip(info->chip_id)) return;
  if (unit != 1 && unit != 2) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "fw_pulldown_ini expects to work with OV1 or OV2 only !\n");
    return;
  }
  r->FieldPairing = 0;
  r->VideoMode = 1;
  const uint32_t t1[4] = {32, 48, 78, 100}, t2[4] = {8, 12, 16, 24};
  std::memcpy(c->threshold1, t1, sizeof t1);
  std::memcpy(c->threshold2, t2, sizeof t2);
  c->value_a = 1;
  c->value_b = 1;
  // The result can be ignored, because both of its failure checks have passed above.
  fw_pulldown_setup(info, unit, c);
}

// The constant unit keeps the register table index in range; detect does not check it.
void fw_v1_pulldown_isr(tag_HKD_DEVICE_INFO* info, PdResult* r, PdCounts* c, PdState* s) { detect(info, 1, r, c, s); }
void fw_v2_pulldown_isr(tag_HKD_DEVICE_INFO* info, PdResult* r, PdCounts* c, PdState* s) { detect(info, 2, r, c, s); }
