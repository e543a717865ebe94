#include "tvapp/BCM/nvm/bcm_sysinfo.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <mtd/mtd-user.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/board/mtd_flash.h"
#include "platform/fs/boardfs.h"
#include "platform/fs/crash_points.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"

namespace {

constexpr const char* kDevice = "/dev/mtd5";
constexpr uint16_t kMagic = 0xDEAF;
constexpr uint32_t kRecords = 8;  // the first record byte
constexpr uint32_t kMaxRecord = 255;

enum : uint8_t { kStateClean = 0, kStateFormat = 1, kStateUpdate = 2, kStateRemoval = 3 };
enum : uint32_t { kOffMagic = 0, kOffChecksum = 2, kOffUsed = 4, kOffState = 6 };

std::mutex g_lock;  // one get or set at a time
bool g_needs_load = true;
uint32_t g_block_size = 0;
uint32_t g_blocks = 0;
uint8_t* g_image = nullptr;  // the block as loaded or last written
uint8_t* g_next = nullptr;   // a change being built
int32_t g_current = -1;      // the erase block that holds the image on flash (-1: none known)

uint16_t be16(const uint8_t* image, uint32_t offset) {
  return static_cast<uint16_t>(image[offset] << 8 | image[offset + 1]);
}
void put_be16(uint8_t* image, uint32_t offset, uint16_t v) {
  image[offset] = static_cast<uint8_t>(v >> 8);
  image[offset + 1] = static_cast<uint8_t>(v & 0xFF);
}

// Records may fill the block up to its end, as far as the 16-bit used
// length can count.
uint32_t record_room() { return g_block_size - kRecords < 0xFFFF ? g_block_size - kRecords : 0xFFFF; }

void print(const char* text) { bcm_dbg_Print(BCM_DBG_WARN, "%s", text); }

bool get_geometry(int fd, uint32_t* block_size, uint32_t* blocks) {
  mtd_info_user info{};
  if (board::ioctl(fd, MEMGETINFO, &info) != 0) return false;
  // Whole, even erase blocks big enough for the header and a record.
  if (info.erasesize < 2 * kRecords || info.erasesize % 2 || info.size < info.erasesize) return false;
  *block_size = info.erasesize;
  *blocks = info.size / info.erasesize;
  return true;
}

bool erase_block(int fd, uint32_t k) {
  erase_info_user e{k * g_block_size, g_block_size};
  if (board::ioctl(fd, MEMERASE, &e) == 0) return true;
  bcm_dbg_Print(BCM_DBG_WARN, "could not erase: %s", std::strerror(errno));
  return false;
}

// Seals the image and writes it to flash (bcm_sysinfo_Write): into an
// erase block other than the current copy's, from the last block down;
// once a copy is whole, every other block is erased. A partition of one
// block can only be rewritten in place. 0, or 4.
int32_t write_block(uint8_t* image) {
  put_be16(image, kOffChecksum, bcm_sysinfo_Checksum(image, g_block_size));
  image[kOffState] = kStateClean;
  int fd = bfs::open(kDevice, O_RDWR);
  if (fd < 0) {
    print("Cannot open sysinfo file\n");
    g_needs_load = true;
    return BCM_ERR_NVM;
  }
  uint32_t block_size = 0;
  uint32_t blocks = 0;
  if (!get_geometry(fd, &block_size, &blocks) || block_size != g_block_size || blocks != g_blocks) {
    print("could not get MTD info\n");
    bfs::close(fd);
    g_needs_load = true;
    return BCM_ERR_NVM;
  }
  for (int32_t k = static_cast<int32_t>(g_blocks) - 1; k >= 0; --k) {
    if (k == g_current && g_blocks > 1) continue;
    const uint32_t kb = static_cast<uint32_t>(k);
    if (!erase_block(fd, kb)) continue;
    if (::lseek(fd, static_cast<off_t>(kb) * g_block_size, SEEK_SET) < 0) {
      print("could not seek\n");
      continue;
    }
    if (board::write(fd, image, g_block_size) != static_cast<ssize_t>(g_block_size)) {
      bcm_dbg_Print(BCM_DBG_WARN, "%d block can not write\n", static_cast<int>(k));
      continue;
    }
    // The new copy is whole: the old one (and any other) goes.
    bool erased = true;
    for (uint32_t b = 0; b < g_blocks; ++b) {
      if (b != kb && !erase_block(fd, b)) erased = false;
    }
    bfs::close(fd);
    g_current = k;
    // An old copy left behind may win the next load: flash decides then.
    g_needs_load = !erased;
    return erased ? BCM_SUCCESS : BCM_ERR_NVM;
  }
  bfs::close(fd);
  g_needs_load = true;
  return BCM_ERR_NVM;
}

bool valid_copy(const uint8_t* block) {
  return be16(block, kOffMagic) == kMagic && be16(block, kOffUsed) <= g_block_size - kRecords &&
         be16(block, kOffChecksum) == bcm_sysinfo_Checksum(block, g_block_size);
}

bool erased(const uint8_t* bytes, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) {
    if (bytes[i] != 0xFF) return false;
  }
  return true;
}

