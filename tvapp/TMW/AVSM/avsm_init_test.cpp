// The stream manager's start-up and shut-down on the real chip library,
// demultiplexer and board control of a host machine, each scenario in a
// child of its own: the rate parameter and the FIFO size, the pool and the
// named FIFOs in video memory (and their refusals), the instances' checks,
// the first initialisation's build of the module (record, output graphs,
// genlock, monitor threads at priority 40, board events 2 and 16), the
// four handles of the engine's start-up, the failure line, and the
// termination's order with its second close that does nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

using avsmtest::calls;
using avsmtest::count;
using avsmtest::Expect;
using avsmtest::expect_in_order;
using avsmtest::kAny;
using avsmtest::word;

// 32 MB, the size of the first allocation. Together with four FIFOs of 65536 bytes and sixteen
// blocks of 512 it gives the total the memory test expects at offset 0: 33554432 + 262144 + 8192 =
// 33824768 bytes.
constexpr uint32_t kPool = 0x2000000;
// A successful reservation makes 5 + 16 = 21 allocations: index 0 is the pool, 1 to 4 are the
// FIFOs, and 5 to 20 are these blocks. The index arithmetic in the tests below rests on that
// order.
constexpr uint32_t kAprBlocks = 16;

// The words of a video-memory allocation as recorded: chip, channel
// pointer, size, alignment, offset pointer, flags.
struct Alloc {
  // Word 2 is the size, word 3 the alignment and word 5 the flags. The chip word is checked
  // separately from the raw calls, and the two pointers are left out.
  uint32_t size, alignment, flags;
};
// Reads the call log as it stands, in call order and with failed calls included, so the result
// covers just what was recorded since the log was last cleared.
std::vector<Alloc> allocations() {
  std::vector<Alloc> out;
  for (const avsmtest::Call& c : calls({"VyrCore_VideoMemAlloc"})) out.push_back({c.words[2], c.words[3], c.words[5]});
  return out;
}

// The instances as the engine's streaming agent initialises them: its
// digital instances first, then the analogue ones, with the source
// profile's resources.
struct Instance {
  // The instance number, which comes back in the second byte of the handle: code 2 gives (2 << 8)
  // | 7 = 0x207.
  int32_t code;
  AvsmDigitalResource digital;
  AvsmAnalogResource analog;
};
// The order is part of the result: the codes come out as 0, 2, 1, 3, and the start-up test
// compares its handles in that same order. Swapping the two loops would break that test although
// each instance would still initialise.
std::vector<Instance> engine_instances() {
  std::vector<Instance> out;
  for (uint32_t i = 0; i < 2; ++i) {
    const AvsmDigitalInstance d = avsm_digital_instances(i);
    // The resource of the other kind is left as an empty record, not a null pointer, so initialize
    // can pass the addresses of both for either kind of instance.
    out.push_back({d.code, {d.resource}, {}});
  }
  for (uint32_t i = 0; i < 2; ++i) {
    const AvsmAnalogInstance a = avsm_analog_instances(i);
    out.push_back({a.code, {}, {a.resource, a.word2}});
  }
  return out;
}

// A failed initialisation is reported with EXPECT, which does not stop the test. The caller then
// carries on with 0 unless the entry wrote a handle, so tests that depend on the module also check
// gpAVSM or the handle's value.
uint32_t initialize(const Instance& i) {
  uint32_t handle = 0;
  EXPECT_EQ(AVSM_Initialize(i.code, &i.digital, &i.analog, &handle), 0) << "instance " << i.code;
  return handle;
}

// Looks the code up among the engine's instances, so a test naming an instance by number gets the
// same resources as the engine's start-up. An unknown code marks the test as failed and yields 0.
uint32_t initialize(int32_t code) {
  for (const Instance& i : engine_instances()) {
    if (i.code == code) return initialize(i);
  }
  ADD_FAILURE() << "no instance " << code;
  return 0;
}

// The scenarios on this fixture run their bodies through in_child because they change process-wide
// state such as gpAVSM, g_avsmMemoryInfo and the monitor records, and several of them start from a
// process where no module exists yet.
class AvsmStart : public avsmtest::Board {};

// ---- The rate parameter ----------------------------------------------------------------------------

TEST(AvsmRate, TheFifoSizeFollowsThePresentationTimeOffset) {
  // The expected sizes follow 65536 + offset * 65536 / 90000, with the fraction dropped. Offset
  // 45000 gives 65536 + 32768 = 98304, and 900000 gives 65536 + 655360 = 720896. Offset 1 would
  // add about 0.73 of a byte and so stays at 65536, which tells truncation from rounding.
  struct Case {
    uint32_t offset;
    uint32_t fifo;
  };
  for (const Case c : {Case{0, 65536}, Case{90000, 131072}, Case{45000, 98304}, Case{1, 65536}, Case{900000, 720896}}) {
    EXPECT_EQ(AVSM_SetRateParameter(c.offset), 0);
    EXPECT_EQ(g_avsmRateParameter, c.offset);
    EXPECT_EQ(g_avsmFifoSize, c.fifo) << "offset " << c.offset;
  }
  // This test runs in the test process itself and not in a child, so the last offset, 900000,
  // would otherwise stay in the globals for whatever runs after it.
  AVSM_SetRateParameter(0);
}

