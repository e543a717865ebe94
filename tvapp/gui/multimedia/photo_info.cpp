// The photo information record and the floaters that show it (photo_info.h).
#include "tvapp/gui/multimedia/photo_info.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "photo_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::PhotoInfo;
using MultiMedia::PhotoInfoFloater;
using MultiMedia::TimeoutFloater;

namespace {

// Every caller stores the result back, since the setters build a line by appending to the string a
// field already holds.
Core::String* cat(Core::String* a, Core::String* b) { return kit_string_concat(a, b); }
Core::String* fixed(uint32_t index) { return PhotoView_Fixed(index); }
Core::String* text(uint32_t first) { return PhotoView_Text(first); }

// Minutes and seconds are padded here: 7 gives "07". A negative value gives "00", and a value
// above 99 keeps its last two digits.
Core::String* two_digits(int32_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", static_cast<int>(v < 0 ? 0 : v % 100));
  return kit_string_c(b);
}
// The format must take exactly one double; nothing checks it at compile time. Output longer than
// 31 characters is cut.
Core::String* number(const char* format, double v) {
  char b[32];
  std::snprintf(b, sizeof b, format, v);
  return kit_string_c(b);
}

// The path within the medium: past the mount's first five characters, from the first '/' on.
Core::String* display_path(const char* path) {
  // A null path counts as length 0, so it and any path of five characters or fewer give an empty
  // string. For example "/mnt/usb1/DCIM/a.jpg" leaves "usb1/DCIM/a.jpg" after the skip and
  // "/DCIM/a.jpg" in the end; with no further slash, as in "/mnt/a.jpg", the remainder "a.jpg" is
  // returned as it is.
  const size_t n = path ? std::strlen(path) : 0;
  if (n <= 5) return kit_string_c("");
  const char* rest = path + 5;
  const char* slash = std::strchr(rest, '/');
  return kit_string_c(slash ? slash : rest);
}

}  // namespace

// ---- The record ----------------------------------------------------------------------------------

void PhotoInfo::Done(XObject* self) {
  PhotoInfo* p = static_cast<PhotoInfo*>(self);
  p->DisplayPath = nullptr;
  p->DateText = nullptr;
  p->TimeText = nullptr;
}
// A string field added to the record has to be marked here and dropped in Done.
void PhotoInfo::Mark(XObject* self) {
  PhotoInfo* p = static_cast<PhotoInfo*>(self);
  kit_mark(p->DisplayPath);
  kit_mark(p->DateText);
  kit_mark(p->TimeText);
}

namespace {

// ---- The floaters --------------------------------------------------------------------------------

TimeoutFloater* as_timeout(XObject* self) { return static_cast<TimeoutFloater*>(self); }
PhotoInfoFloater* as_info(XObject* self) { return static_cast<PhotoInfoFloater*>(self); }

}  // namespace

void TimeoutFloater::Init(XObject* self) {
  TimeoutFloater* f = as_timeout(self);
  // The countdown starts when the floater is constructed, not when it is shown or filled.
  f->HideTimer = kit_timer(f, MultiMedia::kInfoFloaterTimeoutMs, 0, kit_slot(f, TimeoutFloater::OnTimeout));
  kit_timer_enable(f->HideTimer, 1);
}
void TimeoutFloater::Done(XObject* self) {
  TimeoutFloater* f = as_timeout(self);
  // Stopping the timer first keeps it from calling OnTimeout on a finished floater; the test
  // covers a floater whose timer was never made.
  if (f->HideTimer) kit_timer_enable(f->HideTimer, 0);
  f->ClosedSlot = {};
}
void TimeoutFloater::Mark(XObject* self) {
  TimeoutFloater* f = as_timeout(self);
  kit_mark(f->HideTimer);
  // The slot refers to its receiver, so the receiver is marked along with the timer.
  kit_mark(f->ClosedSlot.receiver);
}

