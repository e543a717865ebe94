/*
 * Brings the whole chip up and down. create powers the bare chip, then installs the block models,
 * which hook their registers and reset their state; destroy stops the blocks that run on their own
 * and then takes the power away. The order of the calls is part of the design, since some blocks
 * share registers or call into one another.
 */
#include "platform/chip/models/chip_blocks.h"

#include "platform/chip/dma.h"
#include "platform/chip/models/audio/audio_model.h"
#include "platform/chip/models/audio/audio_sync_model.h"
#include "platform/chip/models/audio/ext_sound_model.h"
#include "platform/chip/models/audio/sound_model.h"
#include "platform/chip/models/audio/wm8593_model.h"
#include "platform/chip/models/buses/cec_model.h"
#include "platform/chip/models/buses/gpio_model.h"
#include "platform/chip/models/buses/i2c_eeprom_model.h"
#include "platform/chip/models/buses/i2c_expander_model.h"
#include "platform/chip/models/buses/i2c_model.h"
#include "platform/chip/models/buses/i2wire_model.h"
#include "platform/chip/models/buses/smc_model.h"
#include "platform/chip/models/buses/spi_flash_model.h"
#include "platform/chip/models/buses/spi_model.h"
#include "platform/chip/models/buses/uart_model.h"
#include "platform/chip/models/frontend/demod_model.h"
#include "platform/chip/models/frontend/ts_wiring_model.h"
#include "platform/chip/models/system/bm_model.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/system/pll_model.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/chip/models/system/timers_model.h"
#include "platform/chip/models/transport/ca_model.h"
#include "platform/chip/models/transport/ce_model.h"
#include "platform/chip/models/transport/mce_model.h"
#include "platform/chip/models/transport/section_model.h"
#include "platform/chip/models/transport/tps_model.h"
#include "platform/chip/models/transport/tsp_packet_model.h"
#include "platform/chip/models/video/capture_model.h"
#include "platform/chip/models/video/display_model.h"
#include "platform/chip/models/video/display_raster_model.h"
#include "platform/chip/models/video/engine2d_model.h"
#include "platform/chip/models/video/ep936_model.h"
#include "platform/chip/models/video/hdmi_rx_model.h"
#include "platform/chip/models/video/ic_histogram_model.h"
#include "platform/chip/models/video/loopback_model.h"
#include "platform/chip/models/video/mpeg_model.h"
#include "platform/chip/models/video/pulldown_model.h"
#include "platform/chip/models/video/screen_model.h"
#include "platform/chip/models/video/vdec_model.h"
#include "platform/chip/models/video/yprpb_model.h"

namespace chip {

int create(const Config& cfg) {
  // Creating over a running chip replaces it: the old blocks are stopped before the new ones reset
  // the state they would still be using.
  if (exists()) destroy();
  // Must come before every install, because models use the powered chip while installing:
  // engine2d, for one, reads the configured DRAM size and keeps a pointer into DRAM. On failure no
  // block has been installed yet.
  if (power_up(cfg) != 0) return -1;
  chip::pll::install();
  chip::demod::install();
  chip::sound::install();
  chip::hdmi_rx::install();  // after the sound block: the two share the reset register 0x0868
  chip::audio::install();
  chip::audio_sync::install();
  timers::install();
  chip::strmif::install();
  intc::install();
  dma_reset();
  i2c::install();
  i2c_eeprom::install();
  i2c_expander::install();
  ep936::install();
  wm8593::install();
  ext_sound::install();
  i2wire::install();
  gpio::install();
  cec::install();
  // The flashes come before the controller, whose register hooks call straight into them.
  // spi::install then starts with no device selected.
  spi_flash::install();
  spi::install();
  bm::install();
  display::install();
  chip::engine2d::install();
  chip::screen::install();
  vdec::install();
  mpeg::install();
  uart::install();
  capture::install();
  yprpb::install();
  ic_histogram::install();
  pulldown::install();
  loopback::install();
  chip::ts_wiring::install();  // the demodulator's TS output to port B, after the block that holds 0x8B40
  chip::tps::install();
  chip::smc::install();
  chip::mce::install();
  chip::ce::install();
  chip::ca::install();
  chip::tsp_packet::install();
  // Joins two models that are both installed by now: the wiring gets the packet player's functions
  // for playing, stopping and broadcasting.
  chip::ts_wiring::set_feeder({chip::tsp_packet::play, chip::tsp_packet::stop_playing,
                               chip::tsp_packet::broadcast});  // port B's player carries the wire
  chip::section::install();
  return 0;
}

void destroy() {
  // Blocks such as spi, uart and engine2d have no stop here, as they do their work inside the
  // register write that triggers it.
  timers::stop();
  display_raster::stop();
  bm::stop();
  spi_flash::stop();
  chip::strmif::stop();
  chip::ts_wiring::stop();  // the wire's watcher first: it starts players
  chip::audio::stop_ticking();
  chip::tsp_packet::stop();
  // Last, so that the blocks stopped above are no longer at work when the chip's registers and
  // memory go away.
  power_down();
}

}  // namespace chip
