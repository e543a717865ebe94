// The stream manager's start-up and shut-down entries: the rate parameter,
// the memory pool and FIFOs in video memory, the instances' initialisation
// (the first one builds the whole module: its record, the output graphs
// with their settings and wiring, display genlock, the monitor threads
// and the board-event subscriptions) and their termination.
#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/ace/ace_os.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/periphery/disp_notify.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/ic/hwl_ic_tuning.h"
#include "tvapp/chiplib/ic/ic_state.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_state.h"
#include "tvapp/chiplib/audio/am.h"

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSM";

constexpr uint32_t kChip = 0;
// Must stay equal to AVSM_VIDEO_MEMORY_BYTES in the header, because AVSM_GetVideoMemory hands out
// the whole pool at that size.
constexpr uint32_t kPoolBytes = 0x2000000;   // 32 MB
constexpr uint32_t kPoolAlignment = 0x4000;  // 16 KB
constexpr uint32_t kPoolFlags = 1;
constexpr uint32_t kFifoAlignment = 128;
constexpr uint32_t kFifoFlags = 0x10021;
// Fixed at 64 KB: unlike the ADC and APR FIFOs, the S/PDIF input does not grow with the rate
// parameter.
constexpr uint32_t kSpdifFifoBytes = 65536;
constexpr uint32_t kVideoMemoryChannel = 18;
// Needed only at release, where the pool's offset is turned back into a CPU address.
constexpr uint32_t kVideoMemoryAperture = 1;
// The outputs main video, audio I2S 0 and S/PDIF.
constexpr uint32_t kOutputConfigMask = BCM_DEST_MAIN_VIDEO | BCM_DEST_AUDIO_I2S_0 | BCM_DEST_AUDIO_SPDIF;
constexpr uint32_t kDbgCookie = 7;
constexpr uint32_t kModuleHookFlag = 255;

// One FIFO of the memory table from the counting allocator: false when it failed.
bool alloc_fifo(AVSM_FIFO* fifo, uint32_t size, const char* name) {
  // The record is written only after the allocation succeeds, so a failure leaves the FIFO's
  // address as it was and free_fifo still sees the truth.
  uint32_t offset = 0;
  void* address = avsm_video_mem_alloc(size, kFifoAlignment, kFifoFlags, &offset, name);
  if (!address) return false;
  fifo->size = size;
  fifo->offset = offset;
  fifo->address = address;
  return true;
}

// Skips a FIFO without an address and resets the whole record afterwards, so a second call on the
// same FIFO frees nothing.
void free_fifo(AVSM_FIFO* fifo) {
  if (fifo->address) VyrCore_VideoMemFree(kChip, fifo->address);
  *fifo = AVSM_FIFO{};
}

// The instance context as every initialisation leaves it.
void init_instance(AVSM_INSTANCE_CONTEXT* ctx, uint32_t instance) {
  // Runs on each AVSM_Initialize, so initialising an instance again drops its PIDs, stream state
  // and graph copy. It must run before anything is stored in the graph, which is zeroed here; the
  // output counts go in after that for the same reason.
  const uint32_t kind = avsm_graph_of(instance);
  ctx->frameReports = 0;
  ctx->fieldReports = 0;
  ctx->captureReportWord = 0;
  ctx->streamState = AVSM_STREAM_INITIALISED;
  ctx->audioPid = 0;
  ctx->videoPid = 0;
  ctx->pcrPid = 0;
  ctx->audioType = 0;
  ctx->graphType = kind;
  ctx->handle = avsm_handle_of(instance);
  ctx->instance = instance;
  ctx->videoOutputCount = AVSM_VIDEOOUTPUTS;
  ctx->audioOutputCount = AVSM_AUDIOOUTPUTS;
  // An analogue instance starts with these tuner and digital values too; graphType, not
  // connectedGraphType, tells which kind the instance itself is.
  ctx->connectedInputType = BCM_INPUT_KIND_TUNER;
  ctx->connectedGraphType = AVSM_GRAPH_DIGITAL;
  ctx->spdifEnabled = 0;
  ctx->spdifMode = 0;
  // The graph: no working copy yet.
  std::memset(&ctx->graph, 0, sizeof ctx->graph);
  if (kind == AVSM_GRAPH_DIGITAL) {
    ctx->graph.digital.videoDisplayCount = AVSM_VIDEOOUTPUTS;
    ctx->graph.digital.audioPlaybackCount = AVSM_AUDIOOUTPUTS;
  } else {
    ctx->graph.analog.videoDisplayCount = AVSM_VIDEOOUTPUTS;
    ctx->graph.analog.audioPlaybackCount = AVSM_AUDIOOUTPUTS;
  }
}

