// The audio post-processing on the host board with the kernel's chain:
// instances and messages, links and the speaker-headphone pair, start and
// stop, the effect parameters, and PCM through a speaker instance between
// two stream-interface buffers.
#include "tvapp/chiplib/audio/apr.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "hwaccess/hkd/apr/apr.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/audio/audio_testing.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"

// The stream interface's own source link (the tests' stand-in takes the
// I2S input's stand-in handles).
VYR_REAL_DECL(int, Si_SourceConnect, (void* si, uint32_t source, uint32_t point, uint32_t* element))
VYR_REAL_DECL(int, Si_SourceDisconnect, (void* si))

namespace {

using namespace audiotest;

// Gives the whole register of chip 0, so callers pick out the field. Shifts bind tighter than the
// mask in C++: reg(0x2768) >> 26 & 3 is bits 26 and 27.
uint32_t reg(uint32_t offset) { return VyrCore_ReadReg32(0, offset); }

// Stream buffers and video memory made through si() belong to the fixture, which releases them
// after each test. Post-processing and audio-processor handles do not, so a test that opens one
// has to disconnect and close it itself.
class PostProcessing : public AudioBoard {
 protected:
  // The order matters: the stream buffers are closed before the video memory appended to them is
  // freed, and the base class takes the board down last because both steps still call into it.
  void TearDown() override {
    for (HWL_HANDLE h : si_) HwlSi_Close(h);
    for (void* b : video_) VyrCore_VideoMemFree(0, b);
    AudioBoard::TearDown();
  }
  // The existed pointer is required, since a null one is refused with HWL_ERROR_NULL_POINTER, so a
  // local stands in when the caller has no interest in it.
  HWL_HANDLE open(uint32_t name, uint32_t sharing = HWL_MODE_SHARED, uint32_t* existed = nullptr) {
    HWL_HANDLE h = nullptr;
    uint32_t e = 9;
    EXPECT_EQ(HwlApr_Open(&h, context_, name, sharing, existed ? existed : &e), 0) << console();
    return h;
  }
  // Returns the live record inside the context's frame, not a copy: a test sees later changes
  // through it and can also force a state by writing to it.
  AprSharedRecord* record(uint32_t name) { return Apr_SharedRecord(context_->frame, name); }
  // A stream-interface buffer of `type` with one video-memory buffer of
  // `bytes`, started unless told not to (a buffer starts once connected);
  // its CPU address in *cpu.
  HWL_HANDLE si(uint32_t name, uint32_t type, uint32_t bytes = 0, uint8_t** cpu = nullptr, bool start = true) {
    HWL_HANDLE h = nullptr;
    uint32_t existed = 0;
    EXPECT_EQ(HwlSi_Open(&h, context_, name, HWL_MODE_SHARED, &existed, type), 0);
    si_.push_back(h);
    EXPECT_EQ(HwlSi_SetMemoryType(h, HWL_SI_MEMORY_VIDEO), 0);
    // With zero bytes the buffer has no memory behind it and is never started here, which is
    // enough for tests that make and break links.
    if (bytes) {
      uint32_t channel = 1, offset = 0;
      void* p = VyrCore_VideoMemAlloc(0, &channel, bytes, 128, &offset, 3);
      EXPECT_NE(p, nullptr);
      video_.push_back(p);
      std::memset(p, 0, bytes);
      if (cpu) *cpu = static_cast<uint8_t*>(p);
      // The descriptor takes the offset that the allocation returned, while the test reaches the
      // same memory through the CPU pointer.
      const HWL_SI_BUFFER_INFO b{offset, bytes, 1, 1, -1};
      EXPECT_EQ(HwlSi_AppendBuffer(h, 1, &b), 0);
      if (start) {
        EXPECT_EQ(HwlSi_Start(h), 0);
      }
    }
    return h;
  }
  // Registers, shared records and the kernel's instances refer to a stream buffer by index rather
  // than by handle, so comparing with them needs this conversion.
  static uint32_t index_of(HWL_HANDLE h) {
    uint32_t i = 0;
    EXPECT_EQ(Si_GetStreamBufferIndexFromHandle(h, &i), 0);
    return i;
  }

