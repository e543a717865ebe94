// Dynamic contrast on a host machine: the collector model's two banks
// filled with the luma histograms of the tree's photos (Pillow, numpy and
// math.isqrt made the reference at test time), the read-back layouts, the
// set-ups, the analysis with its smoothing and the curves.
#include "hwaccess/hfw/ic/hfw_icdc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hwaccess/hkd/testing/event_tap.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/ic_histogram_model.h"
#include "platform/kernel/hostkernel.h"

namespace {

// ---- The reference ---------------------------------------------------------------------

struct Field {
  // The members stand in the order of a "field" line of the reference: first maximum, first
  // minimum, second maximum, second minimum, then the 32 bins. HFW_IC_HISTOGRAM records are built
  // by histogram() in a different order.
  uint32_t max, min, max2, min2;
  uint32_t bins[32];
};
struct Stats {
  uint32_t n;
  double mean, var;
};
struct Photo {
  std::string name;
  Field field[2];
  Stats stats[3];  // field 0, field 1, both
};
struct Root {
  // Kept in 64 bits so that the square-root test can check that the value fits 32 bits before it
  // casts it for isqrt().
  uint64_t x;
  uint32_t floor, nearest;
};
struct Reference {
  std::vector<Photo> photos;
  std::vector<Root> roots;
};

// Parsed on the first call and shared by the tests from then on. A file that cannot be opened
// leaves both lists empty, which the size checks in the read-back and square-root tests report.
const Reference& reference() {
  static Reference ref = [] {
    Reference r;
    std::ifstream in(VYR_ICDC_REFERENCE);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::string key;
      // A blank line leaves the key empty and matches no branch below, so it is skipped.
      s >> key;
      if (key == "photo") {
        r.photos.push_back({});
        s >> r.photos.back().name;
      } else if (key == "field") {
        int k;
        s >> k;
        // Attaches to the last photo read, so a "photo" line has to come before its field and
        // stats lines. The index must be 0 or 1 here, and 0 to 2 for the stats.
        Field& f = r.photos.back().field[k];
        s >> f.max >> f.min >> f.max2 >> f.min2;
        for (uint32_t& b : f.bins) s >> b;
      } else if (key == "stats") {
        int k;
        s >> k;
        Stats& st = r.photos.back().stats[k];
        s >> st.n >> st.mean >> st.var;
      } else if (key == "isqrt") {
        Root root;
        s >> root.x >> root.floor >> root.nearest;
        r.roots.push_back(root);
      }
    }
    return r;
  }();
  return ref;
}

// Status word of a bank: field id, raw collector kind (bit 6 of the word:
// finished), second levels.
uint32_t bank_status(uint32_t field_id, uint32_t raw_kind, uint32_t max2, uint32_t min2) {
  // Arguments are masked to their widths, so too large a value loses its upper bits instead of
  // spilling into the next field. Example: field 5 with a finished kind 1 is raw kind 5, so the
  // low byte reads 0x55. The second maximum sits in bits 10 to 19, the second minimum in bits 20
  // to 29.
  return (field_id & 0xFu) | (raw_kind & 7u) << 4 | (max2 & 0x3FFu) << 10 | (min2 & 0x3FFu) << 20;
}
// A finished bank of collector kind k (0-3) reads as raw kind k | 4.
constexpr uint32_t finished(uint32_t k) { return k | 4u; }

// Fills a record with a byte pattern, so that a test can tell a record the read-back left alone
// (0xEEEEEEEE in its bins) from one written with zeros.
HFW_IC_HISTOGRAM sentinel() {
  HFW_IC_HISTOGRAM h;
  std::memset(&h, 0xEE, sizeof h);
  return h;
}

class Icdc : public ::testing::Test {
 protected:
  // The machine has to be up before the HkCpu and the first library call. The collection mode goes
  // off before the resets because the reset writes the default contrast set-up only in that state;
  // in the other order a mode left on would keep old contrast registers.
  void SetUp() override {
    machine_ = std::make_unique<vyrtest::TestMachine>();
    ASSERT_TRUE(machine_->ok());
    cpu_ = std::make_unique<HkCpu>();
    hkdtest::event_tap_start();
    ASSERT_EQ(HfwIcHistogramCollectionMode_Enable(dev(), 0, 0), HFW_ICDC_OK);
    for (uint32_t ic : {0u, 1u}) ASSERT_EQ(HfwIcdc_ResetAllSetSetups(dev(), ic, 0), HFW_ICDC_OK);
  }
  // Releases in the reverse order of SetUp, so the HkCpu goes while the machine still exists.
  void TearDown() override {
    cpu_.reset();
    machine_.reset();
  }
  tag_HKD_DEVICE_INFO* dev() { return &vyr_dev.info; }

  // A field of the reference into a bank of the collector.
  static void fill(uint32_t ic, uint32_t bank, const Field& f, uint32_t status, uint32_t overflow = 0) {
    // The first levels travel in the levels word, maximum in the low half and minimum in the upper
    // half. The second levels are not taken from f here: they belong in the status word, so the
    // caller passes them through bank_status().
    chip::ic_histogram::IcHistogramBank b = {};
    std::memcpy(b.count, f.bins, sizeof b.count);
    b.overflow = overflow;
    b.status = status;
    b.levels = f.max | f.min << 16;
    chip::ic_histogram::fill(ic, bank, b);
  }
  // The expected count the collector compares with, and the measurement.
  static void counts(uint32_t ic, uint32_t expected, uint32_t measured_word) {
    // The registers of IC 1 lie 32 above those of IC 0. In the measured word the low bits hold the
    // pixel count and bit 28 marks the measurement complete; without that bit the read-back
    // compares the sum of the bins instead.
    chip::reg_poke(HFW_ICDC_HIST_EXPECTED + 32 * ic, expected);
    chip::ic_histogram::set_measured(ic, measured_word);
  }
  static uint32_t total(const Field& f) {
    uint32_t t = 0;
    for (uint32_t b : f.bins) t += b;
    return t;
  }
  // What a combined record should hold: bins added one by one, and the extremes taken over both
  // fields, first and second levels separately.
  static Field sum(const Field& a, const Field& b) {
    Field s = a;
    for (int i = 0; i < 32; ++i) s.bins[i] += b.bins[i];
    s.max = std::max(a.max, b.max);
    s.max2 = std::max(a.max2, b.max2);
    s.min = std::min(a.min, b.min);
    s.min2 = std::min(a.min2, b.min2);
    return s;
  }
  // A failing bin ends this helper but not the calling test. The overflow word must be 0, so this
  // suits banks filled without an overflow argument.
  static void expect_record(const HFW_IC_HISTOGRAM& h, const Field& f, const char* what) {
    SCOPED_TRACE(what);
    for (int i = 0; i < 32; ++i) ASSERT_EQ(h.bins[i], f.bins[i]) << "bin " << i;
    EXPECT_EQ(h.maxLevel, f.max);
    EXPECT_EQ(h.minLevel, f.min);
    EXPECT_EQ(h.maxLevel2, f.max2);
    EXPECT_EQ(h.minLevel2, f.min2);
    EXPECT_EQ(h.overflow, 0u);
  }
  // Mean and variance of a record against numpy's, within the rounding of
  // the integer mean and the truncating divisions.
  static void expect_stats(const HFW_IC_HISTOGRAM& h, const Stats& np) {
    uint32_t mean = 0, var = 0;
    // The mean comes in 1/32 of a level, since the pixel total is divided by 32 before use. The
    // reference statistics have to be in the same unit.
    GetMeanAndVar(h.bins, 32, &mean, &var);
    EXPECT_LE(std::fabs(mean - np.mean), 0.5 + 1e-6);
    EXPECT_EQ(GetMean(h.bins, 32), mean);
    const double n = np.n;
    // The variance subtracts n times the squared mean and divides by n - 1, so an error in the
    // mean enters as n x |m² - np²| / (n - 1), written here as difference times sum. With a large
    // n, a mean of 10000 that is off by 0.5 allows about 10000. The 1.0 covers the truncating
    // division, the last term floating-point noise. Needs n above 1.
    const double bound = n * std::fabs(mean - np.mean) * (mean + np.mean) / (n - 1) + 1.0 + np.var * 1e-9;
    EXPECT_LE(std::fabs(var - np.var), bound) << "variance " << var << " against " << np.var;
  }

