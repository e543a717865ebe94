#include "hwaccess/lld/lld_frame_ops.h"

namespace {

const LldFrameOps* g_frame_ops = nullptr;

}  // namespace

void lld_register_frame_ops(const LldFrameOps* ops) { g_frame_ops = ops; }

const LldFrameOps* lld_frame_ops() { return g_frame_ops; }
