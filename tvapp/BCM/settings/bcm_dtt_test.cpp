// Tuning data: the user copy, the default (gamma by panel type) or the
// built-in values; the start-up's parameters to the tuning modules and the
// tuning server's thread; and transfers from the tuning tool in packages.
#include "tvapp/BCM/settings/bcm_dtt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/nvm/bcm_fcs16.h"
#include "tvapp/BCM/nvm/bcm_nvm.h"
#include "tvapp/BCM/nvm/bcm_nvmdata.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/settings/bcm_props_testing.h"

namespace {

using bcmtest::Bytes;
using bcmtest::pattern;

class Dtt : public bcmtest::PropsBoard {
 protected:
  void SetUp() override {
    PropsBoard::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(bcm_MakeDir("/mnt/nvram/dtt"), 0);  // as the start-up makes it
  }
  void TearDown() override {
    bcm_panel_HostSetType(0);
    PropsBoard::TearDown();
  }
  static Bytes sealed(Bytes b) {
    const uint16_t fcs = bcm_fcs16_Calc(b.data(), static_cast<uint32_t>(b.size() - 2));
    b[b.size() - 2] = static_cast<uint8_t>(fcs);
    b[b.size() - 1] = static_cast<uint8_t>(fcs >> 8);
    return b;
  }
  static Bytes image(uint32_t id) {
    const uint8_t* p = bcm_NVRAM_GetImage(id);
    return Bytes(p, p + bcm_NVRAM_GetLength(id));
  }
  static bool zero_state() {
    const BcmDttTransfer t = bcm_dtt_GetTransfer();
    return t.offset == 0 && t.remaining == 0 && t.position == 0 && t.fileId == 0;
  }
};

TEST_F(Dtt, TheUserCopyElseTheDefaultByPanelTypeElseTheBuiltInValues) {
  const Bytes user = sealed(pattern(BCM_NVRAM_DTT_AV_LENGTH, 1));
  const Bytes lg = sealed(pattern(BCM_NVRAM_DTT_GAMMA_LENGTH, 2));
  write_host("/mnt/nvram/dtt/DTT_av.dat", user);
  write_host("/default/DTT_gamma_LG_42_120.dat", lg);
  write_host("/default/DTT_gamma.dat", sealed(pattern(BCM_NVRAM_DTT_GAMMA_LENGTH, 3)));
  bcm_panel_HostSetType(8);
  std::string out = bcmtest::lines([] {
    EXPECT_EQ(bcm_dtt_InitFile(BCM_NVM_ID_DTT_AV, bcm_dtt_RecoverAv), 0);
    EXPECT_EQ(bcm_dtt_InitFile(BCM_NVM_ID_DTT_GAMMA, bcm_dtt_RecoverGamma), 0);
  });
  EXPECT_NE(out.find("[DTT] WARNING!!! DTT file ID:10 initialized from usr NVRAM, for debug only.\n"),
            std::string::npos);
  EXPECT_NE(out.find("@$ BCM:[DTT] Initialize DTT file ID:14 from tuning partition\n $@\n"), std::string::npos);
  EXPECT_EQ(image(BCM_NVM_ID_DTT_AV), user);
  EXPECT_EQ(image(BCM_NVM_ID_DTT_GAMMA), lg) << "panel 8's gamma default";
  EXPECT_TRUE(read_host("/mnt/nvram/dtt/DTT_gamma.dat").empty()) << "the default is not copied";

  // A damaged default: the built-in ramps, with the warning.
  bcm_NvmUmount();
  write_host("/default/DTT_gamma_LG_42_120.dat", pattern(BCM_NVRAM_DTT_GAMMA_LENGTH, 4));
  ASSERT_EQ(bcm_NvmMount(), 0);
  out = bcmtest::lines([] { EXPECT_NE(bcm_dtt_InitFile(BCM_NVM_ID_DTT_GAMMA, bcm_dtt_RecoverGamma), 0); });
  EXPECT_NE(out.find("[DTT] WARNING!!! DTT file ID:14 crashed, try to recover from hard code.\n"), std::string::npos);
  for (uint32_t t : {0u, 17u})
    for (uint32_t k : {0u, 1u, 511u, 1023u}) EXPECT_EQ(bcm_dtt_GammaEntry(t, k), k);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image(BCM_NVM_ID_DTT_GAMMA).data())), "COMMON.D03.T00");
}