  // Declared before cpu_, so that plain member destruction would also end the HkCpu first.
  std::unique_ptr<vyrtest::TestMachine> machine_;
  std::unique_ptr<HkCpu> cpu_;
};

// ---- Read-back ---------------------------------------------------------------------------

TEST_F(Icdc, PhotoHistogramsReadBackForEveryKind) {
  const Reference& ref = reference();
  ASSERT_GE(ref.photos.size(), 18u) << "the photos of testdata/jpeg";
  for (const Photo& p : ref.photos) {
    SCOPED_TRACE(p.name);
    const Field& f0 = p.field[0];
    const Field& f1 = p.field[1];
    const Field both = sum(f0, f1);
    // Bank 0 a finished collection of kind 1 in field 5, bank 1 of kind 2 in field 6.
    fill(0, 0, f0, bank_status(5, finished(1), f0.max2, f0.min2));
    fill(0, 1, f1, bank_status(6, finished(2), f1.max2, f1.min2));
    const uint32_t pixels = total(f0) + total(f1);
    // Expected count, measured count and the sum of the bins all agree and bit 28 is set, so no
    // kind can fail on the count and the layouts are tested alone.
    counts(0, pixels, pixels | 1u << 28);
    for (uint32_t kind = 0; kind <= 4; ++kind) {
      SCOPED_TRACE(testing::Message() << "kind " << kind);
      // Fresh patterns for each kind; otherwise a record written by the previous kind would hide
      // that this one left it untouched.
      HFW_IC_HISTOGRAM a = sentinel(), b = sentinel();
      ASSERT_EQ(HfwIcdc_ReadbackHistogram(dev(), 0, kind, &a, &b), HFW_ICDC_OK);
      EXPECT_EQ(chip::reg_peek(HFW_ICDC_HIST_BIN) & 63u, 32u) << "the bin select is left at 32";
      switch (kind) {
        case 0:
        case 4:  // bank 0's kind is 1: both banks into the first record
          expect_record(a, both, "combined");
          EXPECT_EQ(a.collector, 1u);
          // Two fields went into this record, so no single id applies and all ones stand in its
          // place. An overflowing bank changes that, as OverflowedBinsNameTheirBank shows.
          EXPECT_EQ(a.fieldId, 0xFFFFFFFFu);
          EXPECT_EQ(b.bins[0], 0xEEEEEEEEu) << "the second record is not touched";
          expect_stats(a, p.stats[2]);
          break;
        case 1:
          expect_record(b, both, "combined");
          EXPECT_EQ(b.collector, 2u);
          EXPECT_EQ(a.bins[0], 0xEEEEEEEEu);
          expect_stats(b, p.stats[2]);
          break;
        // Both records get the summed bins, yet each keeps the kind and field id of its own bank,
        // unlike the combined layouts above.
        case 2:
          expect_record(a, both, "merged first");
          expect_record(b, both, "merged second");
          EXPECT_EQ(a.collector, 1u);
          EXPECT_EQ(a.fieldId, 5u);
          EXPECT_EQ(b.collector, 2u);
          EXPECT_EQ(b.fieldId, 6u);
          expect_stats(a, p.stats[2]);
          break;
        case 3:
          expect_record(a, f0, "first field");
          expect_record(b, f1, "second field");
          EXPECT_EQ(a.fieldId, 5u);
          EXPECT_EQ(b.fieldId, 6u);
          expect_stats(a, p.stats[0]);
          expect_stats(b, p.stats[1]);
          break;
      }
    }
  }
}

TEST_F(Icdc, KindFourFollowsTheBanksCollectorKinds) {
  const Photo& p = reference().photos.front();
  const Field& f0 = p.field[0];
  const Field& f1 = p.field[1];
  const Field both = sum(f0, f1);
  const uint32_t pixels = total(f0) + total(f1);
  counts(0, pixels, pixels | 1u << 28);
  const struct {
    uint32_t k0, k1;
    // The pair of kinds decides, not K0 alone: K0 = 0 gives layout 1 with K1 = 1 but layout 3 with
    // K1 = 3, and K0 = 3 gives layout 2 with K1 = 2 but layout 4 with K1 = 0 or 3.
    int layout;  // 1 first combined, 2 second combined, 3 split and merged, 4 split
  } cases[] = {{0, 1, 1}, {2, 3, 2}, {3, 2, 2}, {0, 3, 3}, {3, 3, 4}, {3, 0, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "K0 " << c.k0 << " K1 " << c.k1);
    fill(0, 0, f0, bank_status(1, finished(c.k0), f0.max2, f0.min2));
    fill(0, 1, f1, bank_status(2, finished(c.k1), f1.max2, f1.min2));
    HFW_IC_HISTOGRAM a = sentinel(), b = sentinel();
    ASSERT_EQ(HfwIcdc_ReadbackHistogram(dev(), 0, 4, &a, &b), HFW_ICDC_OK);
    if (c.layout == 1) {
      expect_record(a, both, "first");
      // The first record reports 1 although bank 0's kind is 0 in this case: a combined record
      // does not copy bank 0's kind.
      EXPECT_EQ(a.collector, 1u);
    } else if (c.layout == 2) {
      expect_record(b, both, "second");
      EXPECT_EQ(b.collector, 2u);
      EXPECT_EQ(a.bins[5], 0xEEEEEEEEu);
    } else {
      // Layouts 3 and 4 differ in the bins and levels alone: merged into both records, or one
      // field in each. The collector kinds come from the banks either way.
      expect_record(a, c.layout == 3 ? both : f0, "first");
      expect_record(b, c.layout == 3 ? both : f1, "second");
      EXPECT_EQ(a.collector, c.k0);
      EXPECT_EQ(b.collector, c.k1);
    }
  }
}

