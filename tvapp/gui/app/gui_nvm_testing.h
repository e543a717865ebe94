// The GUI's settings file in the tests: the middleware's NVM entries stand
// in for NVM id 9 with a file in memory, a standby answer for reads and a
// failing write.
#pragma once

#include <cstdint>
#include <string>

namespace guiapptest {

struct NvmFile {
  std::string bytes;           // the stored file; beyond its end bytes read as 0
  int32_t read_answer = 0;     // 4: the middleware is in standby
  int32_t fail_write_at = -1;  // the n-th write (from 0) fails
  int32_t writes = 0;
  int32_t flushes = 0;
};
extern NvmFile g_nvm;

}  // namespace guiapptest