// The host board's tuning partition holds the default DTT_av.dat that scripts/make_tuning_image.py writes: it loads
// as the default, and it holds what the built-in filler writes, the two sound sets' curves with it: each enabled and
// rising through its range, the volume from silence to the mixer's full scale even in dB as far as whole levels allow
// (some 50 dB from 1 to 100, a step from 1 up between 0.3 and 3 dB, from 30 up at most 0.6 dB, VOL- 20 times from the
// default 30 at least 10 dB), the balance centred at 0 where a fresh set's balance stands, bass and treble flat at
// their middle; and the picture values' curves and centres: contrast, colour and brightness narrower than the image
// correction's whole range, so that a picture stays at 10 and does not clip at 90.
TEST_F(Dtt, TheTuningPartitionsFileAndTheBuiltInValuesHoldRisingSoundCurves) {
  Bytes partition;
  {
    std::ifstream f(VYR_TUNING_IMAGE, std::ios::binary);
    partition.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  ASSERT_EQ(partition.size(), BCM_NVRAM_DTT_AV_LENGTH) << VYR_TUNING_IMAGE;
  write_host("/default/DTT_av.dat", partition);
  const std::string out = bcmtest::lines([] { EXPECT_EQ(bcm_dtt_InitFile(BCM_NVM_ID_DTT_AV, bcm_dtt_RecoverAv), 0); });
  EXPECT_NE(out.find("@$ BCM:[DTT] Initialize DTT file ID:10 from tuning partition\n $@\n"), std::string::npos);
  EXPECT_EQ(out.find("crashed"), std::string::npos) << out;
  EXPECT_EQ(image(BCM_NVM_ID_DTT_AV), partition);
  bcm_dtt_RecoverAv();
  const Bytes builtin = image(BCM_NVM_ID_DTT_AV);
  EXPECT_TRUE(std::equal(builtin.begin(), builtin.end() - 2, partition.begin())) << "the same rows, bar the seal";
  struct Curve {
    const char* name;
    int32_t minimum, centre, maximum, at0, at50, at100;
  };
  constexpr int32_t kNotLooked = INT32_MIN;
  const Curve curves[] = {
      {"volume", 0, 50, 100, 0, kNotLooked, 1150},
      {"balance", -50, 0, 50, -50, 0, 50},
      {"bass", 0, 50, 100, -15, 0, 15},
      {"treble", 0, 50, 100, -15, 0, 15},
  };
  for (uint32_t set = 0; set < 2; ++set) {
    for (uint32_t c = 0; c < 4; ++c) {
      const Curve& k = curves[c];
      const uint32_t base = 13809 + 428 * set + 107 * c;
      auto w = [base](uint32_t n) { return bcm_dtt_AvWord(base + n); };
      EXPECT_EQ((std::vector<int32_t>{w(0), w(1), w(2), w(3), w(6), k.at50 == kNotLooked ? k.at50 : w(56), w(106)}),
                (std::vector<int32_t>{1, k.minimum, k.centre, k.maximum, k.at0, k.at50, k.at100}))
          << k.name << " of set " << set;
      for (uint32_t s = 1; s <= 100; ++s) {
        // The volume rises at every step; the others step by whole units.
        if (c == 0) {
          EXPECT_GT(w(6 + s), w(5 + s)) << k.name << " " << s;
        }
        EXPECT_GE(w(6 + s), w(5 + s)) << k.name << " " << s;
      }
      if (c == 0) {
        // The volume's levels are linear: its steps in dB.
        auto db = [&](uint32_t from, uint32_t to) {
          return 20 * std::log10(static_cast<double>(w(6 + to)) / w(6 + from));
        };
        EXPECT_NEAR(db(1, 100), 50, 5) << "set " << set;
        EXPECT_GE(db(10, 30), 10) << "VOL- 20 times from the default, set " << set;
        for (uint32_t v = 1; v < 100; ++v) {
          EXPECT_GE(db(v, v + 1), 0.3) << "volume " << v << ", set " << set;
          EXPECT_LE(db(v, v + 1), v < 30 ? 3 : 0.6) << "volume " << v << ", set " << set;
        }
      }
    }
  }
  EXPECT_EQ((std::vector<int32_t>{bcm_dtt_AvWord(13813), bcm_dtt_AvWord(13920), bcm_dtt_AvWord(14027)}),
            (std::vector<int32_t>{30, 0, 50}))
      << "the defaults: volume 30, balance centred, bass at its middle";
  // The picture values' curves: hue, contrast, saturation and brightness enabled, each logical middle onto every
  // input class's centre (the image correction's defaults: levels 50, hue 0), backlight and sharpness off.
  for (uint32_t type = 0; type < 6; ++type) {
    EXPECT_EQ(bcm_dtt_AvWord(13665 + 6 * type), type < 4 ? 1 : 0) << "type " << type;
  }
  // Contrast, colour and brightness: their logical 0 to 100 onto levels strictly inside the image correction's 0 to
  // 100 (in its units times 10,000), round its middle 50; a gain (contrast, colour) of at most 1 + 1/3 at 90, which
  // takes 75 % colour bars no further than full scale, and a brightness offset at 90 of at most a quarter of the range.
  for (uint32_t type = 1; type <= 3; ++type) {
    auto w = [type](uint32_t n) { return bcm_dtt_AvWord(13665 + 6 * type + n); };
    EXPECT_EQ((std::vector<int32_t>{w(1), w(2), w(5)}), (std::vector<int32_t>{0, 100, 50})) << "type " << type;
    const int32_t low = w(3), high = w(4);
    EXPECT_GT(low, 0) << "type " << type;
    EXPECT_LT(high, 1000000) << "type " << type;
    EXPECT_EQ(low + high, 1000000) << "type " << type;
    const double at90 = (500000 + 0.8 * (high - 500000)) / 500000;  // the level at 90 over the middle
    EXPECT_LE(type == 3 ? at90 - 1 : at90, type == 3 ? 0.25 : 4.0 / 3) << "type " << type;
  }
  for (uint32_t c = 0; c < 16; ++c) {
    auto w = [c](uint32_t n) { return bcm_dtt_AvWord(13505 + 10 * c + n); };
    EXPECT_EQ((std::vector<int32_t>{w(0), w(1), w(2), w(3), w(4)}),
              (std::vector<int32_t>{1, 500000, 500000, 500000, 0}))
        << "class " << c;
  }
}

TEST_F(Dtt, StartUpSendsTheEnabledFrontEndRecordsAndStartsNoServerWithoutANetwork) {
  // Record 0 enabled, record 1 not: standards 514 and 516 get record 0,
  // 521 stops the loop.
  Bytes av(BCM_NVRAM_DTT_AV_LENGTH, 0);
  for (uint32_t k = 0; k < 27; ++k) {
    const int32_t v = k == 0 ? 1 : static_cast<int32_t>(100 + k);
    std::memcpy(av.data() + 4 * (4 + k), &v, 4);
  }
  write_host("/mnt/nvram/dtt/DTT_av.dat", sealed(av));
  std::string out = bcmtest::lines([] { EXPECT_EQ(bcm_dtt_init(), 0); });
  EXPECT_NE(out.find("NOTE:Network is unsupported, Loma can not start!"), std::string::npos);
  EXPECT_EQ(steps::count("LOMA_Run"), 0u);
  EXPECT_EQ(steps::count("DTT_Initialize"), 1u);
  std::vector<steps::Entry> e(steps::kMaxEntries);
  e.resize(steps::entries(e.data(), e.size()));
  std::vector<uint32_t> opcodes, counts;
  for (const steps::Entry& x : e) {
    if (std::string(x.name) != "DTT_SetParameter") continue;
    opcodes.push_back(x.words[3]);
    counts.push_back(x.words[4]);
  }
  const std::vector<uint32_t> record = {1, 5, 6, 3, 4, 7, 15, 16, 17, 9, 8, 11, 13, 12, 14};
  std::vector<uint32_t> expect = {19};
  expect.insert(expect.end(), record.begin(), record.end());
  expect.insert(expect.end(), record.begin(), record.end());
  EXPECT_EQ(opcodes, expect);
  EXPECT_EQ(counts[0], 0u);
  EXPECT_EQ(counts[10], 3u) << "opcode 9 takes words 11, 13 and 12";
  EXPECT_EQ(counts[14], 2u) << "opcode 12 takes words 21 and 23";
  EXPECT_EQ(steps::count("HwlOvl_HEESetMode"), 2u);
  EXPECT_EQ(steps::count("HwlOvl_HEESetEnable"), 2u);

  // With networking the server's thread runs the tuning server.
  std::filesystem::create_directories(host("/sys/class/net"));
  out = bcmtest::lines([] { EXPECT_EQ(bcm_dtt_init(), 0); });
  EXPECT_EQ(out.find("NOTE:"), std::string::npos);
  EXPECT_TRUE(bcm_dtt_HostJoin());
  EXPECT_EQ(steps::count("LOMA_Run"), 1u);
}

TEST_F(Dtt, ADttAvTransferInSeventeenPackagesReplacesTheImageInOneStore) {
  const Bytes sent = pattern(BCM_NVRAM_DTT_AV_LENGTH, 9);
  bcm_dtt_StartTransfer("DTT_av.dat", BCM_NVRAM_DTT_AV_LENGTH);
  ASSERT_EQ(bcm_dtt_GetTransfer().remaining, BCM_NVRAM_DTT_AV_LENGTH);
  Bytes package(kDttPackageBytes);
  for (uint32_t k = 0; k < 17; ++k) {
    EXPECT_FALSE(exists_host("/mnt/nvram/dtt/DTT_av.dat")) << "nothing written before the last package";
    const size_t from = k * kDttPackageBytes;
    std::fill(package.begin(), package.end(), 0xEE);
    std::copy(sent.begin() + from, sent.begin() + std::min(sent.size(), from + kDttPackageBytes), package.begin());
    const std::string out = bcmtest::lines([&] { TransferData(package.data(), kDttPackageBytes); });
    const char* useful = k < 16 ? "useful data size is 4096\n" : "useful data size is 3848\n";
    EXPECT_NE(out.find(useful), std::string::npos) << k;
  }
  const Bytes now = image(BCM_NVM_ID_DTT_AV);
  EXPECT_TRUE(std::equal(sent.begin(), sent.end() - 2, now.begin())) << "in force in RAM";
  EXPECT_EQ(read_host("/mnt/nvram/dtt/DTT_av.dat"), now);
  EXPECT_EQ(bcmtest::crcmod_x25_check({host("/mnt/nvram/dtt/DTT_av.dat")}), "ok");
  // An 18th package is dropped.
  const std::string out = bcmtest::lines([&] { TransferData(package.data(), kDttPackageBytes); });
  EXPECT_NE(out.find("@$ BCM:[DTT]WARNING!!! [Idx:0] Discard package.\n $@\n"), std::string::npos);
  EXPECT_EQ(image(BCM_NVM_ID_DTT_AV), now);
  bcm_dtt_CompleteTransfer();
  EXPECT_TRUE(zero_state());
}

TEST_F(Dtt, APackageCopiesWhatItHoldsAndWrongSizesOrNamesStartNothing) {
  const Bytes before = image(BCM_NVM_ID_DTT_AV);
  const Bytes small = pattern(100, 5);
  bcm_dtt_StartTransfer("DTT_av.dat", BCM_NVRAM_DTT_AV_LENGTH);
  TransferData(small.data(), static_cast<uint32_t>(small.size()));
  const Bytes now = image(BCM_NVM_ID_DTT_AV);
  EXPECT_TRUE(std::equal(small.begin(), small.end(), now.begin()));
  EXPECT_TRUE(std::equal(before.begin() + 100, before.end(), now.begin() + 100)) << "100 bytes copied, no more";
  EXPECT_EQ(bcm_dtt_GetTransfer().remaining, BCM_NVRAM_DTT_AV_LENGTH - 100);
  EXPECT_EQ(bcm_dtt_GetTransfer().position, 100u);
  bcm_dtt_CompleteTransfer();

  const Bytes gamma = image(BCM_NVM_ID_DTT_GAMMA);
  std::string out = bcmtest::lines([&] {
    bcm_dtt_StartTransfer("DTT_gamma.dat", BCM_NVRAM_DTT_GAMMA_LENGTH - 1);
    TransferData(small.data(), 100);
  });
  EXPECT_NE(out.find("@$ BCM:[DTT]WARNING!!! FILE SIZE DIFFERENT, ORG:36884, CUR:36883\n $@\n"), std::string::npos);
  EXPECT_NE(out.find("Discard package."), std::string::npos);
  EXPECT_TRUE(zero_state());
  EXPECT_EQ(image(BCM_NVM_ID_DTT_GAMMA), gamma);

  out = bcmtest::lines([] { bcm_dtt_StartTransfer("other.dat", 0); });
  EXPECT_EQ(out.find("WARNING"), std::string::npos);
  EXPECT_TRUE(zero_state());
  // The name field is 32 bytes: a longer name is cut and matches nothing.
  bcm_dtt_StartTransfer("DTT_av.dat_and_a_very_long_tail_beyond_32", BCM_NVRAM_DTT_AV_LENGTH);
  EXPECT_TRUE(zero_state());
}

// Each directly written file starts a transfer into its own NVM file id,
// at its start, of the size given.
TEST_F(Dtt, EachFilterFileStartsATransferToItsOwnFile) {
  struct File {
    const char* name;
    uint32_t id;
  };
  const File files[] = {{"NHY_filter.dat", 17},    {"NHC_filter.dat", 19},    {"HY_filter.dat", 21},
                        {"HC_filter.dat", 23},     {"VY_filter.dat", 25},     {"VC_filter.dat", 27},
                        {"CombSetting.dat", 37},   {"AFE_FY_filter.dat", 29}, {"AFE_FUV_filter.dat", 31},
                        {"AFE_UV_filter.dat", 33}, {"AFE_Y_filter.dat", 35}};
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    const std::string out = bcmtest::lines([&] { bcm_dtt_StartTransfer(f.name, 64); });
    EXPECT_NE(out.find(std::string("@$ BCM:>>>") + f.name + ", dtt_date_len=64\n $@\n"), std::string::npos) << out;
    const BcmDttTransfer t = bcm_dtt_GetTransfer();
    EXPECT_EQ(t.fileId, f.id);
    EXPECT_EQ(t.offset, 0u);
    EXPECT_EQ(t.remaining, 64u);
    bcm_dtt_CompleteTransfer();
  }
}

