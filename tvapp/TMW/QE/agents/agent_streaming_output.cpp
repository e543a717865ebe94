// The streaming agent's output: the display codes, the video output's
// properties, the PLL and the display mode with the output register.
#include "tvapp/TMW/QE/agents/agent_streaming.h"

#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/picture/bcm_picture.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_pmcm.h"
#include "tvapp/TMW/QE/agents/agent_pod.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming_state.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"

using namespace streaming;

// ---- Output properties and display mode ----------------------------------------------------------

namespace {

// One row maps a board timing number to the size, scan and rate reported to the API.
struct OutputMode {
  uint32_t mode;
  uint32_t width;
  uint32_t height;
  uint32_t scan;
  uint32_t rate;
};
// Looked up by the first column, so the order of the rows does not matter. A timing number without
// a row, such as 15 or 25, falls back to kOtherOutputMode.
constexpr OutputMode kOutputModes[] = {
    {1, 1920, 1080, 2, 9}, {2, 1920, 1080, 2, 8}, {3, 1920, 1080, 2, 6}, {5, 1920, 1080, 1, 8}, {6, 1280, 720, 2, 9},
    {7, 1280, 720, 2, 8},  {11, 720, 480, 2, 9},  {12, 720, 480, 2, 8},  {13, 720, 480, 1, 9},  {14, 720, 480, 1, 8},
    {16, 1366, 768, 2, 9}, {17, 1366, 768, 2, 8}, {19, 1380, 768, 2, 9}, {28, 1380, 768, 2, 9}, {20, 1380, 768, 2, 8},
    {21, 1024, 768, 2, 9}, {22, 800, 600, 2, 9},
};
constexpr OutputMode kOtherOutputMode = {0, 1920, 1080, 1, 9};

// The handle of stream slot 0, whichever path it serves.
uint32_t slot0_handle() {
  // A slot without an instance holds -1, which gives handle 0, as does an index beyond the
  // instances opened.
  const int32_t i = g_slots[0].instance;
  return i >= 0 && static_cast<uint32_t>(i) < g_instanceCount ? p_handles[i].handle : 0;
}

// The record is zeroed first, so a query that writes nothing leaves timing number 0, which matches
// no row of the table.
BcmOutputConfig main_output() {
  BcmOutputConfig config{};
  BCM_GetOutputConfig(BCM_DEST_MAIN_VIDEO, &config);
  return config;
}

}  // namespace

// Turns the timing number and output kind into the stream manager's display code. Kinds 6 to 10
// take the first value of each pair. Mode 13, for example, gives 14 on kind 6, 38 on kind 2 and 54
// on kind 1.
uint32_t streaming_agent_display_code(uint32_t mode, uint32_t type) {
  const bool video = type >= 6 && type <= 10;
  switch (mode) {
    case 1: return video ? 133 : 128;
    case 2: return video ? 131 : 128;
    case 6:
    case 7: return video ? 20 : 46;
    case 11:
    case 12: return video ? 15 : 40;
    case 13:
    case 14:
      if (type == 1) return 54;
      return video ? 14 : 38;
    case 15: return video ? 124 : 49;
    case 16:
    case 17:
    case 19:
    case 20: return video ? 101 : 49;
    case 21:
    case 22: return video ? 19 : 46;
    case 23: return video ? 136 : 49;
    case 25:
    case 26:
    case 28: return 22;
    default: return video ? 23 : 49;
  }
}

int32_t stream_agent_get_video_output_props(TMW_VIDEO_OUTPUT_PROPERTIES* properties) {
  if (!properties) return 14;
  const BcmOutputConfig config = main_output();
  // Starts from the fallback row, which a matching row then replaces.
  OutputMode m = kOtherOutputMode;
  for (const OutputMode& row : kOutputModes) {
    if (row.mode == config.TimingNumber) m = row;
  }
  properties->width = m.width;
  properties->height = m.height;
  properties->scan = m.scan;
  properties->rate = m.rate;
  properties->aspect = config.AspectRatio == 2 ? 1 : 2;
  const uint32_t type = config.OutputKind;
  if (type == 1) {
    properties->outputType = 9;
  } else if (type == 2) {
    properties->outputType = 0;
  } else if (type >= 3 && type <= 10) {
    // Kinds 3 to 10 become 1 to 8, so 6 gives 4. A kind outside 1 to 10 leaves the caller's
    // outputType untouched.
    properties->outputType = type - 2;
  }
  return 0;
}

