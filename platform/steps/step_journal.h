// The journal of empty steps. A service that a layer calls before it is
// built is an empty step in that layer's one file of empty steps; each such
// step records its name and argument words here and answers what a test
// has scripted for it (0 when nothing is scripted, or the step's own
// fallback). A test can also script
// outputs: bytes that the step writes through one of its pointer arguments,
// as the real service would fill a record or an out-value.
//
// Argument words: every argument becomes one 32-bit word, or, for a record
// passed by value, as many words as the record holds (the target's ILP32
// calling convention). Outputs name the word index of a pointer argument.
//
// The journal belongs to the process (a forked child starts with a copy)
// and keeps the most recent kMaxEntries calls; the per-name call counts are
// kept whole. All functions may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace steps {

inline constexpr uint32_t kMaxWords = 16;
inline constexpr size_t kMaxEntries = 4096;

struct Entry {
  const char* name;  // the step's name (a literal of the step)
  uint64_t seq;      // 1 for the first call the journal saw, counting all steps
  uint32_t count;    // argument words recorded (at most kMaxWords)
  uint32_t words[kMaxWords];
};

// ---- The empty step's side ----------------------------------------------------

// Records one call and answers the scripted result (0 by default); scripted
// outputs are written through the non-null pointers among `pointers`
// (one per word, null where the word is not a pointer).
int32_t record(const char* name, const uint32_t* words, uint32_t count, void* const* pointers);

namespace detail {
struct Words {
  uint32_t words[kMaxWords];
  void* pointers[kMaxWords];
  uint32_t count = 0;
  void push(uint32_t w, void* p) {
    if (count < kMaxWords) {
      words[count] = w;
      pointers[count] = p;
    }
    ++count;
  }
};
template <typename T>
void add(Words& w, const T& v) {
  if constexpr (std::is_pointer_v<T>) {
    using Pointee = std::remove_pointer_t<T>;
    const uint32_t word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v));
    // Outputs go only through pointers to writable data.
    if constexpr (std::is_function_v<Pointee> || std::is_const_v<Pointee>) {
      w.push(word, nullptr);
    } else {
      w.push(word, static_cast<void*>(v));
    }
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    w.push(static_cast<uint32_t>(v), nullptr);
  } else if constexpr (std::is_null_pointer_v<T>) {
    w.push(0, nullptr);
  } else {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0, "records pass as whole words");
    uint32_t parts[sizeof(T) / 4];
    std::memcpy(parts, &v, sizeof parts);
    for (uint32_t p : parts) w.push(p, nullptr);
  }
}
}  // namespace detail

// As record, for a step whose unscripted answer is `fallback` instead of 0.
int32_t record_or(int32_t fallback, const char* name, const uint32_t* words, uint32_t count, void* const* pointers);

// The form an empty step uses: return steps::step("HwlVc_Start", handle, mode);
template <typename... A>
int32_t step(const char* name, const A&... args) {
  detail::Words w;
  (detail::add(w, args), ...);
  uint32_t n = w.count < kMaxWords ? w.count : kMaxWords;
  return record(name, w.words, n, w.pointers);
}

// The same for a step that answers `fallback` unless a test scripts it:
// return steps::step_or(1, "dbg_UserEvent", text);
template <typename... A>
int32_t step_or(int32_t fallback, const char* name, const A&... args) {
  detail::Words w;
  (detail::add(w, args), ...);
  uint32_t n = w.count < kMaxWords ? w.count : kMaxWords;
  return record_or(fallback, name, w.words, n, w.pointers);
}

// ---- The test's side --------------------------------------------------------------

// Forgets every entry, count and script.
void clear();

// Calls of a step since the last clear (all steps for a null name).
uint64_t count(const char* name = nullptr);
// The most recent call of a step still in the journal: true and *out.
bool last(const char* name, Entry* out);
// Copies up to `max` entries, oldest first, starting with the entry whose
// seq is greater than `after`; answers how many were copied.
size_t entries(Entry* out, size_t max, uint64_t after = 0);

// Every later call of the step answers `result`.
void answer(const char* name, int32_t result);
// The next call answers `result` (queued before the standing answer).
void answer_once(const char* name, int32_t result);
// Every later call writes `size` bytes (at most 256) through the pointer
// argument at word `word` (when it is a non-null pointer to writable data). A later output for the
// same word replaces it.
void output(const char* name, uint32_t word, const void* bytes, size_t size);

}  // namespace steps