TEST_F(Icdc, ReadbackResults) {
  Field empty = {};
  // Nothing counted: 6, or 7 when a count was expected and the hardware did
  // not flag a complete measurement.
  fill(1, 0, empty, bank_status(3, finished(0), 0, 0));
  fill(1, 1, empty, bank_status(3, finished(0), 0, 0));
  // Both counts are 0, so the zero sum matches and the result is "empty" rather than a mismatch.
  counts(1, 0, 0);
  HFW_IC_HISTOGRAM a, b;
  EXPECT_EQ(HfwIcdc_ReadbackHistogram(dev(), 1, 3, &a, &b), HFW_ICDC_EMPTY);
  counts(1, 5000, 0);
  EXPECT_EQ(HfwIcdc_ReadbackHistogram(dev(), 1, 3, &a, &b), HFW_ICDC_COUNT_MISMATCH);
  // A complete measurement that differs from the expected count.
  const Field& f = reference().photos.front().field[0];
  // Bank 1 stays empty from above, so the sum over both banks is total(f).
  fill(1, 0, f, bank_status(3, finished(0), 0, 0));
  // The bins do add up to the expected count here. The mismatch comes from the measured count, one
  // too high, which decides because bit 28 is set.
  counts(1, total(f), (total(f) + 1) | 1u << 28);
  EXPECT_EQ(HfwIcdc_ReadbackHistogram(dev(), 1, 3, &a, &b), HFW_ICDC_COUNT_MISMATCH);
  counts(1, total(f), total(f) | 1u << 28);
  EXPECT_EQ(HfwIcdc_ReadbackHistogram(dev(), 1, 3, &a, &b), HFW_ICDC_OK);
  EXPECT_EQ(a.bins[31], f.bins[31]) << "IC 1's own collector";
  // Without the complete bit the sum read must match the expected count.
  counts(1, total(f), 0);
  EXPECT_EQ(HfwIcdc_ReadbackHistogram(dev(), 1, 3, &a, &b), HFW_ICDC_OK);
  // Neither bank finished.
  fill(1, 0, f, bank_status(3, 0, 0, 0));
  // Raw kinds 0 and 2 lack the finished flag of value 4. The record's collector is the raw kind
  // with that flag flipped: a finished 5 becomes 1, an unfinished 0 becomes 4, so 4 and above mean
  // unfinished.
  fill(1, 1, empty, bank_status(3, 2, 0, 0));
  EXPECT_EQ(HfwIcdc_ReadbackHistogram(dev(), 1, 3, &a, &b), HFW_ICDC_UNFINISHED);
  EXPECT_EQ(a.collector, 4u) << "the raw kind with bit 6 flipped";
  // The bank status changing during the read-back: within the field 13,
  // with another field 12.
  fill(1, 0, f, bank_status(3, finished(0), 0, 0));
  // The kind goes from 0 to 1 while the field id stays 3, which is reported as a status change.
  // The swap below alters the field id from 3 to 4 instead.
  chip::ic_histogram::change_status_after(1, 0, 10, bank_status(3, finished(1), 0, 0));
  EXPECT_EQ(HfwIcdc_ReadbackHistogram(dev(), 1, 3, &a, &b), HFW_ICDC_STATUS_CHANGED);
  // Puts the bank back to field 3 and kind 0, since the swap before has left another status in it.
  fill(1, 0, f, bank_status(3, finished(0), 0, 0));
  chip::ic_histogram::change_status_after(1, 0, 10, bank_status(4, finished(0), 0, 0));
  EXPECT_EQ(HfwIcdc_ReadbackHistogram(dev(), 1, 3, &a, &b), HFW_ICDC_FIELD_CHANGED);
  EXPECT_EQ(a.bins[0], f.bins[0]) << "the records are filled in any case";
  // Argument checks.
  EXPECT_EQ(HfwIcdc_ReadbackHistogram(dev(), 2, 0, &a, &b), HFW_ICDC_IC);
  EXPECT_EQ(HfwIcdc_ReadbackHistogram(dev(), 0, 5, &a, &b), HFW_ICDC_KIND);
  EXPECT_EQ(HfwIcdc_ReadbackHistogram(dev(), 0, 0, nullptr, &b), HFW_ICDC_NULL);
  // Kind 0 writes the first record alone, yet the second pointer is still required.
  EXPECT_EQ(HfwIcdc_ReadbackHistogram(dev(), 0, 0, &a, nullptr), HFW_ICDC_NULL);
}

TEST_F(Icdc, OverflowedBinsNameTheirBank) {
  const Photo& p = reference().photos.front();
  // An overflow in one bank replaces the combined record's usual collector 1 and all-ones field id
  // with that bank's own, here kind 2 and field 7.
  fill(0, 0, p.field[0], bank_status(7, finished(2), 0, 0), 0x80000001u);
  fill(0, 1, p.field[1], bank_status(9, finished(3), 0, 0), 0);
  const uint32_t pixels = total(p.field[0]) + total(p.field[1]);
  counts(0, pixels, pixels | 1u << 28);
  HFW_IC_HISTOGRAM a = sentinel(), b = sentinel();
  ASSERT_EQ(HfwIcdc_ReadbackHistogram(dev(), 0, 0, &a, &b), HFW_ICDC_OK);
  EXPECT_EQ(a.overflow, 0x80000001u);
  EXPECT_EQ(a.collector, 2u) << "bank 0 overflowed: its kind and field";
  EXPECT_EQ(a.fieldId, 7u);
  // Only bank 1 is filled again; bank 0 keeps its overflow and the counts still hold. The overflow
  // words combine to 0x80000003, and the later bank supplies the kind and field.
  fill(0, 1, p.field[1], bank_status(9, finished(3), 0, 0), 0x2);
  ASSERT_EQ(HfwIcdc_ReadbackHistogram(dev(), 0, 0, &a, &b), HFW_ICDC_OK);
  EXPECT_EQ(a.overflow, 0x80000003u);
  EXPECT_EQ(a.collector, 3u) << "bank 1 overflowed last";
  EXPECT_EQ(a.fieldId, 9u);
}

TEST_F(Icdc, AddBinsWritesTheSumIntoBoth) {
  HFW_IC_HISTOGRAM a = {}, b = {};
  for (uint32_t i = 0; i < 32; ++i) {
    a.bins[i] = i;
    // With i in one record and 100 x i in the other, the sum 101 x i shows which parts went in:
    // bin 31 must be 3131, and adding one side twice would give 62 or 6200.
    b.bins[i] = 100 * i;
  }
  a.overflow = 1;
  b.overflow = 4;
  // The winning extremes are spread over the two records: maxLevel and minLevel2 come from a,
  // maxLevel2 and minLevel from b. Taking all levels from one record would fail.
  a.maxLevel = 900, b.maxLevel = 800, a.maxLevel2 = 700, b.maxLevel2 = 750;
  a.minLevel = 20, b.minLevel = 10, a.minLevel2 = 30, b.minLevel2 = 40;
  a.fieldId = 1, b.fieldId = 2, a.collector = 3, b.collector = 4;
  ASSERT_EQ(HfwIcdc_AddBins(dev(), &a, &b), HFW_ICDC_OK);
  for (const HFW_IC_HISTOGRAM* h : {&a, &b}) {
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(h->bins[i], 101 * i);
    EXPECT_EQ(h->overflow, 5u);
    EXPECT_EQ(h->maxLevel, 900u);
    EXPECT_EQ(h->maxLevel2, 750u);
    EXPECT_EQ(h->minLevel, 10u);
    EXPECT_EQ(h->minLevel2, 30u);
  }
  // Field id and collector are not merged; each record keeps its own.
  EXPECT_EQ(a.fieldId, 1u);
  EXPECT_EQ(b.collector, 4u);
  EXPECT_EQ(HfwIcdc_AddBins(dev(), nullptr, &b), HFW_ICDC_NULL);
  EXPECT_EQ(HfwIcdc_AddBins(nullptr, &a, &b), HFW_ICDC_NULL);
}

// ---- Statistics -----------------------------------------------------------------------------

TEST_F(Icdc, IntegerSquareRootsRoundToNearest) {
  const auto& roots = reference().roots;
  ASSERT_GT(roots.size(), 30u);
  for (const Root& r : roots) {
    ASSERT_LE(r.x, 0xFFFFFFFFull);
    // Nearest and floor differ for about half of all inputs: the root of 3 is 1.73, so the floor
    // is 1 and the expected result 2.
    EXPECT_EQ(isqrt(static_cast<uint32_t>(r.x)), r.nearest) << r.x << " (floor " << r.floor << ")";
  }
}

