// A rating region table image for tests, as the PSIP engine lays one out:
// the header, the region's name right behind it, then the dimensions with
// their names and values; texts are English multiple strings; every pointer
// lies in the one heap block (VyrCore_MemAlloc). `kRegionFive` is the tests'
// region-5 table: a graduated "Age" dimension and a "Violence" one.
// `RatingsApi` is the rating tests' fixture: the API tests' machine with the
// PSIP agent's rating tables reset, no region table kept, the set awake.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tvapp/TMW/PSIP/si_table_state.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/testing/psip_ratings_testing.h"
#include "tvapp/TMW/QE/testing/tmw_api_env_testing.h"
#include "tvapp/TMW/QE/testing/tmw_api_guide_testing.h"
#include "tvapp/TMW/ace/ace_mss.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace ratingstest {

// A rating region table image as the PSIP engine lays one out: the header,
// the region's name right behind it, then the dimensions with their names
// and values; texts are English multiple strings; every pointer lies in
// the one heap block. `length` pads the image (0: as long as its parts).
struct Dimension {
  std::string name;
  bool graduated;
  std::vector<std::string> values;  // abbreviations, value 0 first
};

class Image {
 public:
  explicit Image(uint32_t capacity) : block_(static_cast<uint8_t*>(VyrCore_MemAlloc(capacity))), capacity_(capacity) {
    std::memset(block_, 0, capacity);
  }
  ~Image() { VyrCore_MemFree(block_); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  void build(const std::string& name, const std::vector<Dimension>& dims) {
    auto* h = reserve<SiRrtHeader>(1);
    h->region = 5;
    h->version = 1;
    h->name = text(name);
    h->dimensions = static_cast<uint32_t>(dims.size());
    auto* d = reserve<SiRrtDimension>(dims.size());
    h->dimension = d;
    for (size_t i = 0; i < dims.size(); ++i) {
      d[i].name = text(dims[i].name);
      d[i].graduated_scale = dims[i].graduated ? 1 : 0;
      d[i].values = static_cast<uint32_t>(dims[i].values.size());
      auto* v = reserve<SiRrtValue>(dims[i].values.size());
      d[i].value = v;
      for (size_t k = 0; k < dims[i].values.size(); ++k) {
        v[k].abbreviated = text(dims[i].values[k]);
        v[k].full = k ? text(dims[i].values[k] + " rating") : nullptr;
      }
    }
  }
  const void* data() const { return block_; }
  uint32_t used() const { return used_; }

 private:
  template <typename T>
  T* reserve(size_t count) {
    used_ = (used_ + 3) & ~3u;
    T* at = reinterpret_cast<T*>(block_ + used_);
    used_ += static_cast<uint32_t>(count * sizeof(T));
    EXPECT_LE(used_, capacity_);
    return at;
  }
  void* text(const std::string& t) {
    auto* mss = reserve<ACE_MSS>(1);
    auto* string = reserve<ACE_MSS_STRING>(1);
    auto* segment = reserve<ACE_MSS_SEGMENT>(1);
    auto* bytes = reserve<uint8_t>(t.size());
    std::memcpy(bytes, t.data(), t.size());
    std::memcpy(string->language, "eng", 4);
    string->segments = 1;
    string->segment = segment;
    segment->mode = ACE_MSS_MODE_8BIT;
    segment->bytes = static_cast<uint32_t>(t.size());
    segment->data = bytes;
    mss->strings = 1;
    mss->string = string;
    used_ = (used_ + 3) & ~3u;
    mss->unused = static_cast<uint32_t>(block_ + used_ - reinterpret_cast<uint8_t*>(mss));
    return mss;
  }
  uint8_t* block_;
  uint32_t capacity_;
  uint32_t used_ = 0;
};

inline const std::vector<Dimension> kRegionFive = {
    {"Age", true, {"", "G", "PG", "R"}},
    {"Violence", false, {"", "V"}},
};

class RatingsApi : public apitest::Api {
 protected:
  void SetUp() override {
    Api::SetUp();
    guidetest::reset();
    reset();
    psip_agent_clear_rrt();
    started_awake();
  }
  void TearDown() override {
    psip_agent_clear_rrt();
    guidetest::reset();
    Api::TearDown();
  }
};

}  // namespace ratingstest
