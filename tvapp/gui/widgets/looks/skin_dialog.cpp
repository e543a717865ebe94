// The skinned dialog box and its look.
#include "tvapp/gui/widgets/looks/skin_dialog.h"

#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

using Base = ::DialogBox::DialogBoxClass;

// The cast is unchecked, so self must be an object of DialogBoxClass or of a class built on it.
DialogBox* as_dialog(XObject* self) { return static_cast<DialogBox*>(self); }

// ---- the look

void layout(DialogBox* d, const KitRect& r) {
  // Places the look's views from the outside in. It sets positions and widths but reads back the
  // current heights of the title bar and the title, so code that changes one of those heights must
  // set it on the view first and call kit_set_bounds afterwards.
  KOVA_DialogBox* look = d->look;
  kit_view_set_bounds(d, r);
  const int32_t w = kit_view_width(d), h = kit_view_height(d);
  const int32_t ci = d->ContentInset, fi = d->FrameInset;
  kit_view_set_bounds(look->Frame, {0, 0, w, h});
  // A hidden frame gives its margin to the panel. With ContentInset 20 a 410 by 290 dialog has its
  // panel at (20, 20)-(390, 270); without the frame it is (0, 0)-(410, 290).
  const KitRect panel = d->FrameVisible ? KitRect{ci, ci, w - ci, h - ci} : KitRect{0, 0, w, h};
  kit_view_set_bounds(look->PanelFrame, panel);
  const int32_t bar_w = (panel.x2 - panel.x1) - 2 * fi;
  const int32_t bar_h = kit_view_height(look->TitleBarFrame);
  const KitRect bar{panel.x1 + fi, panel.y1 + fi, panel.x1 + fi + bar_w, panel.y1 + fi + bar_h};
  kit_view_set_bounds(look->TitleBarFrame, bar);
  const int32_t title_h = kit_view_height(look->TitleText);
  const KitRect title{bar.x1 + 10, bar.y1, bar.x1 + 10 + (bar_w - 20), bar.y1 + title_h};
  kit_view_set_bounds(look->TitleText, title);
  // The message is measured at the title's width and hung from the panel's bottom edge, so more
  // lines move its top up. With FrameInset 9 and a panel ending at 270, the bottom stays at 261.
  const int32_t message_h = kit_multiline_height(look->MessageText, title.x2 - title.x1);
  const KitRect backdrop{bar.x1, panel.y2 - fi - message_h, bar.x1 + bar_w, panel.y2 - fi};
  kit_view_set_bounds(look->MessageBackdrop, backdrop);
  kit_view_set_bounds(look->MessageText, {backdrop.x1 + 10, backdrop.y1, backdrop.x2 - 10, backdrop.y2});
  const Resources::Bitmap* panel_bitmap = look->PanelFrame->Bitmap;
  // Without a panel bitmap there is no cell size to work from, so the background is hidden and
  // keeps its old bounds.
  kit_view_show(look->Background, panel_bitmap && d->PanelFill);
  if (panel_bitmap) {
    // The bitmap's centre cell and the background take turns in filling the panel. A border cell
    // is a third of the bitmap: 51 by 51 gives 17, so a panel at (20, 20)-(390, 270) gets a
    // background at (37, 37)-(373, 253).
    kit_frame_set_centre(look->PanelFrame, !d->PanelFill);
    const int32_t bw = panel_bitmap->width / 3, bh = panel_bitmap->height / 3;
    kit_view_set_bounds(look->Background, {panel.x1 + bw, panel.y1 + bh, panel.x2 - bw, panel.y2 - bh});
  }
}

void look_set_bounds(XObject* self, const KitRect* r) { layout(as_dialog(self), *r); }

// The message view and its backdrop show a message the dialog was given:
// while it has none (its screen set neither a message nor a help text) they
// stay hidden, so that the look's own placeholder never reaches a screen.
void show_message(DialogBox* d) {
  // The flag and the text are judged together, so they may be set in either order. The look's Init
  // turns the flag on while the message is still empty, which leaves both views hidden.
  const uint8_t shown = d->MessageVisible && kit_string_length(d->Message) > 0 ? 1 : 0;
  kit_view_show(d->look->MessageText, shown);
  kit_view_show(d->look->MessageBackdrop, shown);
}

// SetMessage comes back through look_set_message, which lays the dialog out at its old size. The
// difference in text height is then added to the bottom edge, so the top edge stays and a shorter
// text makes the dialog smaller.
void look_show_help_text(XObject* self, Core::String* text) {
  DialogBox* d = as_dialog(self);
  if (!d->HelpLine) return;
  const int32_t before = kit_view_height(d->look->MessageText);
  d->SetMessage(text);
  const int32_t change = kit_view_height(d->look->MessageText) - before;
  if (change) kit_set_bounds(d, {d->bounds.x1, d->bounds.y1, d->bounds.x2, d->bounds.y2 + change});
}

