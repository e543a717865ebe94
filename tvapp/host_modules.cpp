/*
 * Gives a fixed table of three kernel modules that lasts as long as the process, with hwaccess
 * between two whose functions do nothing.
 */
#include "tvapp/host_modules.h"

#include "hwaccess/hkd/module/hkd_module.h"

namespace {

int nothing_to_do() { return 0; }
void nothing_to_undo() {}

const hk_module kFloat = {"kfloat", nothing_to_do, nothing_to_undo, nullptr, 0};
const hk_module kFuse = {"fuse", nothing_to_do, nothing_to_undo, nullptr, 0};

}  // namespace

const hk_module* const* host_modules() {
  static const hk_module* const modules[kHostModuleCount] = {&kFloat, hwaccess_host_module(), &kFuse};
  return modules;
}