TEST_F(Icdc, MeanAndVarianceOfSmallCounts) {
  uint32_t bins[32] = {};
  // Starting at 7 proves that the zeros below are written by the call and not left over.
  uint32_t mean = 7, var = 7;
  GetMeanAndVar(bins, 32, &mean, &var);
  EXPECT_EQ(mean, 0u);
  EXPECT_EQ(var, 0u);
  bins[3] = 15;  // N = (15 + 16) >> 5 = 0
  GetMeanAndVar(bins, 32, &mean, &var);
  EXPECT_EQ(mean, 0u);
  // Bin 3 stands for level 96. The pixel count is rounded to units of 32, (40 + 16) >> 5 = 1,
  // although 40 pixels are 1.25 units, so 3841 / 32 reads as about level 120. With so few pixels
  // the mean is coarse.
  bins[3] = 40;  // N = 1: (32 x 3 x 40 + (1 + 1) / 2) / 1, no variance
  GetMeanAndVar(bins, 32, &mean, &var);
  EXPECT_EQ(mean, 3841u);
  EXPECT_EQ(var, 0u);
}

// ---- Set-ups --------------------------------------------------------------------------------

TEST_F(Icdc, HistogramSetupWindowsAndCounts) {
  // The set-up is both input and output: the call writes the limited window back into it. 4 x 100
  // = 400 is raised to 832, which is 208 x 4, and 4 x 600 = 2400 is held at 511, whose fourfold
  // 2044 still fits the 11-bit register field.
  HFW_IC_HIST_SETUP s = {0, 100, 600, 20, 220, 0, 4};
  ASSERT_EQ(HfwIcdc_SetHistogramSetup(dev(), 0, &s), HFW_ICDC_OK);
  EXPECT_EQ(s.hStart, 208u) << "four times 100 is below 832";
  EXPECT_EQ(s.hEnd, 511u) << "four times 600 reaches 2048";
  const uint32_t h = chip::reg_peek(HFW_ICDC_HIST_HWINDOW);
  EXPECT_EQ(h & 0x7FFu, 832u);
  EXPECT_EQ((h >> 16) & 0x7FFu, (511u * 4) & 0x7FFu);
  // The count is lines times unscaled columns, both ends included: 20 to 220 is 201 lines, 208 to
  // 511 is 304 columns, together 61104.
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_HIST_EXPECTED), 201u * (511 - 208) + 201);
  HFW_IC_HIST_SETUP back = {};
  // A marker value: the getter fills the other members but has to leave this one as the caller set
  // it.
  back.picId = 77;
  ASSERT_EQ(HfwIcdc_GetHistogramSetup(dev(), 0, &back), HFW_ICDC_OK);
  EXPECT_EQ(back.hScale, 4u);
  EXPECT_EQ(back.picId, 77u) << "not written";
  EXPECT_EQ(back.vStart, 20u);
  EXPECT_EQ(back.vEnd, 220u);

  // One field of an interlaced input: even first line, odd last line, half
  // the count; bit 3 for input selection 1.
  chip::reg_poke(HFW_ICDC_HIST_CONTROL + 32, 0x80000004u);
  // The 2 in the sixth place selects one field. The window is widened to whole line pairs, 101
  // down to 100 and 200 up to 201, giving 102 lines. With 201 columns that is 20502 pixels, and
  // one field holds 10251 of them.
  HFW_IC_HIST_SETUP one = {1, 100, 300, 101, 200, 2, 1};
  ASSERT_EQ(HfwIcdc_SetHistogramSetup(dev(), 1, &one), HFW_ICDC_OK);
  EXPECT_EQ(one.vStart, 100u);
  EXPECT_EQ(one.vEnd, 201u);
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_HIST_VWINDOW + 32), 100u | 201u << 16);
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_HIST_EXPECTED + 32), (102u * 200 + 102) >> 1);
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_HIST_CONTROL + 32), 0xDu) << "selection 1, bit 3, bit 31 cleared";
  // The same window as a full frame: no rounding to line pairs and no halving, so 100 lines x 201
  // columns = 20100.
  HFW_IC_HIST_SETUP frame = {1, 100, 300, 101, 200, 0, 1};
  ASSERT_EQ(HfwIcdc_SetHistogramSetup(dev(), 1, &frame), HFW_ICDC_OK);
  EXPECT_EQ(frame.vStart, 101u);
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_HIST_EXPECTED + 32), 100u * 201);
  ASSERT_EQ(HfwIcdc_GetHistogramSetup(dev(), 1, &back), HFW_ICDC_OK);
  EXPECT_EQ(back.hScale, 1u);
  EXPECT_EQ(back.inputSel, 1u);
  // Scale 2 doubles the window; the read-back deduces the scale from the count.
  HFW_IC_HIST_SETUP two = {2, 100, 300, 0, 99, 0, 2};
  ASSERT_EQ(HfwIcdc_SetHistogramSetup(dev(), 0, &two), HFW_ICDC_OK);
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_HIST_HWINDOW), 200u | 600u << 16);
  ASSERT_EQ(HfwIcdc_GetHistogramSetup(dev(), 0, &back), HFW_ICDC_OK);
  EXPECT_EQ(back.hScale, 2u);
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_HIST_CONTROL) & 0x8u, 0u);
  EXPECT_EQ(HfwIcdc_SetHistogramSetup(dev(), 2, &two), HFW_ICDC_IC);
  EXPECT_EQ(HfwIcdc_SetHistogramSetup(dev(), 0, nullptr), HFW_ICDC_NULL);
  EXPECT_EQ(HfwIcdc_GetHistogramSetup(dev(), 0, nullptr), HFW_ICDC_NULL);
}

TEST_F(Icdc, AnalysisSetupChecks) {
  HFW_IC_DC_SETUP s = {};
  ASSERT_EQ(HfwIcdc_GetAnalysisSetup(dev(), 1, &s), HFW_ICDC_OK);
  EXPECT_EQ(s.filterLength, 127u) << "the defaults";
  EXPECT_EQ(s.whiteTarget, 940u);
  EXPECT_EQ(s.dctGain, 19421u);
  EXPECT_EQ(s.dctPoints[3], 768u);
  // A length of 0 is not refused but stored as 2. The smoothing divides by this length and weights
  // the old value with length - 1, so 0 could not be used there.
  s.filterLength = 0;
  s.blackTarget = 77;
  ASSERT_EQ(HfwIcdc_SetAnalysisSetup(dev(), 1, &s), HFW_ICDC_OK);
  HFW_IC_DC_SETUP back = {};
  ASSERT_EQ(HfwIcdc_GetAnalysisSetup(dev(), 1, &back), HFW_ICDC_OK);
  EXPECT_EQ(back.filterLength, 2u);
  EXPECT_EQ(back.blackTarget, 77u);
  // A black cap at the white floor is refused and the old set-up stays.
  HFW_IC_DC_SETUP bad = back;
  // Equality is already enough for a refusal; the cap has to lie below the floor.
  bad.blackLevelCap = bad.whiteLevelFloor;
  // A second change in the refused set-up: reading back 77 afterwards shows that nothing of it was
  // stored, not just the bad member left out.
  bad.blackTarget = 99;
  EXPECT_EQ(HfwIcdc_SetAnalysisSetup(dev(), 1, &bad), HFW_ICDC_INCONSISTENT);
  ASSERT_EQ(HfwIcdc_GetAnalysisSetup(dev(), 1, &back), HFW_ICDC_OK);
  EXPECT_EQ(back.blackTarget, 77u);
  EXPECT_EQ(HfwIcdc_SetAnalysisSetup(dev(), 2, &s), HFW_ICDC_IC);
  EXPECT_EQ(HfwIcdc_SetAnalysisSetup(nullptr, 0, &s), HFW_ICDC_NULL);
  EXPECT_EQ(HfwIcdc_GetAnalysisSetup(dev(), 0, nullptr), HFW_ICDC_NULL);
  EXPECT_EQ(HfwIcdc_ResetAnalysisState(nullptr, 0), HFW_ICDC_NULL);
  EXPECT_EQ(HfwIcdc_ResetAllSetSetups(dev(), 0, 1), HFW_ICDC_ENGINE);
  EXPECT_EQ(HfwIcdc_ResetAllSetSetups(dev(), 2, 0), HFW_ICDC_IC);
}

