// The components of the stream manager's graphs opened and closed on the
// real chip library: the output graphs in their order, what each instance's
// initialisation opens, the line buffers' sizes, the closes by output and
// graph kind, the markers that make a second close do nothing, and opens
// and closes whose every call fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"

namespace {

using avsmtest::Call;
using avsmtest::calls;
using avsmtest::count;
using avsmtest::Expect;
using avsmtest::expect_in_order;
using avsmtest::kAny;
using avsmtest::word;

// The filter opens() puts on the journal, and also the set of callees the last test makes fail. A
// component opened through a callee missing here would not show up in the tables of
// EachInstanceOpensItsOwnDecodeComponents and would really be opened in the failure test, so a new
// kind of open has to be added here first.
const std::vector<std::string> kOpens = {
    "HwlDisp_Open", "HwlIc_Open",          "HwlOvl_Open",           "HwlOvl_LBOpen", "HwlAm_Open",   "HwlI2SO_Open",
    "HwlAp_Open",   "HwlSPDIF_Open",       "HwlVdc_Open",           "HwlSi_Open",    "HwlStc_Open",  "HwlApr_Open",
    "HwlAdc_Open",  "HwlVc_Open",          "HwlAvdc_Open",          "HwlHdmi_Open",  "HwlAadc_Open", "HwlI2SI_Open",
    "DMX_Open",     "DMX_OpenDescrambler", "Hwl_AudioContainerOpen"};

// An open as the journal keeps it: the callee and the instance name it
// opens (the stream interfaces' buffer kind after it).
struct Open {
  std::string name;
  // Zero for HwlOvl_LBOpen, whose call names no instance.
  uint32_t instance;
  // Filled for HwlSi_Open only and 0 in every other row, so {"HwlSi_Open", 1, 3} is interface 1
  // with kind 3.
  uint32_t kind;
  // Comparing whole vectors of these checks order and number as well as content: one open too
  // many, one missing or two swapped makes a table differ.
  bool operator==(const Open& o) const { return name == o.name && instance == o.instance && kind == o.kind; }
};
// Lets a failed table comparison print its rows as text, for example "HwlSi_Open 1 3", where gtest
// would otherwise show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& o, const Open& x) { return o << x.name << " " << x.instance << " " << x.kind; }

// Turns the journalled opens into table rows, in call order. It sees what was journalled since the
// last steps::clear(), so a test clears before the step whose opens it wants alone.
std::vector<Open> opens() {
  std::vector<Open> out;
  for (const Call& c : calls(kOpens)) {
    // The instance name stands at a different argument position in some callees: first for
    // DMX_Open, fourth for DMX_OpenDescrambler, second for Hwl_AudioContainerOpen, third for the
    // rest. Reading the wrong word would put a handle or an address in the table, and no fixed
    // expected value could match it.
    if (c.name == "DMX_Open") {
      out.push_back({c.name, c.words[0], 0});
    } else if (c.name == "DMX_OpenDescrambler") {
      out.push_back({c.name, c.words[3], 0});
    } else if (c.name == "HwlOvl_LBOpen") {
      // The arguments here are the overlay's handle and the address for the new one; neither is a
      // constant a table could hold, so the row shows only that the call took place.
      out.push_back({c.name, 0, 0});
    } else if (c.name == "Hwl_AudioContainerOpen") {
      out.push_back({c.name, c.words[1], 0});
    } else {
      out.push_back({c.name, c.words[2], c.name == "HwlSi_Open" ? c.words[5] : 0});
    }
  }
  return out;
}

const AvsmDigitalResource kVdc{8};
// The first number is the base the capture names are built on: 16 gives 16 | 3 | 0x200 = 0x213 and
// 16 | 3 | 0x100 = 0x113 in the HwlVc_Open rows, 32 gives 0x223 and 0x123.
const AvsmAnalogResource kVc1{16, 512}, kVc3{32, 512};

// Initialises one instance and returns its handle. The checks are EXPECT and not ASSERT because
// gtest's fatal assertions need a function that returns void; a failure is recorded and the test
// goes on.
uint32_t init(int32_t instance) {
  // The engine reserves the memory before its first instance.
  if (!g_avsmMemoryInfo.initialised) {
    // Made only while the flag is clear, so a test that initialises several instances does not ask
    // for the memory again each time.
    EXPECT_EQ(AVSM_InitMemory(1), 0);
  }
  uint32_t h = 0;
  // Only instance 3 gets the second capture; the others are all handed kVc1, though the tables for
  // instances 0 and 2 hold no HwlVc_Open.
  const AvsmAnalogResource& vc = instance == 3 ? kVc3 : kVc1;
  EXPECT_EQ(AVSM_Initialize(instance, &kVdc, &vc, &h), 0);
  return h;
}

class AvsmOpen : public avsmtest::Board {};

// What each initialisation opens, as a table: the first also the output
// graphs, the line buffer once more and the audio container.
TEST_F(AvsmOpen, EachInstanceOpensItsOwnDecodeComponents) {
  in_child([] {
    avsmtest::Watch watch;
    init(0);
    // The primary and the PIP graph both open display 1, and the VCR and the PIP graph both open
    // overlay 4. These repeated rows are expected: each graph keeps its own handle and closes it
    // itself.
    const std::vector<Open> outputs = {
        {"HwlDisp_Open", 1, 0},  {"HwlIc_Open", 1, 0},    {"HwlOvl_Open", 3, 0},  // primary
        {"HwlDisp_Open", 2, 0},  {"HwlOvl_Open", 4, 0},                           // VCR
        {"HwlDisp_Open", 1, 0},  {"HwlIc_Open", 2, 0},    {"HwlOvl_Open", 4, 0},  // PIP
        {"HwlOvl_LBOpen", 0, 0}, {"HwlAm_Open", 1, 0},    {"HwlI2SO_Open", 1, 0},
        {"HwlI2SO_Open", 3, 0},                                                    // TV
        {"HwlAp_Open", 3, 0},    {"HwlAm_Open", 2, 0},    {"HwlI2SO_Open", 2, 0},  // line output
        {"HwlSPDIF_Open", 1, 0}, {"HwlOvl_LBOpen", 0, 0}, {"Hwl_AudioContainerOpen", 0x10001, 0}};
    const std::vector<Open> digital = {{"DMX_Open", 0, 0},
                                       {"HwlVdc_Open", 8, 0},
                                       {"HwlSi_Open", 1, 3},
                                       {"DMX_OpenDescrambler", 0x100000, 0},
                                       {"DMX_OpenDescrambler", 0x400000, 0},
                                       {"HwlStc_Open", 1, 0},
                                       {"HwlAp_Open", 2, 0},
                                       {"HwlSi_Open", 6, 1},
                                       {"HwlApr_Open", 1, 0},
                                       {"HwlSi_Open", 7, 3},
                                       {"HwlAdc_Open", 1, 0},
                                       {"HwlSi_Open", 2, 3},
                                       {"DMX_OpenDescrambler", 0x400000, 0},
                                       {"HwlStc_Open", 11, 0},
                                       {"HwlAp_Open", 1, 0},
                                       {"HwlSi_Open", 3, 3}};
    std::vector<Open> first = outputs;
    // Joined into one vector so that the order between the two groups is checked too: every output
    // open comes before the first digital one.
    first.insert(first.end(), digital.begin(), digital.end());
    EXPECT_EQ(opens(), first) << "instance 0";

    steps::clear();
    // Instances 2, 1 and 3 follow in the same run with instance 0 still initialised, so their
    // tables show what an instance adds once the outputs are open.
    init(2);
    EXPECT_EQ(opens(), (std::vector<Open>{{"DMX_Open", 0, 0}})) << "instance 2 only opens the demultiplexer";

    steps::clear();
    init(1);
    // HwlHdmi_Open stands here twice, once for the video graph and once for the sound, each with
    // its own handle. HwlAdc 1, HwlSi 7 and 6, HwlApr 1 and HwlAp 2 are names instance 0 has
    // opened already, so opens of the same name must be able to live side by side.
    EXPECT_EQ(opens(), (std::vector<Open>{{"HwlVc_Open", 16 | 3 | 0x200, 0},
                                          {"HwlVc_Open", 16 | 3 | 0x100, 0},
                                          {"HwlAvdc_Open", 2, 0},
                                          {"HwlAvdc_Open", 3, 0},
                                          {"HwlHdmi_Open", 0, 0},
                                          {"HwlAadc_Open", 1, 0},
                                          {"HwlI2SI_Open", 1, 0},
                                          {"HwlApr_Open", 3, 0},
                                          {"HwlSi_Open", 9, 1},
                                          {"HwlAdc_Open", 1, 0},
                                          {"HwlSi_Open", 7, 3},
                                          {"HwlApr_Open", 1, 0},
                                          {"HwlSi_Open", 6, 1},
                                          {"HwlAp_Open", 2, 0},
                                          {"HwlHdmi_Open", 0, 0}}))
        << "instance 1: video decode 1 and the analogue sound";

    steps::clear();
    init(3);
    EXPECT_EQ(opens(), (std::vector<Open>{{"HwlVc_Open", 32 | 3 | 0x200, 0},
                                          {"HwlVc_Open", 32 | 3 | 0x100, 0},
                                          {"HwlHdmi_Open", 0, 0},
                                          {"HwlAvdc_Open", 2, 0},
                                          {"HwlAvdc_Open", 3, 0}}))
        << "instance 3: video decode 2 alone";
    // Every open is shared, on the module's chip handle.
    for (const Call& c : calls({"HwlVc_Open", "HwlAvdc_Open", "HwlHdmi_Open"})) {
      // The journal was cleared before init(3), so this loop looks at that instance's five opens.
      // Word 1 is the chip handle, and a word 3 of 0 asks for a shared open.
      EXPECT_EQ(c.words[1], word(gpAVSM->globalContext.chipHandle));
      EXPECT_EQ(c.words[3], 0u);
    }
    // The second capture and the decoders of instance 3 are real, open instances.
    const AVSM_ANALOG_VIDEO_DECODE& v2 = gpAVSM->analogVideoDecode[AVSM_VIDEO_DECODE_2];
    EXPECT_NE(v2.hVcHigh, nullptr);
    EXPECT_NE(v2.hVcLow, nullptr);
    EXPECT_NE(v2.hAVDC_CVBS, nullptr);
  });
}

// The line buffers' sizes are the chip library's answers to the queries:
// the PIP size the largest of its three windows, the third primary size
// the larger of the two HD formats.
TEST_F(AvsmOpen, TheLineBufferSizesAreTheLargestOfTheirQueries) {
  in_child([] {
    avsmtest::Watch watch;
    init(0);
    AVSM_VIDEO_OUTPUT_GRAPH& primary = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
    AVSM_VIDEO_OUTPUT_GRAPH& pip = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph;
    // Asks the chip library the question the module should have asked, so the expected sizes are
    // computed, not written down. The planar, progressive and four-buffer fields are 1 in every
    // query; only the sizes, the layout and the feature bits vary.
    auto size = [](HWL_HANDLE lb, uint32_t sw, uint32_t sh, int32_t dw, int32_t dh, int32_t format, uint32_t features) {
      OvlLBBufRequest q{};
      q.src_width = sw;
      q.src_height = sh;
      q.out_width = dw;
      q.out_height = dh;
      q.layout = format;
      q.planar = 1;
      q.progressive = 1;
      q.features = features;
      q.four_buffer = 1;
      EXPECT_EQ(HwlOvl_LBCalcBufSize(lb, &q), 0);
      return q.size;
    };
    const HWL_HANDLE lb = primary.hLb;
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(primary.lbSize[0], size(lb, 720, 480, 1920, 1080, 20, 0x429));
    EXPECT_EQ(primary.lbSize[1], size(lb, 720, 480, 1920, 1080, 20, 0x40));
    const uint32_t packed = size(lb, 1920, 1080, 1920, 1080, 20, 0x100);
    const uint32_t planar = size(lb, 1920, 1080, 1920, 1080, 21, 0x100);
    // The two queries differ in the layout alone, 20 against 21. The buffer has to hold either, so
    // the larger answer counts.
    EXPECT_EQ(primary.lbSize[2], std::max(packed, planar));
    // 1408 is the width AVSM_SCALE_1920_TO_1408 reduces a 1920 line to: 1429876 / 0x100000 is
    // about 1.3636, which is 1920 / 1408.
    EXPECT_EQ(primary.lbSize[3], size(lb, 1408, 1080, 1920, 1080, 20, 0x20900));

    // Cleared here and counted before size() runs again, so the test's own HwlOvl_LBCalcBufSize
    // queries stay out of the 3 expected below.
    steps::clear();
    avsm_open_output_line_buffer(&pip, gpAVSM->globalContext.chipHandle);
    EXPECT_EQ(count("HwlOvl_LBOpen"), 1u);
    EXPECT_EQ(count("HwlOvl_LBCalcBufSize"), 3u);
    ASSERT_NE(pip.hLb, nullptr);
    const uint32_t windows[3] = {size(pip.hLb, 1920, 1088, 426, 240, 20, 0), size(pip.hLb, 1920, 1088, 455, 256, 20, 0),
                                 size(pip.hLb, 1920, 1088, 640, 360, 20, 0)};
    // Taking the maximum leaves open which of the three windows needs the most; the widest picture
    // is not assumed to.
    EXPECT_EQ(pip.lbSize[0], *std::max_element(windows, windows + 3));
    // Without this the comparison above would also hold if every query had answered 0.
    EXPECT_GT(pip.lbSize[0], 0u);
    // Any other graph opens nothing.
    steps::clear();
    avsm_open_output_line_buffer(&gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_VCR].graph, gpAVSM->globalContext.chipHandle);
    EXPECT_TRUE(calls().empty());
  });
}

