/*
 * Keeps one process-wide record of step calls together with the scripts that decide what those
 * calls answer. A call is first journaled and counted, then its script, found by name, writes its
 * outputs and picks the result. Tests set scripts before the call and read entries or counts
 * afterwards. Every access to the shared state holds one mutex.
 */
#include "platform/steps/step_journal.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace steps {
namespace {

constexpr size_t kMaxOutputBytes = 256;

struct Output {
  uint32_t word;
  std::vector<uint8_t> bytes;
};

// has_answer tells a scripted 0 from no standing answer, which matters when the step's fallback is
// not 0.
struct Script {
  bool has_answer = false;
  int32_t answer = 0;
  std::deque<int32_t> once;
  std::vector<Output> outputs;
};

struct Journal {
  std::mutex lock;
  std::deque<Entry> entries;
  std::map<std::string, uint64_t> counts;
  std::map<std::string, Script> scripts;
  uint64_t seq = 0;
};

Journal& journal() {
  static Journal* j = new Journal;  // lives as long as the process: steps may run in destructors
  return *j;
}

}  // namespace

// Takes no lock itself: record_or locks the mutex, which is not recursive.
int32_t record(const char* name, const uint32_t* words, uint32_t count, void* const* pointers) {
  return record_or(0, name, words, count, pointers);
}

int32_t record_or(int32_t fallback, const char* name, const uint32_t* words, uint32_t count, void* const* pointers) {
  Journal& j = journal();
  std::lock_guard<std::mutex> g(j.lock);
  Entry e{};
  // Only the pointer is stored, so the name must outlive the entry; the maps below copy it into
  // their keys.
  e.name = name;
  e.seq = ++j.seq;
  e.count = count < kMaxWords ? count : kMaxWords;
  for (uint32_t i = 0; i < e.count; ++i) e.words[i] = words[i];
  // Dropping the oldest entry first keeps the size at kMaxEntries. The counts live apart, so
  // eviction doesn't lower them.
  if (j.entries.size() >= kMaxEntries) j.entries.pop_front();
  j.entries.push_back(e);
  ++j.counts[name];

  auto it = j.scripts.find(name);
  if (it == j.scripts.end()) return fallback;
  Script& s = it->second;
  // Outputs are written on each call, whichever answer follows. An index at or past e.count is
  // skipped before pointers is read.
  for (const Output& o : s.outputs) {
    if (o.word < e.count && pointers[o.word]) std::memcpy(pointers[o.word], o.bytes.data(), o.bytes.size());
  }
  // Queued answers are used up in order; after the last, the standing answer or the fallback
  // applies again.
  if (!s.once.empty()) {
    int32_t r = s.once.front();
    s.once.pop_front();
    return r;
  }
  return s.has_answer ? s.answer : fallback;
}

void clear() {
  Journal& j = journal();
  std::lock_guard<std::mutex> g(j.lock);
  j.entries.clear();
  j.counts.clear();
  j.scripts.clear();
  j.seq = 0;
}

uint64_t count(const char* name) {
  Journal& j = journal();
  std::lock_guard<std::mutex> g(j.lock);
  // seq rises once per recorded call and restarts on clear, so it doubles as the total.
  if (!name) return j.seq;
  auto it = j.counts.find(name);
  return it == j.counts.end() ? 0 : it->second;
}

bool last(const char* name, Entry* out) {
  Journal& j = journal();
  std::lock_guard<std::mutex> g(j.lock);
  for (auto it = j.entries.rbegin(); it != j.entries.rend(); ++it) {
    // Compares text, since equal literals in different places may have different addresses.
    if (std::strcmp(it->name, name) != 0) continue;
    if (out) *out = *it;
    return true;
  }
  return false;
}

size_t entries(Entry* out, size_t max, uint64_t after) {
  Journal& j = journal();
  std::lock_guard<std::mutex> g(j.lock);
  size_t n = 0;
  for (const Entry& e : j.entries) {
    if (n >= max) break;
    if (e.seq > after) out[n++] = e;
  }
  return n;
}

void answer(const char* name, int32_t result) {
  Journal& j = journal();
  std::lock_guard<std::mutex> g(j.lock);
  // Indexing creates the script on first use, so a step can be scripted before it is ever called.
  Script& s = j.scripts[name];
  s.has_answer = true;
  s.answer = result;
}

void answer_once(const char* name, int32_t result) {
  Journal& j = journal();
  std::lock_guard<std::mutex> g(j.lock);
  j.scripts[name].once.push_back(result);
}

void output(const char* name, uint32_t word, const void* bytes, size_t size) {
  if (size > kMaxOutputBytes) size = kMaxOutputBytes;
  Journal& j = journal();
  std::lock_guard<std::mutex> g(j.lock);
  Script& s = j.scripts[name];
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  // Keeps one output per word: a repeat replaces the bytes, and the new size may differ.
  for (Output& o : s.outputs) {
    if (o.word != word) continue;
    o.bytes.assign(b, b + size);
    return;
  }
  s.outputs.push_back({word, std::vector<uint8_t>(b, b + size)});
}

}  // namespace steps
