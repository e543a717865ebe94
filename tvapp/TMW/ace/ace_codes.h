// The middleware OS layer's result codes that the CRC and settings-file
// calls answer (the rest of the layer's codes join them here).
#pragma once

#include <cstdint>

enum : int32_t {
  ACE_SUCCESS = 0,
  ACE_ERR_NVM_OFFSET = 3,  // settings-file offset out of range
  ACE_ERR_NVM_ACCESS = 22, // settings-file read or write failed
  ACE_ERR_CRC = 65,        // CRC mismatch
};