TEST_F(AvsmOpen, ClosesGoByOutputAndGraphKindAndASecondCloseDoesNothing) {
  in_child([] {
    avsmtest::Watch watch;
    init(0);
    // Instance 1 supplies the analogue graph closed below; instance 0 has opened the outputs, the
    // digital graph and the container.
    init(1);
    AVSM_MODULE& m = *gpAVSM;
    HwlProcessContext* chip = m.globalContext.chipHandle;
    // The VCR output: its display and overlay, no image correction.
    AVSM_VIDEO_OUTPUT_GRAPH& vcr = m.videoOutput[AVSM_VIDEOOUTPUT_VCR].graph;
    // Saved before the close, which sets hVideodisplay to null; afterwards the expected argument
    // could no longer be read from the graph.
    const int64_t vcr_display = word(vcr.hVideodisplay), vcr_overlay = word(vcr.hVideooverlay);
    steps::clear();
    avsm_close_video_output(&vcr, chip, AVSM_VIDEOOUTPUT_VCR);
    // The exact list shows that no HwlIc_Close is made, matching the VCR's opens; the next check
    // adds that each close got the right handle.
    EXPECT_EQ(avsmtest::names(), (std::vector<std::string>{"HwlDisp_Close", "HwlOvl_Close"}));
    expect_in_order(calls(), {{"HwlDisp_Close", {vcr_display}}, {"HwlOvl_Close", {vcr_overlay}}});
    EXPECT_EQ(vcr.hVideodisplay, nullptr);
    steps::clear();
    avsm_close_video_output(&vcr, chip, AVSM_VIDEOOUTPUT_VCR);
    EXPECT_TRUE(calls().empty());

    // The analogue graph of instance 1: video decode 1, then the sound.
    const AVSM_ANALOG_VIDEO_DECODE v = m.analogVideoDecode[0];
    // Copied by value, like v above, so the expected handles do not depend on what the close does
    // to the module's records.
    const AVSM_ANALOG_AUDIO_DECODE a = m.analogAudioDecode[0];
    steps::clear();
    avsm_close_decode_graphs(&m, AVSM_GRAPH_ANALOG);
    // The video decoders close before the captures, though they were opened after them. The
    // sound's components close in the order they were opened.
    expect_in_order(calls(), {{"HwlAvdc_Close", {word(v.hAVDC_CVBS)}},
                              {"HwlAvdc_Close", {word(v.hAVDC_YPrPb)}},
                              {"HwlVc_Close", {word(v.hVcLow)}},
                              {"HwlVc_Close", {word(v.hVcHigh)}},
                              {"HwlHdmi_Close", {word(v.hHdmi)}},
                              {"HwlAadc_Close", {word(a.hAadc)}},
                              {"HwlI2SI_Close", {word(a.hI2si)}},
                              {"HwlApr_Close", {word(a.hAprPreProc)}},
                              {"HwlSi_Close", {word(a.hSiOutAc3PreProc)}},
                              {"HwlAdc_Close", {word(a.hAdc)}},
                              {"HwlSi_Close", {word(a.hSi)}},
                              {"HwlApr_Close", {word(a.hApr)}},
                              {"HwlSi_Close", {word(a.hSiOut)}},
                              {"HwlAp_Close", {word(a.hAp)}},
                              {"HwlHdmi_Close", {word(a.hHmdi)}}});
    EXPECT_EQ(m.analogVideoDecode[0].hVcLow, v.hVcLow) << "the analogue handles stay";

    // The digital graph, the S/PDIF output and the containers: one close each.
    m.digitalInstance = 0;
    // avsm_close_decode_graphs takes a kind but no instance; digitalInstance is set to 0 just
    // before, and it is the handles at index 0 that are checked after the loop. The analogue kind
    // has no part in these two rounds, since its handles are not cleared.
    for (int round = 0; round < 2; ++round) {
      steps::clear();
      avsm_close_decode_graphs(&m, AVSM_GRAPH_DIGITAL);
      avsm_close_output_graphs(&m);
      avsm_close_audio_containers(&m);
      const size_t closes = count("HwlVdc_Close") + count("HwlAdc_Close") + count("HwlSPDIF_Close") +
                            count("Hwl_AudioContainerClose") + count("HwlDisp_Close") + count("HwlAm_Close");
      if (round == 0) {
        EXPECT_EQ(count("HwlVdc_Close"), 1u);
        EXPECT_EQ(count("HwlAdc_Close"), 1u) << "decode 1; decode 2 was never opened";
        EXPECT_EQ(count("HwlSPDIF_Close"), 1u);
        EXPECT_EQ(count("Hwl_AudioContainerClose"), 1u);
        EXPECT_EQ(count("HwlDisp_Close"), 2u) << "primary and PIP (the VCR's is closed)";
        // One for the TV output and one for the line output, which opened HwlAm 1 and 2.
        EXPECT_EQ(count("HwlAm_Close"), 2u);
      } else {
        EXPECT_EQ(closes, 0u) << "a second close does nothing";
        // Wider than the sum above: it also covers callees the sum leaves out, such as
        // HwlOvl_Close and HwlAp_Close.
        EXPECT_TRUE(calls().empty());
      }
    }
    EXPECT_EQ(m.digitalVideoDecode[0].hVdc, nullptr);
    EXPECT_EQ(m.digitalAudioDecode[0].hAdc, nullptr);
    EXPECT_EQ(m.spdifDecode.hAp, nullptr);
    EXPECT_EQ(m.spdifOutput.graph.hSpdif, nullptr);
    EXPECT_EQ(m.audioContainer[0], nullptr);
  });
}

