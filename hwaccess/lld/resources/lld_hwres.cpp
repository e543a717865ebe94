// The hardware resource registry: reservations per kind and client, their
// release one by one and all at once when a client's file is released, and
// the framework's own clean-up of the frame block.
#include "hwaccess/lld/resources/lld_hwres.h"

#include <cstring>

#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/lld/mem/lld_osmem.h"
#include "hwaccess/lld/resources/lld_hwres_int.h"
#include "hwaccess/uapi/hwl_framex.h"

const LldHwKind lld_hw_kind_table[LLD_HW_KINDS] = {
    {LLD_HW_FRAMEWORK, 32, lld_framework_cleanup},
    {LLD_HW_1394, 32, lld_1394_cleanup},
    {LLD_HW_AADC, 32, lld_aadc_cleanup},
    {LLD_HW_APR, 32, lld_apr_cleanup},
    {LLD_HW_HDMI, 32, nullptr},
    {LLD_HW_ADC, 32, lld_adc_cleanup},
    {LLD_HW_AM, 32, lld_am_cleanup},
    {LLD_HW_AP, 32, lld_ap_cleanup},
    {LLD_HW_AVDC, 32, lld_avdc_cleanup},
    {LLD_HW_DISP, 32, lld_disp_cleanup},
    {LLD_HW_IC, 32, lld_ic_cleanup},
    {LLD_HW_I2SI, 32, lld_i2si_cleanup},
    {LLD_HW_I2SO, 32, lld_i2so_cleanup},
    {LLD_HW_OVL, 32, lld_ovl_cleanup},
    {LLD_HW_SI, 128, lld_si_cleanup},
    {LLD_HW_SMC, 32, lld_smc_cleanup},
    {LLD_HW_SPDIF, 32, lld_spdif_cleanup},
    {LLD_HW_STC, 32, lld_stc_cleanup},
    {LLD_HW_TSPF, 512, lld_tspf_cleanup},
    {LLD_HW_TSPI, 32, lld_tspi_cleanup},
    {LLD_HW_VC, 32, lld_vc_cleanup},
    {LLD_HW_VDC, 32, lld_vdc_cleanup},
    {LLD_HW_GFX, 32, nullptr},
    {LLD_HW_CA, 96, lld_ca_cleanup},
    {LLD_HW_FE, 4, nullptr},
    {LLD_HW_CE, 4, nullptr},
    {0, 0, nullptr},
    {0, 0, nullptr},
};

namespace {

constexpr uint32_t kLastCloseRegister = 0x14;

// The slot holding this client's reservations of `id`, or null.
HW_RESOURCE_CLIENT* held_slot(HW_RESOURCE* r, hk_file* client, uint32_t id) {
  if (!r->clients) return nullptr;
  for (uint32_t s = 0; s < r->max_clients; ++s) {
    HW_RESOURCE_CLIENT& c = r->clients[s];
    if (c.client == client && c.resource_id == id) return &c;
  }
  return nullptr;
}

// The entry of the request's kind; only device record 0 exists.
HW_RESOURCE* kind_of(vyr_device* dev, const vyrhw_words3* req, int* index) {
  return dev && req && req->w[0] == 0 ? lld_oshw_find_kind(dev, req->w[1], index) : nullptr;
}

}  // namespace

void* lld_hw_frame_block() {
  void* block = lld_hw_cleanup_block();
  // A block too small to hold the component area is no frame block: its
  // records cannot be repaired.
  return block && lld_hw_cleanup_block_size() >= kHwlComponentAreaEnd ? block : nullptr;
}

HW_RESOURCE* lld_oshw_find_kind(vyr_device* dev, uint32_t kind, int* index) {
  for (int i = 0; i < LLD_HW_KINDS; ++i) {
    if (dev->hw[i].kind != kind) continue;
    if (index) *index = i;
    return &dev->hw[i];
  }
  return nullptr;
}

int lld_hw_init(void*, vyr_device* dev) {
  for (int i = 0; i < LLD_HW_KINDS; ++i) {
    const LldHwKind& row = lld_hw_kind_table[i];
    HW_RESOURCE& r = dev->hw[i];
    // Arrays a release that never ended left behind are used again; a new
    // one is stored in the record before anything else happens.
    if (!r.clients && row.max_clients) {
      r.clients = static_cast<HW_RESOURCE_CLIENT*>(lld_os_malloc(row.max_clients * sizeof(HW_RESOURCE_CLIENT)));
    }
    if (r.clients) std::memset(r.clients, 0, row.max_clients * sizeof(HW_RESOURCE_CLIENT));
    r.kind = row.kind;
    r.in_use = 0;
    r.max_clients = r.clients ? row.max_clients : 0;
  }
  return 1;
}