namespace {

// The six labelled lines as their labels alone.
void reset_lines(PhotoInfoFloater* f) {
  // The setters append their value to these labels, so they must be restored before another photo
  // is loaded. ModelText and ApertureText carry no standing label and go back to empty, which
  // hides them when the next photo lacks them.
  f->MakeLine = text(kPhotoTexts_CAMERA_LABEL_0);
  f->ModelText = kit_string_c("");
  f->ExposureLine = text(kPhotoTexts_EXPOSURE_LABEL_0);
  f->ApertureText = kit_string_c("");
  f->IsoLine = text(kPhotoTexts_ISO_LABEL_0);
  f->ExposureModeLine = text(kPhotoTexts_MODE_LABEL_0);
  f->BiasLine = text(kPhotoTexts_BIAS_LABEL_0);
  f->FlashLine = text(kPhotoTexts_FLASH_LABEL_0);
}

}  // namespace

void PhotoInfoFloater::Init(XObject* self) {
  PhotoInfoFloater* f = as_info(self);
  f->OnSetBitmap(&kSkinFloaterPanel);
  f->OnSetFont(&kSkinBook20);
  f->OnSetTextColor(0xFFDDDDDD);
  f->SpacingX = MultiMedia::kInfoFloaterMargin;
  f->SpacingY = MultiMedia::kInfoFloaterMargin;
  f->OnSetFrameVisible(1);
  f->OnSetMargin(15);
  reset_lines(f);
  // Load appends to the header, so it starts as an empty string and not as null.
  f->HeaderText = kit_string_c("");
  f->SizeLine = kit_string_c("");
  f->DimensionsLine = kit_string_c("");
  kit_set_bounds(f, {0, 0, MultiMedia::kInfoFloaterWidth, MultiMedia::kInfoFloaterHeight});
}
void PhotoInfoFloater::Done(XObject* self) {
  PhotoInfoFloater* f = as_info(self);
  // The same eleven strings are listed in Mark; a new text field belongs in both lists.
  for (Core::String** s :
       {&f->MakeLine, &f->ModelText, &f->ExposureLine, &f->ApertureText, &f->IsoLine, &f->ExposureModeLine,
        &f->BiasLine, &f->FlashLine, &f->HeaderText, &f->SizeLine, &f->DimensionsLine})
    *s = nullptr;
}
void PhotoInfoFloater::Mark(XObject* self) {
  PhotoInfoFloater* f = as_info(self);
  for (Core::String* s : {f->MakeLine, f->ModelText, f->ExposureLine, f->ApertureText, f->IsoLine, f->ExposureModeLine,
                          f->BiasLine, f->FlashLine, f->HeaderText, f->SizeLine, f->DimensionsLine})
    kit_mark(s);
}

// The text never resizes the panel.
void PhotoInfoFloater::OnSetText(XObject* self, Core::String* t) {
  PhotoInfoFloater* f = as_info(self);
  // The copy has to be taken before the base class handles the text, because that call may change
  // the bounds.
  const KitRect before = f->bounds;
  SkinBin::HelpFloater::OnSetText(self, t);
  kit_set_bounds(f, before);
}

namespace MultiMedia {

KitClass PhotoInfoClass =
    widget_class<KitClass>("MultiMedia::PhotoInfo", &XObjectClass, sizeof(PhotoInfo), [](KitClass& c) {
      c.Done = PhotoInfo::Done;
      c.Mark = PhotoInfo::Mark;
    });

SkinBin::HelpFloaterKitClass TimeoutFloaterClass =
    widget_class<SkinBin::HelpFloaterKitClass>("MultiMedia::TimeoutFloater", &SkinBin::HelpFloaterClass,
                                               sizeof(TimeoutFloater), [](SkinBin::HelpFloaterKitClass& c) {
                                                 c.Init = TimeoutFloater::Init;
                                                 c.Done = TimeoutFloater::Done;
                                                 c.Mark = TimeoutFloater::Mark;
                                               });

SkinBin::HelpFloaterKitClass PhotoInfoFloaterClass =
    widget_class<SkinBin::HelpFloaterKitClass>("MultiMedia::PhotoInfoFloater", &TimeoutFloaterClass,
                                               sizeof(PhotoInfoFloater), [](SkinBin::HelpFloaterKitClass& c) {
                                                 c.Init = PhotoInfoFloater::Init;
                                                 c.Done = PhotoInfoFloater::Done;
                                                 c.Mark = PhotoInfoFloater::Mark;
                                                 c.OnSetText = PhotoInfoFloater::OnSetText;
                                               });

}  // namespace MultiMedia