TEST_F(Icdc, ContrastSetupRegistersAndTheDefaults) {
  // Prefilled with ones to show which bits the set-up leaves alone. 0xCE000000 survives, while the
  // mode field in bits 28 and 29 is replaced: mode 2 clears bit 28, and the whole word becomes
  // 0xEFFF5634.
  chip::reg_poke(HFW_ICDC_CONTRAST + 4, 0xFFFFFFFF);
  HFW_IC_CONTRAST_SETUP c = {0x1FF, 0x12, 0x34, 0x56, 2, 0xCAFE};
  ASSERT_EQ(HfwIcdc_SetContrastSetup(dev(), 0, &c), HFW_ICDC_OK);
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_CONTRAST), 0x12u);
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_CONTRAST + 4), 0xCE000000u | 2u << 28 | 0x1FFu << 16 | 0x56u << 8 | 0x34u);
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_CONTRAST + 8), 0xCAFEu);
  HFW_IC_CONTRAST_SETUP back = {};
  ASSERT_EQ(HfwIcdc_GetContrastSetup(dev(), 0, &back), HFW_ICDC_OK);
  EXPECT_EQ(std::memcmp(&back, &c, sizeof c), 0);
  EXPECT_EQ(HfwIcdc_SetContrastSetup(dev(), 1, &c), HFW_ICDC_ENGINE);
  EXPECT_EQ(HfwIcdc_GetContrastSetup(dev(), 0, nullptr), HFW_ICDC_NULL);
  // The reset writes the default contrast set-up only with the collection mode off.
  ASSERT_EQ(HfwIcHistogramCollectionMode_Enable(dev(), 0, 1), HFW_ICDC_OK);
  ASSERT_EQ(HfwIcdc_ResetAllSetSetups(dev(), 0, 0), HFW_ICDC_OK);
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_CONTRAST + 8), 0xCAFEu);
  ASSERT_EQ(HfwIcHistogramCollectionMode_Enable(dev(), 0, 0), HFW_ICDC_OK);
  ASSERT_EQ(HfwIcdc_ResetAllSetSetups(dev(), 0, 0), HFW_ICDC_OK);
  ASSERT_EQ(HfwIcdc_GetContrastSetup(dev(), 0, &back), HFW_ICDC_OK);
  EXPECT_EQ(back.selectByte, 1u);
  EXPECT_EQ(back.modeBits, 1u);
  EXPECT_EQ(back.offsetWord, 64u);
  EXPECT_EQ(back.levelField, 0u);
  // And the default collector window.
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_HIST_HWINDOW), 128u | 384u << 16);
  // 128 to 384 is 257 columns with both ends counted, and the default window has as many lines.
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_HIST_EXPECTED), 257u * 257);
}

TEST_F(Icdc, EnableAndCollectionMode) {
  uint32_t on = 9;
  chip::reg_poke(HFW_ICDC_ENABLE_REG, 0x1);  // colour management's bit stays
  // Dynamic contrast is bit 1 of the register, and bit 0 of the argument decides: 3 switches it on
  // and turns 0x1 into 0x3, while the 2 passed to HfwIcdc_CustomEnable has bit 0 clear and
  // switches it off.
  ASSERT_EQ(HfwIcdc_Enable(dev(), 0, 3), HFW_ICDC_OK);
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_ENABLE_REG), 0x3u);
  ASSERT_EQ(HfwIcdc_IsEnabled(dev(), 0, &on), HFW_ICDC_OK);
  EXPECT_EQ(on, 1u);
  ASSERT_EQ(HfwIcdc_CustomEnable(dev(), 0, 2), HFW_ICDC_OK);
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_ENABLE_REG), 0x1u) << "bit 0 of the argument";
  ASSERT_EQ(HfwIcdc_IsEnabled(dev(), 0, &on), HFW_ICDC_OK);
  EXPECT_EQ(on, 0u);
  EXPECT_EQ(HfwIcdc_Enable(dev(), 1, 1), HFW_ICDC_ENGINE);
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_ENABLE_REG), 0x1u);
  EXPECT_EQ(HfwIcdc_IsEnabled(dev(), 2, &on), HFW_ICDC_ENGINE);
  // The collection mode needs no device: it can be set and queried with a null pointer, unlike the
  // set-up calls.
  ASSERT_EQ(HfwIcHistogramCollectionMode_Enable(nullptr, 0, 1), HFW_ICDC_OK);
  ASSERT_EQ(HfwIcHistogramCollectionMode_IsEnabled(nullptr, 0, &on), HFW_ICDC_OK);
  EXPECT_EQ(on, 1u);
  EXPECT_EQ(HfwIcHistogramCollectionMode_Enable(dev(), 1, 0), HFW_ICDC_ENGINE);
  ASSERT_EQ(HfwIcHistogramCollectionMode_Enable(dev(), 0, 0), HFW_ICDC_OK);
}

// ---- Analysis and curves ----------------------------------------------------------------

HFW_IC_HISTOGRAM histogram(const uint32_t (&bins)[32], uint32_t max, uint32_t max2, uint32_t min, uint32_t min2) {
  HFW_IC_HISTOGRAM h = {};
  std::memcpy(h.bins, bins, sizeof h.bins);
  h.maxLevel = max;
  h.maxLevel2 = max2;
  h.minLevel = min;
  h.minLevel2 = min2;
  return h;
}

// Takes field 0 of the photo alone. An index beyond the reference throws instead of reading past
// the list.
HFW_IC_HISTOGRAM photo_histogram(size_t index) {
  const Photo& p = reference().photos.at(index);
  uint32_t bins[32];
  for (int i = 0; i < 32; ++i) bins[i] = p.field[0].bins[i];
  return histogram(bins, p.field[0].max, p.field[0].max2, p.field[0].min, p.field[0].min2);
}

HFW_IC_DC_SETUP setup_of(uint32_t ic) {
  HFW_IC_DC_SETUP s = {};
  HfwIcdc_GetAnalysisSetup(&vyr_dev.info, ic, &s);
  return s;
}

// One level's three smoothing steps, as the analysis states them.
uint32_t smoothed(uint32_t x, uint32_t* acc, uint32_t J, uint32_t D) {
  uint32_t a = ((J - 1) * *acc + x * 1024 + (J + 1) / 2) / J;
  // The minimum share taken from the new level: 32/1024 for D below 8, 16/1024 for D from 8 to 15,
  // and D itself from 16 on. A still picture therefore still moves towards its level.
  const uint32_t Y = D < 8 ? 32 : (D < 16 ? 16 : D);
  a = ((1024 - Y) * a + ((Y * x) << 10) + 512) >> 10;
  // With D = 0 this step changes nothing; with D = 1024, a full scene change, the old value drops
  // out and the result is x itself.
  a = ((1024 - D) * a + ((D * x) << 10) + 512) >> 10;
  *acc = a;
  return (a + 512) >> 10;
}

