// The GUI's access to the sources and windows: `Structures::InputSource`,
// a thin kit object over the middleware's source entries (which source each
// window shows, source types, the TV tuner and its window, source switches
// and the dual-window mode), and `Structures::AcquiredStatus`, the one
// shared record of the last acquisition result per window with the kit's
// change signal (its observers). Window 0 is the main window, 1 the PIP or
// POP window; sources are the middleware's indexes. A middleware failure is
// a log line and a neutral result. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_object.h"

namespace Structures {

struct InputSource : XObject {
  uint8_t DualFlag;  // the last value given to the dual-window flag setter
  uint8_t pad[3];
  int32_t MainSource;  // the sources last read or set for windows 0 and 1
  int32_t PipSource;
  int32_t DualMode;  // the last mode the middleware accepted

  static int32_t GetNumSources(InputSource* self);
  static int32_t GetCurrentSource(InputSource* self, int32_t window);
  int32_t UpdateMainSource();
  int32_t UpdatePIPSource();
  static void SetSource(InputSource* self, int32_t window, int32_t source);

  // Sent only when the source differs from the one stored; stored even when
  // the middleware refuses it.
  void SetMainSource(int32_t source);
  void SetPIPSource(int32_t source);
  static uint32_t GetSourceType(InputSource* self, int32_t source);
  uint32_t GetMainSourceType();
  bool IsMainSourceTV();
  bool IsPIPSourceTV();

  // The first source of the type; -1 for type 0; the number of sources when
  // none has it.
  static int32_t FindSourceByType(InputSource* self, uint32_t type);
  static int32_t FindTVSource(InputSource* self);

  // 0 when the main window shows the tuner, else 1 when the second does, else -1.
  int32_t FindTVWindow();
  void SelectTVSource();
  static bool IsSourceAvailable(InputSource* self, int32_t window, int32_t source);
  void SetDualWindow(int32_t mode);
  void SetDualWindowFlag(uint8_t flag);

  // The middleware's mode, or `DualMode` when the query fails.
  int32_t GetDualWindow();
  bool IsDualWindowOn();
};
extern KitClass InputSourceClass;

struct AcquiredStatus : XObject {
  int32_t Status;  // of the last acquisition event
  int32_t Window;  // of that event (0 main, else the second window)
  int32_t Major;   // -1 at creation
  int32_t Source;
  int32_t MainStatus;  // the status last recorded for window 0 and for the second window
  int32_t PipStatus;
  int32_t Minor;  // -1 at creation

  // The GUI's one acquired-status record (made on first use).
  static AcquiredStatus* Shared();
  void SetWindow(int32_t window);

  // The window's recorded status becomes the current one, then every
  // observer is told.
  void SelectWindow(int32_t window);
  int32_t GetStatus(bool second) const;
  bool IsStatusSet(bool second) const;    // 1, 2 or 3
  bool IsStatusClear(bool second) const;  // low four bits 0

  // The kit's change signal: posts every observer's slot with the record as sender.
  void Changed();

  // What the main screen records of an acquisition event: a channel event's
  // status (2 with both numbers negative becomes 129), major and minor, or a
  // source event's status and source, then the event's window, then the
  // change signal. Other events change nothing (false).
  bool Record(XObject* event);

  // The class slot its table binds: both numbers -1.
  static void Init(XObject* self);
};
extern KitClass AcquiredStatusClass;

}  // namespace Structures

// Source types the GUI tells apart.
inline constexpr uint32_t kSourceTypeTV = 1;
inline constexpr uint32_t kSourceTypePhotos = 7;
inline constexpr uint32_t kSourceTypeMusic = 8;

// Acquisition statuses: 0 a channel acquired, 16 a source acquired (16 plus
// the reason when not); the navigator's own 129 to 132.
inline constexpr int32_t kStatusSourceAcquired = 16;
inline constexpr int32_t kStatusNoChannel = 129;