// ---- The texts -------------------------------------------------------------------------------------

const KitLangText* PhotoView_LangText(uint32_t first) {
  // Text views keep the constant they show: one lasting record per text.
  static std::map<uint32_t, KitLangText> texts;
  // Map nodes stay in place when others are added, so a pointer handed out earlier remains valid.
  // The map has no lock, so calls must stay on one thread.
  auto [at, made] = texts.try_emplace(first);
  // The index must be the first of three consecutive entries, one for each language; the constants
  // ending in _0 are such starts.
  if (made) at->second = KitLangText{{{&kPhotoTexts, first}, {&kPhotoTexts, first + 1}, {&kPhotoTexts, first + 2}}};
  return &at->second;
}
Core::String* PhotoView_Text(uint32_t first) { return kit_lang_text(*PhotoView_LangText(first)); }
// Takes one single entry, used for separators and signs that are the same in every language.
Core::String* PhotoView_Fixed(uint32_t index) { return kit_text(KitText{&kPhotoTexts, index}); }

// ---- The record ----------------------------------------------------------------------------------

int32_t PhotoInfo::ShapeOf(int32_t width, int32_t height, int32_t orientation) {
  // The result is 0 for square, 1 for wide and 2 for tall. Orientations 5 and up include a quarter
  // turn, so width and height change places: 4000 by 3000 is wide with orientation 1 but tall with
  // orientation 6.
  if (width == height) return 0;
  const bool wide = width > height;
  if (orientation < 5) return wide ? 1 : 2;
  return wide ? 2 : 1;
}

void PhotoInfo::Load(int32_t id) {
  PhotoId = id;
  // Fallback path made from the id, used at the end when the middleware gives no path.
  Core::String* path = cat(text(kPhotoTexts_PHOTO_DEFAULT_PATH_0), kit_string_int(id));
  DdmPhotoRecord r{};
  const int32_t result = TMW_GetPhotoInfo(id, &r);
  if (result != 0) {
    gui_console("TMW_GetPhotoInfo returned %d\n", static_cast<int>(result));
    // A failed call may have filled part of the record, so it is zeroed again and the fields below
    // all read 0.
    r = DdmPhotoRecord{};
  }
  FileSize = r.size;
  Width = r.width;
  Height = r.height;
  Orientation = r.photo_orientation;
  DecodedOrientation = r.thumb_orientation;
  DecodedWidth = r.thumb_width;
  DecodedHeight = r.thumb_height;
  const bool decoded = DecodedWidth != 0 && DecodedHeight != 0;
  // The decoded picture's size is paired with its own orientation, and the photo's size with the
  // photo's; mixing the pairs could turn the shape the wrong way.
  Shape = decoded ? PhotoInfo::ShapeOf(DecodedWidth, DecodedHeight, DecodedOrientation)
                  : PhotoInfo::ShapeOf(Width, Height, Orientation);
  if (!Width && !Height && !decoded) Shape = 0;
  const struct tm& d = r.date;
  // Months in struct tm count from 0, hence the added 1. A failed lookup shows month 0, not
  // January.
  Core::String* date = cat(kit_string_int(result == 0 ? d.tm_mon + 1 : 0), fixed(kPhotoTexts_DATE_SEPARATOR));
  date = cat(cat(date, kit_string_int(d.tm_mday)), fixed(kPhotoTexts_DATE_SEPARATOR));
  char year[24];
  // Years count from 1900, so 124 gives "2024"; a failed lookup gives "0000". Widening before the
  // addition avoids integer overflow.
  std::snprintf(year, sizeof year, "%04lld", result == 0 ? static_cast<long long>(d.tm_year) + 1900 : 0LL);
  DateText = cat(date, kit_string_c(year));
  // Twelve-hour clock: hours 0 and 12 both show as 12, and 13 shows as 1. The AM or PM text is
  // chosen below from the original hour.
  const int32_t hour = d.tm_hour % 12 == 0 ? 12 : d.tm_hour % 12;
  Core::String* time = cat(kit_string_int(hour), fixed(kPhotoTexts_TIME_SEPARATOR));
  time = cat(cat(time, two_digits(d.tm_min)), fixed(kPhotoTexts_TIME_SEPARATOR));
  time = cat(cat(time, two_digits(d.tm_sec)), fixed(kPhotoTexts_SPACER));
  TimeText = cat(time, text(d.tm_hour >= 12 ? kPhotoTexts_PM_0 : kPhotoTexts_AM_0));
  // The fallback applies to a failed call or a null path only; a path too short for display_path
  // still shows as empty.
  DisplayPath = result == 0 && r.path ? display_path(r.path) : path;
  HasDecodedDimensions = decoded ? 1 : 0;
}