void look_set_message(XObject* self, Core::String* text) {
  DialogBox* d = as_dialog(self);
  if (kit_string_equal(text, d->Message)) return;
  // The base stores the text first because show_message reads d->Message.
  Base::OnSetMessage(self, text);
  const int32_t before = kit_view_height(d->look->MessageText);
  kit_text_set(d->look->MessageText, text);
  show_message(d);
  // The same bounds are applied again just to run the layout, which moves the backdrop to the new
  // text height. The dialog keeps its size here.
  if (kit_view_height(d->look->MessageText) != before) kit_set_bounds(d, d->bounds);
}

// Sets the title and switches the bar and the dialog between their one-line and two-line heights.
// The old height of the title view is the only record of which of the two is in force.
void look_set_title(XObject* self, Core::String* text) {
  DialogBox* d = as_dialog(self);
  Base::OnSetTitle(self, text);
  Views::MultilineText* title = d->look->TitleText;
  const int32_t before = kit_view_height(title);
  kit_text_set(title, text);
  int32_t now = kit_multiline_height(title, kit_view_width(title));
  kit_view_set_bounds(title, {title->bounds.x1, title->bounds.y1, title->bounds.x2, title->bounds.y1 + now});
  // A title above 33 pixels gets a view of 55 but counts as 66 in the comparisons below. From one
  // line of 28 that is 66 - 28 = 38, over 20, so the dialog grows; from an earlier two-line title
  // it is 66 - 55 = 11, so nothing changes.
  if (now > kOneLineTitle) {
    kit_view_set_bounds(title, {title->bounds.x1, title->bounds.y1, title->bounds.x2, title->bounds.y1 + 55});
    now = 66;
  }
  Views::Frame* bar = d->look->TitleBarFrame;
  if (now - before > 20) {
    // The bar's height has to be set before kit_set_bounds, since the layout keeps the height it
    // finds.
    kit_view_set_bounds(bar, {bar->bounds.x1, bar->bounds.y1, bar->bounds.x2, bar->bounds.y1 + 66});
    d->OnSetTitleBarFrame(&kSkinDialogTitleBarTall);
    kit_set_bounds(d, {d->bounds.x1, d->bounds.y1, d->bounds.x2, d->bounds.y2 + kTitleGrowth});
  } else if (before - now > 20) {
    // Going back to one line is 55 less at most 33, so at least 22, which passes the threshold of
    // 20 and takes the 33 pixels off again.
    kit_view_set_bounds(bar, {bar->bounds.x1, bar->bounds.y1, bar->bounds.x2, bar->bounds.y1 + 33});
    d->OnSetTitleBarFrame(&kSkinDialogTitleBar);
    kit_set_bounds(d, {d->bounds.x1, d->bounds.y1, d->bounds.x2, d->bounds.y2 - kTitleGrowth});
  }
}

// The layout does not look at this flag, so hiding the title leaves its space empty and moves
// nothing.
void look_title_visible(XObject* self, uint8_t v) {
  DialogBox* d = as_dialog(self);
  Base::OnSetTitleVisible(self, v);
  kit_view_show(d->look->TitleText, v);
  kit_view_show(d->look->TitleBarFrame, v);
}

void look_message_visible(XObject* self, uint8_t v) {
  DialogBox* d = as_dialog(self);
  Base::OnSetMessageVisible(self, v);
  show_message(d);
}

// No layout runs here; the panel takes over or gives back the frame's margin at the next
// kit_set_bounds.
void look_frame_visible(XObject* self, uint8_t v) {
  DialogBox* d = as_dialog(self);
  Base::OnSetFrameVisible(self, v);
  kit_view_show(d->look->Frame, v);
}

const LookEntry kDialogLooks[] = {{0, &KOVA_DialogBoxClass}, {0, nullptr}};

// ---- the template

template <void (*look_op)(XObject*, uint8_t), void (*base_op)(XObject*, uint8_t)>
void flag_op(XObject* self, uint8_t v) {
  if (as_dialog(self)->look) {
    look_op(self, v);
  } else {
    base_op(self, v);
  }
}

// Chooses at call time: with a look, the look's version runs and calls the base itself; before the
// look exists, the base alone stores the value.
template <void (*look_op)(XObject*, Core::String*), void (*base_op)(XObject*, Core::String*)>
void text_op(XObject* self, Core::String* v) {
  if (as_dialog(self)->look) {
    look_op(self, v);
  } else {
    base_op(self, v);
  }
}

}  // namespace