int lld_oshw_alloc(hk_file* client, vyr_device* dev, const vyrhw_words3* req) {
  int index = 0;
  HW_RESOURCE* r = kind_of(dev, req, &index);
  if (!r) {
    lld_print(6, "lld_hw_alloc: No such kind of hw resource\n");
    return 0;
  }
  lld_print(6, "lld_hw_alloc: Named hardware found\n");
  const uint32_t id = req->w[2];
  // The count of outstanding reservations goes up before the slot search
  // and back when the reservation is refused.
  if (r->in_use > r->max_clients) {
    lld_print(6, "lld_hw_alloc: Resource is being occupied\n");
    return 0;
  }
  ++r->in_use;
  for (uint32_t s = 0; r->clients && s < r->max_clients; ++s) {
    HW_RESOURCE_CLIENT& c = r->clients[s];
    if (c.client == client && c.resource_id == id) {
      ++c.ref_count;
      return 1;
    }
    if (!c.client) {
      c.resource_id = id;
      c.ref_count = 1;
      c.client = client;  // the slot is whole before it is taken
      return 1;
    }
  }
  --r->in_use;
  lld_print(6, "lld_hw_alloc: No enough client.\n");
  return 0;
}

int lld_oshw_free(hk_file* client, vyr_device* dev, const vyrhw_words3* req) {
  int index = 0;
  HW_RESOURCE* r = kind_of(dev, req, &index);
  if (!r) {
    lld_print(6, "lld_oshw_free: No such kind of hw resource.\n");
    return 0;
  }
  lld_print(6, "lld_hw_free: Named hardware found\n");
  const uint32_t id = req->w[2];
  if (!held_slot(r, client, id)) return 1;
  if (LldCleanup cleanup = lld_hw_kind_table[index].cleanup) {
    cleanup(&dev->info, client, lld_hw_frame_block(), id, 1, 0);
  }
  // A clean-up may have given the processor up: the slot is looked up again.
  HW_RESOURCE_CLIENT* c = held_slot(r, client, id);
  if (!c) return 1;
  if (c->ref_count >= 2) {
    --c->ref_count;
  } else {
    std::memset(c, 0, sizeof *c);
  }
  if (r->in_use > 0) --r->in_use;
  return 1;
}

int lld_oshw_free_all(hk_file* client, vyr_device* dev) {
  if (!lld_hw_frame_block()) lld_print(6, "lld_oshw_free_all: Named memory not found\n");
  const bool last = dev->open_count == 1;
  for (int i = 0; i < LLD_HW_KINDS; ++i) {
    HW_RESOURCE& r = dev->hw[i];
    if (r.in_use != 0 && r.clients) {
      for (int32_t s = static_cast<int32_t>(r.max_clients) - 1; s >= 0; --s) {
        HW_RESOURCE_CLIENT& c = r.clients[s];
        if (c.client != client) continue;
        const uint32_t id = c.resource_id;
        const uint32_t count = c.ref_count;
        // The block is asked for at each call: a clean-up that gave the
        // processor up may have seen it freed.
        void* block = lld_hw_frame_block();
        LldCleanup cleanup = lld_hw_kind_table[i].cleanup;
        if (cleanup && block) cleanup(&dev->info, client, block, id, count, 1);
        lld_print(0, "warning: component %d resource 0x%x not free!\n", static_cast<int>(r.kind), id);
        if (r.clients[s].client == client && r.clients[s].resource_id == id) {
          r.in_use -= count < r.in_use ? count : r.in_use;
          std::memset(&r.clients[s], 0, sizeof r.clients[s]);
        }
      }
    }
    if (last && r.clients) {
      HW_RESOURCE_CLIENT* clients = r.clients;
      r.clients = nullptr;  // unlinked, then freed
      r.in_use = 0;
      lld_os_free(clients);
    }
  }
  if (last && dev->regbase) lld_wr32(dev->regbase, kLastCloseRegister, 3);
  return 1;
}

// ---- The framework's clean-up ---------------------------------------------------------

int lld_framework_cleanup(tag_HKD_DEVICE_INFO*, hk_file*, void* block, uint32_t id, uint32_t, uint32_t forced) {
  if (!forced || !block) return 0;
  lld_print(6, "cleanup HWL frame work %d in 0x%x\n", static_cast<int>(id), lld_hw_address(block));
  FrameBlock f(block);
  for (uint32_t a = 0; a < kHwlFramexA2dOwners.records; ++a) f.word(kHwlFramexA2dOwners.record(a)) = 0;
  const uint32_t low = id & 0xFFFFFFu;
  switch (id >> 24) {
    case 1:  // an audio clock container
      if (low == 0x10001 || low == 0x10002) {
        f.word(kHwlFramexAudioContainers.record(low - 0x10001) + 4 * kHwlAudioContainerInUseWord) = 0;
      }
      break;
    case 2: {  // audio-input ownership bits
      uint32_t& flags = f.word(kHwlFramexAudioInputFlags.offset);
      if (low == 0x10) {
        // Two holders share this pair of bits.
        if (flags & 0x20u) {
          flags &= ~0x20u;
        } else if (flags & 0x10u) {
          flags &= ~0x10u;
        }
      } else {
        flags &= ~low;
      }
      break;
    }
    default: break;
  }
  return 0;
}