// The first initialisation: the module record and everything it owns.
int32_t build_module() {
  // Runs while gpAVSM is null, under AVSM_Initialize. The order matters: the record, the chip
  // handle, the opened output graphs, their wiring, and last the threads and subscriptions that
  // work on all of it.
  auto* avsm = static_cast<AVSM_MODULE*>(VyrCore_MemAlloc(sizeof(AVSM_MODULE)));
  if (!avsm) return AVSM_ERROR_NO_RECORD;
  std::memset(avsm, 0, sizeof *avsm);
  // Published before the rest is built because the steps below write through gpAVSM.
  gpAVSM = avsm;

  HwlProcessContext* chipHandle = nullptr;
  AVSM_TRY_AS("Hwl_Open(chip, &chipHandle)", Hwl_Open(kChip, &chipHandle));
  gpAVSM->globalContext.chipHandle = chipHandle;
  gpAVSM->mutex = VyrCore_MutexCreate(0);
  // Instance codes start at 0, so the zeroed record would name instance 0 on both paths; -1 lies
  // outside the range of codes.
  gpAVSM->pathInstance[0] = -1;
  gpAVSM->pathInstance[1] = -1;
  // A pointer to the global table, not a copy: the record sees the FIFOs whether AVSM_InitMemory
  // ran before or runs later, and sees them cleared after a release.
  gpAVSM->videoMemoryInfo = &g_avsmMemoryInfo;
  gpAVSM->moduleOutputMode = 2;

  BCM_GetOutputConfig(kOutputConfigMask, &gpAVSM->OutputConfig);
  bcm_hdmitx_SendOutputFormat();

  // The record was zeroed at allocation, so the display, overlay and mixer handles used further
  // down are valid only from here on.
  avsm_open_output_graphs(gpAVSM);
  avsm_init_outputs(gpAVSM);
  AVSM_VIDEO_OUTPUT_GRAPH* primary = &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
  avsm_connect_video_display(primary);

  // Cleared after avsm_init_outputs, so the destination window programmed below uses 0 whatever
  // the initialisation put there.
  primary->config.preserveAspectRatio = 0;
  AVSM_TRY(HwlDisp_GenlockingEx(primary->hVideodisplay, HWL_OVL, primary->hVideooverlay, HWL_DISP_GENLOCK_CLOCK_PULL,
                                DisplayGenLockCallback));
  AVSM_TRY(HwlOvl_SetDstWindow(primary->hVideooverlay, &primary->config.videoSizePosition,
                               primary->config.preserveAspectRatio));

  // The pictures' mute colour: black, on the primary and then the PIP correction.
  HWL_IC_PC_COLOR_VALUES black{};
  // The braces above zero every colour value, which is what makes the background black; only the
  // control to change has to be named.
  black.ePictureControl = HWL_IC_PC_BACKGROUND_COLOR;
  AVSM_TRY(HwlIc_PcSetPicture(gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hIC, &black));
  AVSM_TRY(HwlIc_PcSetPicture(gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph.hIC, &black));

  AVSM_TRY(HwlOvl_Bind(gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hVideooverlay,
                       gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph.hVideooverlay));

  gpAVSM->pipOutputState = 0;
  avsm_open_primary_line_buffer(primary);
  avsm_open_audio_container(gpAVSM);

  AVSM_AUDIO_OUTPUT_GRAPH* tv = &gpAVSM->audioOutput[AUDIOOUTPUT_TV].graph;
  avsm_connect_audio_playback(tv);
  // This I2S link is made apart from the TV playback wiring, so AVSM_Terminate has to undo it with
  // its own HwlAm_Disconnect.
  AVSM_TRY(HwlAm_Connect(tv->hAudioMixer, HWL_I2SO, tv->hI2soTert));
  avsm_connect_audio_playback(&gpAVSM->audioOutput[AUDIOOUTPUT_LINEOUT].graph);

  // The context is the number 7 carried in a pointer, not an address, so the handler must not
  // dereference it.
  BCM_SubscribeEvent(BCM_EVENT_USER_TEXT, avsm_dbg_command, reinterpret_cast<void*>(uintptr_t{kDbgCookie}));

  // Starts at 0 so that no monitor is started if the count is not filled in; the clamp below keeps
  // the loop inside g_avsmMonitor.
  uint32_t outputs = 0;
  BCM_GetNumOutputs(&outputs);
  if (outputs > AVSM_MONITORS) outputs = AVSM_MONITORS;
  for (uint32_t i = 0; i < outputs; ++i) {
    AVSM_MONITOR* monitor = &g_avsmMonitor[i];
    *monitor = AVSM_MONITOR{};
    // The index, mutex and event must be in place before the task is created, since the thread
    // receives this record and may run at once. The record lives in a global array, so the pointer
    // stays valid after this function returns.
    monitor->index = i;
    monitor->mutex = VyrCore_MutexCreate(0);
    monitor->event = VyrCore_EventCreate(0, 0);
    monitor->monitorState = 0;
    monitor->thread = VyrCore_TaskCreate(avsm_thread, monitor, AVSM_MONITOR_PRIORITY);
    // Hooked only when the thread exists, so the stop hook is not registered for a monitor with
    // nothing to stop.
    if (monitor->thread) Hwl_AddStopHook(chipHandle, avsm_monitor_stop_hook, monitor);
  }

  BCM_SubscribeEvent(BCM_EVENT_HDMI_INFOFRAME, avsm_hdmi_info_event, nullptr);
  Ace_NullHook(kModuleHookFlag, AVSM_MODULE_ID);
  return AVSM_SUCCESS;
}

}  // namespace

