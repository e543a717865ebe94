/*
 * Keeps one pointer to the PLL operations table; registering again replaces it.
 */
#include "hwaccess/lld/clock/lld_pll_ops.h"

namespace {

const LldPllOps* g_pll_ops = nullptr;

}  // namespace

void lld_register_pll_ops(const LldPllOps* ops) { g_pll_ops = ops; }

const LldPllOps* lld_pll_ops() { return g_pll_ops; }