// Reads the partition and takes its copy into the image: the highest block
// whose checksum holds, else the highest that carries the magic (which the
// validation then repairs or re-formats). A wholly erased partition gets
// an empty block. 0, or 1.
int32_t read_flash() {
  int fd = bfs::open(kDevice, O_RDONLY);
  if (fd < 0) {
    print("Cannot open sysinfo file");
    return 1;
  }
  if (!g_image) {
    if (!get_geometry(fd, &g_block_size, &g_blocks)) {
      print("could not get MTD info\n");
      bfs::close(fd);
      return 1;
    }
    g_image = static_cast<uint8_t*>(std::malloc(g_block_size));
    g_next = static_cast<uint8_t*>(std::malloc(g_block_size));
    if (!g_image || !g_next) {
      std::free(g_image);
      std::free(g_next);
      g_image = g_next = nullptr;
      print("memory allocation failed\n");
      bfs::close(fd);
      return 1;
    }
    bcm_dbg_Print(BCM_DBG_WARN, "SYSINFO: blocksize: %lu, numblocks: %lu\n", static_cast<unsigned long>(g_block_size),
                  static_cast<unsigned long>(g_blocks));
  }
  const uint32_t total = g_block_size * g_blocks;
  uint8_t* all = static_cast<uint8_t*>(std::malloc(total));
  if (!all) {
    print("memory allocation failed\n");
    bfs::close(fd);
    return 1;
  }
  uint32_t got = 0;
  while (got < total) {
    ssize_t n = ::pread(fd, all + got, total - got, got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<uint32_t>(n);
  }
  bfs::close(fd);
  if (got < total) {
    print("nothing to read from sysinfo file");
    std::free(all);
    return 1;
  }
  int32_t found = -1;
  for (int32_t k = static_cast<int32_t>(g_blocks) - 1; k >= 0 && found < 0; --k) {
    if (valid_copy(all + static_cast<uint32_t>(k) * g_block_size)) found = k;
  }
  for (int32_t k = static_cast<int32_t>(g_blocks) - 1; k >= 0 && found < 0; --k) {
    if (be16(all + static_cast<uint32_t>(k) * g_block_size, kOffMagic) == kMagic) found = k;
  }
  int32_t r = 0;
  if (found >= 0) {
    std::memcpy(g_image, all + static_cast<uint32_t>(found) * g_block_size, g_block_size);
    g_current = found;
    g_needs_load = false;
  } else if (erased(all, total)) {
    // A blank partition: its first block is an empty, valid one.
    std::memset(g_image, 0xFF, g_block_size);
    put_be16(g_image, kOffMagic, kMagic);
    put_be16(g_image, kOffUsed, 0);
    g_image[7] = 0;
    g_current = -1;
    r = write_block(g_image) == BCM_SUCCESS ? 0 : 1;
  } else {
    r = 1;  // another writer's data: left alone
  }
  std::free(all);
  return r;
}

int32_t format(int32_t status) {
  print("NVRAM: formatting\n");
  put_be16(g_image, kOffMagic, kMagic);
  put_be16(g_image, kOffUsed, 0);
  write_block(g_image);
  return status;
}

// The records must lie within the used length, each with a length and a
// printable name.
int32_t scan(int32_t status) {
  const uint32_t used = be16(g_image, kOffUsed);
  bool bad = used > g_block_size - kRecords;
  const uint32_t end = kRecords + used;
  for (uint32_t pos = kRecords; !bad && pos < end;) {
    const uint32_t length = g_image[pos];
    if (length == 0 || pos + length > end) {
      bad = true;
      break;
    }
    for (uint32_t i = 1; i < length; ++i) {
      const uint8_t c = g_image[pos + i];
      if (c == '=') break;
      if (c < 32 || c > 126) {
        bad = true;
        break;
      }
    }
    pos += length;
  }
  if (bad) {
    print("NVRAM: bad data\n");
    return format(kStateRemoval);
  }
  return status;
}

// Position of the variable's record, or 0.
uint32_t find(const uint8_t* image, const char* name) {
  const uint32_t used = be16(image, kOffUsed);
  if (used > g_block_size - kRecords || !name) return 0;
  const size_t name_length = std::strlen(name);
  if (name_length >= kMaxRecord) return 0;
  const uint32_t end = kRecords + used;
  for (uint32_t pos = kRecords; pos < end;) {
    const uint32_t length = image[pos];
    if (length == 0 || pos + length > end) return 0;
    const bool skip = length - 1 < name_length || (length > 1 && image[pos + 1] == '=');
    if (!skip && std::memcmp(image + pos + 1, name, name_length) == 0 &&
        (length == name_length + 1 || image[pos + 1 + name_length] == '=')) {
      return pos;
    }
    pos += length;
  }
  return 0;
}

bool printable_name(const char* name) {
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 32 || c > 126 || c == '=') return false;
  }
  return true;
}