// ---- The module's globals ----------------------------------------------------------------------

AVSM_MODULE* gpAVSM = nullptr;
// The rate as last given, kept unconverted beside the FIFO size derived from it.
uint32_t g_avsmRateParameter = 0;
// 65536 is also what AVSM_SetRateParameter computes for rate 0, so memory created without a rate
// gets the same size.
uint32_t g_avsmFifoSize = 65536;
uint32_t g_avsmVideoMemTotal = 0;
AVSM_MEMORY_INFO g_avsmMemoryInfo;
AVSM_MONITOR g_avsmMonitor[AVSM_MONITORS];

// The code is printed as unsigned hexadecimal, so a negative one appears in two's complement: -1
// prints as 0xFFFFFFFF.
void avsm_report_failure(const char* file, int line, const char* call, int32_t code) {
  tmw_console("%s:line %d %s FAILED : code=0x%X \n", file, line, call, static_cast<unsigned>(code));
}

// ---- Memory ------------------------------------------------------------------------------------------

void* avsm_video_mem_alloc(uint32_t size, uint32_t alignment, uint32_t flags, uint32_t* offset, const char* name) {
  // A local copy, because the allocator takes the channel by pointer.
  uint32_t channel = kVideoMemoryChannel;
  uint32_t at = 0;
  void* block = VyrCore_VideoMemAlloc(kChip, &channel, size, alignment, &at, flags);
  if (!block) return nullptr;
  VyrCore_VideoMemSetName(block, name);
  // Adds up the sizes asked for, without alignment padding, and only for blocks that were
  // obtained; the frees in AVSM_ReleaseMemory do not lower it.
  g_avsmVideoMemTotal += size;
  if (offset) *offset = at;
  return block;
}

// Must come before AVSM_InitMemory, which reads the FIFO size once; a later call changes the
// number but not FIFOs that already exist. The size is 65536 * (1 + rate / 90000), so one second's
// worth of 90 kHz ticks doubles it.
int32_t AVSM_SetRateParameter(uint32_t rate) {
  g_avsmRateParameter = rate;
  // A float holds 24 significant bits, so rates above 16777216 may be rounded here.
  const float offset = static_cast<float>(rate);
  double factor = static_cast<double>(offset);
  factor /= 90000.0;
  factor += 1.0;
  factor *= 65536.0;
  // The fraction is cut off: rate 45000 gives 1.5 * 65536 = 98304, and rate 9000 gives 72089.6,
  // stored as 72089. Even the largest 32-bit rate gives about 3.13 billion, which still fits.
  g_avsmFifoSize = static_cast<uint32_t>(factor);
  return AVSM_SUCCESS;
}