// ---- The memory pool and the FIFOs ---------------------------------------------------------------------

TEST_F(AvsmStart, TheMemoryPoolAndTheNamedFifosLieInVideoMemory) {
  in_child([] {
    avsmtest::Watch watch;
    // The offset has to be set before the memory is reserved, because the FIFO sizes are taken
    // from it at that moment.
    AVSM_SetRateParameter(0);
    ASSERT_EQ(AVSM_InitMemory(1), 0);
    const std::vector<Alloc> a = allocations();
    // ASSERT and not EXPECT, since the lines below index the vector up to its last element and a
    // short one would be read past its end.
    ASSERT_EQ(a.size(), 5 + kAprBlocks);
    EXPECT_EQ(a[0].size, kPool);
    EXPECT_EQ(a[0].alignment, 0x4000u) << "16 KB aligned";
    EXPECT_EQ(a[0].flags, 1u);
    for (size_t i = 1; i < a.size(); ++i) {
      EXPECT_EQ(a[i].size, i <= 4 ? 65536u : 512u) << "allocation " << i;
      EXPECT_EQ(a[i].alignment, 128u);
      EXPECT_EQ(a[i].flags, 0x10021u);
    }
    for (const avsmtest::Call& c : calls({"VyrCore_VideoMemAlloc"})) EXPECT_EQ(c.words[0], 0u) << "chip 0";

    const std::vector<avsmtest::NamedBlock> names = avsmtest::video_memory_names();
    // Six names for twenty-one blocks: the last one falls on index 5, the first of the sixteen
    // 512-byte blocks, so the whole second APR output goes by the name of its first block.
    const std::vector<std::string> expected = {"AVSM Memory Pool",  "ADC Input Fifo",     "APR Input Fifo",
                                               "S/PDIF Input Fifo", "APR output Fifo #1", "APR output Fifo #2"};
    ASSERT_EQ(names.size(), 5 + kAprBlocks);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(names[i].name, expected[i]);
    for (size_t i = expected.size(); i < names.size(); ++i) EXPECT_EQ(names[i].name, "") << "block " << i;

    const AVSM_MEMORY_INFO& t = g_avsmMemoryInfo;
    EXPECT_EQ(t.initialised, 1u);
    EXPECT_EQ(t.vdcFrameBufferOffset0, 0u);
    const AVSM_FIFO* fifos[] = {&t.adcInput, &t.aprInput, &t.spdifInput, &t.aprOutput1};
    // The table's FIFO i is allocation i + 1, because the pool takes index 0. The address is
    // compared with the named block and the offset is checked for the 128-byte alignment that was
    // asked for.
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(fifos[i]->size, 65536u);
      EXPECT_EQ(fifos[i]->offset % 128, 0u);
      EXPECT_EQ(word(fifos[i]->address), names[i + 1].address) << expected[i + 1];
    }
    // Block i of the second APR output is allocation 5 + i, so i = 0 reads index 5 and i = 15
    // reads index 20, the last one.
    for (uint32_t i = 0; i < kAprBlocks; ++i) {
      EXPECT_EQ(t.aprOutput2.size[i], 512u);
      EXPECT_EQ(word(t.aprOutput2.address[i]), names[5 + i].address);
    }
    // The chip library is opened for the allocations and closed again.
    const std::vector<std::string> n = avsmtest::names();
    ASSERT_FALSE(n.empty());
    EXPECT_EQ(n.front(), "Hwl_Open");
    EXPECT_EQ(n.back(), "HwlClose");
    // The pool is split into the two regions; region 1 starts at its offset.
    EXPECT_EQ(g_avsmRegions.base1 % 0x4000, 0u);
    // 0xD80000 is 13.5 MB, which leaves 18.5 MB of the 32 MB pool from the second base to its end.
    // It is also a multiple of 0x4000 (864 times), so the second region keeps the pool's 16 KB
    // alignment.
    EXPECT_EQ(g_avsmRegions.base2, g_avsmRegions.base1 + 0xD80000);
    auto* aperture = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
    // The region bases are offsets into the video-memory aperture and not pointers. Adding base1
    // to the aperture's virtual address must land on the very address the pool was named at.
    EXPECT_EQ(word(aperture + g_avsmRegions.base1), names[0].address);
    EXPECT_EQ(g_avsmVideoMemTotal, kPool + 4 * 65536 + kAprBlocks * 512);

    // The log still holds the calls of the first reservation. It is cleared here so that the empty
    // log checked below speaks for the second call alone: it answers before opening the chip
    // library.
    steps::clear();
    avsmtest::reset();
    EXPECT_EQ(AVSM_InitMemory(1), AVSM_ERROR_ALREADY_DONE);
    EXPECT_TRUE(calls().empty()) << "the table is left alone";
  });
}

