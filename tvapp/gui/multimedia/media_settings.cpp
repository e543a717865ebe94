// The media settings record (media_settings.h).
#include "tvapp/gui/multimedia/media_settings.h"

#include <cstdio>
#include <map>

#include "multimedia_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/gui_console.h"

using MultiMedia::MediaSettingsClass;

namespace {

// The cast is unchecked. The class table and the property references pass a plain XObject, so
// whatever reaches the statics below has to be a media settings record.
MediaSettingsClass* rec(XObject* self) { return static_cast<MediaSettingsClass*>(self); }

// Null while the record is unbound, and also when it is bound to a root that has no settings
// store.
PersistentData::PersistentData* store(const MediaSettingsClass* s) { return s->Root ? s->Root->settings : nullptr; }

Core::String* key(uint32_t index) { return kit_text({&kMultimediaTexts, index}); }

Core::String* stored(const MediaSettingsClass* s, uint32_t k) {
  return PersistentData::PersistentData::GetValue(store(s), key(k));
}

// Does nothing without a store. Load relies on this: it clears Root before it calls the setters,
// so values just read are not written back.
void write(const MediaSettingsClass* s, uint32_t k, const Core::String* value) {
  if (PersistentData::PersistentData* st = store(s)) st->SetValue(key(k), value);
}

// A bool setting: unbound the member, bound the store's text, true unless it is the false text.
uint8_t get_bool(XObject* self, uint8_t MediaSettingsClass::* m, uint32_t k) {
  MediaSettingsClass* s = rec(self);
  if (!s->Root) return s->*m;
  // A key that was never stored does not match the false text, so a bound getter answers 1 for it
  // whatever the member holds.
  return kit_string_equal(stored(s, k), MediaSettings_FalseText()) ? 0 : 1;
}
void set_bool(XObject* self, uint8_t MediaSettingsClass::* m, uint32_t k, uint8_t on) {
  MediaSettingsClass* s = rec(self);
  // The new value is compared with the member, not with the store. If another writer has put false
  // in the store while the member is 1, setting 1 returns here and the store keeps false.
  if (s->*m == on) return;
  s->*m = on;
  write(s, k, on ? MediaSettings_TrueText() : MediaSettings_FalseText());
}

int32_t get_int(XObject* self, int32_t MediaSettingsClass::* m, uint32_t k) {
  MediaSettingsClass* s = rec(self);
  if (!s->Root) return s->*m;
  // A bound read goes through the 16-bit parser, so only values from -32768 to 32767 come back as
  // they were set. An unbound read returns the full 32-bit member.
  return MediaSettingsClass::ParseNumber(stored(s, k));
}
void set_int(XObject* self, int32_t MediaSettingsClass::* m, uint32_t k, int32_t value) {
  MediaSettingsClass* s = rec(self);
  // As with the bools, equality with the member ends the call, even when the store holds another
  // number.
  if (s->*m == value) return;
  s->*m = value;
  write(s, k, kit_string_int(value));
}

// Texts are compared by content, so another string object with the same characters changes neither
// the member nor the store. Otherwise the member takes the pointer itself, which Mark then has to
// report.
void set_string(XObject* self, Core::String* MediaSettingsClass::* m, uint32_t k, Core::String* value) {
  MediaSettingsClass* s = rec(self);
  if (kit_string_equal(s->*m, value)) return;
  s->*m = value;
  write(s, k, value);
}

// An absent setting matches neither this text nor the false text. Load picks each default by its
// choice of test: "is true" makes an absent key 0, "is not false" makes it 1.
bool is_true_text(const Core::String* t) { return kit_string_equal(t, MediaSettings_TrueText()) != 0; }
bool is_false_text(const Core::String* t) { return kit_string_equal(t, MediaSettings_FalseText()) != 0; }

}  // namespace