int32_t load() {
  if (g_needs_load && read_flash() != 0) return 1;
  int32_t status = g_image[kOffState];
  const uint16_t magic = be16(g_image, kOffMagic);
  const uint16_t stored = be16(g_image, kOffChecksum);
  if (magic != kMagic) {
    bcm_dbg_Print(BCM_DBG_WARN, "NVRAM: bad magic number (%02X)\n", static_cast<unsigned>(magic));
    status = kStateFormat;
  } else if (be16(g_image, kOffUsed) > g_block_size - kRecords) {
    bcm_dbg_Print(BCM_DBG_WARN, "NVRAM: bad size value (%02X)\n", static_cast<unsigned>(be16(g_image, kOffUsed)));
    status = kStateFormat;
  } else if (stored != bcm_sysinfo_Checksum(g_image, g_block_size)) {
    bcm_dbg_Print(BCM_DBG_WARN, "NVRAM: bad checksum (%02X)\n", static_cast<unsigned>(stored));
    status = g_image[kOffState] == kStateUpdate ? kStateUpdate : kStateRemoval;
  }
  switch (status) {
    case kStateFormat:
    case kStateRemoval: return format(status);
    case kStateUpdate:
      // An update was cut short: what the image holds is finished.
      write_block(g_image);
      return scan(status);
    case kStateClean: return scan(status);
    default: write_block(g_image); return scan(kStateClean);
  }
}

}  // namespace

uint16_t bcm_sysinfo_Checksum(const uint8_t* image, uint32_t size) {
  uint32_t sum = kMagic;
  for (uint32_t i = kRecords; i + 1 < size; i += 2) sum += be16(image, i);
  return static_cast<uint16_t>(sum);
}

int32_t bcm_sysinfo_Load() {
  std::lock_guard<std::mutex> lock(g_lock);
  return load();
}

int32_t bcm_sysinfo_Get(const char* name, char* buffer, uint32_t size) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!name || !buffer || size == 0) return BCM_ERR_INVALID;
  if (load() != 0) return BCM_ERR_INVALID;
  const uint32_t pos = find(g_image, name);
  if (pos == 0) return BCM_ERR_INVALID;
  const uint32_t length = g_image[pos];
  const uint32_t name_length = static_cast<uint32_t>(std::strlen(name));
  uint32_t n = length > name_length + 2 ? length - name_length - 2 : 0;
  // The caller's buffer decides how much of the value it gets.
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, g_image + pos + name_length + 2, n);
  buffer[n] = 0;
  return BCM_SUCCESS;
}

int32_t bcm_sysinfo_Set(const char* name, const char* value) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (load() != 0) {
    print("NVRAM: invalid\n");
    return BCM_ERR_NVM;
  }
  if (!name || !name[0]) {
    print("NVRAM: zero length var\n");
    return BCM_ERR_NOT_NOW;
  }
  // A name the load would take for damage (and re-format the block for)
  // is refused.
  if (!printable_name(name)) return BCM_ERR_NOT_NOW;
  const size_t name_length = std::strlen(name);
  const size_t value_length = value ? std::strlen(value) : 0;
  const size_t new_length = value_length ? name_length + value_length + 2 : name_length + 1;
  if (new_length > kMaxRecord) return BCM_ERR_NOT_NOW;

  // The change is built whole in a copy; the image follows once flash has it.
  std::memcpy(g_next, g_image, g_block_size);
  uint32_t used = be16(g_next, kOffUsed);
  const uint32_t pos = find(g_next, name);
  if (pos != 0 && g_next[pos] == new_length) {
    if (value_length == 0) return BCM_SUCCESS;
    g_next[kOffState] = kStateUpdate;
    std::memcpy(g_next + pos + 1 + name_length + 1, value, value_length);
  } else {
    if (pos != 0) {
      g_next[kOffState] = kStateRemoval;
      const uint32_t length = g_next[pos];
      std::memmove(g_next + pos, g_next + pos + length, kRecords + used - (pos + length));
      used -= length;
    }
    if (used + new_length > record_room()) {
      print("NVRAM: not enough room\n");
      return BCM_ERR_NOT_NOW;
    }
    g_next[kOffState] = kStateUpdate;
    uint8_t* record = g_next + kRecords + used;
    record[0] = static_cast<uint8_t>(new_length);
    std::memcpy(record + 1, name, name_length);
    if (value_length) {
      record[1 + name_length] = '=';
      std::memcpy(record + 2 + name_length, value, value_length);
    }
    used += static_cast<uint32_t>(new_length);
    put_be16(g_next, kOffUsed, static_cast<uint16_t>(used));
  }
  const int32_t r = write_block(g_next);
  if (r == BCM_SUCCESS) std::memcpy(g_image, g_next, g_block_size);
  return r;
}

void bcm_sysinfo_HostForget() {
  std::lock_guard<std::mutex> lock(g_lock);
  std::free(g_image);
  std::free(g_next);
  g_image = g_next = nullptr;
  g_block_size = g_blocks = 0;
  g_needs_load = true;
  g_current = -1;
}
