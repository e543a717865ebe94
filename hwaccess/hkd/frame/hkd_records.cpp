// The shared records of hkd_records.h; the services' starts set them.
#include "hwaccess/hkd/frame/hkd_records.h"

uint32_t vc_danger_zone[HKD_CAPTURES][HKD_DISPLAYS];
tag_VC_DROP_STATE vc_drop_state;
uint32_t vc_vbi_data_format[HKD_CAPTURES];
uint32_t ovl_dither_level = 100;

tag_OVL_ENGINE_STATE ovl_engine_state[HKD_OVERLAYS];
tag_OVL_DISPLAY_RECORD ovl_display_record[HKD_DISPLAYS];
uint32_t ovl_scan_record[HKD_OVERLAYS][2];

uint16_t ovl_overlay_display[HKD_OVERLAYS];
