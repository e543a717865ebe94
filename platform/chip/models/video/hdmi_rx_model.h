// The chip's HDMI receiver block as the processor sees it: 8-bit registers
// at 0xE000 + index (indexes 0x000-0x1FF of the register window), read and
// written a byte at a time, and the block's reset bit 8 of 0x0868.
//
// What the block answers:
//   0x00-0x04  identification (vendor low, high, revision, device low,
//              high): what a test sets, read-only.
//   0x14       SYS_STAT, from the three ports' signals a test gives:
//              bits 6, 7, 5 a cable (+5 V) on port 0, 1, 2; bit 3 a cable
//              on the selected port; bit 1 the selected port's TMDS clock,
//              while the port and the core are powered (SYS_PWR_DWN3 bit 6,
//              7 or 2 and bit 0 clear); bit 0 sync (with the clock); bit 2
//              the vertical sync seen (with sync). Read-only.
//   0x15       HDMI_STAT: bit 0 an HDMI stream (clear for DVI) on the
//              selected port while its clock runs; bit 2 the source's AV
//              mute and bits 4-5 its audio packet kind, as a test sets
//              them. Read-only.
//              A port is selected when bits n and n+4 of HDMI_PORT_SEL
//              (0x10) are set: 0x11 port 0, 0x22 port 1, 0x44 port 2.
//   0x30       INTR_STAT: bit 0 while any INTR_STATn AND INTR_MASKn has a
//              bit set (the block's interrupt output). Read-only.
//   0x31-0x37  INTR_STAT1-7: latched events, write one to clear (bits a
//              test holds stay set). The block latches CKDT (INTR_STAT1 bit
//              6) when the selected port's clock comes or goes, SCDT (bit
//              5) when its sync does, and UNPLUG (bit 2) when its cable
//              goes; a test raises any event by its number n (byte
//              (n - 1) / 8, bit (n - 1) % 8). INTR_MASK1-7 (0x41-0x47)
//              are the enables, plain registers.
//   0x66       ECC_ERR_CNT: bits 0-6 the link errors a test adds (at most
//              127); writing 1 restarts the count, other writes change
//              nothing.
//   0x70-0x7D  the video measurement (VID_STAT, totals, active area,
//   0x8B       porches, sync width) and VID_PIX_CLK_CNT = 1,731,200,000 /
//              the pixel clock (1 to 255; 0 without a clock), from the
//              timing a test gives. Read-only.
//   0xA6-0xA8  ACR_N_HW_VAL1-3 and ACR_CTS_HW_VAL1-3: the source's N and
//   0xAC-0xAE  CTS; 0xB6 ACR_HW_EXTR_FS_VAL: the IEC 60958 sampling-
//   0xB6       frequency code of pixel clock x N / (128 x CTS) (within 1 %
//              of a rate of the code table, else 1, not indicated), or the
//              code a test gives. Read-only.
//   0xC7-0xCB  AUD_IN_SPDIF_CHNL_STAT1-5: the channel-status bytes a test
//              gives. Read-only.
//   0x140-0x1DF the packet buffers (SPD 0x140, ACP 0x160, unrecognised
//              0x180, AVI 0x1A0, audio InfoFrame 0x1C0): the bytes a test
//              puts there as a source would send them. Read-only.
// Every other register of the block (the equaliser's among them) is plain.
// Every write to the block is logged in order (index and byte written).
//
// Reset: bit 8 of 0x0868 resets the block. The model logs each change of
// the bit that a write makes, with the time (ticks of the free-running
// counter); the bit reads back as written (cleared after the pulse) unless
// a test holds it, when it reads set whatever is written. The register's
// other bits keep the sound block's behaviour. The reset leaves the block's
// registers as they are.
#pragma once

#include <cstdint>

