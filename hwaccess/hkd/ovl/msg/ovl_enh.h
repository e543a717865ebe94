// The overlay engine's enhancement proxies and their noise-adaptive
// updates: the parser's requests 50-62 and 76-78 mapped onto the video
// firmware library's enhancement blocks (HEE, HBE, DR with EE, ASE, VSNR;
// hwaccess/hfw/enh), the tap adjustment of the vertical HBE and the
// de-ringing when a pre-downscaler leaves too few taps, and the per-field
// updates that hand ASE and VSNR the measured noise, the noise-reduction
// level or the average picture level, with ASE's choice of unit 0's scaler
// filter from the noise.
//
// HBE, DR, ASE and VSNR are served only on device ids 0x4884 and 0x4872;
// elsewhere their command number counts as 0. The physical unit of the
// message (command bits 12-14) is the engine every library routine gets.
// Library statuses: 0 done, 1 missing argument, 2 bad argument, 3 not
// initialised; the proxies add 4 for an unknown command.
//
// The tables are device-wide, indexed by block and direction (0 or 1).
// Nothing here sleeps, allocates or takes a lock: the proxies run in the
// parser with local interrupts off, the updates in the list generation.
#pragma once

#include <cstdint>

struct tag_HKD_DEVICE_INFO;

inline constexpr uint32_t OVL_ENH_UNKNOWN = 4;  // a proxy's status for an unknown command
inline constexpr uint32_t OVL_ASE_FILTER_MAP_BYTES = 802;
inline constexpr uint32_t OVL_ASE_FILTER_MAP_ENTRIES = 200;
inline constexpr uint32_t OVL_ASE_FILTER_SET_MAX = 16;
inline constexpr uint32_t OVL_ASE_FILTER_SET_RECORD_BYTES = 1292;  // key, id, 32 x 10 coefficients, flag word

extern uint32_t HeeInitDone;
extern uint32_t AppHasEnabledVee[2];  // luma, chroma
extern uint32_t EnoughTapsForVee[2];
extern uint32_t AppHasEnabledDR[4];  // words 1 (luma) and 3 (chroma) follow the taps
extern uint32_t EnoughTapsForDR[4];
extern uint32_t gAse_map_mode[2][2];   // 0 off, 1 noise measurement, 2 noise-reduction level
extern uint32_t gVsnr_map_mode[2][2];  // 0 off, 1 noise measurement, 2 average picture level
extern uint32_t AseAutoFilter[2][2];   // 1: the noise chooses unit 0's scaler filter
// Byte 0 the entry count (up to 200), then from byte 2 four bytes an entry:
// threshold, unused, filter-set index (16-bit).
extern uint8_t AseFilterMap[2][2][OVL_ASE_FILTER_MAP_BYTES];

// The tables at their start (the overlay component's start); on the chips
// that have the blocks also the shared blend stage, de-ringing and both
// directions of HBE, so that the enables board control sends take effect
// (nothing else in the set initialises them; the tool's standard commands
// 0 and 1 may again).
void ovl_enh_init(tag_HKD_DEVICE_INFO* info);

// The parser's enhancement requests (50-62, 76-78), the payload copied and
// zero-filled: the parser's result (0, 4 or 11).
uint32_t ovlhki_enhancement_request(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* payload);

// HEE's enable and disable of a plane (0 or 1); the enable initialises HEE
// once (1 when that fails).
uint32_t ovl_fw_hee_enable(tag_HKD_DEVICE_INFO* info, uint32_t plane);
uint32_t ovl_fw_hee_disable(tag_HKD_DEVICE_INFO* info, uint32_t plane);

// The overlay set-up's tap adjustment, P1 and P23 1 when the luma or the
// chroma horizontal path is pre-downscaled: the vertical HBE enables and the
// de-ringing enables 1 and 3 the application asked for, off while too few
// taps remain; the library is called only when a tap state changed.
void AdjustVeeEnable(tag_HKD_DEVICE_INFO* info, uint32_t p1, uint32_t p23);
void AdjustDrEnable(tag_HKD_DEVICE_INFO* info, uint32_t p1, uint32_t p23);

// OVL_HKI_RESET's start of the blocks for a physical unit below 2 (command
// bits 12-14 of the word): the map modes off, each block and direction
// initialised. Other units: nothing. 0.
uint32_t ovl_fw_ase_initialize(tag_HKD_DEVICE_INFO* info, uint32_t word);
uint32_t ovl_fw_vsnr_initialize(tag_HKD_DEVICE_INFO* info, uint32_t word);

// The per-field updates, once per generated loopback list: the noise (unit
// 1's chip measurement shifted right by 15, 0 without one), unit 1's
// noise-reduction level and average picture level to the blocks in their
// map modes, the outputs kept as the polling values; ASE's automatic filter
// choice stores the chosen set in unit 0's scaler filter slots.
void ovl_fw_ase_hkd_post_hkd_data(tag_HKD_DEVICE_INFO* info);
void ovl_fw_vsnr_hkd_post_hkd_data(tag_HKD_DEVICE_INFO* info);

// The filter-set index a map chooses for a noise value (the map's count,
// clamped to 200, of rising thresholds; `previous` when a map that does not
// rise gives no choice).
uint32_t ovl_ase_choose_filter(const uint8_t* map, uint32_t noise, uint32_t previous);