TEST_F(Dtt, AFilterFileTransferWritesDirectlyAndTheReadOnlyFileKeepsItsContent) {
  const Bytes comb = pattern(300, 6);
  write_host("/default/CombSetting.dat", comb);
  const Bytes data = pattern(100, 7);
  std::string out = bcmtest::lines([&] {
    bcm_dtt_StartTransfer("CombSetting.dat", 100);
    TransferData2(data.data(), 100);
  });
  EXPECT_NE(out.find("@$ BCM:>>>CombSetting.dat, dtt_date_len=100\n $@\n"), std::string::npos);
  EXPECT_NE(out.find(">>>TransferData2:this package useful data size is 100\n"), std::string::npos);
  EXPECT_NE(out.find(">>>TransferData2: Write Back to Flash.\n"), std::string::npos);
  EXPECT_EQ(bcm_dtt_GetTransfer().remaining, 0u);
  EXPECT_EQ(read_host("/default/CombSetting.dat"), comb);
  // A package for a RAM image is dropped on a directly written file.
  const Bytes av = image(BCM_NVM_ID_DTT_AV);
  bcm_dtt_StartTransfer("CombSetting.dat", 100);
  TransferData(data.data(), 100);
  EXPECT_EQ(image(BCM_NVM_ID_DTT_AV), av);
  bcm_dtt_CompleteTransfer();
  bcm_dtt_SetFileIndex(12);
  EXPECT_EQ(bcm_dtt_GetFileIndex(), 12u);
}

}  // namespace