TEST_F(AvsmStart, AnOffsetOf90000DoublesTheFifos) {
  in_child([] {
    avsmtest::Watch watch;
    // At 90000 the formula gives 65536 + 65536 = 131072. Three of the four FIFOs follow it, while
    // the S/PDIF input keeps 65536 whatever the offset, both in the allocation and in the table.
    AVSM_SetRateParameter(90000);
    ASSERT_EQ(AVSM_InitMemory(1), 0);
    const std::vector<Alloc> a = allocations();
    ASSERT_EQ(a.size(), 5 + kAprBlocks);
    EXPECT_EQ(a[1].size, 131072u) << "ADC input";
    EXPECT_EQ(a[2].size, 131072u) << "APR input";
    EXPECT_EQ(a[3].size, 65536u) << "S/PDIF input";
    EXPECT_EQ(a[4].size, 131072u) << "APR output 1";
    EXPECT_EQ(g_avsmMemoryInfo.spdifInput.size, 65536u) << "never more than was allocated";
  });
}

TEST_F(AvsmStart, APoolThatCannotBeAllocatedAnswers6AndTakesNoFifo) {
  in_child([] {
    avsmtest::Watch watch;
    // The injected result 0 stands for a null allocation and hits one call only, which is why the
    // second AVSM_InitMemory at the end of this test can succeed.
    avsmtest::fail("VyrCore_VideoMemAlloc", 0);
    int32_t r = 0;
    const std::string out = avsmtest::printed([&] { r = AVSM_InitMemory(1); });
    EXPECT_EQ(r, AVSM_ERROR_NO_VIDEO_MEMORY);
    EXPECT_NE(out.find("Failure to ALLOC main pool"), std::string::npos) << out;
    EXPECT_EQ(count("VyrCore_VideoMemAlloc"), 1u) << "no FIFO";
    EXPECT_EQ(count("VyrCore_VideoMemSetName"), 0u);
    EXPECT_EQ(avsmtest::names().back(), "HwlClose") << "the chip handle is closed all the same";
    EXPECT_EQ(g_avsmMemoryInfo.initialised, 0u);
    // The retry works because a failed reservation leaves initialised at 0. Had it been set before
    // the pool was obtained, this call would answer AVSM_ERROR_ALREADY_DONE with no memory behind
    // it.
    EXPECT_EQ(AVSM_InitMemory(1), 0) << "a later call tries again";
  });
}

TEST_F(AvsmStart, AFifoThatCannotBeAllocatedEndsTheSequenceWith6) {
  in_child([] {
    avsmtest::Watch watch;
    // Two allocations pass and the third, the APR input FIFO, fails. The sequence stops right
    // there, so exactly three calls are recorded.
    avsmtest::fail("VyrCore_VideoMemAlloc", 0, 1, 2);  // the pool and the ADC FIFO come
    EXPECT_EQ(AVSM_InitMemory(1), AVSM_ERROR_NO_VIDEO_MEMORY);
    EXPECT_EQ(count("VyrCore_VideoMemAlloc"), 3u);
    EXPECT_EQ(count("VyrCore_VideoMemFree"), 0u) << "what was allocated stays allocated";
    EXPECT_EQ(g_avsmMemoryInfo.initialised, 0u);
    // After a partial failure the table already holds the addresses obtained so far. A set address
    // therefore does not mean that the memory is ready; only the initialised word tells that.
    EXPECT_NE(g_avsmMemoryInfo.adcInput.address, nullptr);
  });
}

// ---- Initialisation -------------------------------------------------------------------------------------

TEST_F(AvsmStart, AnInstanceOutOfRangeOrANullHandleBuildsNothing) {
  in_child([] {
    avsmtest::Watch watch;
    // A recognisable starting value: finding 0x55 again after the four refusals shows that the
    // entry writes the handle on none of them.
    uint32_t handle = 0x55;
    const AvsmDigitalResource d{8};
    EXPECT_EQ(AVSM_Initialize(4, &d, nullptr, &handle), AVSM_ERROR_INSTANCE);
    EXPECT_EQ(AVSM_Initialize(-1, &d, nullptr, &handle), AVSM_ERROR_INSTANCE);
    EXPECT_EQ(AVSM_Initialize(0, &d, nullptr, nullptr), AVSM_ERROR_BAD_HANDLE);
    // Both arguments are wrong here, the instance above 3 and the handle-out null. The answer
    // shows which check comes first, so swapping the two checks in the entry would change the
    // result.
    EXPECT_EQ(AVSM_Initialize(4, &d, nullptr, nullptr), AVSM_ERROR_BAD_HANDLE) << "the handle-out first";
    EXPECT_EQ(handle, 0x55u);
    EXPECT_EQ(gpAVSM, nullptr);
    EXPECT_TRUE(calls().empty());
  });
}

