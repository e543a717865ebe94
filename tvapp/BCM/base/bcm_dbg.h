// Board control's console lines. Every line is "@$ BCM:" text " $@\n" and
// is printed only while its mask bit is set in the board's debug word.
#pragma once

#include <cstdint>

// The board's debug word (0x03 at start): set whole by BCM_SetDebugLevel or
// bit by bit by the console.
extern uint32_t g_bcmDbg;

enum : uint32_t {
  BCM_DBG_ALWAYS = 0x01,  // life cycle and results
  BCM_DBG_WARN = 0x02,    // warnings and errors
  BCM_DBG_INFO = 0x04,    // information and state lines
  BCM_DBG_DETAIL = 0x08,  // detailed traces
  BCM_DBG_FE = 0x10,      // front end
  BCM_DBG_FE_CB = 0x20,   // front-end callbacks
  BCM_DBG_AUDIO = 0x40,   // audio processor
  BCM_DBG_ENTRY = 0x80,   // the entry trace of every BCM_* operation
  BCM_DBG_APP = 0x1000,   // application traces
};

// Prints "@$ BCM:" + the formatted text + " $@\n" as one line on the
// standard output when (g_bcmDbg & mask) is not 0.
void bcm_dbg_Print(uint32_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Prints the formatted text as it stands, as one write on the standard
// output: the lines that board control prints whatever the debug word.
void bcm_dbg_Raw(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The source file's name, for the lines that name their place.
#define BCM_SOURCE_FILE __FILE_NAME__

// The entry trace of a BCM_* operation: its name and source line.
#define BCM_ENTRY_TRACE() bcm_dbg_Print(BCM_DBG_ENTRY, "%s:%d", __func__, __LINE__)