TEST_F(Icdc, AfterAResetTheFirstAnalysisGivesTheRawLevels) {
  // Without this the analysis would blend with levels left by an earlier one, and the raw levels
  // expected below would not appear.
  ASSERT_EQ(ResetBlendedCurve(0), 1023u);
  const HFW_IC_DC_SETUP s = setup_of(0);
  // Levels: the second maximum lies within 128 of the maximum, the second
  // minimum within 128 of the minimum: both come from the second levels.
  HFW_IC_HISTOGRAM h = photo_histogram(1);
  h.maxLevel = 900, h.maxLevel2 = 880, h.minLevel = 40, h.minLevel2 = 60;
  HFW_IC_DC_RESULT r = {};
  ASSERT_EQ(UpdateAnalysisEx(0, &h, &s, &r, 1, 0), 1u);
  uint32_t mean = 0, var = 0;
  GetMeanAndVar(h.bins, 32, &mean, &var);
  HFW_IC_DC_LEVELS l;
  HfwIcdc_DbgGetLevels(0, &l);
  EXPECT_EQ(l.sceneChange, 1024u) << "the first analysis after a reset";
  EXPECT_EQ(l.white, 880u);
  EXPECT_EQ(l.black, 60u);
  // Turns the mean from 1/32 of a level into a rounded level: a mean of 16000 becomes 500.
  EXPECT_EQ(l.apl, (mean + 16) >> 5);
  EXPECT_EQ(UpdateAPL(0), l.apl);
  EXPECT_EQ(r.apl, l.apl);
  EXPECT_EQ(r.maxFromSecond, 1u);
  EXPECT_EQ(r.minFromSecond, 1u);
  GetCurrent16SegCurve(0, 0, &r);
  EXPECT_EQ(r.whiteLevel, 880u);
  EXPECT_EQ(r.blackLevel, 60u);
  EXPECT_EQ(r.sceneChange, 1024u);
  // The first levels, the floor and the cap.
  ResetBlendedCurve(0);
  h.maxLevel2 = 700;  // 200 below the maximum
  // The second minimum 210 lies within 128 of the first, but either one ends at the cap, so the
  // result 128 does not depend on which was chosen.
  h.minLevel = 200;   // above the black cap of 128
  h.minLevel2 = 210;
  ASSERT_EQ(UpdateAnalysisEx(0, &h, &s, &r, 1, 0), 1u);
  HfwIcdc_DbgGetLevels(0, &l);
  EXPECT_EQ(l.white, 900u);
  EXPECT_EQ(r.maxFromSecond, 0u);
  EXPECT_EQ(l.black, 128u);
  ResetBlendedCurve(0);
  h.maxLevel = 700;  // below the white floor of 812
  ASSERT_EQ(UpdateAnalysisEx(0, &h, &s, &r, 1, 0), 1u);
  HfwIcdc_DbgGetLevels(0, &l);
  EXPECT_EQ(l.white, 812u);
}

TEST_F(Icdc, IdenticalHistogramsGiveNoSceneChangeAndTheSlowSmoothing) {
  ResetBlendedCurve(0);
  // A black cap above the levels used here lets the black level move far.
  HFW_IC_DC_SETUP s = setup_of(0);
  // The default cap of 128 would cut the 800 used below. The floor goes up with it to stay above
  // the cap, yet remains under the white levels 1000 and 960, so neither limit touches them.
  s.blackLevelCap = 900;
  s.whiteLevelFloor = 950;
  HFW_IC_HISTOGRAM h = photo_histogram(2);
  h.maxLevel = h.maxLevel2 = 1000;
  h.minLevel = h.minLevel2 = 0;
  HFW_IC_DC_RESULT r = {};
  ASSERT_EQ(UpdateAnalysisEx(0, &h, &s, &r, 1, 0), 1u);
  HFW_IC_DC_LEVELS first;
  HfwIcdc_DbgGetLevels(0, &first);
  ASSERT_EQ(first.white, 1000u);
  ASSERT_EQ(first.black, 0u);
  ASSERT_EQ(UpdateAnalysisEx(0, &h, &s, &r, 1, 0), 1u);
  HFW_IC_DC_LEVELS l;
  HfwIcdc_DbgGetLevels(0, &l);
  EXPECT_EQ(l.sceneChange, 0u) << "(18 x 0 + 8 x 0 - 10) / 32 truncates to 0";
  EXPECT_EQ(l.white, 1000u);
  EXPECT_EQ(l.black, 0u);
  EXPECT_EQ(l.apl, first.apl);
  // The same bins with other levels: still no scene change, and each level
  // takes the 1/J step and then 32/1024 of the remaining distance.
  h.maxLevel = h.maxLevel2 = 960;
  h.minLevel = h.minLevel2 = 800;
  ASSERT_EQ(UpdateAnalysisEx(0, &h, &s, &r, 1, 0), 1u);
  HfwIcdc_DbgGetLevels(0, &l);
  EXPECT_EQ(l.sceneChange, 0u);
  // After a reset the accumulators hold the raw first levels times 1024. The identical second
  // analysis leaves them there, so the reference starts from 1000 and 0.
  uint32_t white_acc = 1000 * 1024, black_acc = 0;
  const uint32_t J = s.filterLength;
  // The last argument is the scene change, 0 here because the bins have not changed; the levels
  // alone do not count as a new scene. White moves from 1000 to 998.
  EXPECT_EQ(l.white, smoothed(960, &white_acc, J, 0));
  EXPECT_EQ(l.black, smoothed(800, &black_acc, J, 0));
  // 1/127 of 800 alone would be 6; the blend adds 32/1024 of the rest.
  const uint32_t one_over_j = (800 * 1024 + (J + 1) / 2) / J;
  EXPECT_EQ(l.black, (((((1024 - 32) * one_over_j + ((32 * 800) << 10) + 512) >> 10) + 512) >> 10));
  EXPECT_EQ(l.black, 31u);
  // A third time the levels keep approaching.
  ASSERT_EQ(UpdateAnalysisEx(0, &h, &s, &r, 1, 0), 1u);
  HfwIcdc_DbgGetLevels(0, &l);
  // The accumulators are handed on from the comparison above, not set again, so these lines follow
  // the analysis call by call.
  EXPECT_EQ(l.black, smoothed(800, &black_acc, J, 0));
  EXPECT_EQ(l.white, smoothed(960, &white_acc, J, 0));
  EXPECT_GT(l.black, 31u);
}

