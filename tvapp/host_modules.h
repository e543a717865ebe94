// The kernel modules a board carries in its KOVA folder, as the host's
// module loader knows them: `hwaccess`, and the soft-float module kfloat
// and FUSE, which have nothing to do on the host.
#pragma once

#include "platform/kernel/hostkernel.h"

inline constexpr int kHostModuleCount = 3;
const hk_module* const* host_modules();
