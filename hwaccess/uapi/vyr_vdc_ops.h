// The opcodes of the MPEG video decoder's messages, as the chip library's
// decoder control sends them and the kernel firmware's decoder host parses
// them (the command field, bits 5-17 of a message word), and the reports
// the host sends back on its own. One table serves both sides.
#pragma once

#include <cstdint>

// Requests to the decoder host.
enum : uint32_t {
  VDC_OPEN = 0,
  VDC_PAUSE = 1,
  VDC_RESUME = 2,
  VDC_SINGLE_STEP_START = 3,  // reply: the picture's two words
  VDC_PLAY_NEXT_PICTURE = 4,  // reply: the picture's two words
  // As 3 and 4, but without a reply: the finished step comes as
  // VDC_STEP_DONE_REPORT.
  VDC_SINGLE_STEP_START_ASYNC = 5,
  VDC_PLAY_NEXT_PICTURE_ASYNC = 6,
  VDC_ENABLE_PES_PARSER = 7,
  VDC_DISABLE_PES_PARSER = 8,
  VDC_ENABLE_CRC = 9,
  VDC_DISABLE_CRC = 10,
  VDC_SYNC_REPORTS_ON = 11,
  VDC_SYNC_REPORTS_OFF = 12,
  VDC_SEQHDR_REPORTS_OFF = 13,
  VDC_ERROR_REPORTS_ON = 14,
  VDC_ERROR_REPORTS_AUTORECOVER = 15,
  VDC_ERROR_REPORTS_OFF = 16,
  VDC_FRAME_REPORTS_ON = 17,
  VDC_FRAME_REPORTS_OFF = 18,
  VDC_STOP_PLAYBACK = 19,
  VDC_STOP_IMMEDIATE = 20,
  VDC_DISABLE_INTERRUPTS = 21,  // a group's shutdown: its decoder interrupts off
  VDC_LOCK_FRAME = 22,
  VDC_UNLOCK_FRAME = 23,
  VDC_DISCONNECT_SI = 24,
  VDC_SEQHDR_REPORTS_ON = 25,
  VDC_SET_SYNCH = 26,
  VDC_SET_SPEED_SLOW = 27,
  VDC_SET_SPEED_FAST = 28,
  VDC_START = 29,
  VDC_USER_DATA_ENABLE = 30,
  VDC_QUERY_DYNAMIC = 31,
  VDC_DECODE_BEHIND_SCAN = 32,
  VDC_FORCE_SEARCH_SH = 33,
  VDC_BYPASS_MPEG1_FIX = 34,
  VDC_RESERVE_FOURTH_BUFFER = 35,
  VDC_DECIMATED_STREAM = 36,
  VDC_IGNORE_ERRORS = 37,
  VDC_EXTENSION_DATA_ENABLE = 38,
  VDC_SELECT_FRAMES = 39,
  VDC_CONNECT_SI = 40,
  VDC_ASSIGN_STC = 41,
  VDC_INITIALIZE = 42,
  VDC_SET_DECODE_ERROR_CNTRL = 43,
  VDC_MUTE_P_FRAMES = 44,
  VDC_SET_ERROR_POLICY = 45,
  VDC_SHIFT_STC = 46,
  VDC_SET_EMERGENCY_BUFFER = 47,
  VDC_SET_INPUTFLUSH_BUFFER = 48,
  VDC_SET_PICTURE_BUFFER_PARAMS = 49,
  VDC_SET_FRAME_LAYOUT_ALT = 50,  // 29 words: the alternate (decimated) frame-store layout
  VDC_SET_FRAME_LAYOUT = 51,      // 29 words: the main (full-resolution) frame-store layout
  VDC_SET_USER_DATA_PARAMS = 52,
  VDC_SET_EXTENSION_DATA_PARAMS = 53,
  VDC_TRICK_PLAY = 54,
  VDC_BITRATE_REPORTS_ON = 65,
  VDC_BITRATE_REPORTS_OFF = 67,
};

// Messages the host sends on its own (55 to 66 but 65).
enum : uint32_t {
  VDC_USER_DATA_REPORT = 55,
  VDC_EXTENSION_DATA_REPORT = 56,
  VDC_PICTURE_CRC_REPORT = 57,
  VDC_SYNC_REPORT = 58,
  VDC_SEQHDR_REPORT = 59,
  VDC_LOCK_FRAME_REPLY = 60,  // also the reply to a frame lock
  VDC_DECODE_ERROR_REPORT = 61,
  VDC_FATAL_ERROR_REPORT = 62,
  VDC_FRAME_REPORT = 63,
  VDC_STEP_DONE_REPORT = 64,
  VDC_BITRATE_REPORT = 66,
};