TEST_F(AvsmStart, AModuleRecordThatCannotBeAllocatedAnswers13) {
  in_child([] {
    avsmtest::Watch watch;
    avsmtest::fail("VyrCore_MemAlloc", 0);
    uint32_t handle = 0;
    const AvsmDigitalResource d{8};
    EXPECT_EQ(AVSM_Initialize(0, &d, nullptr, &handle), AVSM_ERROR_NO_RECORD);
    EXPECT_EQ(gpAVSM, nullptr);
    // The record's allocation is the first thing the initialisation asks for, ahead of opening the
    // chip, so this failure leaves nothing behind to be undone.
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].name, "VyrCore_MemAlloc");
    EXPECT_EQ(calls()[0].words[0], sizeof(AVSM_MODULE));
    // gpAVSM was left null, and that is what makes the next call start the build from the
    // beginning.
    EXPECT_EQ(AVSM_Initialize(0, &d, nullptr, &handle), 0) << "the next call builds the module";
    EXPECT_EQ(handle, 7u);
  });
}

TEST_F(AvsmStart, TheFirstInitialisationBuildsTheModule) {
  in_child([] {
    avsmtest::Watch watch;
    ASSERT_EQ(AVSM_InitMemory(1), 0);
    // Reserving the memory opens and closes the chip library too. With those calls dropped, the
    // Hwl_Open expected below can only be the module's own.
    steps::clear();
    const uint32_t h = initialize(0);
    EXPECT_EQ(h, 7u);
    ASSERT_NE(gpAVSM, nullptr);
    AVSM_MODULE& m = *gpAVSM;
    // References into the module record and not copies, so the handles compared below are those
    // the initialisation left there.
    const AVSM_VIDEO_OUTPUT_GRAPH& primary = m.videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
    const AVSM_VIDEO_OUTPUT_GRAPH& pip = m.videoOutput[AVSM_VIDEOOUTPUT_PIP].graph;
    const AVSM_AUDIO_OUTPUT_GRAPH& tv = m.audioOutput[AUDIOOUTPUT_TV].graph;
    const AVSM_AUDIO_OUTPUT_GRAPH& line = m.audioOutput[AUDIOOUTPUT_LINEOUT].graph;
    const int64_t chip = word(m.globalContext.chipHandle);
    expect_in_order(calls(),
                    {
                        {"VyrCore_MemAlloc", {sizeof(AVSM_MODULE)}},
                        {"Hwl_Open", {0}},
                        {"VyrCore_MutexCreate", {0}},
                        {"BCM_GetOutputConfig", {BCM_DEST_MAIN_VIDEO | BCM_DEST_AUDIO_I2S_0 | BCM_DEST_AUDIO_SPDIF}},
                        {"bcm_hdmitx_SendOutputFormat"},
                        {"HwlDisp_Open", {word(&primary.hVideodisplay), chip, 1, 0}},
                        {"HwlIc_CmEnable", {word(primary.hIC), 1}},
                    });
    // Each monitor gets its mutex and its event before its thread is created, so the thread finds
    // both when it starts. An entry listed without words, such as BCM_GetNumOutputs, checks the
    // call's place in the order and says nothing about its arguments.
    expect_in_order(
        calls(),
        {
            {"HwlOvl_Connect", {word(primary.hLb), HWL_IC, word(primary.hIC)}},
            {"HwlIc_Connect", {word(primary.hIC), HWL_DISP, word(primary.hVideodisplay)}},
            {"HwlDisp_GenlockingEx",
             {word(primary.hVideodisplay), HWL_OVL, word(primary.hVideooverlay), 2, word(&DisplayGenLockCallback)}},
            {"HwlOvl_SetDstWindow", {word(primary.hVideooverlay), word(&primary.config.videoSizePosition), 0}},
            {"HwlIc_PcSetPicture", {word(primary.hIC)}},
            {"HwlIc_PcSetPicture", {word(pip.hIC)}},
            {"HwlOvl_Bind", {word(primary.hVideooverlay), word(pip.hVideooverlay)}},
            {"HwlOvl_LBOpen", {word(primary.hVideooverlay), word(&primary.hLb)}},
            {"Hwl_AudioContainerOpen", {chip, AVSM_PRIMARY_AUDIO_CONTAINER, word(&m.audioContainer[0]), 0, 256}},
            {"HwlAm_Connect", {word(tv.hAudioMixer), HWL_I2SO, word(tv.hI2so)}},
            {"HwlAm_Connect", {word(tv.hAudioMixer), HWL_I2SO, word(tv.hI2soTert)}},
            {"HwlAm_Connect", {word(line.hAudioMixer), HWL_I2SO, word(line.hI2so)}},
            {"BCM_SubscribeEvent", {2, word(&avsm_dbg_command), 7}},
            {"BCM_GetNumOutputs"},
            {"VyrCore_MutexCreate", {0}},
            {"VyrCore_EventCreate", {0, 0}},
            {"VyrCore_TaskCreate", {word(&avsm_thread), word(&g_avsmMonitor[0]), 0x400000}},
            {"VyrCore_MutexCreate", {0}},
            {"VyrCore_EventCreate", {0, 0}},
            {"VyrCore_TaskCreate", {word(&avsm_thread), word(&g_avsmMonitor[1]), 0x400000}},
            {"BCM_SubscribeEvent", {16, word(&avsm_hdmi_info_event), 0}},
            {"Ace_NullHook", {255, 7}},
            {"DMX_Open", {0, word(&m.dmxHandle), 1, 2, 1}},
            {"HwlVdc_Open", {kAny, chip, 8, 0}},
            {"HwlIc_CmEnable", {word(primary.hIC), 1}},
        });
    // The record.
    EXPECT_EQ(m.globalContext.chipHandle, HwlProcessContextTable[0]) << "the process's chip context";
    EXPECT_NE(m.mutex, 0u);
    // -1 marks a path that no instance uses. 0 could not serve for this, since it is a valid
    // instance number.
    EXPECT_EQ(m.pathInstance[0], -1);
    EXPECT_EQ(m.pathInstance[1], -1);
    EXPECT_EQ(m.videoMemoryInfo, &g_avsmMemoryInfo);
    EXPECT_EQ(m.moduleOutputMode, 2u);
    EXPECT_EQ(m.lastHandle, 7u);
    EXPECT_EQ(m.digitalInstance, 0u);
    // The instance holds a pointer to the module's one demultiplexer word, not a copy of the
    // handle, so every digital instance sees the value written there last.
    EXPECT_EQ(m.instanceContext[0].graph.digital.demux, &m.dmxHandle);
    BcmOutputConfig board{};
    // The same three destinations as in the module's own call in the list above. With any other
    // set of destinations the byte-for-byte comparison would have no reason to hold.
    BCM_GetOutputConfig(BCM_DEST_MAIN_VIDEO | BCM_DEST_AUDIO_I2S_0 | BCM_DEST_AUDIO_SPDIF, &board);
    EXPECT_EQ(std::memcmp(&m.OutputConfig, &board, sizeof board), 0) << "board control's output configuration";
    // The monitor records: their threads run at priority 40 and wait.
    for (uint32_t i = 0; i < AVSM_MONITORS; ++i) {
      const AVSM_MONITOR& r = g_avsmMonitor[i];
      EXPECT_EQ(r.index, i);
      EXPECT_NE(r.mutex, 0u);
      EXPECT_NE(r.event, 0u);
      EXPECT_EQ(r.monitorState, 0u);
      // ASSERT, because the thread is handed to the priority query in the next lines.
      ASSERT_NE(r.thread, nullptr);
      int priority = 0;
      EXPECT_EQ(VyrCore_HostTaskPriority(r.thread, &priority), 0);
      EXPECT_EQ(priority, 40);
    }
    EXPECT_EQ(steps::count("avsm_monitor_pass"), 0u) << "no start has signalled a monitor";
    // Board events 2 and 16 reach the stream manager's handlers: a console
    // command takes its line (another line stays), and an HDMI sound record
    // for the path of an HDMI instance waits there for the engine.
    char other_text[] = "avsm help";
    // The length passed leaves out the terminating zero: 9 for this text, 6 for the next. Both are
    // writable arrays and not literals, because the handler takes a line by setting its first
    // character to 0.
    bcm_event_Disptach(BCM_EVENT_USER_TEXT, other_text, sizeof other_text - 1);
    EXPECT_STREQ(other_text, "avsm help");
    char line_text[] = "pvct 5";
    bcm_event_Disptach(BCM_EVENT_USER_TEXT, line_text, sizeof line_text - 1);
    EXPECT_EQ(line_text[0], 0) << "taken";
    EXPECT_EQ(avsm_dbg_vct_trace(), 5u);
    avsmtest::initialise(1);
    // Instance 1 is made to look like an HDMI source in use. The event below carries 6, the
    // videoPathArg set here, and pathInstance[0] names instance 1, so the sound record must end up
    // in pathState[0].
    AVSM_INSTANCE_CONTEXT& hdmi = gpAVSM->instanceContext[1];
    hdmi.InputConfig.InputKind = BCM_INPUT_KIND_HDMI;
    hdmi.videoPathArg = 6;
    hdmi.transactionId = 9;
    gpAVSM->pathInstance[0] = 1;
    AudioSignalInfo sound{};
    sound.SamplingFrequency = 48000;
    const BcmHdmiFormatEvent info{0, 6, 0, nullptr, &sound};
    bcm_event_Disptach(BCM_EVENT_HDMI_INFOFRAME, &info, sizeof info);
    // Only the waiting bit is compared, so the test holds whatever other path flags are set. The
    // frequency then shows that the record itself was stored with the flag.
    EXPECT_EQ(gpAVSM->pathState[0].flags & AVSM_PATH_AUDIO_WAITING, AVSM_PATH_AUDIO_WAITING);
    EXPECT_EQ(gpAVSM->pathState[0].audioInfo.SamplingFrequency, 48000u);
  });
}

