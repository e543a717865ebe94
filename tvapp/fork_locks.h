// Locks that a fork must not copy held.
//
// A fork copies every lock as it stands, but only the forking thread: a lock
// another thread holds at that moment stays held in the child for good, and
// the child's first use of it never returns. The fork's prepare handler
// takes every such lock (all at once, as std::lock does, so that no order of
// taking can deadlock against a thread that takes two of them in its own
// order), and the parent's and the child's handlers release them: the child
// starts with every one free, and nothing that a held lock guards is copied
// half done.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <tuple>

namespace forklocks {

// Before the fork: every lock, held by the forking thread.
template <size_t N>
void take_before_fork(const std::array<std::mutex*, N>& locks) {
  static_assert(N >= 2, "std::lock takes two locks or more; one is a plain lock()");
  std::apply([](auto*... m) { std::lock(*m...); }, locks);
}

// After the fork, in the parent and in the child: every lock released.
template <size_t N>
void release_after_fork(const std::array<std::mutex*, N>& locks) {
  for (std::mutex* m : locks) m->unlock();
}

}  // namespace forklocks