// Every open and close answers 0 even when all of its chip-library calls
// fail, and each failing call gives one failure line (the captures of
// video decode 1 and the demultiplexer's calls give none).
TEST_F(AvsmOpen, OpensAndClosesWhoseEveryCallFailsStillAnswer0) {
  in_child([] {
    avsmtest::Watch watch;
    init(0);
    // The failing calls are not made: the module's handles stay as they are.
    AVSM_MODULE& copy = *gpAVSM;
    steps::clear();
    // Armed only after init(0) has succeeded, so the module is fully set up when the opens start
    // to fail. The code 0x77 is what the failure lines have to show below.
    for (const std::string& name : kOpens) avsmtest::fail(name.c_str(), 0x77, -1);
    // copy is a reference, so this and the later write to digitalInstance change the live module.
    copy.analogInstance = 1;
    // Starts at -1 so that the first 0 can only come from the operation itself.
    int32_t r = -1;
    std::string out = avsmtest::printed([&] { r = avsm_open_output_graphs(&copy); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(avsmtest::failure_lines(out).size(), calls().size()) << out;
    // As many as the first sixteen rows of the output table, up to and including HwlSPDIF_Open.
    // That all are made shows that a failure does not cut the sequence short.
    EXPECT_EQ(calls().size(), 16u);
    // The line-buffer opens' lines give the call as the module's sources spell it.
    size_t line_buffer_lines = 0;
    for (const std::string& l : avsmtest::failure_lines(out)) {
      // The trace carries the call's source text, spacing included, so renaming graph or hLb in
      // the module's open code changes the line and breaks this match.
      if (l.find(" HwlOvl_LBOpen( graph->hVideooverlay, &graph->hLb ) FAILED : code=0x77 ") != std::string::npos) {
        ++line_buffer_lines;
      }
    }
    EXPECT_EQ(line_buffer_lines, avsmtest::count("HwlOvl_LBOpen")) << out;
    // Keeps the equality above from passing as 0 == 0.
    EXPECT_GT(line_buffer_lines, 0u);
    steps::clear();
    out = avsmtest::printed([&] { r = avsm_open_decode_graphs(&copy, AVSM_GRAPH_ANALOG, 16, 0); });
    EXPECT_EQ(r, 0);
    // The number of rows in instance 1's table; less the two HwlVc_Open calls it leaves the 13
    // lines expected next.
    EXPECT_EQ(calls().size(), 15u);
    EXPECT_EQ(avsmtest::failure_lines(out).size(), 13u) << "the two captures are not traced";
    for (const std::string& l : avsmtest::failure_lines(out)) {
      // rfind with position 0 can match only at the start of the string, so this is a prefix test.
      EXPECT_EQ(l.rfind("KOVA/TMW/AVSM/AVSMOpen:line ", 0), 0u) << l;
      EXPECT_NE(l.find("FAILED : code=0x77 "), std::string::npos) << l;
    }
    copy.digitalInstance = 0;
    steps::clear();
    out = avsmtest::printed([&] { r = avsm_open_decode_graphs(&copy, AVSM_GRAPH_DIGITAL, 8, 0); });
    EXPECT_EQ(r, 0);
    // The three are the DMX_OpenDescrambler rows of the digital table. The subtraction is
    // unsigned: with fewer than three calls it would wrap to a huge number, and the check would
    // still fail.
    EXPECT_EQ(avsmtest::failure_lines(out).size(), calls().size() - 3)
        << "the demultiplexer's three opens are not traced";
  });
}

}  // namespace