// ---- The floaters --------------------------------------------------------------------------------

void TimeoutFloater::OnTimeout(XObject* self, XObject*) {
  TimeoutFloater* f = as_timeout(self);
  kit_timer_enable(f->HideTimer, 0);
  // The floater may already be out of its parent; the closed slot is raised either way, after the
  // removal, so the receiver finds it detached.
  if (f->parent) kit_group_remove(f);
  // Raising a local copy lets the receiver change ClosedSlot while the call is running.
  const KitSlot closed = f->ClosedSlot;
  kit_raise(closed, f);
}

// Replaces the header, whereas Load appends the date and path to it, so this has to be called
// before each Fill.
void PhotoInfoFloater::SetHeader(Core::String* header) { HeaderText = header; }

void PhotoInfoFloater::SetFlash(uint32_t flash) {
  FlashFlags = flash;
  // Bit 0 says the flash fired, and the red-eye bit counts only along with it: 0x41 shows red-eye,
  // 0x01 fired, and 0x40 alone off.
  const uint32_t t = !(flash & 1)     ? kPhotoTexts_FLASH_OFF_0
                     : (flash & 0x40) ? kPhotoTexts_FLASH_RED_EYE_0
                                      : kPhotoTexts_FLASH_FIRED_0;
  FlashLine = cat(FlashLine, text(t));
}

void PhotoInfoFloater::SetExposureTime(double seconds) {
  ExposureTime = seconds;
  // Times under a second show as a rounded reciprocal: 0.004 gives 250 after the prefix. Zero is
  // kept out of this branch to avoid dividing by it and shows as "0.0".
  if (seconds < 1.0 && seconds != 0.0) {
    ExposureLine = cat(cat(ExposureLine, fixed(kPhotoTexts_RECIPROCAL)), number("%.0f", 1.0 / seconds));
  } else {
    ExposureLine = cat(ExposureLine, number("%.1f", seconds));
  }
}

void PhotoInfoFloater::SetExposureMode(uint32_t mode) {
  ExposureMode = mode;
  constexpr uint32_t kNames[3] = {kPhotoTexts_MODE_AUTO_0, kPhotoTexts_MODE_MANUAL_0, kPhotoTexts_MODE_BRACKET_0};
  // A mode above 2 has no name; the bound keeps the index inside the table and leaves the label
  // alone.
  if (mode <= 2) ExposureModeLine = cat(ExposureModeLine, text(kNames[mode]));
}

void PhotoInfoFloater::SetExposureBias(double bias) {
  ExposureBias = bias;
  // Only positive values need the sign added, as the format already writes the minus: 0.7 gets the
  // plus text before it, -0.3 prints as is, and zero has no sign.
  if (bias > 0) BiasLine = cat(BiasLine, fixed(kPhotoTexts_PLUS));
  BiasLine = cat(BiasLine, number("%.1f", bias));
}

