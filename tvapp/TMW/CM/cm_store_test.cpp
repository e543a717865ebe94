// The channel map's NVRAM file: format, map area, slots written record by
// record, and loading with every damaged block costing only itself.
// Debian's python3 with crcmod reads the file back as the oracle of its
// layout and check sequences.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/TMW/CM/cm_testing.h"
#include "tvapp/TMW/ace/ace_crc.h"

// Reads and writes of the map file at one offset can be made to fail
// (stand-ins of board control's NVM read and write).
namespace {
// Zero means that no failure is set, so an access at offset 0, the file header, cannot be made to
// fail.
std::atomic<uint32_t> g_failing_offset{0};
std::atomic<uint32_t> g_failing_write{0};
}  // namespace
// Only the start offset is compared, whatever the partition: a longer read that merely spans the
// offset goes through. A failing read answers 4 and leaves the buffer untouched.
VYR_STANDIN(int32_t, BCM_NvmRead, (BcmNvmId id, uint32_t offset, void* buffer, uint32_t length)) {
  if (g_failing_offset != 0 && offset == g_failing_offset) return 4;
  return VYR_REAL(BCM_NvmRead)(id, offset, buffer, length);
}
// The failure comes before the real write is called, so the bytes held at that offset stay as they
// were.
VYR_STANDIN(int32_t, BCM_NvmWrite, (BcmNvmId id, uint32_t offset, const void* buffer, uint32_t length)) {
  if (g_failing_write != 0 && offset == g_failing_write) return 4;
  return VYR_REAL(BCM_NvmWrite)(id, offset, buffer, length);
}

namespace {

using bcmtest::Bytes;
using cmtest::Channel;
using cmtest::kFirstSlot;
using cmtest::kMapFile;

constexpr uint32_t kTv = CM_SERVICE_DIGITAL_TV;

// Walks the whole file as its layout says and checks every block with
// crcmod's X.25 register (no final complement), which leaves 0xF0B8 on a
// block followed by its CRC: "file ok|bad", "map ok|bad", the count of
// sound physical entries, then one letter per slot (o sound, e empty slot
// (zero bytes, CRC one off), x anything else).
constexpr const char* kChecker =
    "import sys, struct, crcmod\n"
    "r = crcmod.mkCrcFun(0x11021, initCrc=0xFFFF, rev=True, xorOut=0)\n"
    "d = open(sys.argv[1], \"rb\").read()\n"
    "ok = lambda b: r(b) == 0xF0B8\n"
    "out = [\"file \" + (\"ok\" if ok(d[0:18]) else \"bad\")]\n"
    "ver, first, size, written, held = struct.unpack(\"<IIIHH\", d[0:16])\n"
    "a = first\n"
    "out.append(\"map \" + (\"ok\" if ok(d[a:a+30]) else \"bad\"))\n"
    "mid, med, slots, pn, ps, po, used, ss, fs = struct.unpack(\"<IIIHHIHHI\", d[a:a+28])\n"
    "out.append(\"phys %d\" % sum(ok(d[po+12*n:po+12*n+8] + d[po+12*n+10:po+12*n+12]) for n in range(pn)))\n"
    "s = \"\"\n"
    "for i in range(used):\n"
    "    b = d[fs+72*i:fs+72*i+72]\n"
    "    s += \"o\" if ok(b[0:68] + b[70:72]) else (\"e\" if b[0:70] == bytes(70) else \"x\")\n"
    "out.append(\"slots [\" + s + \"]\")\n"
    "print(\" \".join(out))\n";

// CmBoard's SetUp has already opened an empty map, so a test starts from a formatted file. Each
// open_map replaces inst_, so record pointers taken before it must not be used after it.
class CmStore : public cmtest::CmBoard {
 protected:
  // The two offsets are globals that outlive the fixture; left set, they would make accesses fail
  // in the tests that follow.
  void TearDown() override {
    g_failing_offset = 0;
    g_failing_write = 0;
    cmtest::CmBoard::TearDown();
  }
  // The file as board control holds it (its image is written out first).
  std::string check() {
    BCM_NvmFlush(BCM_NVM_ID_CM);
    return bcmtest::python(kChecker, host(kMapFile));
  }
  // Answers a copy of the bytes. Edits to it reach the board only through rewrite, and the map in
  // memory follows only after open_map.
  Bytes file() {
    BCM_NvmFlush(BCM_NVM_ID_CM);
    return read_host(kMapFile);
  }
  // Replaces the file on flash, as a damaged flash would leave it: board
  // control reads it anew after the partitions are mounted again.
  void rewrite(const Bytes& bytes) {
    // The unmount comes before the write so that the image board control held does not stand in
    // for the new bytes. The loaded instance keeps its old records until the test calls open_map.
    bcm_NvmUmount();
    write_host(kMapFile, bytes);
    ASSERT_EQ(bcm_NvmMount(), 0);
  }
  // Stores 10-1 to 19-1 on physical channels 20 to 29, in that order. On an empty map channel 10+i
  // therefore lands in slot i, which slot_of depends on.
  void save_ten() {
    for (int32_t i = 0; i < 10; ++i) ASSERT_NE(add_stored({10 + i, 1, static_cast<uint16_t>(20 + i), kTv}), nullptr);
  }
  // Holds only for the layout save_ten leaves: slot_of(13) is 3124 + 3 * 72 = 3340. Majors from 20
  // on name the places after the ten, so slot_of(20) is 3844, where the next appended slot goes.
  uint32_t slot_of(int32_t major) { return kFirstSlot + static_cast<uint32_t>(major - 10) * CM_SLOT_BYTES; }
  // Rewrites a stored slot with another key and a sound CRC.
  void restamp(Bytes& f, uint32_t slot, int32_t major, int32_t minor) {
    // The key is the first eight bytes of the slot. The CRC covers bytes 0 to 67 and lies at 70,
    // so bytes 68 and 69 are outside the check; the Python checker leaves them out in the same
    // way.
    std::memcpy(&f[slot], &major, 4);
    std::memcpy(&f[slot + 4], &minor, 4);
    const uint16_t crc = Ace_Crc16(&f[slot], 68);
    std::memcpy(&f[slot + 70], &crc, 2);
  }
  // Lists the majors in record order. last_index is inclusive and -1 on an empty map, which gives
  // an empty list.
  std::vector<int32_t> majors() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i <= inst_->map->last_index; ++i) out.push_back(inst_->map->records[i].major);
    return out;
  }
};

