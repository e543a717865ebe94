// The channel scan dialogs of unit `ScanChannels`: a modal dialog that runs
// a full channel scan of the tuner input while it has the focus and shows
// its progress bar, the number of channels found and the live list of them
// (../scanlists/scan_lists.h), with one button that aborts the scan and, once the scan
// has ended, closes the dialog.
//
// - `ScanChannels::ScanChannels` (the channel menu's scan): digital and
//   analogue counts, a `ChannelScanList`.
// - `ScanChannels::ScanChannelsSTB` (the PIN-guarded scan and the base of the
//   setup's scan step): the digital count, a running label animated every
//   700 ms, a `ChannelScanListSTB`; closing and aborting are its class's
//   operations (`Close`, `AbortScan`), which the setup's step overrides.
//
// Each focus gain starts the scan (board notice, `TMW_StartChannelScan` with
// the medium, analogue and digital, and the keep-map flag) and disables the
// inactivity time-out; the completed or aborted event ends it: the bar at
// 100, the first channel tuned (a completed scan with the no-retune flag
// tunes nothing; an empty map sends the root the type-129 channel event),
// the button closes, the left arrow marks the end, the stored screen-saver
// delay is restored and the 15-second time-out runs. A start the middleware
// refuses while no scan runs ends the scanning state at once the same way
// (nothing tuned, nothing cleared), so the dialog never hangs without a
// time-out. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/scanlists/scan_lists.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "tvapp/gui/widgets/looks/skin_slider.h"

namespace ScanChannels {

inline constexpr KitRect kScanDialogBounds{205, 70, 755, 470};
inline constexpr int32_t kAnimationMs = 700;
inline constexpr int32_t kAnimationFrames = 7;

// The text views, in order.
enum ScanText : int32_t {
  kHeading,
  kDigitalLabel,
  kDigitalCount,
  kAnalogueLabel,
  kAnalogueCount,
  kListLabel,
  kRunningLabel,  // ScanChannelsSTB only
  kTextCount
};

struct ScanDialog : SkinBin::DialogBox {
  uint8_t NoRetune;  // a completed scan tunes nothing
  uint8_t Scanning;  // a scan this dialog started runs
  uint16_t KeepMap;  // 1: add to the channel map; else the map is cleared first
  SkinBin::Navigator* Navigator;
  SkinBin::Button* ActionButton;
  ScanListForm* List;
  SkinBin::ProgressBar* Bar;
  std::array<Views::Text*, kTextCount> Texts;
  int32_t Medium;               // 0 or 1, passed to TMW_StartChannelScan as it is
  Core::Timer* AnimationTimer;  // ScanChannelsSTB only
  int32_t AnimationFrame;

  // The scan has ended (the button shows its left arrow).
  bool Ended() const { return ActionButton && ActionButton->LeftArrow; }

  // The slots both dialogs' tables bind (each Init is its own): the views let go and marked, the keys, the scan's
  // progress, completion and abort, the scan started at the focus gain, Close posted when dismissed.
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnDismiss(XObject* self, XObject* sender);
};

struct ScanChannels : ScanDialog {
  static void Init(XObject* self);
  // The time-out disabled, the root's top modal group ended (not through the class).
  static void Close(ScanDialog* self);
};
struct ScanChannelsSTB : ScanDialog {
  static void Init(XObject* self);
  // The virtual operations (through the class), and their bodies, for the classes that override them.
  static void Close(ScanDialog* self);
  static void AbortScan(ScanDialog* self);
  static void BaseClose(XObject* self);
  static void BaseAbortScan(XObject* self);
};

struct ScanChannelsSTBKitClass : ::DialogBox::DialogBoxKitClass {
  void (*Close)(XObject* self);
  void (*AbortScan)(XObject* self);
};

extern ::DialogBox::DialogBoxKitClass ScanChannelsClass;
extern ScanChannelsSTBKitClass ScanChannelsSTBClass;

}  // namespace ScanChannels

// The channel menu's scan dialog with its medium (not yet added or begun).
ScanChannels::ScanChannels* ScanChannels_New(int32_t medium);
// The menu skin's scan dialog with its medium and keep-map flag.
ScanChannels::ScanChannelsSTB* ScanChannelsSTB_New(int32_t medium, int32_t keep_map);
// The stored screen-saver delay put back after the scan (1 to 30 minutes; else nothing).
void ScanChannels_RestoreScreenSaver();
// The first channel of the map tuned; an empty map sends the root the type-129 channel event.
void ScanChannels_TuneFirstChannel();