int32_t AVSM_InitMemory(uint32_t) {
  AVSM_MEMORY_INFO* table = &g_avsmMemoryInfo;
  // The flag is set only after every allocation has succeeded and cleared by AVSM_ReleaseMemory,
  // so memory can be created again after a release.
  if (table->initialised == 1) return AVSM_ERROR_ALREADY_DONE;
  HwlProcessContext* chipHandle = nullptr;
  AVSM_TRY_AS("Hwl_Open(chip, &chipHandle)", Hwl_Open(kChip, &chipHandle));

  int32_t result = AVSM_SUCCESS;
  uint32_t pool = 0;
  if (!avsm_video_mem_alloc(kPoolBytes, kPoolAlignment, kPoolFlags, &pool, "AVSM Memory Pool")) {
    tmw_console("Failure to ALLOC main pool\n");
    result = AVSM_ERROR_NO_VIDEO_MEMORY;
  } else {
    // Takes the pool's offset in video memory, not its CPU address; the address is not kept, and
    // AVSM_ReleaseMemory rebuilds it from avsm_vmem_base.
    avsm_vmem_init(pool);
    const uint32_t fifo = g_avsmFifoSize;
    // The chain stops at the first failure, so the FIFOs after it are not attempted and the block
    // loop below does not run.
    bool ok = alloc_fifo(&table->adcInput, fifo, "ADC Input Fifo") &&
              alloc_fifo(&table->aprInput, fifo, "APR Input Fifo") &&
              alloc_fifo(&table->spdifInput, kSpdifFifoBytes, "S/PDIF Input Fifo") &&
              alloc_fifo(&table->aprOutput1, fifo, "APR output Fifo #1");
    // APR output FIFO #2 is made of separate blocks, each with its own address and offset, so
    // nothing may treat it as one contiguous range. Only the first block carries the name.
    for (uint32_t i = 0; ok && i < AVSM_APR_FIFO2_BLOCKS; ++i) {
      uint32_t offset = 0;
      void* block = avsm_video_mem_alloc(AVSM_APR_FIFO2_BLOCK_BYTES, kFifoAlignment, kFifoFlags, &offset,
                                         i == 0 ? "APR output Fifo #2" : nullptr);
      if (!block) {
        ok = false;
        break;
      }
      table->aprOutput2.address[i] = block;
      table->aprOutput2.size[i] = AVSM_APR_FIFO2_BLOCK_BYTES;
      table->aprOutput2.offset[i] = offset;
    }
    if (ok) {
      table->initialised = 1;
    } else {
      result = AVSM_ERROR_NO_VIDEO_MEMORY;
    }
  }
  // Reached after success and after a failed allocation alike; result keeps the outcome across the
  // close.
  AVSM_TRY_AS("Hwl_Close(chipHandle)", HwlClose(chipHandle));
  return result;
}

// Does nothing unless the table is marked initialised, so a repeated call, such as a second
// AVSM_Terminate, frees nothing twice.
int32_t AVSM_ReleaseMemory() {
  AVSM_MEMORY_INFO* table = &g_avsmMemoryInfo;
  if (table->initialised) {
    auto* aperture = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(kChip, kVideoMemoryAperture));
    // The aperture's CPU base plus the pool's offset gives back the address the allocator returned
    // for the pool.
    if (aperture) VyrCore_VideoMemFree(kChip, aperture + avsm_vmem_base());
    free_fifo(&table->adcInput);
    free_fifo(&table->aprInput);
    free_fifo(&table->aprOutput1);
    free_fifo(&table->spdifInput);
    for (uint32_t i = 0; i < AVSM_APR_FIFO2_BLOCKS; ++i) {
      if (table->aprOutput2.address[i]) VyrCore_VideoMemFree(kChip, table->aprOutput2.address[i]);
      table->aprOutput2.address[i] = nullptr;
      table->aprOutput2.size[i] = 0;
      table->aprOutput2.offset[i] = 0;
    }
    table->initialised = 0;
  }
  return AVSM_SUCCESS;
}

// ---- Instances ---------------------------------------------------------------------------------------