// The engine's start-up as tvapp's main job runs it: the source agent
// gives the board's rate word and has the memory reserved, the streaming
// agent initialises its instances.
TEST_F(AvsmStart, TheEnginesStartUpGivesTheFourHandles) {
  in_child([] {
    avsmtest::Watch watch;
    BcmOutputConfig output{};
    BCM_GetOutputConfig(BCM_DEST_AUDIO_I2S_0, &output);
    std::string out = avsmtest::printed([&] {
      // Both calls run inside the capture so that a line about a failed allocation would end up in
      // the text searched below.
      AVSM_SetRateParameter(output.Audio[0]);
      EXPECT_EQ(AVSM_InitMemory(1), 0);
    });
    EXPECT_EQ(out.find("Failure to ALLOC"), std::string::npos) << out;
    EXPECT_EQ(g_avsmMemoryInfo.initialised, 1u);
    std::vector<uint32_t> handles;
    for (const Instance& i : engine_instances()) handles.push_back(initialize(i));
    // The handles follow the codes 0, 2, 1, 3: (0 << 8) | 7 = 7, then 0x207, 0x107 and 0x307. The
    // module's last digital and analogue instances are therefore 2 and 3.
    EXPECT_EQ(handles, (std::vector<uint32_t>{7, 0x207, 0x107, 0x307}));
    ASSERT_NE(gpAVSM, nullptr);
    EXPECT_EQ(gpAVSM->lastHandle, 0x307u);
    EXPECT_EQ(gpAVSM->digitalInstance, 2u);
    EXPECT_EQ(gpAVSM->analogInstance, 3u);
    for (uint32_t i = 0; i < AVSM_INSTANCES; ++i) {
      const AVSM_INSTANCE_CONTEXT& c = gpAVSM->instanceContext[i];
      // The context is found by instance number and not by the order of initialisation: index 1
      // holds 0x107 although it was initialised third.
      EXPECT_EQ(c.handle, (i << 8) | 7u);
      EXPECT_EQ(c.instance, i);
      EXPECT_EQ(c.graphType, i % 2 ? 1u : 2u);
      EXPECT_EQ(c.streamState, 5u);
      EXPECT_EQ(c.videoOutputCount, 3u);
      EXPECT_EQ(c.audioOutputCount, 2u);
      EXPECT_EQ(c.connectedInputType, 2u);
      EXPECT_EQ(c.connectedGraphType, 2u);
      EXPECT_EQ(c.spdifEnabled, 0u);
      EXPECT_EQ(c.graph.digital.videoDecode, nullptr) << "no working copy before a sink connects";
    }
    // One module: one record, one chip handle, two monitor threads; the
    // demultiplexer opened by each digital instance into the one word.
    EXPECT_EQ(count("VyrCore_TaskCreate"), 2u);
    EXPECT_EQ(count("BCM_SubscribeEvent"), 2u);
    const std::vector<avsmtest::Call> dmx = calls({"DMX_Open"});
    ASSERT_EQ(dmx.size(), 2u);
    // Word 1 is the pointer the demultiplexer handle is written through. It is the same for both
    // digital instances, so the second open writes over the word of the first.
    for (const avsmtest::Call& c : dmx) EXPECT_EQ(c.words[1], word(&gpAVSM->dmxHandle));
  });
}

