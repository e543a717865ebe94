// The advanced line-buffer mode of a scaler: its line buffer split
// between the luma (P1) and chroma (P23) planes, with their wrap lengths.
// All lengths in octwords.
#include <algorithm>
#include <cstdint>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/ovl_setup.h"

namespace {

// Works out how many octwords of a scaler's line buffer each plane may use, and turns the advanced
// mode on only when at least one plane has room to wrap beyond a single line.
// AutoSetOverlayLineBuffer copies the register values and plane switches into a LineBufferQuery.
// split() then clears the outputs, sizes a line per plane, shares out the buffer and writes the
// result into the same OverlayRegFields. Because the clearing comes first, an early exit leaves
// the mode off and all four lengths 0.
constexpr char kFile[] = "hkd/ovl/setovr";
void fail(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

int32_t round_up(int32_t v, int32_t unit) { return (v + unit - 1) / unit * unit; }

// What the split reads of a scaler's register values.
struct LineBufferQuery {
  uint32_t scaler;  // 0: OV0, 240 octwords; else 122
  uint32_t format;
  uint32_t p1_step_by, p23_step_by;
  uint32_t p1_predwnsc, p23_predwnsc;
  uint32_t new_predwnsc;
  uint32_t x_end;
  bool no_y, no_uv;
};

void split(const LineBufferQuery& q, OverlayRegFields* out) {
  out->LB_ADV_MODE_EN = 0;
  out->P1_LB_LINE_LENGTH = out->P1_LB_WRAP_LENGTH = out->P23_LB_LINE_LENGTH = out->P23_LB_WRAP_LENGTH = 0;
  const bool ys = (q.p1_step_by & 7u) != 0;
  const bool cs = (q.p23_step_by & 7u) != 0;
  // x_end is the last pixel, not a count: 719 gives 720, which rounding to 64 takes to 768.
  const int32_t w = static_cast<int32_t>(q.x_end) + 1;
  int32_t total = q.scaler == 0 ? 240 : 122;
  int32_t y_len = 0, y_unit = 0, c_len = 0, c_unit = 0;
  switch (q.format) {
    case 3:
    case 4:
    case 11:
    case 12:
      y_len = round_up(w, 64) / 8;
      y_unit = 8;
      break;
    case 6:
      y_len = round_up(w, 32) / 4;
      y_unit = 8;
      break;
    default:
      y_len = c_len = round_up(w, 64) / 16;
      y_unit = c_unit = 8;
      break;
  }
  if (q.no_y) {
    y_len = y_unit = 0;
    total /= 2;
  }
  if (q.no_uv) c_len = c_unit = 0;
  // Pre-down-scaling and step-by.
  if (q.p1_predwnsc) {
    y_len /= ys ? 4 : 2;
    y_unit /= ys ? 4 : 2;
    if (ys) total /= 2;
  } else if (ys) {
    y_len /= 2;
    y_unit /= 2;
  }
  if (q.p23_predwnsc) {
    c_len /= cs ? 4 : 2;
    c_unit /= cs ? 4 : 2;
  } else if (cs) {
    c_len /= 2;
    c_unit /= 2;
  }
  if (q.new_predwnsc) {
    y_len += y_unit;
    y_unit *= 2;
    c_len += c_unit;
    c_unit *= 2;
  }
  // A plane in use gets at least two units and a whole number of them; 28 in units of 8 becomes
  // 32. A plane with unit 0 stays at 0.
  if (y_unit) y_len = round_up(std::max(y_len, 2 * y_unit), y_unit);
  if (c_unit) c_len = round_up(std::max(c_len, 2 * c_unit), c_unit);
  if (y_len == 0 && c_len == 0) {
    fail(__LINE__, "ERROR: Both P1_LINE_LENGTH and P23_LINE_LENGTH are 0");
    fail(__LINE__, "p1_line_length+p23_line_length = 0 in AutoSetOverlayLineBuffer");
    return;
  }
  // After this cap a single overlong plane still passes the sum check, but its room is 0, so the
  // wrap test near the end turns it away.
  y_len = std::min(y_len, total);
  c_len = std::min(c_len, total);
  if (y_len + c_len > total) return;
  // The share of each plane.
  int32_t p = total * y_len / (y_len + c_len);
  // The cap matters when chroma has the longer line: lengths 24 and 48 of 240 give luma 80 and
  // leave 160, of which chroma may use 120.
  const int32_t share_c = std::min(total - p, 120);
  if (q.format != 6 && q.p1_predwnsc && ys) p = std::min(p, 120);
  // Extra room to wrap in.
  auto room = [&](int32_t share, int32_t len, int32_t unit) {
    if (unit == 0) return 0;
    const int32_t r = share - len;
    if (r < unit) return 0;
    const int32_t step = q.new_predwnsc ? len : unit;
    return r / step * step;
  };
  // room() divides by the line length in this mode, so a zero length has to leave before it is
  // called.
  if (q.new_predwnsc && y_unit && y_len == 0) {
    fail(__LINE__, "p1_line_length = 0 in AutoSetOverlayLineBuffer");
    return;
  }
  if (q.new_predwnsc && c_unit && c_len == 0) return;
  const int32_t y_wrap = y_len + room(p, y_len, y_unit);
  const int32_t c_wrap = c_len + room(share_c, c_len, c_unit);
  if (y_wrap < y_len) fail(__LINE__, "ERROR: P1_WRAP_LENGTH  is smaller than  P1_LINE_LENGTH");
  if (c_wrap < c_len) fail(__LINE__, "ERROR: P23_WRAP_LENGTH is smaller than  P23_LINE_LENGTH");
  if ((q.format == 13 || q.format == 16) && ys != cs) return;
  if (y_wrap <= y_len && c_wrap <= c_len) return;
  out->LB_ADV_MODE_EN = 1;
  out->P1_LB_LINE_LENGTH = static_cast<uint32_t>(y_len);
  out->P1_LB_WRAP_LENGTH = static_cast<uint32_t>(y_wrap);
  out->P23_LB_LINE_LENGTH = static_cast<uint32_t>(c_len);
  out->P23_LB_WRAP_LENGTH = static_cast<uint32_t>(c_wrap);
  // Reached only when the mode goes on; the early exits leave this value as the caller set it.
  if (q.format != 13 && q.format != 16) out->val_OV0_PREDWNSC_LB_MODE = 0;
}

}  // namespace

void AutoSetOverlayLineBuffer(LineBufferRequest* request) {
  if (request == nullptr || request->OverlayRegFields == nullptr) return;
  OverlayRegFields* r = request->OverlayRegFields;
  LineBufferQuery q{};
  q.scaler = request->Scaler;
  q.format = r->val_OV0_SURFACE_FORMAT;
  q.p1_step_by = r->val_OV0_P1_H_STEP_BY;
  q.p23_step_by = r->val_OV0_P23_H_STEP_BY;
  q.p1_predwnsc = r->val_OV0_P1_PREDWNSC;
  q.p23_predwnsc = r->val_OV0_P23_PREDWNSC;
  q.new_predwnsc = r->val_OV0_NEW_PREDWNSC_EN;
  q.x_end = r->val_OV0_SOURCE_X_END;
  q.no_y = request->NoYPlane != 0;
  q.no_uv = request->NoUVPlane != 0;
  split(q, r);
}