// The folder getters return the members without asking the store, so both need a usable path
// before the first Load.
void MediaSettingsClass::Init(XObject* self) {
  MediaSettingsClass* s = rec(self);
  s->PhotoFolder = MediaSettings_RootPath();
  s->MusicFolder = MediaSettings_RootPath();
}
// Only the references are dropped; the strings themselves are not freed here.
void MediaSettingsClass::Done(XObject* self) {
  MediaSettingsClass* s = rec(self);
  s->SlideshowSpeed = nullptr;
  s->PhotoFolder = nullptr;
  s->MusicFolder = nullptr;
}
// Lists the pointers the record holds. A new member that points to a kit object needs its own line
// here, or marking would not reach it through the record.
void MediaSettingsClass::Mark(XObject* self) {
  MediaSettingsClass* s = rec(self);
  kit_mark(s->Root);
  kit_mark(s->SlideshowSpeed);
  kit_mark(s->PhotoFolder);
  kit_mark(s->MusicFolder);
}

KitClass MultiMedia::MediaSettingsClassClass = {"MultiMedia::MediaSettingsClass", nullptr, sizeof(MediaSettingsClass),
                                                MediaSettingsClass::Init,         nullptr, MediaSettingsClass::Done,
                                                MediaSettingsClass::Mark};

MediaSettingsClass* MediaSettingsClass::Get() {
  return static_cast<MediaSettingsClass*>(kit_shared(&MultiMedia::MediaSettingsClassClass));
}

Core::String* MediaSettings_RootPath() { return key(kMultimediaTexts_ROOT_PATH); }
Core::String* MediaSettings_TrueText() { return key(kMultimediaTexts_VALUE_TRUE); }
Core::String* MediaSettings_FalseText() { return key(kMultimediaTexts_VALUE_FALSE); }
Core::String* MediaSettings_Text(uint32_t index) { return key(index); }
const KitLangText* MediaSettings_LangText(uint32_t first) {
  // Text views keep the constant they show: one lasting record per text.
  static std::map<uint32_t, KitLangText> texts;
  // Adds an empty record only when this index is new; a repeated call gets the record made
  // earlier. Map nodes do not move when others are added, so pointers already handed out stay
  // valid.
  auto [at, made] = texts.try_emplace(first);
  if (made) {
    // The languages of one text must sit next to each other in the table: a first index of 10
    // takes entries 10, 11 and 12.
    at->second =
        KitLangText{{{&kMultimediaTexts, first}, {&kMultimediaTexts, first + 1}, {&kMultimediaTexts, first + 2}}};
  }
  return &at->second;
}

// For "-12x" the sign moves the start to index 1, the digits build 1 and then 12, the x ends the
// loop, and the result is -12. Text without leading digits, such as "x12" or a lone "-", gives 0.
int16_t MediaSettingsClass::ParseNumber(const Core::String* text) {
  const uint32_t n = kit_string_length(text);
  uint32_t i = 0;
  // The length test comes first so that character 0 of an empty text is never read.
  const bool negative = n > 0 && kit_string_at(text, 0) == '-';
  if (negative) i = 1;
  int16_t value = 0;
  for (; i < n; ++i) {
    const uint16_t c = kit_string_at(text, i);
    if (c < '0' || c > '9') break;
    // The sum is computed as int and then cut to 16 bits at each digit. "40000" reaches 4000, then
    // 40000, which becomes 40000 - 65536 = -25536.
    value = static_cast<int16_t>(value * 10 + (c - '0'));
  }
  // The negation is also done as int and cut back, so "-32768" works: the digits already wrap to
  // -32768, and negating and narrowing gives -32768 again.
  return negative ? static_cast<int16_t>(-value) : value;
}