// Builds the views and gives them their starting values. d->look must already be set, since the
// setters called below go through it.
void KOVA_DialogBox::Init(XObject* self, XObject*) {
  DialogBox* d = as_dialog(self);
  KOVA_DialogBox* look = d->look;
  look->Background = kit_rectangle(d, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(d, {0, 0, 0, 0}, nullptr);
  look->PanelFrame = kit_frame_view(d, {0, 0, 0, 0}, nullptr);
  look->TitleBarFrame = kit_frame_view(d, {0, 0, 0, 0}, nullptr);
  look->MessageBackdrop = kit_rectangle(d, {0, 0, 0, 0}, 0);
  look->MessageText = kit_multiline_view(d, {0, 0, 0, 0}, nullptr, nullptr);
  look->TitleText = kit_multiline_view(d, {0, 0, 0, 0}, nullptr, nullptr);
  d->Opacity = 255;
  // This runs the layout, which touches every view of the look, so all of them have to be created
  // above this line.
  kit_set_bounds(d, {0, 0, 410, 290});
  d->SetTitleVisible(1);
  d->SetMessageVisible(1);
  d->SetFrameVisible(1);
  // Replaces the 12 stored by DialogBox::Init, which sets its defaults before it creates the look.
  d->OnSetFrameInset(9);
  look->Background->Blend = 0;
  kit_view_set_bounds(look->Background, {90, 120, 190, 220});
  // This colour goes to the view alone; the dialog's BackgroundColor property keeps its own value
  // until its setter is called.
  look->Background->Colour = 0xF03B3B3B;
  kit_frame_set_centre(look->Frame, 0);
  look->Frame->Opacity = 255;
  kit_frame_set_bitmap(look->Frame, &kSkinDialogFrame);
  kit_view_set_bounds(look->Frame, {0, 0, 410, 250});
  kit_frame_set_centre(look->PanelFrame, 0);
  kit_frame_set_bitmap(look->PanelFrame, &kSkinDialogPanel);
  kit_view_set_bounds(look->PanelFrame, {60, 40, 450, 270});
  look->TitleBarFrame->Blend = 0;
  kit_frame_set_bitmap(look->TitleBarFrame, &kSkinDialogTitleBar);
  // The next layout replaces the position and width but keeps the height, so 53 - 20 = 33 becomes
  // the height of a one-line bar.
  kit_view_set_bounds(look->TitleBarFrame, {20, 20, 506, 53});
  kit_view_set_bounds(look->MessageBackdrop, {170, 60, 210, 120});
  look->MessageBackdrop->Colour = 0xFF000000;
  Views::MultilineText* m = look->MessageText;
  kit_view_set_bounds(m, {22, 244, 460, 570});
  kit_text_set_font(m, &kSkinBook20);
  kit_text_set(m, kit_string_c("Help Text. (Will grow upwards automatically if multilined)"));
  kit_multiline_set_auto_height(m, 1);
  kit_text_set_colour(m, 0xFF9A9A9A);
  kit_text_set_align(m, m->Align, 0);
  Views::MultilineText* t = look->TitleText;
  // Here too the height outlives the next layout: 60 - 32 = 28 is what the first title is compared
  // with.
  kit_view_set_bounds(t, {42, 32, 500, 60});
  kit_text_set_font(t, &kSkinBold27);
  kit_text_set(t, kit_string_c("CaptionText"));
  kit_text_set_colour(t, 0xFF6B6B6B);
  kit_text_set_shorten(t, 1);
}

const LookClass KOVA_DialogBoxClass = {"SkinBin::KOVA_DialogBox", sizeof(KOVA_DialogBox), nullptr,
                                       KOVA_DialogBox::Init};

void DialogBox::OnSetTitleColor(uint32_t argb) {
  TitleColor = argb;
  if (look) kit_text_set_colour(look->TitleText, argb);
}

void DialogBox::OnSetMessageColor(uint32_t argb) {
  MessageColor = argb;
  if (look) kit_text_set_colour(look->MessageText, argb);
}

void DialogBox::OnSetBackgroundColor(uint32_t argb) {
  BackgroundColor = argb;
  if (!look) return;
  look->Background->Colour = argb;
  // The colour is written straight into the view, so the redraw has to be asked for separately.
  kit_view_invalidate(look->Background);
}

void DialogBox::OnSetTitleBarFrame(const Resources::Bitmap* bitmap) {
  TitleBarFrame = bitmap;
  if (look) kit_frame_set_bitmap(look->TitleBarFrame, bitmap);
}

void DialogBox::OnSetPanelFrame(const Resources::Bitmap* bitmap) {
  PanelFrame = bitmap;
  if (look) kit_frame_set_bitmap(look->PanelFrame, bitmap);
}

void DialogBox::OnSetFrame(const Resources::Bitmap* bitmap) {
  Frame = bitmap;
  if (look) kit_frame_set_bitmap(look->Frame, bitmap);
}

void DialogBox::OnSetContentInset(int32_t inset) {
  ContentInset = inset;
  if (look) kit_set_bounds(this, bounds);
}

void DialogBox::OnSetFrameInset(int32_t inset) {
  FrameInset = inset;
  if (!look) return;
  // The frame draws its centre only while the inset is smaller than its border cell. For a bitmap
  // 51 wide the cell is 17, so an inset of 9 turns the centre on and 17 turns it off; without a
  // Frame bitmap it is off.
  kit_frame_set_centre(look->Frame, Frame && inset < Frame->width / 3);
  kit_set_bounds(this, bounds);
}

void DialogBox::OnSetTitleFont(const Resources::Font* font) {
  TitleFont = font;
  if (look) kit_text_set_font(look->TitleText, font);
}

// The defaults come before create_look because the look's Init lays the dialog out with PanelFill
// and the insets.
void DialogBox::Init(XObject* self) {
  DialogBox* d = as_dialog(self);
  d->PanelFill = 1;
  d->TitleColor = 0xFF6B6B6B;
  d->MessageColor = 0xFF9A9A9A;
  d->BackgroundColor = 0xFF3A3A3A;
  d->ContentInset = 20;
  d->FrameInset = 12;
  // There is no look yet, so this sets just the view's own bounds; the look then makes the dialog
  // 410 by 290.
  kit_set_bounds(d, {0, 0, 360, 250});
  create_look(d, d->look, kDialogLooks);
}

void DialogBox::ReInit(XObject* self) { reinit_look(self, as_dialog(self)->look); }

void DialogBox::Done(XObject* self) { destroy_look(self, as_dialog(self)->look); }

void DialogBox::Mark(XObject* self) { mark_look(self, as_dialog(self)->look); }

void DialogBox::SetBounds(XObject* self, const KitRect* r) {
  if (as_dialog(self)->look) {
    look_set_bounds(self, r);
  } else {
    kit_view_set_bounds(as_dialog(self), *r);
  }
}

// With a look the text becomes the message if HelpLine is set and is dropped otherwise. Without
// one it goes to the key routing form's handler.
void DialogBox::OnShowHelpText(XObject* self, Core::String* text) {
  if (as_dialog(self)->look) {
    look_show_help_text(self, text);
  } else {
    KeyRouters::KeyRoutingForm::OnShowHelpText(self, text);
  }
}

void DialogBox::OnSetTitleVisible(XObject* self, uint8_t visible) {
  flag_op<look_title_visible, Base::OnSetTitleVisible>(self, visible);
}
void DialogBox::OnSetMessageVisible(XObject* self, uint8_t visible) {
  flag_op<look_message_visible, Base::OnSetMessageVisible>(self, visible);
}
void DialogBox::OnSetFrameVisible(XObject* self, uint8_t visible) {
  flag_op<look_frame_visible, Base::OnSetFrameVisible>(self, visible);
}
void DialogBox::OnSetTitle(XObject* self, Core::String* title) {
  text_op<look_set_title, Base::OnSetTitle>(self, title);
}
void DialogBox::OnSetMessage(XObject* self, Core::String* message) {
  text_op<look_set_message, Base::OnSetMessage>(self, message);
}

::DialogBox::DialogBoxKitClass DialogBoxClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "SkinBin::DialogBox", &::DialogBox::DialogBoxClassClass, sizeof(DialogBox), [](::DialogBox::DialogBoxKitClass& c) {
      // A class derived from this one, such as a pop-up with its own OnDismiss, keeps these slots
      // unless it sets them itself.
      c.Init = DialogBox::Init;
      c.ReInit = DialogBox::ReInit;
      c.Done = DialogBox::Done;
      c.Mark = DialogBox::Mark;
      c.SetBounds = DialogBox::SetBounds;
      c.OnShowHelpText = DialogBox::OnShowHelpText;
      c.OnSetTitleVisible = DialogBox::OnSetTitleVisible;
      c.OnSetMessageVisible = DialogBox::OnSetMessageVisible;
      c.OnSetFrameVisible = DialogBox::OnSetFrameVisible;
      c.OnSetTitle = DialogBox::OnSetTitle;
      c.OnSetMessage = DialogBox::OnSetMessage;
    });

}  // namespace SkinBin