TEST_F(AvsmStart, AFailingChipCallPrintsOneLineAndTheSequenceGoesOn) {
  in_child([] {
    avsmtest::Watch watch;
    avsmtest::fail("HwlIc_CmEnable", 0x1234);
    avsmtest::fail("HwlDisp_SetMode", 0x99);  // the VCR display's mode, the first set
    uint32_t handle = 0;
    const std::string out = avsmtest::printed([&] { handle = initialize(0); });
    EXPECT_EQ(handle, 7u) << "the entry's result is not changed";
    std::vector<std::string> cm, mode;
    // The lines are sorted by the call they name, so failure lines of other calls would not
    // disturb the two counts.
    for (const std::string& l : avsmtest::failure_lines(out)) {
      if (l.find("HwlIc_CmEnable") != std::string::npos) cm.push_back(l);
      if (l.find("HwlDisp_SetMode") != std::string::npos) mode.push_back(l);
    }
    ASSERT_EQ(cm.size(), 1u) << out;
    // The whole line has to match, its trailing space included. The source line number may be any
    // number, but the text between the brackets is the call as written in the source, so renaming
    // an argument there means changing the pattern here.
    EXPECT_TRUE(std::regex_match(cm[0], std::regex("KOVA/TMW/AVSM/AVSM:line [0-9]+ HwlIc_CmEnable\\(gpAVSM->"
                                                   "videoOutput\\[AVSM_VIDEOOUTPUT_PRIMARY\\]\\.graph\\.hIC, TRUE\\) "
                                                   "FAILED : code=0x1234 ")))
        << cm[0];
    ASSERT_EQ(mode.size(), 1u) << out;
    EXPECT_TRUE(std::regex_match(mode[0], std::regex("KOVA/TMW/AVSM/AVSMInit:line [0-9]+ HwlDisp_SetMode\\(graph->"
                                                     "hVideodisplay, graph->config\\.videoResolution\\) "
                                                     "FAILED : code=0x99 ")))
        << mode[0];
    // The VCR display's settings go on after its failed mode.
    const AVSM_VIDEO_OUTPUT_GRAPH& vcr = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_VCR].graph;
    // The list starts with the refused call itself, which is recorded like any other, and the
    // three calls after it show that the settings are not cut short.
    expect_in_order(calls(), {{"HwlDisp_SetMode", {word(vcr.hVideodisplay), 54}},
                              {"HwlDisp_SetEnable", {word(vcr.hVideodisplay), 0}},
                              {"HwlDisp_SetOutput", {word(vcr.hVideodisplay), 16}},
                              {"HwlDisp_SetAspectRatio", {word(vcr.hVideodisplay), 2}}});
  });
}

