// What the PSIP agent's rating tests stand on (psip_ratings_testing.h): the
// scripted ratings and the PSIP service's rating query; the other stand-ins
// are psip_ratings_surroundings_testing.cpp.
#include "tvapp/TMW/QE/testing/psip_ratings_testing.h"

#include <cstring>
#include <mutex>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

std::mutex g_lock;
int32_t g_parental = 0;
uint32_t g_transaction = 0;
std::vector<ratingstest::Rating> g_ratings;
std::vector<ratingstest::Posted> g_posted;

}  // namespace

namespace ratingstest {

void reset() {
  steps::clear();
  apitest::reset_settings();
  psip_agent_reset_ratings();
  std::lock_guard<std::mutex> g(g_lock);
  g_parental = 0;
  g_transaction = 0;
  g_ratings.clear();
  g_posted.clear();
}

void forget_tables() {
  uint8_t item[128];
  // The item is read before the tables are reset and written back afterwards, so whatever the
  // reset stores in item 45 is replaced by the earlier content.
  apitest::read_item(45, item);
  psip_agent_reset_ratings();
  nvs_agent_set_item(0, 45, item);
}

void set_lock(int32_t on) {
  std::lock_guard<std::mutex> g(g_lock);
  g_parental = on;
}

void script_ratings(uint32_t transaction, const std::vector<Rating>& ratings) {
  std::lock_guard<std::mutex> g(g_lock);
  g_transaction = transaction;
  g_ratings = ratings;
}

std::vector<Posted> posted() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_posted;
}

int32_t lock_answer() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_parental;
}

void note_posted(const Posted& p) {
  std::lock_guard<std::mutex> g(g_lock);
  g_posted.push_back(p);
}

}  // namespace ratingstest

VYR_STANDIN(int32_t, PSIP_GetEventRatings, (uint32_t handle, uint8_t* count, void** record)) {
  steps::clear_outputs(count, record);
  const int32_t r = steps::step("PSIP_GetEventRatings", handle, count, record);
  // A scripted non-zero answer ends the call before a block is allocated, so the caller then has
  // nothing to free.
  if (r != 0) return r;
  std::lock_guard<std::mutex> g(g_lock);
  const uint32_t n = static_cast<uint32_t>(g_ratings.size());
  // Header and entries share one allocation, so a single free releases both. With two ratings the
  // block is the header followed by two EDM_RATING entries, and `block + 1` is the address of the
  // first.
  auto* block = static_cast<EDM_RATINGS*>(VyrCore_MemAlloc(sizeof(EDM_RATINGS) + n * sizeof(EDM_RATING)));
  if (!block) return 6;
  block->transaction = g_transaction;
  block->major = block->minor = 0;
  block->count = n;
  block->entries = n ? reinterpret_cast<EDM_RATING*>(block + 1) : nullptr;
  for (uint32_t i = 0; i < n; ++i)
    block->entries[i] = {g_ratings[i].region, g_ratings[i].dimension, g_ratings[i].value};
  if (count) *count = static_cast<uint8_t>(n);
  // With a non-null `record` the block passes to the caller, who has to free it; otherwise it is
  // freed here.
  if (record) {
    *record = block;
  } else {
    VyrCore_MemFree(block);
  }
  return 0;
}
