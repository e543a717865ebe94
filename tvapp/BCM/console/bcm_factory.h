// Factory commands from the two sides of the production line: the factory
// PC on the command port /dev/ttyS2 (lines beginning with 'f'; other lines
// are hostlink texts) and the factory remote control, whose codes come in
// standby-link frames 0xC7. Both post BCM_EVENT_FACTORY_COMMAND with a
// BcmFactoryCommand; the handler's answer comes back through
// BCM_FactoryReply, which answers the port or frees the remote side.
//
// One command is handled at a time: a command taken sets the busy flag
// until its reply; while it is set, further commands of either side are
// refused, and the port answers a refused command with the next refusal
// code and no data.
#pragma once

#include <cstdint>

#include "tvapp/BCM/bcm.h"

inline constexpr const char kFactoryPort[] = "/dev/ttyS2";
// The code that switches the remote's factory mode on and off.
inline constexpr int32_t kFactoryModeToggle = 0x94B2C7;

// Thread body of the factory command port (started by bcm_hostlink_Init):
// runs until the port ends (end of file or a read error).
void bcm_factory_uart_thread(void* arg);
void uartTask();

// The port's line: the bytes typed since the last carriage return (16 at
// most: the 17th starts the buffer again).
struct BcmFactoryLine {
  char text[16];
  size_t index;
};
// One byte read from the port: echoed to fd (none for -1) and kept; a
// carriage return echoes "\r\n" and ends the line, which goes to the
// factory commands when it begins with 'f', else to the hostlink texts.
void bcm_factory_PortByte(int fd, BcmFactoryLine* line, char c);

// Closes the port's descriptors once its thread has ended.
void bcm_factory_Close();

// A factory remote notification (origin 3): 0; 3 for another origin.
int32_t bcm_factory_RemoteNotify(const uint8_t* payload, uint32_t length, uint32_t origin, uint32_t count);
void bcm_factory_ProcessRemote(const uint8_t* payload);
// The reply: origin 2 answers the port, origin 3 frees the remote side: 0;
// 3 for another origin, 2 for no record.
int32_t bcm_factory_Reply(uint32_t handle, const BcmFactoryCommand* record, uint32_t success, uint32_t extra);
int32_t bcm_factory_PortReply(const BcmFactoryCommand* record);
void bcm_factory_RemoteDone();

// Bit i to bit 7 - i.
constexpr uint8_t bcm_reverse_bits8(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1u << i)) r = static_cast<uint8_t>(r | (0x80u >> i));
  return r;
}

// Host: the module's state as at start (tests).
bool bcm_factory_HostBusy();
bool bcm_factory_HostFactoryMode();
void bcm_factory_HostReset();