namespace chip::hdmi_rx {

inline constexpr uint32_t kBlockOffset = 0xE000;  // in the register window
inline constexpr uint32_t kBlockBytes = 0x200;
inline constexpr uint32_t kResetRegister = 0x0868;
inline constexpr uint32_t kResetBit = 1u << 8;
inline constexpr uint32_t kPorts = 3;

inline constexpr uint32_t kPortSel = 0x10;
inline constexpr uint32_t kSysStat = 0x14;
inline constexpr uint32_t kHdmiStat = 0x15;
inline constexpr uint32_t kSysPwrDwn3 = 0x1A;
inline constexpr uint32_t kIntrSummary = 0x30;
inline constexpr uint32_t kIntrStat1 = 0x31;  // to 0x37
inline constexpr uint32_t kIntrMask1 = 0x41;  // to 0x47
inline constexpr uint32_t kIntrBytes = 7;
inline constexpr uint32_t kEccErrCnt = 0x66;
inline constexpr uint32_t kPacketFirst = 0x140;
inline constexpr uint32_t kPacketLast = 0x1DF;
inline constexpr uint32_t kSpdPacket = 0x140;
inline constexpr uint32_t kAcpPacket = 0x160;
inline constexpr uint32_t kOtherPacket = 0x180;
inline constexpr uint32_t kAviPacket = 0x1A0;
inline constexpr uint32_t kAudioPacket = 0x1C0;
inline constexpr uint32_t kPacketBytes = 31;

// Installs the behaviours and clears the model (called by chip::create,
// after the sound block, whose reset handshake shares 0x0868).
void install();

// ---- The input ---------------------------------------------------------------------

struct PortSignal {
  bool cable;  // +5 V sensed
  bool clock;  // TMDS clock
  bool sync;   // sync detected (counts only with the clock)
  bool vsync;  // the vertical sync seen (counts only with sync)
  bool hdmi;   // an HDMI stream (else DVI)
};
void set_port(uint32_t port, const PortSignal& signal);
PortSignal port(uint32_t port);

// HDMI_STAT bit 2 and bits 4-5.
void set_stream(bool av_mute, uint32_t audio_packet_kind);

struct VideoTiming {
  uint32_t h_total;         // pixels per line
  uint32_t v_lines;         // lines the block counts (per field when interlaced)
  uint32_t h_active;        // 12 bits
  uint32_t v_active;        // 11 bits
  uint8_t vid_stat;         // VID_STAT: bits 0-1 sync polarities, bit 2 interlaced, bits 4-7 colour depth
  uint32_t pixel_clock_hz;  // 0: no clock measured
  uint8_t vsync_to_active;
  uint8_t active_to_vsync;
  uint8_t front_porch;
  uint16_t hsync_width;
};
void set_video(const VideoTiming& timing);
// VID_PIX_CLK_CNT for a pixel clock.
uint8_t pixel_clock_count(uint32_t pixel_clock_hz);

struct AudioStream {
  uint32_t n;                 // 20 bits
  uint32_t cts;               // 20 bits
  uint8_t channel_status[5];  // AUD_IN_SPDIF_CHNL_STAT1-5
  int32_t fs_code;            // below 0: from N, CTS and the video's pixel clock
};
void set_audio(const AudioStream& audio);
// The sampling-frequency code the block extracts for a rate in Hz.
uint8_t fs_code_of(uint64_t rate_hz);

void set_identity(uint32_t vendor, uint32_t device, uint32_t revision);
// Puts bytes into the packet buffers (indexes 0x140-0x1DF; the rest is cut).
void set_packet(uint32_t index, const uint8_t* bytes, uint32_t length);

// Link errors counted in ECC_ERR_CNT.
void add_ecc_errors(uint32_t count);

// ---- Interrupts --------------------------------------------------------------------

// Latches event n (1 to 56).
void raise_event(uint32_t event);
// INTR_STATn (n 1 to 7) AND INTR_MASKn.
uint8_t pending(uint32_t n);
// Holds bits of INTR_STATn set: a written one does not clear them; 0
// releases them (they then clear as usual).
void hold_status(uint32_t n, uint8_t bits);

// ---- Reset -------------------------------------------------------------------------

void hold_reset(bool held);
struct ResetEdge {
  bool set;       // the bit written 1 (else 0)
  uint64_t tick;  // chip::counter_ticks() at the write
};
inline constexpr uint32_t kResetLogSize = 64;
uint32_t reset_edge_count();
ResetEdge reset_edge(uint32_t index);

// ---- Write log ---------------------------------------------------------------------

struct Write {
  uint16_t index;
  uint8_t value;  // as written
};
inline constexpr uint32_t kWriteLogSize = 16384;
uint32_t write_count();  // all writes since the last clear (the log keeps the first kWriteLogSize)
Write write(uint32_t i);
// Clears the write log and the reset edges.
void clear_writes();

// The byte a read of the index answers now, without touching the log.
uint8_t read(uint32_t index);

}  // namespace chip::hdmi_rx