TEST_F(CmStore, AFreshFileIsFormattedAndGetsOneEmptyMapArea) {
  // 255 stands for a map without a medium yet; the fixture's add replaces it with 5 or 6 at the
  // first channel.
  EXPECT_EQ(inst_->map->medium, 255);
  EXPECT_EQ(inst_->map->last_index, -1);
  // 3124 bytes are the 20 of the file header, 32 of the map header and 256 physical entries of 12
  // bytes each.
  EXPECT_EQ(file().size(), kFirstSlot);
  EXPECT_EQ(check(), "file ok map ok phys 256 slots []");
  const Bytes f = file();
  CmFileHeader h;
  std::memcpy(&h, f.data(), sizeof h);
  EXPECT_EQ(h.version, 6u);
  EXPECT_EQ(h.first_area, 20u);
  // The one area takes all that the file header leaves of the 131072 bytes.
  EXPECT_EQ(h.area_size, 131072u - 20u);
  EXPECT_EQ(h.areas_written, 1);
  EXPECT_EQ(h.areas_held, 1);
  CmMapHeader m;
  std::memcpy(&m, f.data() + 20, sizeof m);
  EXPECT_EQ(m.map_id, cmtest::kMapId);
  EXPECT_EQ(m.medium, 255u);
  // 127948 bytes remain for slots, which makes 1777 whole slots and 4 bytes over.
  EXPECT_EQ(m.slots, (131052u - 3104u) / 72u);
  // Offsets in the map header count from the start of the file, not of the area: 20 + 32 = 52.
  EXPECT_EQ(m.physical_offset, 52u);
  EXPECT_EQ(m.first_slot, kFirstSlot);
  // The spare file is formatted too.
  EXPECT_EQ(read_host("/mnt/nvram/CM_CREATE_MAP_NVRAM.dat").size(), 20u);
}

TEST_F(CmStore, TenChannelsEndTheFileAfterTheirSlotsAndEveryBlockChecks) {
  save_ten();
  EXPECT_EQ(file().size(), 3844u);
  EXPECT_EQ(kFirstSlot + 720, 3844u);
  EXPECT_EQ(check(), "file ok map ok phys 256 slots [oooooooooo]");
  // A deleted channel's slot is written empty and never checks.
  {
    AceMutexGuard lock(&inst_->map->mutex);
    // Only the slot on file is emptied. The used count stays at 10, so the checker still prints
    // ten letters, with an e at index 3 for channel 13.
    ASSERT_EQ(cm_store_erase_slot(slot_of(13)), 0);
  }
  EXPECT_EQ(check(), "file ok map ok phys 256 slots [oooeoooooo]");

  // A change to one channel rewrites its slot only.
  const Bytes before = file();
  // Channel 15 owns bytes 3484 to 3555; a difference outside them would mean that the change
  // touched another slot or a header.
  ASSERT_EQ(CM_SetVirtualChannelLock(cm_, 15, 1, 4), 0);
  const Bytes after = file();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] != before[i]) {
      EXPECT_GE(i, slot_of(15));
      EXPECT_LT(i, slot_of(15) + CM_SLOT_BYTES);
    }
  }
}