// clang-format off
#define VYR_MEDIA_BOOL(Name, Key)                                                                              \
  uint8_t MediaSettingsClass::Get##Name(XObject* self) { return get_bool(self, &MediaSettingsClass::Name, Key); } \
  void MediaSettingsClass::Set##Name(XObject* self, uint8_t on) {                                               \
    set_bool(self, &MediaSettingsClass::Name, Key, on ? 1 : 0);                                                \
  }                                                                                                            \
  KitBoolRef MediaSettings_##Name##Ref() {                                                                     \
    return {MediaSettingsClass::Get(), MediaSettingsClass::Get##Name, MediaSettingsClass::Set##Name};             \
  }
// Name is pasted into the function names and also names the member, so the two must match. The
// reference function calls Get, so asking for a reference can be what creates the record.
#define VYR_MEDIA_INT(Name, Key)                                                                                \
  int32_t MediaSettingsClass::Get##Name(XObject* self) { return get_int(self, &MediaSettingsClass::Name, Key); } \
  void MediaSettingsClass::Set##Name(XObject* self, int32_t value) {                                           \
    set_int(self, &MediaSettingsClass::Name, Key, value);                                                     \
  }                                                                                                           \
  KitIntRef MediaSettings_##Name##Ref() {                                                                     \
    return {MediaSettingsClass::Get(), MediaSettingsClass::Get##Name, MediaSettingsClass::Set##Name};            \
  }
// The bool setters turn any nonzero argument into 1 before set_bool compares it, so setting 5 over
// a member of 1 counts as equal and writes nothing.
VYR_MEDIA_BOOL(PhotoFolderView, kMultimediaTexts_KEY_PHOTO_FOLDER_VIEW)
VYR_MEDIA_BOOL(MusicFolderView, kMultimediaTexts_KEY_MUSIC_FOLDER_VIEW)
VYR_MEDIA_BOOL(MusicOption, kMultimediaTexts_KEY_MUSIC_OPTION)
VYR_MEDIA_BOOL(PhotosWithMusic, kMultimediaTexts_KEY_PHOTOS_WITH_MUSIC)
VYR_MEDIA_BOOL(SlideshowShuffle, kMultimediaTexts_KEY_SLIDESHOW_SHUFFLE)
VYR_MEDIA_BOOL(SlideshowRepeat, kMultimediaTexts_KEY_SLIDESHOW_REPEAT)
VYR_MEDIA_BOOL(MusicShuffle, kMultimediaTexts_KEY_MUSIC_SHUFFLE)
VYR_MEDIA_INT(MusicOrder, kMultimediaTexts_KEY_MUSIC_ORDER)
VYR_MEDIA_INT(MusicGap, kMultimediaTexts_KEY_MUSIC_GAP)
VYR_MEDIA_INT(MusicRepeat, kMultimediaTexts_KEY_MUSIC_REPEAT)
#undef VYR_MEDIA_BOOL
#undef VYR_MEDIA_INT
// clang-format on

int32_t MediaSettingsClass::GetPhotoOrder(XObject* self) { return rec(self)->PhotoOrder; }
// One value covers two keys. Its getter returns the member even when bound, so a change made
// directly in the store shows only after the next Load.
void MediaSettingsClass::SetPhotoOrder(XObject* self, int32_t value) {
  MediaSettingsClass* s = rec(self);
  const int32_t old = s->PhotoOrder;
  if (old == value) return;
  s->PhotoOrder = value;
  // Splits the value into signed 16-bit halves: 131075, which is 2 * 65536 + 3, gives low 3 and
  // high 2.
  const int32_t low = static_cast<int16_t>(value & 0xFFFF);
  const int32_t high = static_cast<int16_t>((value >> 16) & 0xFFFF);
  // Each half is compared on its own, so going from 65539 (1 and 3) to 131075 (2 and 3) writes the
  // size key and leaves the order key alone.
  if ((old & 0xFFFF) != (value & 0xFFFF)) write(s, kMultimediaTexts_KEY_PHOTO_ORDER, kit_string_int(low));
  if ((old >> 16) != (value >> 16)) write(s, kMultimediaTexts_KEY_PHOTO_SIZE, kit_string_int(high));
}
KitIntRef MediaSettings_PhotoOrderRef() {
  return {MediaSettingsClass::Get(), MediaSettingsClass::GetPhotoOrder, MediaSettingsClass::SetPhotoOrder};
}