TEST_F(Icdc, PointsFromTheBins) {
  const HFW_IC_DC_SETUP s = setup_of(0);
  HFW_IC_DC_RESULT r = {};
  HFW_IC_DC_LEVELS l;
  // A lone bright top bin over the threshold: white point 992.
  uint32_t top[32] = {};
  // Bin 31 starts at 31 x 32 = 992, which is the white point expected below.
  top[31] = 1000;
  ResetBlendedCurve(0);
  HFW_IC_HISTOGRAM h = histogram(top, 1023, 1023, 992, 992);
  ASSERT_EQ(UpdateAnalysisEx(0, &h, &s, &r, 1, 0), 1u);
  HfwIcdc_DbgGetLevels(0, &l);
  EXPECT_EQ(l.highPoint, 992u);
  EXPECT_EQ(l.lowPoint, 320u) << "the black point 992 is limited to 320";
  // A dark peak: the black point is the first bin above 10% of it, the
  // white point at least the lowest allowed one.
  uint32_t dark[32] = {};
  // The peak is 1000 in bin 4, so the black threshold is 100: bin 2 with 50 fails and bin 3 with
  // 500 passes, giving 3 x 32 = 96. From the bright end, bin 6 with 90 is passed over and bin 5
  // with 200 is taken.
  dark[2] = 50, dark[3] = 500, dark[4] = 1000, dark[5] = 200, dark[6] = 90;
  ResetBlendedCurve(0);
  h = histogram(dark, 300, 300, 64, 64);
  ASSERT_EQ(UpdateAnalysisEx(0, &h, &s, &r, 1, 0), 1u);
  HfwIcdc_DbgGetLevels(0, &l);
  EXPECT_EQ(l.lowPoint, 96u) << "bin 3";
  EXPECT_EQ(l.highPoint, 684u) << "bin 5 gives 160, raised to the limit";
  // No bin above a threshold of 100%: white point 1023.
  HFW_IC_DC_SETUP all = s;
  // The threshold then equals the peak itself, and a bin has to exceed it, so not even the tallest
  // bin qualifies.
  all.whitePercent = 100;
  ResetBlendedCurve(0);
  ASSERT_EQ(UpdateAnalysisEx(0, &h, &all, &r, 1, 0), 1u);
  HfwIcdc_DbgGetLevels(0, &l);
  EXPECT_EQ(l.highPoint, 1023u);
  // Without the black and white sides: fixed points and levels.
  HFW_IC_DC_SETUP off = s;
  // The histogram's own levels of 64 and 300 must have no say here; the white level 940 shows it.
  off.blackEnable = off.whiteEnable = 0;
  ResetBlendedCurve(0);
  ASSERT_EQ(UpdateAnalysisEx(0, &h, &off, &r, 1, 0), 1u);
  HfwIcdc_DbgGetLevels(0, &l);
  EXPECT_EQ(l.lowPoint, 64u);
  EXPECT_EQ(l.highPoint, 940u);
  EXPECT_EQ(l.black, 64u);
  EXPECT_EQ(l.white, 940u);
  // An empty histogram changes nothing.
  const HFW_IC_DC_LEVELS before = l;
  uint32_t none[32] = {};
  h = histogram(none, 0, 0, 0, 0);
  // A marker that shows the result record is left alone too when the analysis returns 0.
  r.gain = 12345;
  EXPECT_EQ(UpdateAnalysisEx(0, &h, &s, &r, 1, 0), 0u);
  HfwIcdc_DbgGetLevels(0, &l);
  EXPECT_EQ(std::memcmp(&l, &before, sizeof l), 0);
  EXPECT_EQ(r.gain, 12345u);
}

TEST_F(Icdc, MeetingKneesAndTheGainRange) {
  std::vector<uint32_t> curve(1024);
  std::vector<int32_t> delta(1024);
  // Knees K1 = B + (L - B + 64) and K2 = W - (W - H + 64) meet at 500.
  EXPECT_EQ(MakeXferCurve(curve.data(), 100, 900, 436, 564, 64, 940, 100, 100), 0);
  EXPECT_EQ(MakeXferCurve2(curve.data(), delta.data(), 500, 500, 100, 900, 436, 564, 64, 940, 100, 100), 2048);
  for (int32_t e : {25, 50, 75}) {
    SCOPED_TRACE(e);
    const int32_t g = MakeXferCurve(curve.data(), 64, 940, 200, 800, 64, 940, e, 75);
    // Gains are in units of 1/2048, so the range 1638 to 2457 is about 0.8 to 1.2.
    EXPECT_GE(g, 1638);
    EXPECT_LE(g, 2457);
    EXPECT_EQ(curve[0], 64u);
    EXPECT_EQ(curve[1023], 940u);
    for (int i = 1; i < 1024; ++i) ASSERT_GE(curve[i], curve[i - 1]) << i;
    const int32_t g2 = MakeXferCurve2(curve.data(), delta.data(), 400, 400, 64, 940, 200, 800, 64, 940, e, 75);
    EXPECT_GE(g2, 1638);
    EXPECT_LE(g2, 2457);
    // Signed, because the curve runs below the identity in places: at 1023 the target 940 gives
    // -83.
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(delta[i], static_cast<int32_t>(curve[i]) - i) << i;
    EXPECT_EQ(curve[1023], 940u);
  }
  EXPECT_EQ(MakeLinearCurve(curve.data()), 2048);
  // Entry 1023 is left out of the comparison, so this test states nothing about it.
  for (uint32_t i = 0; i < 1023; ++i) ASSERT_EQ(curve[i], i);
}

TEST_F(Icdc, TheSixteenSegmentsFollowTheCurve) {
  HFW_IC_DC_SETUP s = setup_of(0);
  s.fullCurve = 1;
  ASSERT_EQ(HfwIcdc_SetAnalysisSetup(dev(), 0, &s), HFW_ICDC_OK);
  ASSERT_EQ(HfwIcdc_ResetAnalysisState(dev(), 0), HFW_ICDC_OK);
  // Without this, and with the collection mode off, the analysis would return the identity instead
  // of an adaptive curve.
  ASSERT_EQ(HfwIcdc_Enable(dev(), 0, 1), HFW_ICDC_OK);
  const HFW_IC_HISTOGRAM h = photo_histogram(3);
  // 0xDEAD lies far above any 10-bit level, so entries the analysis failed to write would stand
  // out.
  std::vector<uint32_t> curve(1024, 0xDEAD);
  HFW_IC_DC_RESULT r = {};
  EXPECT_EQ(HfwIcdc_HistogramAnalysis(dev(), 0, &h, &r), HFW_ICDC_NULL) << "a full curve needs a buffer";
  r.curveBuffer = curve.data();
  ASSERT_EQ(HfwIcdc_HistogramAnalysis(dev(), 0, &h, &r), HFW_ICDC_OK);
  EXPECT_GE(r.gain, 1638u);
  EXPECT_LE(r.gain, 2457u);
  for (int i = 1; i < 1024; ++i) ASSERT_GE(curve[i], curve[i - 1]) << i;
  EXPECT_EQ(curve[1023], s.whiteTarget);
  HFW_IC_DC_SEGMENT seg[16];
  for (uint32_t i = 0; i < 16; ++i) {
    // A segment spans 64 entries and its delta is the rise to the next segment's start. The last
    // one would need entry 1024, which does not exist, so it ends at entry 1023.
    const uint32_t end = i == 15 ? curve[1023] : curve[64 * (i + 1)];
    EXPECT_EQ(r.segmentStart[i], curve[64 * i]) << i;
    EXPECT_EQ(r.segmentDelta[i], end - curve[64 * i]) << i;
    seg[i] = {r.segmentStart[i], r.segmentDelta[i]};
  }
  // Restarted so that the writes made by the enable call and the analysis do not count among the
  // 16 expected.
  hkdtest::event_tap_start();
  ASSERT_EQ(HfwIcdc_WritePiecewiseCurve(dev(), 0, seg), HFW_ICDC_OK);
  // The range names the last register itself: 16 words of 4 bytes end at offset 60.
  const auto writes = hkdtest::event_tap_register_writes(HFW_ICDC_SEGMENTS, HFW_ICDC_SEGMENTS + 60);
  ASSERT_EQ(writes.size(), 16u);
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(writes[i].id, HFW_ICDC_SEGMENTS + 4 * i);
    EXPECT_EQ(chip::reg_peek(HFW_ICDC_SEGMENTS + 4 * i), curve[64 * i] | r.segmentDelta[i] << 16) << i;
  }
  // Dynamic contrast off: the curve write is refused and writes nothing.
  ASSERT_EQ(HfwIcdc_Enable(dev(), 0, 0), HFW_ICDC_OK);
  hkdtest::event_tap_start();
  // Changed so that a write slipping through would show in the first register, which must still
  // hold curve[0].
  seg[0].first = 5;
  EXPECT_EQ(HfwIcdc_WritePiecewiseCurve(dev(), 0, seg), HFW_ICDC_OFF);
  EXPECT_TRUE(hkdtest::event_tap_read().empty());
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_SEGMENTS) & 0xFFFFu, curve[0]);
  EXPECT_EQ(HfwIcdc_WritePiecewiseCurve(dev(), 1, seg), HFW_ICDC_ENGINE);
  EXPECT_EQ(HfwIcdc_WritePiecewiseCurve(dev(), 0, nullptr), HFW_ICDC_NULL);
  // Off and without the collection mode the analysis builds the identity.
  ASSERT_EQ(HfwIcdc_HistogramAnalysis(dev(), 0, &h, &r), HFW_ICDC_OK);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(r.segmentStart[i], 64 * i);
  EXPECT_EQ(r.gain, 2048u);
  // The collection mode alone gives the adaptive curve again.
  ASSERT_EQ(HfwIcHistogramCollectionMode_Enable(dev(), 0, 1), HFW_ICDC_OK);
  ASSERT_EQ(HfwIcdc_HistogramAnalysis(dev(), 0, &h, &r), HFW_ICDC_OK);
  // The identity starts at 0, so a start above 0 is enough to tell the adaptive curve from it.
  EXPECT_NE(r.segmentStart[0], 0u);
  ASSERT_EQ(HfwIcHistogramCollectionMode_Enable(dev(), 0, 0), HFW_ICDC_OK);
  EXPECT_EQ(HfwIcdc_HistogramAnalysis(dev(), 2, &h, &r), HFW_ICDC_IC);
  EXPECT_EQ(HfwIcdc_HistogramAnalysis(dev(), 0, nullptr, &r), HFW_ICDC_NULL);
  EXPECT_EQ(HfwIcdc_HistogramAnalysis(dev(), 0, &h, nullptr), HFW_ICDC_NULL);
}

