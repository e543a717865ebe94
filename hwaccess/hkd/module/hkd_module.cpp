#include "hwaccess/hkd/module/hkd_module.h"

#include "hwaccess/hfw/pll/hfw_pll.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/ovl/engine/ovl_legacy.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/hkd/hdmi/hkd_hdmi.h"
#include "hwaccess/hkd/ic/hki_ic.h"
#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/hkd/ovl/msg/ovl_enh.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "hwaccess/hkd/ovl/engine/ovl_scan.h"
#include "hwaccess/hkd/vc/hki_vc.h"
#include "hwaccess/hkd/vc/vc_avdc.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "hwaccess/lld/clock/lld_pll_ops.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_frame_ops.h"
#include "hwaccess/lld/module/lld_module.h"

namespace {

HkdIrqResultStack* irq_stack(uint32_t block) { return block < HKD_IRQ_BLOCKS ? g_hkd_irq_stacks[block] : nullptr; }

const LldFrameOps kFrameOps = {
    .init_device = hkd_init_device,
    .deinit_device = hkd_deinit_device,
    .reset_flags = hccp_reset_flags,
    .init_tasklets = lld_init_hkd_tasklets,
    .put_message = hkd_put_message,
    .interrupt_handler = hkd_interrupt_handler,
    .isr_list = hkd_isr_list,
    .irq_stack = irq_stack,
    .init_isr_list = init_interrupt_data,
    .increment_ref_counts = increment_ref_counts,
    .decrement_ref_counts = decrement_ref_counts,
    .route_and_set_irq = route_and_set_irq,
    .route_and_clear_irq = route_and_clear_irq,
    .resolve_interrupt_events = resolve_interrupt_events,
    .irq_enable = hkd_irq_enable,
    .irq_disable = hkd_irq_disable,
};

const LldPllOps kPllOps = {
    .set_pll = HfwPll_setPLL,
    .get_pll = HfwPll_getPLL,
    .init_pll = HfwPll_initPLL,
    .test_pll = HfwPll_testPLL,
    .set_io_range = HfwPll_setPLLIORange,
    .get_io_range = HfwPll_getPLLIORange,
    .set_tune_range = HfwPll_setPLLTuneRange,
    .get_tune_range = HfwPll_getPLLTuneRange,
    .set_property = HfwPll_setPLLProperty,
    .get_property = HfwPll_getPLLProperty,
    .get_post_divider = HfwPll_getPostDivider,
    .set_post_divider = HfwPll_setPostDivider,
    .get_clock_mux = HfwPll_getClockMux,
    .set_clock_mux = HfwPll_setClockMux,
    .get_clock_gate = HfwPll_getClockGate,
    .set_clock_gate = HfwPll_setClockGate,
};

const HkdServiceOps kServiceOps = {
    .ovl_init = ovlhki_init,
    .disp_init = disphki_init,
    .vdc_init = VDCHKI_Init,
    .vc_init = VCHKI_Init,
    .ic_init = HkiIc_Init,
    .dlm_init = DLMHKI_Init,
    .hdmi_module_init = hkd_hdmi_module_init,
    .hdmi_timer = HkdHdmi_Timer,
    .nm_tasklet_intr = HKIOVL_NMTasklet_intr,
    .nm_tasklet_prog = HKIOVL_NMTasklet_prog,
    .vc_parse = HKI_ParseVCCommand,
    .gfx_parse = gfxhki_parse_message,
    .c3_vblank = c3hki_vblank_handler,
    .avdc_parse = HKI_ParseAVDCCommand,
    .hdmi_parse = HKI_ParseHdmiCommand,
    .disp_parse = HkiDispParseMsg,
    .ic_parse = HkiIcParseMsg,
    .ovl_parse = ovlhki_parse_message,
    .vdc_parse = HKI_ParseVDCCommand,
    .vdc_picture = VDCHKI_PictureHandler,
    .vc_interrupt = VCHKI_Interrupt_Handler,
    .vlbop_interrupt = ovlhki_vlbop_handler,
    .vlbop_isr = vlbop_isr_handler,
    .disp_vline = hki_vline_handler,
    .disp_vblank = hki_vblank_handler,
    .disp_vsync = disphki_vsync_handler,
    .disp_snapshot = disphki_snapshot_handler,
    .disp_vbi = hki_vbi_handler,
    .ovl_vline = ovlhki_vline_handler,
    .ovl_vtimer_vline = ovlhki_vtimer_vline_handler,
    .ovl_wfrc_mode = ovlhki_get_wfrc_mode,
    .hdmi_isr = HkdHdmi_Isr,
    .vc_mode_heartbeat = VCHKIModeDetect_HeartBeat,
    .vdc_stc_decoder = MapStcCounterToVdcIndex,
    .vdc_restart_genlock = RestartVdcGenlocking,
    .ovl_busy = ovlhki_overlay_busy,
    .ovl_running = ovlhki_overlay_running,
    .ovl_bound_overlay = ovlhki_get_bound_overlay,
    .ovl_frc_compensate = ovlhki_frc_compensate,
    .ovl_scan_timing = OvlHki_CalculateScanTiming,
    .ovl_scan_events = OvlHki_ScanEvents,
    .dlm_get_source = HKI_GetSource,
    .dlm_flush = HKI_FlushDispList,
    .vc_channel_mode = vc_channel_mode,
    .vc_update_dz = vchki_update_dz,
    .vc_channel_source = vc_channel_source,
    .vdc_walk_list = VDCHKI_WalkList,
    .vdc_compare_pts = ComparePtsToStc,
    .vdc_pts_minus_stc = VdcPtsMinusSTC,
    .vdc_physical_count = vdc_physical_count,
    .ovl_process_pict_desc = ovlhki_process_PictDesc,
    .ovl_process_vblank = ovlhki_process_vblank,
    .ovl_process_lb = ovlhki_process_lb,
    .ovl_hb_clock = ovlhki_hb_clock,
    .ovl_dc_setup = ovlhki_dc_setup,
    .ovl_dc_readback = ovlhki_dc_readback,
    .ovl_dc_pd_ready = ovlhki_dc_pd_ready,
    .ovl_notify_source_reset = ovlhki_notify_source_reset,
    .ovl_picture_error = PictureErrorReport,
    .dlm_set_vbi_pass_through = HKI_SetVbiPassThrough,
    .ovl_video_delay = ovlhki_video_delay_handler,
    .ovl_cadence_event = ovl_CadenceDetection_event,
    .ovl_ase_field = ovl_fw_ase_hkd_post_hkd_data,
    .ovl_vsnr_field = ovl_fw_vsnr_hkd_post_hkd_data,
    .ovl_adjust_vee = AdjustVeeEnable,
    .ovl_adjust_dr = AdjustDrEnable,
    .ovl_vdc_lb = ovlhki_vdc_lb,
};

int module_init() {
  hkd_register_with_core();
  return init_module_hwaccess();
}
void module_cleanup() { cleanup_module_hwaccess(); }

const hk_module_param kParams[] = {{"card", &card}, {"debug", &debug}};
const hk_module kModule = {"hwaccess", module_init, module_cleanup, kParams, 2};

}  // namespace

const hk_module* hwaccess_host_module() { return &kModule; }

void hkd_register_with_core() {
  lld_register_frame_ops(&kFrameOps);
  lld_register_pll_ops(&kPllOps);
  hkd_register_service_ops(&kServiceOps);
}
