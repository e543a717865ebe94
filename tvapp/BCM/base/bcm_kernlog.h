// The kernel's console message level (the first printk level, through the
// sysctl call). Both answer 3 when the kernel call fails, else 0.
#pragma once

#include <cstdint>

int32_t bcm_GetKernLogLevel(int32_t* level);
int32_t bcm_SetKernLogLevel(int32_t level);  // the level & 7
