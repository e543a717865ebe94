/*
 * Keeps one pointer to the services' operation table, null until something registers it.
 */
#include "hwaccess/hkd/frame/hkd_service_ops.h"

namespace {

const HkdServiceOps* g_service_ops = nullptr;

}  // namespace

void hkd_register_service_ops(const HkdServiceOps* ops) { g_service_ops = ops; }

const HkdServiceOps* hkd_service_ops() { return g_service_ops; }
