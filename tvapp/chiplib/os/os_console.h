// The core services' console print.
#pragma once

// Formats the text into a 256-byte buffer and emits nothing, as the core
// services' console does. On the host a sink set by
// VyrCore_HostSetConsoleSink sees every formed text (tests read the
// messages there).
int VyrCore_DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void VyrCore_HostSetConsoleSink(void (*sink)(const char* text));