// ---- Termination ---------------------------------------------------------------------------------------

TEST_F(AvsmStart, TerminateRefusesAHandleOfAnotherModuleBeforeTheMutex) {
  in_child([] {
    avsmtest::Watch watch;
    // 7 is the handle instance 0 will get later, but without a module record even a well-formed
    // handle is refused.
    EXPECT_EQ(AVSM_Terminate(7), AVSM_ERROR_BAD_HANDLE) << "no module yet";
    initialize(0);
    steps::clear();
    // The first two have the low byte 5 and not 7. The last two have the right low byte but name
    // instances 4 and 255, above the highest, 3.
    for (const uint32_t h : {0x5u, 0x105u, 0x0407u, 0xFF07u}) EXPECT_EQ(AVSM_Terminate(h), AVSM_ERROR_BAD_HANDLE) << h;
    EXPECT_TRUE(calls().empty()) << "no lock and no chip call";
  });
}

TEST_F(AvsmStart, TheChipsLastCloseEndsTheMonitorThreads) {
  in_child([] {
    ASSERT_EQ(AVSM_InitMemory(1), 0);
    initialize(0);
    uint32_t outputs = 0;
    BCM_GetNumOutputs(&outputs);
    ASSERT_GT(outputs, 0u);
    // One monitor thread per board output, but no more than there are monitor records, hence the
    // smaller of the two numbers.
    EXPECT_EQ(VyrCore_HostTaskCount(avsm_thread), static_cast<int>(outputs < AVSM_MONITORS ? outputs : AVSM_MONITORS));
    // The module lives on, its threads waiting on the chip's events: the
    // process's last close of the chip (the engine never ends the module)
    // ends them before the device goes.
    while (HwlProcessContextTable[0]) ASSERT_EQ(HwlClose(HwlProcessContextTable[0]), 0);
    // Checked straight after the last close, without waiting: the close must not return before the
    // threads have ended.
    EXPECT_EQ(VyrCore_HostTaskCount(avsm_thread), 0);
    for (const AVSM_MONITOR& r : g_avsmMonitor) EXPECT_EQ(r.thread, nullptr);
    EXPECT_NE(gpAVSM, nullptr) << "the module record stays";
  });
}