  std::vector<HWL_HANDLE> si_;
  std::vector<void*> video_;
};

// Follows one speaker instance from open to close and checks three views at each step: the
// returned status, the shared record and the kernel's own instance. Name 1 is the kernel's
// instance 0 and name 2 its instance 1, hence record(1) beside g_apr.inst[0].
TEST_F(PostProcessing, InstancesSendInitAndCloseAndStartNeedsBothLinks) {
  steps::clear();
  // Starts at 9, a value no open reports, so that the 0 expected below proves the call wrote it.
  uint32_t existed = 9;
  HWL_HANDLE spk = open(HWL_APR_INST_SPEAKER, HWL_MODE_SHARED, &existed);
  EXPECT_EQ(existed, 0u);
  EXPECT_EQ(sent_words(), (std::vector<uint32_t>{0x00600020}));
  EXPECT_NE(g_apr.aprInitialised & 1u, 0u) << "the kernel's instance 0";
  EXPECT_EQ(record(1)->sink_instance, -1);
  EXPECT_EQ(record(1)->tone[9], 400);
  EXPECT_EQ(record(1)->equaliser[5], kAprBandOff);
  HWL_HANDLE again = nullptr;
  // The speaker is already open as shared, so an exclusive open is refused and the handle stays
  // null. The three calls after it each spoil one argument: the name, the sharing mode, the
  // pointer.
  EXPECT_EQ(HwlApr_Open(&again, context_, 1, HWL_MODE_EXCLUSIVE, &existed), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(HwlApr_Open(&again, context_, 4, 0, &existed), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(HwlApr_Open(&again, context_, 1, 2, &existed), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(HwlApr_Open(&again, context_, 1, 0, nullptr), HWL_ERROR_NULL_POINTER);

  HWL_HANDLE src = si(60, HWL_SI_BUFFER_FIFO), dst = si(61, HWL_SI_BUFFER_READ);
  // A last argument of 1 makes the source link and 0 removes it. An instance has one source at a
  // time, so connecting the same buffer again is refused just like connecting another.
  ASSERT_EQ(Apr_Connect(spk, src, HWL_SI, 1), 0) << console();
  EXPECT_EQ(Apr_Connect(spk, src, HWL_SI, 1), HWL_ERROR_STILL_CONNECTED);
  EXPECT_EQ(Apr_Connect(spk, dst, HWL_SI, 1), HWL_ERROR_STILL_CONNECTED);
  EXPECT_EQ(record(1)->source_index, index_of(src));
  // Cleared here so that the empty list below shows that the refused start stopped before any
  // message to the kernel.
  steps::clear();
  EXPECT_EQ(HwlApr_Start(spk), HWL_ERROR_NOT_CONNECTED);
  EXPECT_TRUE(printed("HwlApr_Start: destination not connected\n"));
  EXPECT_TRUE(sent_words().empty());
  EXPECT_EQ(HwlApr_Connect(spk, HWL_SI, src), HWL_ERROR_INVALID_PARAMETER) << "a source buffer as sink";
  ASSERT_EQ(HwlApr_Connect(spk, HWL_SI, dst), 0);
  // One message has been sent since the clear, and after it the kernel's instance holds both ends.
  // The refused start and the refused sink added none.
  EXPECT_EQ(sent_words(), (std::vector<uint32_t>{0x80600101}));
  EXPECT_EQ(g_apr.inst[0].dstElement, index_of(dst));
  EXPECT_EQ(g_apr.inst[0].srcElement, index_of(src));

  // The kernel answers the mask of its started instances.
  steps::clear();
  ASSERT_EQ(HwlApr_Start(spk), 0) << console();
  EXPECT_EQ(sent_words(), (std::vector<uint32_t>{0x00600060}));
  // From here until the stop the links are frozen: a second start, removing the sink and removing
  // the source are all refused with the same status.
  EXPECT_EQ(record(1)->streaming, 1u);
  EXPECT_EQ(g_apr.inst[0].started, 1u);
  EXPECT_EQ(HwlApr_Start(spk), HWL_ERROR_STILL_STREAMING);
  EXPECT_EQ(HwlApr_Disconnect(spk, HWL_SI, dst), HWL_ERROR_STILL_STREAMING);
  EXPECT_EQ(Apr_Connect(spk, src, HWL_SI, 0), HWL_ERROR_STILL_STREAMING);
  ASSERT_EQ(HwlApr_Stop(spk), 0);
  EXPECT_EQ(g_apr.inst[0].started, 0u);
  EXPECT_EQ(HwlApr_Stop(spk), HWL_APR_ERROR_NOT_STREAMING);

  // A start the kernel refuses: 7, not streaming.
  const struct {
    // Each reply fails in its own way. 0x3000001 has bit 0, the speaker's, but higher bits as
    // well; 1 answers the headphone with the speaker's bit instead of bit 1; 0 names no started
    // instance.
    uint32_t name, reply;
  } refusals[] = {{1, 0x3000001}, {2, 1}, {1, 0}};
  // The headphone gets its own source and sink because a start without both links is refused
  // before the kernel is asked, and the scripted reply would then never be read.
  HWL_HANDLE hp = open(HWL_APR_INST_HEADPHONE);
  HWL_HANDLE src2 = si(62, HWL_SI_BUFFER_FIFO), dst2 = si(63, HWL_SI_BUFFER_READ);
  ASSERT_EQ(Apr_Connect(hp, src2, HWL_SI, 1), 0);
  ASSERT_EQ(HwlApr_Connect(hp, HWL_SI, dst2), 0);
  for (const auto& k : refusals) {
    HWL_HANDLE h = k.name == 1 ? spk : hp;
    // The reply is tied to the exact start word of this instance, so the word must be built from
    // the same name as the handle being started.
    script_reply(AprMessageWord(k.name, kAprMsgStart, 0, 0), k.reply);
    EXPECT_EQ(HwlApr_Start(h), HWL_ERROR_INVALID_PARAMETER) << k.name << " " << k.reply;
    EXPECT_EQ(record(k.name)->streaming, 0u);
  }
  // The links come off before the close. A removed sink reads -1 in the shared record, while a
  // removed source leaves element 0 in the kernel's instance.
  ASSERT_EQ(HwlApr_Disconnect(spk, HWL_SI, dst), 0);
  EXPECT_EQ(record(1)->sink_instance, -1);
  ASSERT_EQ(Apr_Connect(spk, src, HWL_SI, 0), 0);
  EXPECT_EQ(g_apr.inst[0].srcElement, 0u);

  steps::clear();
  ASSERT_EQ(HwlApr_Close(spk), 0);
  EXPECT_EQ(record(1)->name, 0u);
  EXPECT_EQ(sent_words(), (std::vector<uint32_t>{0x00600040}));
  EXPECT_EQ(g_apr.aprInitialised & 1u, 0u);
  // The handle is dead after the first close. The second prints two lines, one from the handle
  // lookup and one from the close itself.
  EXPECT_EQ(HwlApr_Close(spk), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(printed("AprGetContexts: Invalid handle\n"));
  EXPECT_TRUE(printed("HwlApr_Close: Invalid handle\n"));

  // A refused reservation leaves nothing open.
  refuse_requests(1);
  HWL_HANDLE h = nullptr;
  // The open fails after some of its work is done, so the checks that follow look at each thing it
  // has to take back: the handle, the open count, the name and the kernel's instance.
  EXPECT_EQ(HwlApr_Open(&h, context_, HWL_APR_INST_SPEAKER, HWL_MODE_EXCLUSIVE, &existed), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(record(1)->open_count, 0u);
  EXPECT_EQ(record(1)->name, 0u);
  EXPECT_EQ(g_apr.aprInitialised & 1u, 0u) << "the kernel's instance closed again";
  h = open(HWL_APR_INST_SPEAKER, HWL_MODE_SHARED, &existed);
  // A 0 here shows that the failed open left no trace which a later open would take for an
  // existing instance.
  EXPECT_EQ(existed, 0u);
  EXPECT_EQ(HwlApr_Close(h), 0);
  EXPECT_EQ(HwlApr_Disconnect(hp, HWL_SI, dst2), 0);
  EXPECT_EQ(Apr_Connect(hp, src2, HWL_SI, 0), 0);
  EXPECT_EQ(HwlApr_Close(hp), 0);
}

// Two instances that deliver to the same audio processor become a pair. The test follows the
// paired flags, the processor's channel mode and its register field as the headphone joins the
// speaker and leaves again.
TEST_F(PostProcessing, SpeakerAndHeadphoneOnOneProcessorRunItInFourChannels) {
  HWL_HANDLE ap = nullptr, ap_spdif = nullptr;
  ASSERT_EQ(HwlAp_Open(&ap, context_, HWL_AP_PRIMARY, 0, nullptr), 0);
  ASSERT_EQ(HwlAp_Open(&ap_spdif, context_, HWL_AP_SPDIF, 0, nullptr), 0);
  HWL_HANDLE spk = open(HWL_APR_INST_SPEAKER), hp = open(HWL_APR_INST_HEADPHONE), pre = open(HWL_APR_INST_PREPROC);
  EXPECT_EQ(HwlApr_Connect(hp, HWL_AP, ap_spdif), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlApr_Connect(pre, HWL_AP, ap), HWL_ERROR_INVALID_TYPE) << "pre-processing delivers to a buffer only";
  HWL_HANDLE src = si(64, HWL_SI_BUFFER_FIFO);
  ASSERT_EQ(Apr_Connect(spk, src, HWL_SI, 1), 0);
  ASSERT_EQ(HwlApr_Connect(spk, HWL_AP, ap), 0) << console();
  EXPECT_EQ(record(1)->paired, 0u);
  // Connecting the speaker to the processor also took up the processor's own stream input, so a
  // direct connection to it is now refused.
  EXPECT_EQ(ApSetConnect(ap, HWL_SI, 1), HWL_ERROR_STILL_CONNECTED) << "the source buffer feeds the processor";
  // The headphone takes its input from the same source buffer as the speaker; one source may feed
  // both instances.
  ASSERT_EQ(Apr_Connect(hp, src, HWL_SI, 1), 0);
  ASSERT_EQ(HwlApr_Connect(hp, HWL_AP, ap), 0) << console();
  EXPECT_EQ(record(1)->paired, 1u);
  EXPECT_EQ(record(2)->paired, 1u);
  uint32_t mode = 0;
  ASSERT_EQ(Ap_GetChannelMode(0, &mode), 0);
  EXPECT_EQ(mode, HWL_AP_FOUR_CHANNEL);
  // Bits 26 and 27 hold the channel mode as the chip sees it: 1 with four channels, and 0 with
  // two.
  EXPECT_EQ(reg(0x2768) >> 26 & 3, 1u);
  EXPECT_EQ(HwlApr_Start(spk), HWL_ERROR_INVALID_TYPE) << "four channels need a buffer as sink";
  // Removing either member ends the pair, so the speaker's flag clears although only the headphone
  // was disconnected.
  ASSERT_EQ(HwlApr_Disconnect(hp, HWL_AP, ap), 0);
  EXPECT_EQ(record(1)->paired, 0u);
  ASSERT_EQ(Ap_GetChannelMode(0, &mode), 0);
  EXPECT_EQ(mode, HWL_AP_TWO_CHANNEL);
  EXPECT_EQ(HwlApr_Disconnect(hp, HWL_AP, ap), HWL_ERROR_INVALID_TYPE) << "no sink recorded";
  ASSERT_EQ(Apr_Connect(hp, src, HWL_SI, 0), 0);
  ASSERT_EQ(HwlApr_Disconnect(spk, HWL_AP, ap), 0);
  ASSERT_EQ(Apr_Connect(spk, src, HWL_SI, 0), 0);
  for (HWL_HANDLE h : {spk, hp, pre}) EXPECT_EQ(HwlApr_Close(h), 0);
  EXPECT_EQ(HwlAp_Close(ap), 0);
  EXPECT_EQ(HwlAp_Close(ap_spdif), 0);
}

// Each effect setter is tested for the same rule: a record that is out of range or that the kernel
// did not take must leave the kept parameters and the enabled mask as they were.
TEST_F(PostProcessing, EffectsAreCheckedSentAndKeptOnlyOnceTheKernelTookThem) {
  HWL_HANDLE spk = open(HWL_APR_INST_SPEAKER), hp = open(HWL_APR_INST_HEADPHONE);
  // The same request fails differently on the two instances: the speaker has an equaliser that
  // lacks parameters so far, whereas the headphone has none to enable.
  EXPECT_EQ(HwlApr_SetEnabled(spk, kAprEqualiser), HWL_ERROR_NOT_INITIALIZED) << "before its parameters";
  EXPECT_EQ(HwlApr_SetEnabled(hp, kAprEqualiser), HWL_ERROR_INVALID_PARAMETER);

  // The equaliser: a band that is off passes whatever it holds.
  int32_t eq[kAprEqualiserWords] = {1, 2, 5000, 10, 20, 6, -99, 999, 999, 6, 0, 0, 0, 6, 0, 0, 0, 6, 0, 0, 0, -3};
  // Word 0 enables, then come five bands of four words, each led by its kind, and one last word.
  // The second band has kind 6, off, so its -99, 999 and 999 pass; the first is on and held to its
  // range, where 5000 passes and 5001 does not.
  ASSERT_EQ(HwlApr_SetEqualizer(spk, eq), 0);
  EXPECT_EQ(record(1)->enabled, kAprEqualiser);
  EXPECT_EQ(g_apr.inst[0].processingFlags & APR_PEQ, APR_PEQ);
  eq[2] = 5001;
  EXPECT_EQ(HwlApr_SetEqualizer(spk, eq), HWL_ERROR_INVALID_PARAMETER);
  int32_t back[kAprEqualiserWords] = {};
  ASSERT_EQ(HwlApr_GetEqualizer(spk, back), 0);
  EXPECT_EQ(back[2], 5000) << "the refused record is not kept";
  EXPECT_EQ(HwlApr_SetEqualizer(hp, eq), HWL_APR_ERROR_INVALID_INSTANCE);
  EXPECT_EQ(HwlApr_SetEnabled(spk, 0), 0);
  EXPECT_EQ(record(1)->equaliser[0], 0) << "the enable word follows the mask";

  // Tone and loudness: each pair takes its left value; words 2-3 are
  // treble, 4-5 bass.
  int32_t tlv[kAprTlvWords] = {1, 0, 3, 20, 2, 2, 1, 0, -6};
  // The right value of a pair is checked although it is not used: 20 in word 3 gets the record
  // refused. With -4 it is accepted and then reads back as 3, the left value.
  EXPECT_EQ(HwlApr_SetTLV(spk, tlv), HWL_ERROR_INVALID_PARAMETER);
  tlv[3] = -4;
  ASSERT_EQ(HwlApr_SetTLV(spk, tlv), 0);
  int32_t got[kAprTlvWords] = {};
  ASSERT_EQ(HwlApr_GetTLV(spk, got), 0);
  EXPECT_EQ((std::vector<int32_t>(got, got + 9)), (std::vector<int32_t>{1, 0, 3, 3, 2, 2, 1, 1, -6}));
  EXPECT_EQ(g_apr.inst[0].tone.treble, 3);
  EXPECT_EQ(g_apr.inst[0].tone.bass, 2);
  EXPECT_EQ(record(1)->enabled, kAprTone);
  // A send that fails keeps what the kernel has.
  steps::answer_once("FwHki_Send", HWL_ERROR_CORE_DRIVER);
  const int32_t other[kAprTlvWords] = {0, 1, 9, 9, 9, 9, 0, 0, 0};
  EXPECT_EQ(HwlApr_SetTLV(spk, other), HWL_ERROR_CORE_DRIVER);
  ASSERT_EQ(HwlApr_GetTLV(spk, got), 0);
  EXPECT_EQ(got[2], 3);
  EXPECT_EQ(record(1)->enabled, kAprTone);

  // Cut-offs before any tone settings wait for them.
  HWL_HANDLE fresh = hp;
  // The headphone has had no tone settings in this test, which is the condition for cut-offs to be
  // stored without a message.
  steps::clear();
  ASSERT_EQ(HwlApr_SetToneCutoffFreq(fresh, 100, 10000), 0);
  EXPECT_TRUE(sent_words().empty());
  // A bass cut-off of 200 is refused, and the read below still gives 100, so a refused pair does
  // not disturb the stored one.
  EXPECT_EQ(HwlApr_SetToneCutoffFreq(fresh, 200, 10000), HWL_ERROR_INVALID_PARAMETER);
  int32_t bass = 0, treble = 0;
  ASSERT_EQ(HwlApr_GetToneCutoffFreq(fresh, &bass, &treble), 0);
  EXPECT_EQ(bass, 100);
  EXPECT_EQ(treble, 10000);
  const int32_t virt[kAprVirtualiserWords] = {1, 2, 1, 0, 0, 3, 0};
  EXPECT_EQ(HwlApr_SetSrsVirtualization(hp, virt), HWL_APR_ERROR_INVALID_INSTANCE);
  EXPECT_TRUE(sent_words().empty());

  // The subwoofer: a failed send keeps the enabled bit and the processor's
  // mode; a streaming speaker in two channels refuses it.
  const int32_t sub[kAprSubwooferWords] = {1, 2, 0x7FFFFFFF, 0x7FFFFFFF};
  // The register is checked as well as the mask, because enabling the subwoofer switches the
  // processor to four channels: the field must still be 0 after the failure and become 1 once the
  // send succeeds.
  steps::answer_once("FwHki_Send", HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(HwlApr_SetSubwoofer(spk, sub), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(record(1)->enabled & kAprSubwoofer, 0u);
  EXPECT_EQ(reg(0x2768) >> 26 & 3, 0u);
  ASSERT_EQ(HwlApr_SetSubwoofer(spk, sub), 0);
  EXPECT_EQ(record(1)->enabled & kAprSubwoofer, kAprSubwoofer);
  EXPECT_EQ(reg(0x2768) >> 26 & 3, 1u);
  const int32_t sub_off[kAprSubwooferWords] = {0, 2, 0, 0};
  ASSERT_EQ(HwlApr_SetSubwoofer(spk, sub_off), 0);
  EXPECT_EQ(reg(0x2768) >> 26 & 3, 0u);
  // The flag is set by hand because this speaker has no links and a real start would be refused.
  // It goes back to 0 below so that the remaining calls see a stopped instance.
  record(1)->streaming = 1;
  EXPECT_EQ(HwlApr_SetSubwoofer(spk, sub), HWL_APR_ERROR_NOT_FOUR_CHANNEL);
  EXPECT_EQ(HwlApr_SetEnabled(spk, kAprSubwoofer), HWL_APR_ERROR_NOT_FOUR_CHANNEL);
  EXPECT_EQ(record(1)->enabled & kAprSubwoofer, 0u);
  record(1)->streaming = 0;

  // Range tables of the others.
  const int32_t norm_bad[kAprNormalisationWords] = {1, -20, 4, 10, 100, 0};
  const int32_t norm[kAprNormalisationWords] = {1, -20, 4, 10, 100, -1};
  EXPECT_EQ(HwlApr_SetNormalization(hp, norm_bad), HWL_ERROR_INVALID_PARAMETER);
  ASSERT_EQ(HwlApr_SetNormalization(hp, norm), 0);
  EXPECT_EQ(g_apr.inst[1].processingFlags & APR_AGC, APR_AGC);
  const int32_t tv_bad[kAprTruVolumeWords] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0};
  EXPECT_EQ(HwlApr_SetSrsTruVolume(spk, tv_bad), HWL_ERROR_INVALID_PARAMETER);
  const int32_t def_bad[kAprDefinitionWords] = {1, 0, -1, 0, 0};
  EXPECT_EQ(HwlApr_SetSrsDefinition(spk, def_bad), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(printed("This is the wrong param \n"));
  EXPECT_EQ(HwlApr_SetTLV(spk, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlApr_GetSubwoofer(spk, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_TRUE(printed("HwlApr_GetSubwoofer: Invalid pointer\n"));
  EXPECT_EQ(HwlApr_Close(spk), 0);
  EXPECT_EQ(HwlApr_Close(hp), 0);
}

// ---- PCM through a speaker instance between two stream buffers ------------------------------------

constexpr uint32_t kFrames = 38 * 256;        // whole 256-frame blocks of the kernel's chain
// A 16-bit stereo frame takes 4 bytes, so 9728 frames are 38912 bytes and the sink holds 77824.
// Silence fills the first quarter, 19456 bytes, and the sound ends at 58368, inside the buffer.
constexpr uint32_t kSinkBytes = 8 * kFrames;  // twice the frames: the sound and the silence before it
// At 48 kHz the window holds 10 periods of 100 Hz and 1000 of 10 kHz. Because both are whole
// numbers, one tone adds nothing to the other's measured amplitude.
constexpr uint32_t kWindow = 4800;            // 100 ms: whole periods of 100 Hz and of 10 kHz
// 9728 - 256 - 4800 = 4672: the window skips the first 4672 frames, where the filters settle, and
// ends one block before the last frame.
constexpr uint32_t kSettled = kFrames - 256 - kWindow;

// The amplitude of `hz` in the left channel over the window.
double amplitude(const std::vector<int16_t>& pcm, double hz) {
  // Correlates the samples with a cosine and a sine, so the result does not depend on the phase. A
  // sine of 3000 sums to 3000 * 4800 / 2, and the final factor 2 / 4800 turns that back into 3000.
  double re = 0, im = 0;
  for (uint32_t n = 0; n < kWindow; ++n) {
    const double x = pcm[2 * (kSettled + n)], w = 2 * M_PI * hz * (kSettled + n) / 48000.0;
    re += x * std::cos(w);
    im += x * std::sin(w);
  }
  return 2 * std::hypot(re, im) / kWindow;
}

// Leaves the speaker instance linked but not started, so that a test can set its effects first and
// then start it.
class SpeakerChain : public PostProcessing {
 protected:
  void SetUp() override {
    PostProcessing::SetUp();
    // The I2S input writes 16-bit stereo into the source buffer; the
    // outputs run at 48 kHz.
    // The I2S input writes into the source buffer, which the secondary
    // processor reads and the speaker instance takes its PCM from; the
    // speaker writes into the sink buffer that the primary processor reads.
    src_ = si(80, HWL_SI_BUFFER_FIFO, 8 * kFrames, nullptr, false);  // room to spare: a full ring reads empty
    dst_ = si(81, HWL_SI_BUFFER_READ, kSinkBytes, &out_, false);
    uint32_t element = 0;
    // The real link is needed here since real samples pass through this buffer. The register check
    // then confirms that the input is bound to this buffer's index.
    ASSERT_EQ(VYR_REAL(Si_SourceConnect)(src_, HWL_I2SI, 2, &element), 0) << console();
    ASSERT_EQ(reg(0x3504) >> 24 & 0x7F, index_of(src_)) << "the I2S input writes into the source buffer";
    VyrCore_WriteReg32(0, 0x2648, 1u << 20);  // 16-bit
    // Changes the five bits 12 to 16 to 1 and keeps the rest of the register.
    VyrCore_WriteReg32(0, 0x25D4, (reg(0x25D4) & ~(0x1Fu << 12)) | 1u << 12);
    spk_ = open(HWL_APR_INST_SPEAKER);
    ASSERT_EQ(HwlAp_Open(&ap_, context_, HWL_AP_PRIMARY, HWL_MODE_SHARED, nullptr), 0);
    ASSERT_EQ(HwlAp_Open(&ap3_, context_, HWL_AP_SECONDARY, HWL_MODE_SHARED, nullptr), 0);
    ASSERT_EQ(HwlSi_Connect(src_, HWL_AP, ap3_, HWL_AP_SECONDARY), 0) << console();
    ASSERT_EQ(HwlSi_Connect(src_, HWL_APR, spk_, 0), 0) << console();
    ASSERT_EQ(HwlSi_Connect(dst_, HWL_AP, ap_, HWL_AP_PRIMARY), 0) << console();
    ASSERT_EQ(HwlApr_Connect(spk_, HWL_SI, dst_), 0) << console();
    // Both buffers were created unstarted and start here, after their links exist, because a
    // buffer can start only once it is connected.
    ASSERT_EQ(HwlSi_Start(src_), 0) << console();
    ASSERT_EQ(HwlSi_Start(dst_), 0) << console();
  }
  // Runs even when an assertion ended SetUp early, so each handle is tested first and the results
  // are ignored: some of these steps may have nothing to undo.
  void TearDown() override {
    if (src_) VYR_REAL(Si_SourceDisconnect)(src_);
    if (spk_) {
      // The stop comes first because the links of a streaming instance cannot be removed, and the
      // close comes after both links are gone.
      HwlApr_Stop(spk_);
      HwlApr_Disconnect(spk_, HWL_SI, dst_);
      HwlSi_Disconnect(src_, HWL_APR, spk_);
      HwlApr_Close(spk_);
    }
    if (ap_) {
      HwlSi_Disconnect(dst_, HWL_AP, ap_);
      HwlAp_Close(ap_);
    }
    if (ap3_) {
      HwlSi_Disconnect(src_, HWL_AP, ap3_);
      HwlAp_Close(ap3_);
    }
    // The base class closes src_ and dst_, which si() put on its list, and so they must still be
    // open during the steps above.
    PostProcessing::TearDown();
  }
  // Plays `pcm` through the instance: what reached the sink buffer. Its
  // buffer is appended valid, so its reader streams from its start on, and
  // nothing moves it here: the post-processing writes silence from the
  // reader's place, a quarter of the buffer, and the sound after it.
  std::vector<int16_t> play(const std::vector<int16_t>& pcm) {
    // The count is in bytes, two for each sample. A full input is 38912 bytes and fills half of
    // the source ring.
    uint32_t raise[4] = {};
    EXPECT_EQ(chip::strmif::write_client(index_of(src_), pcm.data(), static_cast<uint32_t>(2 * pcm.size()), raise),
              2 * pcm.size());
    for (int pass = 0; pass < 16; ++pass) {
      // The object lives for one pass, so its constructor and destructor enclose every call of the
      // tasklet.
      HkCpu cpu;
      HKIAPR_PostProcessTasklet(0);  // the tasklet the firmware's scheduler runs
    }
    std::vector<int16_t> out(pcm.size());
    std::memcpy(out.data(), out_ + kSinkBytes / 4, 2 * out.size());
    return out;
  }

  HWL_HANDLE src_ = nullptr, dst_ = nullptr, spk_ = nullptr, ap_ = nullptr, ap3_ = nullptr;
  uint8_t* out_ = nullptr;
};

TEST_F(SpeakerChain, WithEveryEffectOffTheInputPassesBitIdentical) {
  ASSERT_EQ(HwlApr_Start(spk_), 0) << console();
  ASSERT_EQ(record(1)->enabled, 0u);
  std::vector<int16_t> pcm(2 * kFrames);
  // The factor 7919 is odd, so no value repeats within 65536 samples: -32755, -24836 and so on. A
  // dropped, shifted or swapped sample therefore shows up in the comparison.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 7919 + 13) % 65536 - 32768);
  EXPECT_EQ(play(pcm), pcm);
}

TEST_F(SpeakerChain, RaisedTrebleLiftsATenKilohertzToneAndLeavesAHundredHertzTone) {
  const int32_t tlv[kAprTlvWords] = {1, 0, 12, 12, 0, 0, 0, 0, 0};  // tone on, treble +12
  ASSERT_EQ(HwlApr_SetTLV(spk_, tlv), 0);
  ASSERT_EQ(HwlApr_Start(spk_), 0) << console();
  std::vector<int16_t> in(2 * kFrames);
  for (uint32_t n = 0; n < kFrames; ++n) {
    // The two tones peak at 6000 together. Even if the treble grew fourfold, 12000 + 3000 = 15000
    // still fits in 16 bits, so clipping cannot distort the measurement.
    const double x = 3000 * std::sin(2 * M_PI * 100 * n / 48000.0) + 3000 * std::sin(2 * M_PI * 10000 * n / 48000.0);
    in[2 * n] = in[2 * n + 1] = static_cast<int16_t>(std::lround(x));
  }
  const std::vector<int16_t> out = play(in);
  // Output is compared with the measured input, not with the nominal 3000, which cancels the
  // rounding to whole samples.
  EXPECT_GT(amplitude(out, 10000) / amplitude(in, 10000), 2.0) << "10 kHz gains";
  EXPECT_NEAR(amplitude(out, 100) / amplitude(in, 100), 1.0, 0.1) << "100 Hz does not";
}

}  // namespace