TEST_F(CmStore, AReloadBringsBackEveryStoredAttribute) {
  save_ten();
  ASSERT_EQ(CM_SetFavoriteList(cm_, 12, 1, 7, 1), 0);
  ASSERT_EQ(CM_SetVirtualChannelLock(cm_, 13, 1, 5), 0);
  ASSERT_EQ(CM_SetVirtualChannelActive(cm_, 14, 1, 0), 0);
  ASSERT_EQ(CM_SetVirtualChannelName(cm_, 15, 1, "VYR", 1), 0);
  // Setting the field stores nothing by itself; cm_store_save_all below has to run before the
  // reload for the medium to be compared from the file.
  inst_->map->medium = 5;
  {
    AceMutexGuard lock(&inst_->map->mutex);
    ASSERT_EQ(cm_store_save_all(inst_), 0);
  }
  ASSERT_EQ(open_map(), 0);
  EXPECT_EQ(majors(), (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(inst_->map->medium, 5);
  // Favourite list n is bit n of the mask, so list 7 gives 128.
  EXPECT_EQ(find(12, 1)->favorite_mask, 1u << 7);
  int32_t m = 0;
  EXPECT_EQ(CM_IsInFavoriteList(cm_, 7, 12, 1, &m), 0);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(find(13, 1)->lock, 5);
  EXPECT_EQ(find(14, 1)->active, 0);
  EXPECT_STREQ(find(15, 1)->data.name, "VYR");
  EXPECT_EQ(find(15, 1)->nvram_slot, slot_of(15));
  // Entry 20 belongs to channel 10-1; add_stored gave it modulation 4 and stored it apart from the
  // channel's slot.
  EXPECT_EQ(inst_->map->physical[20].modulation, 4);
  EXPECT_EQ(file().size(), 3844u);
}

TEST_F(CmStore, ABadSlotIsSkippedAndReusedByTheNextChannel) {
  save_ten();
  Bytes f = file();
  // Byte 30 lies in the part the CRC covers, and the CRC is left as it was, so the slot no longer
  // checks.
  f[slot_of(12) + 30] ^= 0x40;
  rewrite(f);
  ASSERT_EQ(open_map(), 0);
  EXPECT_EQ(majors(), (std::vector<int32_t>{10, 11, 13, 14, 15, 16, 17, 18, 19}));
  // bitmap_count is the number of free slots among the used ones, here the one that channel 12
  // lost.
  EXPECT_EQ(inst_->bitmap_count, 1);
  CM_VIRTUAL_CHANNEL* r = add_stored({30, 1, 40, kTv});
  ASSERT_NE(r, nullptr);
  // A free slot is taken before one is appended: the new channel goes to 3268 and the file keeps
  // its length.
  EXPECT_EQ(r->nvram_slot, slot_of(12));
  EXPECT_EQ(file().size(), 3844u);
  EXPECT_EQ(check(), "file ok map ok phys 256 slots [oooooooooo]");
}

TEST_F(CmStore, AnUnreadableOrDuplicateSlotLosesOnlyItself) {
  save_ten();
  Bytes f = file();
  restamp(f, slot_of(14), 11, 1);  // 14-1's slot now holds a second 11-1
  rewrite(f);
  // The load reads slot 16 at its own start, 3556, so the failure hits this slot and no other.
  g_failing_offset = slot_of(16);
  ASSERT_EQ(open_map(), 0);
  g_failing_offset = 0;
  // Of the two slots holding 11-1 the lower one wins. The later one is dropped, and 14-1 with it,
  // since its key was overwritten.
  EXPECT_EQ(majors(), (std::vector<int32_t>{10, 11, 12, 13, 15, 17, 18, 19}));
  // used_slots counts places in the file, free ones included: 8 live channels and 2 free slots
  // make 10.
  EXPECT_EQ(inst_->header.used_slots, 10);
  EXPECT_EQ(inst_->bitmap_count, 2);
  // The file keeps every later slot; the two lost ones are written empty.
  EXPECT_EQ(file().size(), 3844u);
  EXPECT_EQ(check(), "file ok map ok phys 256 slots [ooooeoeooo]");
  // They are reused, lowest first.
  EXPECT_EQ(add_stored({31, 1, 41, kTv})->nvram_slot, slot_of(14));
  EXPECT_EQ(add_stored({32, 1, 42, kTv})->nvram_slot, slot_of(16));
  // With both free slots taken again, the third channel is appended at 3844 and the file grows by
  // one slot.
  EXPECT_EQ(add_stored({33, 1, 43, kTv})->nvram_slot, slot_of(20));
  EXPECT_EQ(file().size(), 3844u + 72u);
}

TEST_F(CmStore, ChannelsOnAPhysicalEntryWithoutModulationVanish) {
  save_ten();
  {
    AceMutexGuard lock(&inst_->map->mutex);
    // Entry 23 is the physical channel of 13-1. This is the case of a sound entry that holds no
    // modulation.
    inst_->map->physical[23].modulation = 0;
    ASSERT_EQ(cm_store_write_physical(inst_, 23), 0);
  }
  // A damaged physical entry is rewritten as {0, 0}: its channel goes too.
  Bytes f = file();
  // Entry 25, of channel 15-1, starts at 52 + 300 = 352. Changing one bit without a new CRC makes
  // the entry unsound.
  f[52 + 12 * 25] ^= 1;
  rewrite(f);
  ASSERT_EQ(open_map(), 0);
  EXPECT_EQ(majors(), (std::vector<int32_t>{10, 11, 12, 14, 16, 17, 18, 19}));
  // All 256 entries check again because the load rewrote the damaged one with a sound CRC; the
  // slots of 13 and 15 were written empty.
  EXPECT_EQ(check(), "file ok map ok phys 256 slots [oooeoeoooo]");
  EXPECT_EQ(inst_->map->physical[25].modulation, 0);
  EXPECT_EQ(inst_->bitmap_count, 2);
}

TEST_F(CmStore, DamagedOrForeignHeaders) {
  save_ten();
  // Another map identifier and no damaged area: no map.
  cm_host_forget();
  uint32_t h = 0;
  // inst_ is not set for this instance, so the checks below go through cm_instance(h) until
  // open_map sets inst_ again.
  ASSERT_EQ(cm_create_instance(cmtest::kMapId + 1, cmtest::kCapacity, &h), 0);
  EXPECT_EQ(CM_LoadChannelMap(h, cmtest::kCapacity, {BCM_NVM_ID_CM, 0, 0}), 1);
  EXPECT_EQ(cm_instance(h)->map->medium, 255);
  // The area of the other map is left alone, with all ten slots still in the file.
  EXPECT_EQ(file().size(), 3844u);

  // A map header with a bad CRC: the map is made new in that area.
  Bytes f = file();
  // Byte 24 is in the medium field. The map identifier itself is still intact, so the CRC alone
  // decides that the map is made new.
  f[20 + 4] ^= 1;
  rewrite(f);
  ASSERT_EQ(open_map(), 0);
  EXPECT_EQ(inst_->map->last_index, -1);
  EXPECT_EQ(file().size(), kFirstSlot);
  EXPECT_EQ(check(), "file ok map ok phys 256 slots []");

  // A file header with a bad CRC is formatted at the first start.
  save_ten();
  f = file();
  // Byte 8 is in the area size, which the file header's CRC covers.
  f[8] ^= 1;
  rewrite(f);
  ASSERT_EQ(open_map(), 0);
  EXPECT_EQ(inst_->map->last_index, -1);
  EXPECT_EQ(check(), "file ok map ok phys 256 slots []");
}

TEST_F(CmStore, ADefaultMapIsReadOnlyAndChangesLiveInMemory) {
  save_ten();
  const Bytes stored = file();
  write_host("/default/CM_VENDOR_MAP1_NVRAM.dat", stored);
  ASSERT_EQ(open_map({BCM_NVM_ID_CM_VENDOR_MAP1, 1, 1}), 0);
  EXPECT_EQ(inst_->map->last_index, 9);
  EXPECT_EQ(inst_->map->no_add, 1);
  ASSERT_EQ(CM_SetVirtualChannelName(cm_, 12, 1, "RENAMED", 1), 0);
  EXPECT_STREQ(find(12, 1)->data.name, "RENAMED");
  // no_add does not stop a channel put straight into the map. add_stored also expects the save to
  // answer 0, although the file compared below does not change.
  ASSERT_NE(add_stored({40, 1, 50, kTv}), nullptr);
  EXPECT_EQ(read_host("/default/CM_VENDOR_MAP1_NVRAM.dat"), stored);
  ASSERT_EQ(open_map({BCM_NVM_ID_CM_VENDOR_MAP1, 0, 1}), 0);
  // The reload takes the records from the file again, where 12-1 never had a name and 40-1 never
  // existed.
  EXPECT_STREQ(find(12, 1)->data.name, "");
  EXPECT_EQ(find(40, 1), nullptr);
  // A default map that is not there: none, with the physical table reset.
  bcm_NvmUmount();
  std::filesystem::remove(host("/default/CM_VENDOR_MAP1_NVRAM.dat"));
  ASSERT_EQ(bcm_NvmMount(), 0);
  EXPECT_EQ(open_map({BCM_NVM_ID_CM_VENDOR_MAP1, 0, 1}), 1);
  EXPECT_EQ(inst_->map->medium, 255);
  EXPECT_EQ(inst_->map->physical[0].reserved, 255);
}

TEST_F(CmStore, CreateChannelMapStartsTheMapAfresh) {
  save_ten();
  EXPECT_EQ(CM_CreateChannelMap(cm_, BCM_NVM_ID_CM), 0);
  EXPECT_EQ(file().size(), kFirstSlot);
  EXPECT_EQ(check(), "file ok map ok phys 256 slots []");
  EXPECT_EQ(CM_CreateChannelMap(0x0006, BCM_NVM_ID_CM), 4);
  EXPECT_EQ(CM_LoadChannelMap(0x0006, cmtest::kCapacity, {BCM_NVM_ID_CM, 0, 0}), 4);
}

TEST_F(CmStore, SavingWithoutAFreeSlotAnswers6) {
  CM_VIRTUAL_CHANNEL* r = add({5, 1, 20, kTv});
  AceMutexGuard lock(&inst_->map->mutex);
  // Raising the used count to the slot total, with no free slot among them, makes the store full
  // without writing 1777 channels.
  inst_->header.used_slots = static_cast<uint16_t>(inst_->header.slots);
  EXPECT_EQ(cm_store_save_channel(inst_, r, 0, 1), 6);
  // 0 means that the record has no slot. It cannot be mistaken for one, because the first slot
  // lies at 3124.
  EXPECT_EQ(r->nvram_slot, 0u);
}

TEST_F(CmStore, ASlotWhoseWriteFailedIsNotKeptByTheRecord) {
  save_ten();
  // Both are added without being stored, so they start with no slot. add takes the map's mutex
  // itself, so these calls come before the guard.
  CM_VIRTUAL_CHANNEL* a = add({30, 1, 20, kTv});
  CM_VIRTUAL_CHANNEL* b = add({31, 1, 20, kTv});
  AceMutexGuard lock(&inst_->map->mutex);
  // An appended slot: the used count stays, the next channel takes it.
  g_failing_write = slot_of(20);
  // A failed write answers 2, unlike the 6 for a store without a free slot.
  EXPECT_EQ(cm_store_save_channel(inst_, a, 0, 1), 2);
  EXPECT_EQ(a->nvram_slot, 0u);
  EXPECT_EQ(inst_->header.used_slots, 10);
  g_failing_write = 0;
  ASSERT_EQ(cm_store_save_channel(inst_, b, 0, 1), 0);
  EXPECT_EQ(b->nvram_slot, slot_of(20));
  // A reused slot goes back to the free ones.
  cm_store_free_slot(inst_, slot_of(12));
  g_failing_write = slot_of(12);
  EXPECT_EQ(cm_store_save_channel(inst_, a, 0, 1), 2);
  // The slot was taken for the write and given back when it failed, so the count is 1 again and
  // the next save finds the slot.
  EXPECT_EQ(inst_->bitmap_count, 1);
  g_failing_write = 0;
  ASSERT_EQ(cm_store_save_channel(inst_, a, 0, 1), 0);
  EXPECT_EQ(a->nvram_slot, slot_of(12));
}

}  // namespace

// ---- Channels added by hand -------------------------------------------------------------------

namespace {

// Of the modulation numbers these tests try, 1, 2, 3, 4 and 7 are accepted, while 0, 5, 6 and 8
// are refused.
constexpr int32_t kVsb = 4, kNtsc = 1, kQam256 = 3;

class CmManual : public cmtest::CmBoard {
 protected:
  // An empty map, stored anew.
  void fresh() {
    // open_map alone would bring back what the previous case stored; clearing with 0 as the last
    // argument also clears the stored map.
    ASSERT_EQ(open_map(), 0);
    AceMutexGuard lock(&inst_->map->mutex);
    cm_clear_map(inst_, 0);
  }
  int32_t manual(uint32_t physical, int32_t major, int32_t minor, uint32_t plan = 0, int32_t modulation = kVsb,
                 int32_t active = 1, int32_t defer = 0) {
    return cm_add_manual_channel(inst_, physical, major, minor, plan, modulation, active, defer);
  }
  // The keys with their program numbers, in record order.
  std::vector<std::pair<CmChannelKey, uint16_t>> channels() {
    AceMutexGuard lock(&inst_->map->mutex);
    std::vector<std::pair<CmChannelKey, uint16_t>> out;
    for (int32_t i = 0; i <= inst_->map->last_index; ++i) {
      const CM_VIRTUAL_CHANNEL& r = inst_->map->records[i];
      out.push_back({{r.major, r.minor}, r.data.program_number});
    }
    return out;
  }
};

TEST_F(CmManual, RefusedArgumentsAnswer14AndChangeNothing) {
  struct Case {
    const char* what;
    uint32_t physical;
    int32_t major, minor;
    uint32_t plan;
    int32_t modulation;
    // Puts the map into the state that makes otherwise acceptable arguments fail; null when the
    // arguments alone are at fault.
    std::function<void(CM_INSTANCE*)> before;
  };
  const auto medium = [](int32_t m) { return [m](CM_INSTANCE* inst) { inst->map->medium = m; }; };
  // On plan 0, physical 20 lies at 509000, that is 473000 for 14 plus 6 steps of 6000. So one of
  // the two entry cases is wrong only in its modulation and the other only in its frequency, by 1.
  const Case cases[] = {
      {"plan 5", 20, 7, 1, 5, kVsb, nullptr},
      {"modulation 0", 20, 7, 1, 0, 0, nullptr},
      {"modulation 5 (unsupported)", 20, 7, 1, 0, 5, nullptr},
      {"modulation 6", 20, 7, 1, 0, 6, nullptr},
      {"modulation 8", 20, 7, 1, 0, 8, nullptr},
      {"plan 0, physical 0", 0, 7, 1, 0, kVsb, nullptr},
      {"plan 0, physical 70", 70, 7, 1, 0, kVsb, nullptr},
      {"plan 1, physical 0", 0, 7, 1, 1, kQam256, nullptr},
      {"plan 2, physical 136", 136, 7, 1, 2, kQam256, nullptr},
      {"plan 4, physical 64", 64, 7, 1, 4, kQam256, nullptr},
      {"plan 4, physical 95", 95, 7, 1, 4, kQam256, nullptr},
      {"plan 4, physical 99", 99, 7, 1, 4, kQam256, nullptr},
      {"plan 4, physical 126", 126, 7, 1, 4, kQam256, nullptr},
      {"major 0", 20, 0, 1, 0, kVsb, nullptr},
      {"major 32768", 20, 32768, 1, 0, kVsb, nullptr},
      {"minor 0x8000", 20, 7, 0x8000, 0, kVsb, nullptr},
      {"minor -1", 20, 7, -1, 0, kVsb, nullptr},
      {"an analogue channel on its own major keeps the key rules", 20, 20, 0x8000, 0, kNtsc, nullptr},
      {"a program number beyond 16 bits", 20, 20, 0x10000, 0, kVsb, nullptr},
      {"the physical entry holds another modulation", 20, 7, 1, 0, kVsb,
       [](CM_INSTANCE* inst) { inst->map->physical[20] = {kQam256, 255, 0, 0, 509000}; }},
      {"the physical entry holds another frequency", 20, 7, 1, 0, kVsb,
       [](CM_INSTANCE* inst) { inst->map->physical[20] = {kVsb, 255, 0, 0, 509001}; }},
      {"an antenna plan on a cable map", 20, 7, 1, 0, kVsb, medium(6)},
      {"a cable plan on an antenna map", 20, 7, 1, 3, kQam256, medium(5)},
      {"a cable plan on a map of another medium code", 20, 7, 1, 1, kQam256, medium(2)},
      {"the map is full", 20, 7, 1, 0, kVsb, [](CM_INSTANCE* inst) { inst->map->normal_quota = 0; }},
      {"an equal program number on the major", 20, 20, 3, 0, kVsb,
       [](CM_INSTANCE* inst) { ASSERT_EQ(cm_add_manual_channel(inst, 20, 20, 3, 0, kVsb, 1, 0), 0); }},
      {"a later program would move onto a key that stays", 20, 20, 3, 0, kVsb,
       [](CM_INSTANCE* inst) {
         // Program 3 would rank before program 5, take 20-1 and move 5 to 20-2. The analogue
         // channel holds that key and does not move, so the whole addition is refused.
         ASSERT_EQ(cm_add_manual_channel(inst, 21, 20, 2, 0, kNtsc, 1, 0), 0);  // {20, 2}, analogue
         ASSERT_EQ(cm_add_manual_channel(inst, 20, 20, 5, 0, kVsb, 1, 0), 0);   // {20, 1}, program 5
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      AceMutexGuard lock(&inst_->map->mutex);
      cm_clear_map(inst_, 1);  // nothing of a refused addition reaches the file
      // The full-map case sets the quota to 0; the cases after it must be refused for their own
      // reason.
      inst_->map->normal_quota = inst_->map->capacity;
    }
    if (c.before) c.before(inst_);
    // Taken after the preparation, which may itself add channels or change the entry and the
    // medium.
    const auto records = channels();
    // Plan 0 uses the physical number as index, the cable plans add 70: 136 on plan 2 is entry
    // 206. The modulo keeps the index of a refused number within 0 to 511.
    const CM_PHYSICAL_CHANNEL entry = inst_->map->physical[c.plan == 0 ? c.physical % 512 : (c.physical + 70) % 512];
    const int32_t medium_before = inst_->map->medium;
    EXPECT_EQ(manual(c.physical, c.major, c.minor, c.plan, c.modulation), CM_ERROR_NULL_POINTER);
    EXPECT_EQ(channels(), records);
    const CM_PHYSICAL_CHANNEL after = inst_->map->physical[c.plan == 0 ? c.physical % 512 : (c.physical + 70) % 512];
    EXPECT_EQ(std::memcmp(&after, &entry, sizeof entry), 0);
    EXPECT_EQ(inst_->map->medium, medium_before);
  }
  EXPECT_EQ(cm_add_manual_channel(nullptr, 20, 7, 1, 0, kVsb, 1, 0), CM_ERROR_NULL_POINTER);
}

TEST_F(CmManual, PlansGiveThePhysicalEntryItsFrequencyAndTheMapItsMedium) {
  // The rows sit on the edges of the accepted ranges. Plan 4 runs from 65 to 94 and goes on at
  // 100. Its frequency rises by just one step of 6000 across that gap, from 647000 to 653000.
  struct Case {
    uint32_t plan, physical;
    int32_t modulation;
    uint32_t entry, frequency;
    int32_t medium;
  };
  // clang-format off
  const Case cases[] = {
      {0, 1, kVsb, 1, 0, 5},           {0, 2, kNtsc, 2, 57000, 5},        {0, 69, kVsb, 69, 803000, 5},
      {1, 95, kQam256, 165, 93000, 6}, {1, 135, 2, 205, 861000, 6},       {2, 1, kQam256, 71, 73754, 6},
      {3, 2, 7, 72, 57013, 6},         {4, 65, kQam256, 135, 473000, 6},  {4, 94, kQam256, 164, 647000, 6},
      {4, 100, kQam256, 170, 653000, 6}, {4, 125, kQam256, 195, 803000, 6},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "plan " << c.plan << " physical " << c.physical);
    // Needed for each case: the medium left by a plan 0 channel would make the next cable plan
    // fail.
    fresh();
    // Major 500 equals none of the physical numbers, so the minor is kept as a plain key and not
    // read as a program number.
    ASSERT_EQ(manual(c.physical, 500, 1, c.plan, c.modulation), 0);
    EXPECT_EQ(inst_->map->medium, c.medium);
    EXPECT_EQ(inst_->map->physical[c.entry].modulation, c.modulation);
    EXPECT_EQ(inst_->map->physical[c.entry].frequency, c.frequency);
    const CM_VIRTUAL_CHANNEL* r = find(500, 1);
    ASSERT_NE(r, nullptr);
    // The record keeps the number as given; only the index into the physical table has the 70
    // added.
    EXPECT_EQ(r->physical_channel, c.physical);
    EXPECT_EQ(cm_is_cable_channel(r) != 0, c.plan != 0);
    EXPECT_EQ(cm_is_analog(r) != 0, c.modulation == kNtsc);
    EXPECT_EQ(r->data.status & CM_STATUS_PROGRAM_TABLE_NUMBER, 0u);
    EXPECT_EQ(inst_->map->physical[c.entry].channels, 1);
    // A second channel on the entry it now holds is welcome.
    EXPECT_EQ(manual(c.physical, 501, 1, c.plan, c.modulation), 0);
    EXPECT_EQ(inst_->map->physical[c.entry].channels, 2);
  }
}

TEST_F(CmManual, ADigitalChannelOnItsOwnMajorIsNumberedByProgramAndSurvivesAReload) {
  // Programs 5, 9, 7, 1 on physical 30: each takes its rank, the later ones move up.
  const std::pair<int32_t, std::vector<std::pair<CmChannelKey, uint16_t>>> steps[] = {
      {5, {{{30, 1}, 5}}},
      {9, {{{30, 1}, 5}, {{30, 2}, 9}}},
      {7, {{{30, 1}, 5}, {{30, 2}, 7}, {{30, 3}, 9}}},
      {1, {{{30, 1}, 1}, {{30, 2}, 5}, {{30, 3}, 7}, {{30, 4}, 9}}},
  };
  ASSERT_EQ(manual(30, 12, 1), 0);  // another major on the same physical channel stays as it is
  for (const auto& [program, expected] : steps) {
    SCOPED_TRACE(program);
    // With the major equal to the physical channel, the third argument is a program number and the
    // minor becomes its rank. Adding 7 to programs 5 and 9 puts it at 30-2 and moves 9 to 30-3.
    ASSERT_EQ(manual(30, 30, program), 0);
    auto got = channels();
    ASSERT_EQ(got.front().first, (CmChannelKey{12, 1}));
    // 12-1 sorts first; it is checked apart and removed, so that the rest can be compared with the
    // numbered channels alone.
    got.erase(got.begin());
    EXPECT_EQ(got, expected);
  }
  // Program 7 is already on this major, so nothing is renumbered, as the comparison after the
  // reload confirms.
  EXPECT_EQ(manual(30, 30, 7), CM_ERROR_NULL_POINTER);
  const auto before = channels();
  ASSERT_EQ(open_map(), 0);
  EXPECT_EQ(channels(), before);
  for (int32_t minor = 1; minor <= 4; ++minor) {
    const CM_VIRTUAL_CHANNEL* r = find(30, minor);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->data.status & CM_STATUS_PROGRAM_TABLE_NUMBER, 0u);
    EXPECT_NE(r->data.flags & CM_FLAG_PROGRAM_NUMBER, 0u);
    CM_VIRTUAL_CHANNEL* by_program = nullptr;
    // Taken only after find, which locks the same mutex for itself.
    AceMutexGuard lock(&inst_->map->mutex);
    EXPECT_EQ(cm_find_by_program(inst_, 30, r->data.program_number, &by_program), 0);
    EXPECT_EQ(by_program, r);
  }
  EXPECT_EQ(inst_->map->physical[30].modulation, kVsb);
  // 16 steps of 6000 above the 473000 of physical 14.
  EXPECT_EQ(inst_->map->physical[30].frequency, 569000u);
}

TEST_F(CmManual, KeysOneMinorMeaningNoneDuplicatesAndWhatIsSaved) {
  // A minor of 0xFFFF is stored as -2, as the expected keys below show.
  EXPECT_EQ(manual(12, 12, 0xFFFF, 0, kNtsc), 0);       // analogue on its own major keeps the key
  EXPECT_EQ(manual(14, 40, 0xFFFF, 0, kVsb, 0, 1), 0);  // inactive, flush deferred
  EXPECT_EQ(inst_->deferred_flush, 1);
  // The minor turns into -2 here too and meets the key of the inactive channel, which still counts
  // as taken.
  EXPECT_EQ(manual(14, 40, 0xFFFF), CM_ERROR_IO);  // the key is taken
  EXPECT_EQ(manual(14, 41, 0), 0);
  const std::vector<std::pair<CmChannelKey, uint16_t>> expected = {{{12, -2}, 0}, {{40, -2}, 0}, {{41, 0}, 0}};
  EXPECT_EQ(channels(), expected);
  ASSERT_EQ(open_map(), 0);
  // The channel added with a deferred flush comes back as well, inactive as it was stored.
  EXPECT_EQ(channels(), expected);
  EXPECT_EQ(inst_->map->medium, 5);
  EXPECT_EQ(find(12, -2)->active, 1);
  EXPECT_EQ(find(40, -2)->active, 0);
  EXPECT_EQ(inst_->map->physical[12].modulation, kNtsc);
  EXPECT_EQ(inst_->map->physical[12].frequency, 207000u);
  EXPECT_EQ(inst_->map->physical[14].frequency, 473000u);
}

TEST_F(CmManual, AReservedChannelLiesOnItsMediumsRangeAndCountsAgainstTheReservedQuota) {
  struct Case {
    int32_t medium;
    uint32_t physical;
    int32_t result;
  };
  // clang-format off
  const Case cases[] = {{5, 1, 2}, {5, 2, 0}, {5, 69, 0}, {5, 70, 2}, {255, 2, 0},
                        {6, 0, 2}, {6, 1, 0}, {6, 135, 0}, {6, 136, 2}};
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "medium " << c.medium << " physical " << c.physical);
    fresh();
    inst_->map->medium = c.medium;
    inst_->map->reserved_quota = 2;
    // The three last arguments ask for an analogue channel, for saving and for a deferred flush.
    // With all of them 0 the channel is digital and gets no slot.
    EXPECT_EQ(cm_add_reserved_channel(inst_, 3, 1, c.physical, 0, 0, 0), c.result);
    // A refused channel must not use up quota, and an accepted one takes from the reserved quota
    // without touching the normal count.
    EXPECT_EQ(inst_->map->reserved_quota, c.result == 0 ? 1 : 2);
    EXPECT_EQ(inst_->map->normal_count, 0);
    const CM_VIRTUAL_CHANNEL* r = find(3, 1);
    ASSERT_EQ(r != nullptr, c.result == 0);
    if (!r) continue;
    EXPECT_TRUE(cm_is_reserved_quota(r));
    EXPECT_EQ(cm_is_cable_channel(r) != 0, c.medium == 6);
    EXPECT_TRUE(cm_is_digital(r));
  }
  // A taken key, an empty quota: refused; only a channel asked to be saved gets a slot.
  fresh();
  inst_->map->medium = 5;
  inst_->map->reserved_quota = 2;
  EXPECT_EQ(cm_add_reserved_channel(inst_, 3, 1, 20, 1, 1, 0), 0);
  EXPECT_TRUE(cm_is_analog(find(3, 1)));
  // The refusal costs no quota: of the 2, 3-1 took one and 3-2 takes the other, so 3-3 finds none
  // left.
  EXPECT_EQ(cm_add_reserved_channel(inst_, 3, 1, 21, 0, 1, 0), CM_ERROR_IO);
  EXPECT_EQ(cm_add_reserved_channel(inst_, 3, 2, 21, 0, 0, 0), 0);
  EXPECT_EQ(cm_add_reserved_channel(inst_, 3, 3, 22, 0, 1, 0), CM_ERROR_IO);
  EXPECT_EQ(cm_add_reserved_channel(nullptr, 3, 4, 22, 0, 1, 0), CM_ERROR_IO);
  EXPECT_EQ(find(3, 2)->nvram_slot, 0u);
  const uint32_t slot = find(3, 1)->nvram_slot;
  ASSERT_EQ(slot, kFirstSlot);
  CmSlot stored{};
  ASSERT_EQ(cm_store_read(slot, &stored, sizeof stored), 0);
  CM_VIRTUAL_CHANNEL r{};
  // A slot holds only the first CM_STORED_RECORD_BYTES of a record; the rest of r stays zero.
  std::memcpy(&r, stored.record, CM_STORED_RECORD_BYTES);
  EXPECT_EQ(r.major, 3);
  EXPECT_EQ(r.minor, 1);
  EXPECT_EQ(r.physical_channel, 20);
  EXPECT_EQ(r.data.flags, CM_FLAG_RESERVED_QUOTA | CM_FLAG_STATUS);
  EXPECT_EQ(stored.crc, Ace_Crc16(stored.record, CM_STORED_RECORD_BYTES));
}

}  // namespace
