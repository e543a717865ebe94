// The main screen's channel-ring-full notice `VerifyPopup::ChannelRingFullHandle`:
// the programme manager makes it on the channel-map-full event with the TV
// screen as its owner and starts it. The notice (the confirmation dialog with
// captions of its own, its right button focused, so that OK alone confirms)
// is the TV screen's ring-full dialog (`MainApp::ActiveApp::notice`); its
// right button opens the channel-scan dialog over the TV screen once the
// notice has gone. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_view.h"

namespace VerifyPopup {

struct ChannelRingFullHandle : XObject {
  Core::View* Owner;  // the TV screen

  void Start();

  // The right button's deferred slot: posts OpenScan (the handle as sender).
  static void OnConfirmed(XObject* self, XObject* sender);
  static void OpenScan(XObject* self, XObject* sender);

  // The class slot its table binds.
  static void Mark(XObject* self);
};
extern KitClass ChannelRingFullHandleClass;

inline constexpr KitRect kRingFullScanBounds{205, 70, 755, 470};

}  // namespace VerifyPopup
