// The door's ioctl entry: the command table every ioctl of the device goes
// through, the module frame's file operation.
#pragma once

#include "platform/kernel/hostkernel.h"

int hwaccess_ioctl(hk_inode* inode, hk_file* file, unsigned int cmd, unsigned long arg);