TEST_F(Icdc, TargetAndGainModifiers) {
  // Black target along the built-in points (0, 250, 550, 780; 64, 44, 14, 6).
  EXPECT_EQ(BL_Modifier(0, 0, nullptr, 0, 0), 64);
  // Interpolation in 1/2048 steps: -20 over 250 is a slope of about -164, and (125 x -164 + 1024)
  // / 2048 truncates towards zero to -9. Hence 55, not the exact midpoint 54.
  EXPECT_EQ(BL_Modifier(0, 125, nullptr, 0, 0), 55);
  EXPECT_EQ(BL_Modifier(0, 250, nullptr, 0, 0), 44);
  EXPECT_EQ(BL_Modifier(0, 780, nullptr, 0, 0), 6);
  EXPECT_EQ(BL_Modifier(0, 1023, nullptr, 0, 0), 6);
  EXPECT_EQ(BL_Modifier(0, 0, nullptr, 1, 30), 30) << "the override takes a black level below 64";
  EXPECT_EQ(BL_Modifier(0, 0, nullptr, 1, 70), 64);
  // Four positions followed by their four values. 200 stands twice, a segment of no width whose
  // slope would divide by zero. Positions before the first point take its value, 80.
  const int32_t custom[8] = {100, 200, 200, 400, 80, 40, 40, 0};
  EXPECT_EQ(BL_Modifier(1, 50, custom, 0, 0), 80);
  EXPECT_EQ(BL_Modifier(1, 150, custom, 0, 0), 61) << "80 + (50 x -818 + 1024) / 2048";
  EXPECT_EQ(BL_Modifier(1, 300, custom, 0, 0), 21) << "the equal points are skipped";
  // Black-knee percentage.
  EXPECT_EQ(BC_Modifier(75, 238), 75);
  // 238 is the neutral level. The two sides have different slopes: down 59 over the 238 levels
  // below, up 78 over the 785 above. The result may pass 100, here 153.
  EXPECT_EQ(BC_Modifier(75, 0), 75 - 59);
  EXPECT_EQ(BC_Modifier(75, 1023), 75 + 78);
  EXPECT_EQ(BC_Modifier(0, 0), 0) << "never below 0";
  // Gain table.
  uint16_t table[32] = {};
  // The level picks the entry in steps of 32: 330 / 32 = 10. Mode 0 ignores the table, mode 1
  // takes the entry as the gain, and mode 2 multiplies by it with 2048 as one: 1024 x 3000 / 2048
  // = 1500.
  table[10] = 3000;
  EXPECT_EQ(CG_Modifier(0, 2000, 330, table), 2000u);
  EXPECT_EQ(CG_Modifier(1, 2000, 330, table), 3000u);
  EXPECT_EQ(CG_Modifier(2, 2048, 330, table), 3000u);
  EXPECT_EQ(CG_Modifier(2, 1024, 330, table), 1500u);
  // A fixed gain is reported as it is; 0 means 2048.
  HFW_IC_DC_SETUP s = setup_of(0);
  s.useFixedGain = 1;
  s.fixedGain = 0;
  HFW_IC_HISTOGRAM h = photo_histogram(0);
  HFW_IC_DC_RESULT r = {};
  ResetBlendedCurve(0);
  ASSERT_EQ(UpdateAnalysisEx(0, &h, &s, &r, 1, 0), 1u);
  EXPECT_EQ(r.gain, 2048u);
  s.fixedGain = 1900;
  // No reset before this call: the new fixed gain appears at once, without smoothing from 2048.
  ASSERT_EQ(UpdateAnalysisEx(0, &h, &s, &r, 1, 0), 1u);
  EXPECT_EQ(r.gain, 1900u);
}

TEST_F(Icdc, SceneChangeDetectors) {
  const HFW_IC_HISTOGRAM a = photo_histogram(0), b = photo_histogram(5);
  uint32_t ma, va, mb, vb;
  GetMeanAndVar(a.bins, 32, &ma, &va);
  GetMeanAndVar(b.bins, 32, &mb, &vb);
  // Reset before each detector is tried, because the first call after it has nothing to compare
  // with and reports the full 1024.
  ResetBlendedCurve(1);
  EXPECT_EQ(SD_SceneChangeDetection(1, ma, va), 1024u) << "first call after a reset";
  EXPECT_EQ(SD_SceneChangeDetection(1, ma, va), 0u);
  const uint32_t d = SD_SceneChangeDetection(1, ma + 320, va);
  // 320 is a shift of 10 levels in the mean's 1/32 unit; the variance is unchanged and adds
  // nothing. (5760 - 10) / 32 truncates to 179.
  EXPECT_EQ(d, (18u * 320 - 10) / 32) << "the nearer of the two kept pictures";
  ResetBlendedCurve(1);
  EXPECT_EQ(VAR_SceneChangeDetection(1, ma, va), 1024u);
  EXPECT_EQ(VAR_SceneChangeDetection(1, ma, va), 0u);
  ResetBlendedCurve(1);
  const uint32_t total = GetTotalPixels(a.bins, 32);
  EXPECT_EQ(SceneChangeDetection(1, a.bins, total), 1024u);
  EXPECT_EQ(SceneChangeDetection(1, a.bins, total), 0u);
  // The total belongs to the bins passed with it, so b's own total is computed here instead of
  // reusing a's.
  EXPECT_GT(SceneChangeDetection(1, b.bins, GetTotalPixels(b.bins, 32)), 0u);
  // The helpers.
  uint32_t half[16], norm[32], up[32];
  do_harr(a.bins, half, 16);
  EXPECT_EQ(half[3], (a.bins[6] + a.bins[7]) >> 1);
  PFD(a.bins, norm, 32, total);
  // The bin's share of all pixels in 1/2048, rounded by adding half the total. The product is
  // taken in 64 bits because a count of 2097152 times 2048 no longer fits 32.
  EXPECT_EQ(norm[4], (total / 2 + a.bins[4] * 2048ull) / total);
  // A total of 0 gives zeros instead of a division by zero.
  PFD(a.bins, norm, 32, 0);
  EXPECT_EQ(norm[4], 0u);
  EXPECT_EQ(Likelihood_Test(a.bins, a.bins, 32), 0u);
  scale_up(half, up, 2);
  // Doubling the 16 entries repeats each value: entry 7 comes from 7 / 2 = 3.
  EXPECT_EQ(up[7], half[3]);
}

}  // namespace
