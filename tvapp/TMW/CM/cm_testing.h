// Test helpers of the channel map: a board with its NVM partitions and a
// channel map instance of 1000 channels on an empty file 3 (as the set's
// first start leaves it), and channels put straight into the map.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/nvm/bcm_testing.h"
#include "tvapp/TMW/CM/cm_records.h"

namespace cmtest {

inline constexpr uint32_t kMapId = 0x00010002;
inline constexpr int32_t kCapacity = 1000;
inline constexpr const char* kMapFile = "/mnt/nvram/CM_NVRAM.dat";
inline constexpr uint32_t kFirstSlot = 20 + 3104;

struct Channel {
  int32_t major;
  int32_t minor;
  uint16_t physical;
  uint32_t service;  // status word's service type, 0 for no status word
  uint32_t status = 0;
  uint32_t flags = 0;
};

inline CM_CHANNEL_DATA data_of(const Channel& c) {
  CM_CHANNEL_DATA d{};
  d.flags = c.flags | (c.service ? CM_FLAG_STATUS : 0);
  d.status = c.service ? (c.service | c.status) : 0;
  return d;
}

class CmBoard : public bcmtest::NvmBoard {
 protected:
  void SetUp() override {
    bcmtest::NvmBoard::SetUp();
    cm_host_forget();
    open_map();
  }
  void TearDown() override {
    cm_host_forget();
    bcmtest::NvmBoard::TearDown();
  }

  // A new instance on the board's files, as after a power cycle, loading
  // the map of `descriptor`; answers CM_LoadChannelMap's result.
  int32_t open_map(CmLoadDescriptor descriptor = {BCM_NVM_ID_CM, 0, 0}) {
    cm_host_forget();
    EXPECT_EQ(cm_create_instance(kMapId, kCapacity, &cm_), 0);
    inst_ = cm_instance(cm_);
    return CM_LoadChannelMap(cm_, kCapacity, descriptor);
  }

  CM_VIRTUAL_CHANNEL* add(const Channel& c) {
    AceMutexGuard lock(&inst_->map->mutex);
    if (cm_medium_is_cable(inst_->map->medium) != ((c.flags & CM_FLAG_CABLE) != 0) || inst_->map->medium == 255) {
      inst_->map->medium = (c.flags & CM_FLAG_CABLE) ? 6 : 5;
    }
    const CM_CHANNEL_DATA d = data_of(c);
    return cm_insert_channel(inst_, c.major, c.minor, c.physical, 0, &d, 0);
  }
  // Adds the channel, gives its physical channel a modulation and stores both.
  CM_VIRTUAL_CHANNEL* add_stored(const Channel& c, int32_t modulation = 4) {
    CM_VIRTUAL_CHANNEL* r = add(c);
    if (!r) return nullptr;
    AceMutexGuard lock(&inst_->map->mutex);
    const uint32_t e = cm_physical_index(c.physical, (c.flags & CM_FLAG_CABLE) != 0);
    inst_->map->physical[e].modulation = modulation;
    cm_store_write_physical(inst_, e);
    EXPECT_EQ(cm_store_save_channel(inst_, r, 0, 1), 0);
    return r;
  }
  // Gives a physical channel of a half a modulation and stores the entry.
  void modulate(uint16_t physical, bool cable = false, int32_t modulation = 4) {
    AceMutexGuard lock(&inst_->map->mutex);
    const uint32_t e = cm_physical_index(physical, cable);
    inst_->map->physical[e].modulation = modulation;
    cm_store_write_physical(inst_, e);
  }
  CM_VIRTUAL_CHANNEL* find(int32_t major, int32_t minor) {
    AceMutexGuard lock(&inst_->map->mutex);
    const CmChannelKey k{major, minor};
    CM_VIRTUAL_CHANNEL* r = nullptr;
    return cm_find_channel(inst_, &k, &r) == 0 ? r : nullptr;
  }

  uint32_t cm_ = 0;
  CM_INSTANCE* inst_ = nullptr;
};

}  // namespace cmtest

inline bool operator==(const CmChannelKey& a, const CmChannelKey& b) {
  return a.major == b.major && a.minor == b.minor;
}
inline std::ostream& operator<<(std::ostream& o, const CmChannelKey& k) { return o << k.major << "-" << k.minor; }