int32_t streaming_agent_set_pll() {
  const BcmOutputConfig config = main_output();
  const uint32_t code = streaming_agent_display_code(config.TimingNumber, config.OutputKind);
  // Only code 54, which modes 13 and 14 have on output kind 1, programs the PLL. For the rest the
  // display code itself is the return value, so a nonzero result need not be an error: kind 6 with
  // mode 13 returns 14.
  if (code != 54) return static_cast<int32_t>(code);
  SA_TRY(AVSM_SetPLL(slot0_handle(), AVSM_VIDEOOUTPUT_PRIMARY, code));
  return 0;
}

// The stream manager's display mode comes first, then its platform value; a failure in either is
// reported and ends the change there. What follows rebuilds the main path for the new mode.
void streaming_agent_set_display_mode() {
  const BcmOutputConfig config = main_output();
  const uint32_t code = streaming_agent_display_code(config.TimingNumber, config.OutputKind);
  int32_t r = AVSM_DynSetDisplayMode(slot0_handle(), AVSM_VIDEOOUTPUT_PRIMARY, code);
  if (r != 0) {
    qe_report_error(r, g_moduleHandle, kFile, __LINE__,
                    "AVSM_DynSetDisplayMode( handle, AVSM_VIDEOOUTPUT_PRIMARY, code )");
    return;
  }
  // 8 is the platform value for the output kinds without a case of their own.
  uint32_t platform = 8;
  switch (config.OutputKind) {
    case 1: platform = 16; break;
    case 6: platform = 258; break;
    case 7: platform = 8192; break;
    case 8: platform = 4; break;
    case 9: platform = 4096; break;
    default: break;
  }
  const uint32_t platformValues[2] = {0, platform};
  r = AVSM_SwitchSetPlatform(handle_of(APP_MAIN), AVSM_VIDEOOUTPUT_SETPLATFORM, AVSM_VIDEOOUTPUT_FORMAT,
                             platformValues);
  if (r != 0) {
    qe_report_error(r, g_moduleHandle, kFile, __LINE__,
                    "AVSM_SwitchSetPlatform( handle, AVSM_VIDEOOUTPUT_SETPLATFORM, AVSM_VIDEOOUTPUT_FORMAT, &values )");
    return;
  }
  // Aspect ratio 2 resets with 2, any other with 3.
  pmcm_agent_reset(APP_MAIN, config.AspectRatio != 2 ? 3 : 2);
  streaming_agent_configure_output(APP_MAIN);

  int32_t source = -1;
  source_agent_get_current_source(APP_MAIN, &source, nullptr);
  if (source == 0) {
    CmChannelKey current{};
    int32_t analog = 0;
    // Each query runs only if the one before it succeeded, so the analogue flag is never asked for
    // a channel that could not be read. An analogue channel is then tuned again under the new
    // display mode.
    if (channel_agent_get_current_channel(APP_MAIN, &current) == 0 &&
        channel_agent_is_analog(APP_MAIN, current.major, current.minor, &analog) == 0 && analog) {
      channel_agent_tune(APP_MAIN, current.major, current.minor, 0, 1);
    }
  }
  // Output kind 9 keeps bits 9 and 10 of the register. The others lose just those two: 0x3FFF
  // becomes 0x39FF.
  if (config.OutputKind != 9) {
    VyrCore_WriteReg32(0, kOutputRegister, VyrCore_ReadReg32(0, kOutputRegister) & ~kOutputRegisterBits);
  }
  // Reached only when both display calls succeeded, so a failed change is not announced.
  ddm_agent_mark_display_changed();
}