Core::String* MediaSettingsClass::GetSlideshowSpeed(XObject* self) {
  MediaSettingsClass* s = rec(self);
  return s->Root ? stored(s, kMultimediaTexts_KEY_SLIDESHOW_SPEED) : s->SlideshowSpeed;
}
void MediaSettingsClass::SetSlideshowSpeed(XObject* self, Core::String* value) {
  set_string(self, &MediaSettingsClass::SlideshowSpeed, kMultimediaTexts_KEY_SLIDESHOW_SPEED, value);
}
KitStringRef MediaSettings_SlideshowSpeedRef() {
  return {MediaSettingsClass::Get(), MediaSettingsClass::GetSlideshowSpeed, MediaSettingsClass::SetSlideshowSpeed};
}

int32_t MediaSettingsClass::GetSlideshowTransition(XObject* self) {
  return get_int(self, &MediaSettingsClass::SlideshowTransition, kMultimediaTexts_KEY_SLIDESHOW_TRANSITION);
}
void MediaSettingsClass::SetSlideshowTransition(XObject* self, int32_t value) {
  MediaSettingsClass* s = rec(self);
  // set_int makes the same test, but it would only skip the write. This one also keeps an
  // unchanged value from reaching the middleware.
  if (s->SlideshowTransition == value) return;
  set_int(self, &MediaSettingsClass::SlideshowTransition, kMultimediaTexts_KEY_SLIDESHOW_TRANSITION, value);
  // The member and the store keep the value as given; only the middleware's argument is limited. A
  // value of 7 is stored as 7 and sent as 0.
  const uint32_t effect = value >= 0 && value <= 4 ? static_cast<uint32_t>(value) : 0;
  // A failure is only printed. The new value stays in the member and the store.
  if (const int32_t rc = TMW_SetPhotoTransition(effect); rc != 0)
    gui_console("\n TMW_SetPhotoTransition with %i returns %i", static_cast<int>(effect), static_cast<int>(rc));
}
KitIntRef MediaSettings_SlideshowTransitionRef() {
  return {MediaSettingsClass::Get(), MediaSettingsClass::GetSlideshowTransition,
          MediaSettingsClass::SetSlideshowTransition};
}

// Reads the member even when bound, so callers see the root path that Load puts in for a folder
// never stored.
Core::String* MediaSettingsClass::GetPhotoFolder(XObject* self) { return rec(self)->PhotoFolder; }
void MediaSettingsClass::SetPhotoFolder(XObject* self, Core::String* path) {
  set_string(self, &MediaSettingsClass::PhotoFolder, kMultimediaTexts_KEY_PHOTO_FOLDER, path);
}
KitStringRef MediaSettings_PhotoFolderRef() {
  return {MediaSettingsClass::Get(), MediaSettingsClass::GetPhotoFolder, MediaSettingsClass::SetPhotoFolder};
}
// Comes from the member for the same reason as the photo folder.
Core::String* MediaSettingsClass::GetMusicFolder(XObject* self) { return rec(self)->MusicFolder; }
void MediaSettingsClass::SetMusicFolder(XObject* self, Core::String* path) {
  set_string(self, &MediaSettingsClass::MusicFolder, kMultimediaTexts_KEY_MUSIC_FOLDER, path);
}
KitStringRef MediaSettings_MusicFolderRef() {
  return {MediaSettingsClass::Get(), MediaSettingsClass::GetMusicFolder, MediaSettingsClass::SetMusicFolder};
}

