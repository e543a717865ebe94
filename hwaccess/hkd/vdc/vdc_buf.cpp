// The decoder host's view of its compressed-data buffer (the stream
// interface's descriptors), the emergency descriptors of the reset and the
// tiled addressing of frame stores.
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/vyr_strmif.h"

namespace {

// Every register write of the decoder host is read back and recorded.
void write_logged(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) {
  lld_wr32(info->regbase, offset, value);
  hkd_log_RegWriteEvent(info, offset, lld_rd32(info->regbase, offset));
}

uint32_t entry_index(uint32_t connection, uint32_t k) { return (connection % VYR_SI_ELEMENTS) * 4 + k; }

}  // namespace

uint32_t vdc_rd(tag_HKD_DEVICE_INFO* info, const VdcCntxt* c, uint32_t offset) {
  return lld_rd32(info->regbase, c->reg_block + offset);
}

void vdc_wr(tag_HKD_DEVICE_INFO* info, const VdcCntxt* c, uint32_t offset, uint32_t value) {
  write_logged(info, c->reg_block + offset, value);
}

void vdc_si_read(tag_HKD_DEVICE_INFO* info, uint32_t connection, VdcSiEntry out[4]) {
  IntsOff off;
  for (uint32_t k = 0; k < 4; ++k) {
    write_logged(info, VYR_SI_DESC_INDEX, entry_index(connection, k));
    out[k].a = lld_rd32(info->regbase, VYR_SI_DESC_EVEN);
    out[k].b = lld_rd32(info->regbase, VYR_SI_DESC_ODD);
  }
}

void vdc_si_write(tag_HKD_DEVICE_INFO* info, uint32_t connection, const VdcSiEntry in[4]) {
  IntsOff off;
  for (uint32_t k = 0; k < 4; ++k) {
    write_logged(info, VYR_SI_DESC_EVEN, in[k].a);
    write_logged(info, VYR_SI_DESC_ODD, in[k].b);
    write_logged(info, VYR_SI_DESC_INDEX, entry_index(connection, k) + VYR_SI_DESC_WRITE);
  }
}

void CheckInputBufferFullness(tag_HKD_DEVICE_INFO* info, VdcCntxt* c, uint32_t* fullness, uint32_t* free_bytes) {
  VdcSiEntry d[4];
  vdc_si_read(info, static_cast<uint32_t>(c->si_connection) - 1u, d);
  const uint32_t full = d[1].a & 0xFFFFFFu;
  if (fullness) *fullness = full;
  if (free_bytes) *free_bytes = (d[2].a & ~0x7Fu) - (d[1].b & ~0x7Fu) - full;
}

void MakeSIBuffer(tag_HKD_DEVICE_INFO* info) {
  const uint32_t e = g_vdc.emergency_buffer;
  const VdcSiEntry d[4] = {{e, 0x40801}, {0, e + 1}, {e + 128, e + 128}, {0, 0}};
  vdc_si_write(info, 0, d);
}

uint32_t GetTileAddr(tag_HKD_DEVICE_INFO*, VdcCntxt* c, uint32_t base, uint32_t x, uint32_t y, uint32_t pitch,
                     uint32_t swap) {
  return vyrvdc::tile_address(base, x, y, pitch, swap, (c->config_shadow & vyrvdc::kConfigTilingA) != 0);
}