int32_t AVSM_Initialize(int32_t instance, const AvsmDigitalResource* digitalResource,
                        const AvsmAnalogResource* analogResource, uint32_t* handle) {
  if (!handle) return AVSM_ERROR_BAD_HANDLE;
  // Tested while still signed: cast first, -1 would become 4294967295. The check also has to
  // precede any use of the code as an index into instanceContext.
  if (instance < 0 || instance >= static_cast<int32_t>(AVSM_INSTANCES)) return AVSM_ERROR_INSTANCE;
  const uint32_t number = static_cast<uint32_t>(instance);
  const uint32_t kind = avsm_graph_of(number);
  // Later instances find gpAVSM set and share the record, outputs and monitor threads. A failed
  // build returns before *handle is written.
  if (!gpAVSM) {
    const int32_t r = build_module();
    if (r != AVSM_SUCCESS) return r;
  }
  const uint32_t h = avsm_handle_of(number);
  gpAVSM->lastHandle = h;
  // One slot for each kind, so it names the instance of that kind initialised last.
  if (kind == AVSM_GRAPH_DIGITAL) {
    gpAVSM->digitalInstance = number;
  } else {
    gpAVSM->analogInstance = number;
  }
  AVSM_INSTANCE_CONTEXT* ctx = &gpAVSM->instanceContext[number];
  init_instance(ctx, number);

  // A missing resource record is passed on as 0.
  const uint32_t vdcName = digitalResource ? static_cast<uint32_t>(digitalResource->resource) : 0;
  const uint32_t vcName = analogResource ? static_cast<uint32_t>(analogResource->resource) : 0;
  if (kind == AVSM_GRAPH_DIGITAL) {
    DMX_Open(0, &gpAVSM->dmxHandle, 1, 2, 1);
    // Points at the module's handle slot, so digital instances share one demultiplexer handle. It
    // is set after init_instance, which would have zeroed it.
    ctx->graph.digital.demux = &gpAVSM->dmxHandle;
  }
  // Opened, then initialised, then wired: the later steps work on the graphs that this call opens.
  avsm_open_decode_graphs(gpAVSM, kind, vdcName, vcName);
  avsm_init_decode_graphs(gpAVSM, kind);
  avsm_connect_default_video_decode(gpAVSM, number);
  AVSM_TRY(HwlIc_CmEnable(gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hIC, TRUE));
  *handle = h;
  return AVSM_SUCCESS;
}

int32_t AVSM_Terminate(uint32_t handle) {
  if (!avsm_is_module_handle(handle)) return AVSM_ERROR_BAD_HANDLE;
  const uint32_t number = avsm_instance_of(handle);
  // The module check does not bound the instance number, so it is tested here before it is used; a
  // null gpAVSM means that nothing was ever initialised.
  if (number >= AVSM_INSTANCES || !gpAVSM) return AVSM_ERROR_BAD_HANDLE;
  const uint32_t kind = avsm_graph_of(number);

  // The wiring and the sinks are taken apart first, while the graphs at both ends are still open;
  // the graphs are closed only afterwards.
  avsm_disconnect_default_video_decode(gpAVSM, number);
  AVSM_AUDIO_OUTPUT_GRAPH* tv = &gpAVSM->audioOutput[AUDIOOUTPUT_TV].graph;
  avsm_disconnect_audio_playback(tv);
  AVSM_TRY(HwlAm_Disconnect(tv->hAudioMixer, HWL_I2SO, tv->hI2soTert));
  avsm_disconnect_audio_playback(&gpAVSM->audioOutput[AUDIOOUTPUT_LINEOUT].graph);

  AVSM_VideoSink(handle, AVSM_VIDEOSINK_DISCONNECT_PRIMARY, 0);
  AVSM_VideoSink(handle, AVSM_VIDEOSINK_DISCONNECT_VCR, 0);
  // The line output first: its unwiring needs the sound copy that the TV
  // sound's disconnection frees.
  AVSM_AudioSink(handle, AVSM_AUDIOSINK_DISCONNECT_LINEOUT, 0, 0);
  AVSM_AudioSink(handle, AVSM_AUDIOSINK_DISCONNECT_TV, 0, 0);

  avsm_close_output_graphs(gpAVSM);
  avsm_close_decode_graphs(gpAVSM, kind);
  avsm_close_audio_containers(gpAVSM);
  // Matches the DMX_Open that AVSM_Initialize makes for digital instances only.
  if (kind == AVSM_GRAPH_DIGITAL) DMX_Close(gpAVSM->dmxHandle);

  // The pool and FIFOs go after the graphs are closed, so no open graph is left working on freed
  // video memory.
  AVSM_ReleaseMemory();
  AVSM_TRY_AS("Hwl_Close(gpAVSM->globalContext.chipHandle)", HwlClose(gpAVSM->globalContext.chipHandle));
  // The closed context is gone: a later call must not reach it.
  gpAVSM->globalContext.chipHandle = nullptr;
  return AVSM_SUCCESS;
}
