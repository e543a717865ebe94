// What an empty step does with its out-arguments before it records: it
// clears each out-record it is given, so that a call nothing has scripted
// leaves zeros behind, as a service that found nothing would. Scripted
// outputs (steps::output) are written over the cleared records when the
// step records.
#pragma once

#include <cstring>
#include <type_traits>

namespace steps {

// Clears *p (sizeof *p bytes) for every non-null p. An out-pointer to a
// pointer is cleared to null.
template <typename... P>
void clear_outputs(P*... p) {
  static_assert(((!std::is_void_v<P> && !std::is_const_v<P>) && ...), "out-records are typed and writable");
  ((p ? static_cast<void>(std::memset(static_cast<void*>(p), 0, sizeof(P))) : static_cast<void>(0)), ...);
}

// Clears `size` bytes of a text or byte buffer of the size the service fills.
inline void clear_buffer(void* p, size_t size) {
  if (p) std::memset(p, 0, size);
}

}  // namespace steps
