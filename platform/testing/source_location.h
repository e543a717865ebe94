// Where a test helper was called from, for its messages: the standard
// library's std::source_location where it has one, and otherwise (clang 14
// over this libstdc++, the fuzz build's compiler) the same few members made
// of the compiler's __builtin_FILE, __builtin_LINE and __builtin_FUNCTION,
// which a default argument takes at the call, as current() does.
#pragma once

#include <source_location>

namespace vyrtest {

#ifdef __cpp_lib_source_location
using source_location = std::source_location;
#else
struct source_location {
  static constexpr source_location current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                           const char* function = __builtin_FUNCTION()) noexcept {
    source_location s;
    s.file_ = file;
    s.line_ = line;
    s.function_ = function;
    return s;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return 0; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  unsigned line_ = 0;
};
#endif

}  // namespace vyrtest
