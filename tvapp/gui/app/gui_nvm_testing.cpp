// The test's settings file (gui_nvm_testing.h).
#include "tvapp/gui/app/gui_nvm_testing.h"

#include <cstring>

#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/app/gui_settings.h"

namespace guiapptest {
NvmFile g_nvm;
}  // namespace guiapptest

using guiapptest::g_nvm;

VYR_STANDIN(int32_t, TMW_NvmRead, (uint32_t id, uint32_t offset, void* buffer, uint32_t count)) {
  if (id != kGuiSettingsNvmId || offset + count > kGuiSettingsFileSize) return 2;
  if (g_nvm.read_answer != 0) return g_nvm.read_answer;
  auto* out = static_cast<char*>(buffer);
  // Zeroing first makes a short file read as zeros past its end: with 10 bytes stored, 4 bytes
  // from offset 8 give two stored bytes and two zeros.
  std::memset(out, 0, count);
  for (uint32_t i = 0; i < count && offset + i < g_nvm.bytes.size(); ++i) out[i] = g_nvm.bytes[offset + i];
  return 0;
}

VYR_STANDIN(int32_t, TMW_NvmWrite, (uint32_t id, uint32_t offset, const void* data, uint32_t count)) {
  if (id != kGuiSettingsNvmId || offset + count > kGuiSettingsFileSize || count == 0) return 2;
  // The count advances even when the write fails, and the stored bytes stay unchanged.
  if (g_nvm.writes++ == g_nvm.fail_write_at) return 1;
  if (g_nvm.bytes.size() < offset + count) g_nvm.bytes.resize(offset + count, '\0');
  g_nvm.bytes.replace(offset, count, static_cast<const char*>(data), count);
  return 0;
}

VYR_STANDIN(int32_t, TMW_NvmTruncate, (uint32_t id, uint32_t length)) {
  if (id != kGuiSettingsNvmId) return 2;
  if (g_nvm.bytes.size() > length) g_nvm.bytes.resize(length);
  return 0;
}

VYR_STANDIN(int32_t, TMW_NvmFlush, (uint32_t id)) {
  if (id != kGuiSettingsNvmId) return 2;
  ++g_nvm.flushes;
  return 0;
}
