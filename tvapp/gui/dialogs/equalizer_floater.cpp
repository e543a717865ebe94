// The equalizer floater (equalizer_floater.h).
#include "tvapp/gui/dialogs/equalizer_floater.h"

#include "gui_dialog_skin.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace Equalizer {

namespace {

EqualizerFloater* as_floater(XObject* self) { return static_cast<EqualizerFloater*>(self); }

}  // namespace

void EqualizerFloater::SetBands(uint32_t word) {
  Bands = word;
  for (int32_t i = 0; i < kBars; ++i) {
    Views::ImageList* bar = Bars[kBars - 1 - i];
    if (bar) kit_image_list_set_frame(bar, band_level(word, i));
  }
}

int32_t EqualizerFloater::BarLevel(int32_t bar) const {
  if (bar < 0 || bar >= kBars || !Bars[bar]) return -1;
  return Bars[bar]->Frame;
}

void EqualizerFloater::Init(XObject* self) {
  EqualizerFloater* f = as_floater(self);
  f->SetText(kit_string_c(""));  // the bars are its only content
  f->OnSetBitmap(&kDialogEqFloaterPanel);
  kit_set_bounds(f, {0, 0, kFloaterWidth, kFloaterHeight});
  for (int32_t k = 0; k < kBars; ++k) {
    const int32_t x = 15 + kBarWidth * k;
    Views::ImageList* bar = kit_image_list(f, {x, 10, x + kBarWidth, 10 + kBarHeight}, &kDialogEqLevels);
    f->Bars[k] = bar;
    if (!bar) continue;
    kit_image_list_set_frame_size(bar, kBarWidth, kBarHeight);
    kit_image_list_set_frame(bar, 0);
  }
  f->Bands = 0;
}

void EqualizerFloater::Mark(XObject* self) {
  for (Views::ImageList* bar : as_floater(self)->Bars) kit_mark(bar);
}

SkinBin::HelpFloaterKitClass EqualizerFloaterClass =
    widget_class<SkinBin::HelpFloaterKitClass>("Equalizer::EqualizerFloater", &SkinBin::HelpFloaterClass,
                                               sizeof(EqualizerFloater), [](SkinBin::HelpFloaterKitClass& c) {
                                                 c.Init = EqualizerFloater::Init;
                                                 c.Mark = EqualizerFloater::Mark;
                                               });

}  // namespace Equalizer