TEST_F(AvsmStart, TerminateClosesInOrderAndASecondCloseDoesNothing) {
  in_child([] {
    avsmtest::Watch watch;
    ASSERT_EQ(AVSM_InitMemory(1), 0);
    initialize(0);
    AVSM_MODULE& m = *gpAVSM;
    // What the closes address (they clear some of these words).
    const AVSM_VIDEO_OUTPUT_GRAPH primary = m.videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
    const AVSM_VIDEO_OUTPUT_GRAPH pip = m.videoOutput[AVSM_VIDEOOUTPUT_PIP].graph;
    const AVSM_VIDEO_OUTPUT_GRAPH vcr = m.videoOutput[AVSM_VIDEOOUTPUT_VCR].graph;
    const AVSM_AUDIO_OUTPUT_GRAPH tv = m.audioOutput[AUDIOOUTPUT_TV].graph;
    const AVSM_AUDIO_OUTPUT_GRAPH line = m.audioOutput[AUDIOOUTPUT_LINEOUT].graph;
    const AVSM_DIGITAL_VIDEO_DECODE video = m.digitalVideoDecode[0];
    const AVSM_DIGITAL_AUDIO_DECODE audio = m.digitalAudioDecode[0];
    const int64_t spdif = word(m.spdifOutput.graph.hSpdif);
    const int64_t container = word(m.audioContainer[0]);
    const int64_t chip = word(m.globalContext.chipHandle);
    // Worked out before the termination, as the free is expected to receive the pool's virtual
    // address, which is the aperture's base plus the first region's offset.
    const void* pool = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1)) + g_avsmRegions.base1;
    // Instance 0 recorded as shown in all three windows: the main and VCR
    // sinks are disconnected, the PIP sink is left.
    for (AVSM_VIDEO_OUTPUT& out : m.videoOutput) {
      // The connection is only written into the record; no sink is connected through the module's
      // entries. All three windows name instance 0, so the difference seen afterwards comes from
      // the termination alone.
      out.connected = 1;
      out.connectedInstance = 0;
    }
    // Its TV sound is connected: the sound sinks' disconnection unwires it from the TV mixer.
    avsmtest::connect_sound(0, false);
    avsmtest::connect_playback(0, false, false);
    steps::clear();
    EXPECT_EQ(AVSM_Terminate(7), 0);
    // Links are undone before the units at their ends are closed, the primary's line buffer goes
    // before the overlay it was opened on, and the chip handle goes last because the units were
    // opened on it. m.dmxHandle is read from the live record after the termination, so the
    // comparison needs the termination to leave that word unchanged.
    expect_in_order(calls(), {
                                 {"HwlSi_Disconnect", {word(video.hSi), HWL_VDC, word(video.hVdc)}},
                                 {"HwlStc_Disconnect", {word(video.hSTC), HWL_VDC, word(video.hVdc)}},
                                 {"HwlAm_Disconnect", {word(tv.hAudioMixer), HWL_I2SO, word(tv.hI2so)}},
                                 {"HwlAm_Disconnect", {word(tv.hAudioMixer), HWL_I2SO, word(tv.hI2soTert)}},
                                 {"HwlAm_Disconnect", {word(line.hAudioMixer), HWL_I2SO, word(line.hI2so)}},
                                 {"HwlAp_Disconnect", {word(audio.hAp), HWL_AM, word(tv.hAudioMixer)}},
                                 {"HwlDisp_Close", {word(primary.hVideodisplay)}},
                                 {"HwlOvl_LBSetBuffer", {word(primary.hLb)}},
                                 {"HwlOvl_LBClose", {word(primary.hLb)}},
                                 {"HwlIc_Close", {word(primary.hIC)}},
                                 {"HwlOvl_Close", {word(primary.hVideooverlay)}},
                                 {"HwlDisp_Close", {word(pip.hVideodisplay)}},
                                 {"HwlIc_Close", {word(pip.hIC)}},
                                 {"HwlOvl_Close", {word(pip.hVideooverlay)}},
                                 {"HwlDisp_Close", {word(vcr.hVideodisplay)}},
                                 {"HwlOvl_Close", {word(vcr.hVideooverlay)}},
                                 {"HwlAm_Close", {word(tv.hAudioMixer)}},
                                 {"HwlI2SO_Close", {word(tv.hI2so)}},
                                 {"HwlI2SO_Close", {word(tv.hI2soTert)}},
                                 {"HwlAp_Close", {word(line.hAp)}},
                                 {"HwlAm_Close", {word(line.hAudioMixer)}},
                                 {"HwlI2SO_Close", {word(line.hI2so)}},
                                 {"HwlSPDIF_Close", {spdif}},
                                 {"HwlVdc_Close", {word(video.hVdc)}},
                                 {"HwlSi_Close", {word(video.hSi)}},
                                 {"DMX_ClosePidFilters", {m.dmxHandle, word(video.pcrPidFilter)}},
                                 {"DMX_ClosePidFilters", {m.dmxHandle, word(video.videoPidFilter)}},
                                 {"HwlStc_Close", {word(video.hSTC)}},
                                 {"HwlAp_Close", {word(audio.hAp)}},
                                 {"HwlAdc_Close", {word(audio.hAdc)}},
                                 {"DMX_ClosePidFilters", {m.dmxHandle, word(audio.audioPidFilter)}},
                                 {"HwlStc_Close", {word(audio.hSTC)}},
                                 {"Hwl_AudioContainerClose", {container}},
                                 {"DMX_Close", {m.dmxHandle}},
                                 {"VyrCore_VideoMemFree", {0, word(pool)}},
                                 {"HwlClose", {chip}},
                             });
    // The VCR output has no image correction; the PIP sink is left connected.
    EXPECT_EQ(count("HwlIc_Close"), 2u);
    EXPECT_EQ(m.videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].connectedInstance, -1);
    EXPECT_EQ(m.videoOutput[AVSM_VIDEOOUTPUT_VCR].connectedInstance, -1);
    EXPECT_EQ(m.videoOutput[AVSM_VIDEOOUTPUT_PIP].connectedInstance, 0) << "the PIP sink is left connected";
    EXPECT_EQ(m.videoOutput[0].graph.LbOptions.enable, 0u) << "the line buffer is switched off before its close";
    // Back at the value it has before any reservation, so the table no longer claims memory whose
    // pool has been freed.
    EXPECT_EQ(g_avsmMemoryInfo.initialised, 0u);
    EXPECT_EQ(m.globalContext.chipHandle, nullptr);
    // Because the record stays, the second AVSM_Terminate(7) below passes the handle check and
    // walks the sequence again, where without a module it would answer AVSM_ERROR_BAD_HANDLE.
    EXPECT_EQ(gpAVSM, &m) << "the module record stays";

    steps::clear();
    const std::string out = avsmtest::printed([] { EXPECT_EQ(AVSM_Terminate(7), 0); });
    // HwlClose is left out of this list on purpose: the chip handle is null by now, and closing it
    // is reported as one failure line while the entry still answers 0. That line spells the call
    // Hwl_Close, unlike the recorded name.
    for (const char* closed : {"HwlDisp_Close", "HwlIc_Close", "HwlOvl_Close", "HwlOvl_LBClose", "HwlAm_Close",
                               "HwlI2SO_Close", "HwlSPDIF_Close", "HwlVdc_Close", "HwlAdc_Close", "HwlAp_Close",
                               "Hwl_AudioContainerClose", "VyrCore_VideoMemFree"}) {
      EXPECT_EQ(count(closed), 0u) << closed << " a second time";
    }
    EXPECT_NE(out.find("Hwl_Close(gpAVSM->globalContext.chipHandle) FAILED"), std::string::npos) << out;
  });
}

}  // namespace