void PhotoInfoFloater::Load(int32_t id) {
  PhotoDetails d{};
  // On failure the flags are 0, so none of the optional lines below gets a value.
  if (TMW_GetPhotoDetails(id, &d) != 0) d = PhotoDetails{};
  auto* info = static_cast<PhotoInfo*>(kit_new(&MultiMedia::PhotoInfoClass, nullptr));
  if (!info) return;
  info->Load(id);
  Core::String* h = cat(HeaderText, text(kPhotoTexts_DATE_LABEL_0));
  h = cat(cat(h, info->DateText), fixed(kPhotoTexts_LINE_BREAK));
  h = cat(cat(h, text(kPhotoTexts_PATH_LABEL_0)), fixed(kPhotoTexts_LABEL_SEPARATOR));
  HeaderText = cat(h, info->DisplayPath);
  // Whole kilobytes with the remainder dropped: 1536 bytes show as 1, and anything below 1024 as
  // 0. This line and the dimensions are built anew on each load, so reset_lines leaves them out.
  SizeLine = cat(cat(text(kPhotoTexts_SIZE_LABEL_0), kit_string_int(static_cast<int32_t>(info->FileSize / 1024))),
                 cat(fixed(kPhotoTexts_SPACER), text(kPhotoTexts_KILOBYTES_0)));
  DimensionsLine = cat(cat(text(kPhotoTexts_DIMENSIONS_LABEL_0), kit_string_int(info->Width)),
                       cat(fixed(kPhotoTexts_DIMENSIONS_SEPARATOR), kit_string_int(info->Height)));
  DetailFlags = d.flags;
  if (d.flags & 1) {
    // The length is capped at 23, so a name with no NUL in that range is cut there and not read
    // beyond it.
    MakeLine = cat(MakeLine, kit_string_bytes(d.make, static_cast<uint32_t>(strnlen(d.make, 23))));
  }
  if (d.flags & 2) ModelText = kit_string_bytes(d.model, static_cast<uint32_t>(strnlen(d.model, 23)));
  if (d.flags & kDetailExposureTime) SetExposureTime(d.exposure_time);
  if (d.flags & kDetailFNumber) {
    ApertureText = cat(text(kPhotoTexts_APERTURE_LABEL_0), number("%.1f", d.f_number));
  }
  if (d.flags & kDetailIso) IsoLine = cat(IsoLine, kit_string_int(d.iso));
  if (d.flags & kDetailFlash) SetFlash(d.flash);
  if (d.flags & kDetailExposureMode) SetExposureMode(d.exposure_mode);
  if (d.flags & kDetailExposureBias) SetExposureBias(d.exposure_bias);
}

void PhotoInfoFloater::Fill(int32_t id) {
  // Negative ids, such as the -1 that the grid's CellId gives for an empty cell, leave the current
  // text standing.
  if (id < 0) return;
  Load(id);
  Core::String* br = fixed(kPhotoTexts_LINE_BREAK);
  Core::String* t = cat(HeaderText, br);
  // Each SetText replaces the shown text with the longer one built so far; OnSetText keeps the
  // panel's bounds through all of them.
  SetText(t);
  t = cat(cat(cat(t, MakeLine), fixed(kPhotoTexts_SPACER)), cat(ModelText, br));
  SetText(t);
  t = cat(t, cat(DimensionsLine, br));
  SetText(t);
  t = cat(t, cat(SizeLine, br));
  SetText(t);
  t = cat(t, ExposureLine);
  // The aperture shares the exposure line, so its separator is added only when the photo has an
  // f-number; the line break comes in both cases.
  t = (DetailFlags & kDetailFNumber) ? cat(t, cat(cat(fixed(kPhotoTexts_VALUE_SEPARATOR), ApertureText), br))
                                     : cat(t, br);
  SetText(t);
  t = cat(t, cat(IsoLine, br));
  SetText(t);
  t = cat(t, cat(FlashLine, br));
  SetText(t);
  t = cat(t, cat(ExposureModeLine, br));
  SetText(t);
  t = cat(t, BiasLine);
  SetText(t);
  // The next Fill starts from the labels.
  reset_lines(this);
}