void MediaSettingsClass::Load(MediaSettingsClass* self, XObject* object) {
  if (!self) return;
  // Must come before the setters: with no root they change the members only. Left bound, they
  // would write to the store while it is being read.
  self->Root = nullptr;
  auto* root = kit_as<MainApp::Root>(object, MainApp::RootClass);
  if (root && root->settings) {
    PersistentData::PersistentData* st = root->settings;
    auto text = [st](uint32_t k) { return PersistentData::PersistentData::GetValue(st, key(k)); };
    auto number = [&](uint32_t k) { return static_cast<int32_t>(MediaSettingsClass::ParseNumber(text(k))); };
    // A folder never stored (a new set) is the root folder, not a path of none.
    auto folder = [&](uint32_t k) {
      Core::String* t = text(k);
      return kit_string_length(t) ? t : MediaSettings_RootPath();
    };
    // Rebuilds the packed value from its two keys: size 2 and order 4 give 131076. The unsigned
    // arithmetic keeps a negative stored size from overflowing a signed multiplication.
    MediaSettingsClass::SetPhotoOrder(
        self, static_cast<int32_t>(static_cast<uint32_t>(number(kMultimediaTexts_KEY_PHOTO_SIZE)) * 65536u +
                                   static_cast<uint32_t>(number(kMultimediaTexts_KEY_PHOTO_ORDER))));
    MediaSettingsClass::SetSlideshowSpeed(self, text(kMultimediaTexts_KEY_SLIDESHOW_SPEED));
    MediaSettingsClass::SetSlideshowShuffle(self, !is_false_text(text(kMultimediaTexts_KEY_SLIDESHOW_SHUFFLE)));
    MediaSettingsClass::SetSlideshowRepeat(self, !is_false_text(text(kMultimediaTexts_KEY_SLIDESHOW_REPEAT)));
    // The folder views default to 0 in the member when the key is absent, unlike shuffle and
    // repeat. The bound getter still answers 1 for such a key.
    MediaSettingsClass::SetPhotoFolderView(self, is_true_text(text(kMultimediaTexts_KEY_PHOTO_FOLDER_VIEW)));
    MediaSettingsClass::SetPhotoFolder(self, folder(kMultimediaTexts_KEY_PHOTO_FOLDER));
    MediaSettingsClass::SetSlideshowTransition(self, number(kMultimediaTexts_KEY_SLIDESHOW_TRANSITION));
    MediaSettingsClass::SetMusicOrder(self, number(kMultimediaTexts_KEY_MUSIC_ORDER));
    MediaSettingsClass::SetMusicGap(self, number(kMultimediaTexts_KEY_MUSIC_GAP));
    MediaSettingsClass::SetMusicRepeat(self, number(kMultimediaTexts_KEY_MUSIC_REPEAT));
    MediaSettingsClass::SetMusicShuffle(self, !is_false_text(text(kMultimediaTexts_KEY_MUSIC_SHUFFLE)));
    MediaSettingsClass::SetMusicFolder(self, folder(kMultimediaTexts_KEY_MUSIC_FOLDER));
    MediaSettingsClass::SetMusicFolderView(self, is_true_text(text(kMultimediaTexts_KEY_MUSIC_FOLDER_VIEW)));
    MediaSettingsClass::SetPhotosWithMusic(self, !is_false_text(text(kMultimediaTexts_KEY_PHOTOS_WITH_MUSIC)));
    gui_console("trace: media settings: photo order %d, transition %d, photo folder view %d, shuffle %d, repeat %d\n",
                static_cast<int>(self->PhotoOrder), static_cast<int>(self->SlideshowTransition), self->PhotoFolderView,
                self->SlideshowShuffle, self->SlideshowRepeat);
    gui_console("trace: media settings: music order %d, gap %d, repeat %d, shuffle %d, folder view %d\n",
                static_cast<int>(self->MusicOrder), static_cast<int>(self->MusicGap),
                static_cast<int>(self->MusicRepeat), self->MusicShuffle, self->MusicFolderView);
  }
  // Binding comes last, and from here on setters write to the store. A root without settings is
  // bound too, with the members left as they were.
  self->Root = root;
}
