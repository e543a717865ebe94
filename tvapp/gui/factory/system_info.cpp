// The system information list (system_info.h).
#include "tvapp/gui/factory/system_info.h"

#include <cstdio>

#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/data/local_time.h"
#include "tvapp/gui/factory/factory_common.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SystemInfo {

using factory::find;
using factory::text;

namespace {

// Builds a fixed set of labelled lines, fills their values from the middleware and shows them in a
// scrolling list. TMWInterface holds the labels and values; its Refresh reads everything anew and
// picks each line's value by the key text found in its label, while the list's timer renews just
// the signal quality and the date. To draw a row the list calls GetItem, which wraps one line in a
// courier, and the row's SetData joins the courier's two texts into a caption. The list's TopItem
// is the scroll position, copied to the interface's FirstVisible before a line is looked up or
// scrolled.
constexpr int32_t kMissing = -1;
constexpr char kFirmwareVersion[] = "3QR.61.22.04";

// The roles in rule order: the first whose key a label holds decides its value.
enum class Role {
  kSourceNumber,
  kSourceType,
  kStatus,
  kTvStatus,
  kMedium,
  kPhysical,
  kFrequency,
  kQuality,
  kVideoPid,
  kAudioPid,
  kPcrPid,
  kOutput,
  kResolution,
  kFormat,
  kScan,
  kAudioType,
  kSampleRate,
  kOutputMode,
  kFirmware,
  kDateTime,
  kCleared,
  // No key matched, as for an empty line; Refresh then leaves the value as it stands.
  kNone,
};

// Ties a role to the text key looked for in a label. The order of the table matters, because a
// label holding two keys takes the role listed first.
struct RoleKey {
  Role role;
  uint32_t key;
};
// clang-format off
constexpr RoleKey kRoles[] = {
    {Role::kSourceNumber, kFactoryTexts_SI_SOURCE_NUMBER}, {Role::kSourceType, kFactoryTexts_SI_SOURCE_TYPE},
    {Role::kStatus, kFactoryTexts_SI_STATUS},              {Role::kTvStatus, kFactoryTexts_SI_TV_STATUS},
    {Role::kMedium, kFactoryTexts_SI_MEDIUM},              {Role::kPhysical, kFactoryTexts_SI_PHYSICAL},
    {Role::kFrequency, kFactoryTexts_SI_FREQUENCY},        {Role::kQuality, kFactoryTexts_SI_QUALITY},
    {Role::kVideoPid, kFactoryTexts_SI_VIDEO_PID},         {Role::kAudioPid, kFactoryTexts_SI_AUDIO_PID},
    {Role::kPcrPid, kFactoryTexts_SI_PCR_PID},             {Role::kOutput, kFactoryTexts_SI_OUTPUT},
    {Role::kResolution, kFactoryTexts_SI_RESOLUTION},      {Role::kFormat, kFactoryTexts_SI_FORMAT},
    {Role::kScan, kFactoryTexts_SI_SCAN},                  {Role::kAudioType, kFactoryTexts_SI_AUDIO_TYPE},
    {Role::kSampleRate, kFactoryTexts_SI_SAMPLE_RATE},     {Role::kOutputMode, kFactoryTexts_SI_OUTPUT_MODE},
    {Role::kFirmware, kFactoryTexts_SI_FIRMWARE},          {Role::kDateTime, kFactoryTexts_SI_DATE_TIME},
    {Role::kCleared, kFactoryTexts_SI_CLEARED},
};

// The lines as built: a heading (the text alone), a role's label (prefix,
// key and separator) or an empty line; the value before the first refresh.
enum class Built { kHeading, kLabel, kEmpty };
// One line's recipe for TMWInterface::Init. For kEmpty the text id is not looked at.
struct Line {
  Built kind;
  uint32_t text;
  // True starts the line with the fixed value text, false with an empty string; both last until a
  // refresh writes the value.
  bool fixed_value;
};
// Positions count here: Refresh rewrites the labels at index 0 and 2. Resolution and scan occur
// twice, at 9 and 10 for the input and at 13 and 14 for the output, and the output heading at 12
// tells them apart.
constexpr Line kBuilt[kLines] = {
    {Built::kHeading, kFactoryTexts_SI_HEADING_SOURCE, false}, {Built::kLabel, kFactoryTexts_SI_SOURCE_TYPE, true},
    {Built::kLabel, kFactoryTexts_SI_STATUS, true},            {Built::kLabel, kFactoryTexts_SI_MEDIUM, true},
    {Built::kLabel, kFactoryTexts_SI_PHYSICAL, false},         {Built::kLabel, kFactoryTexts_SI_FREQUENCY, false},
    {Built::kLabel, kFactoryTexts_SI_QUALITY, false},          {Built::kEmpty, 0, false},
    {Built::kHeading, kFactoryTexts_SI_HEADING_INPUT, false},  {Built::kLabel, kFactoryTexts_SI_RESOLUTION, false},
    {Built::kLabel, kFactoryTexts_SI_SCAN, true},              {Built::kEmpty, 0, false},
    {Built::kHeading, kFactoryTexts_SI_OUTPUT, false},         {Built::kLabel, kFactoryTexts_SI_RESOLUTION, false},
    {Built::kLabel, kFactoryTexts_SI_SCAN, true},              {Built::kEmpty, 0, false},
    {Built::kHeading, kFactoryTexts_SI_HEADING_SOFTWARE, false}, {Built::kLabel, kFactoryTexts_SI_FIRMWARE, false},
    {Built::kLabel, kFactoryTexts_SI_DATE_TIME, true},
};
// clang-format on

// The text tables: first entry and size.
struct Table {
  // The entries of a table are consecutive text ids, so entry n is first + n.
  uint32_t first;
  int32_t size;
};
// Types 0 to 6 use their own entry and the eighth is for type 9, as Refresh maps them.
constexpr Table kSourceTypes{kFactoryTexts_SI_SOURCE_TYPE_0, 8};
constexpr Table kStatuses{kFactoryTexts_SI_STATUS_0, 13};
constexpr Table kFormats{kFactoryTexts_SI_FORMAT_0, 15};
constexpr Table kScans{kFactoryTexts_SI_SCAN_0, 3};
constexpr Table kAudioTypes{kFactoryTexts_SI_AUDIO_0, 5};
constexpr Table kRates{kFactoryTexts_SI_RATE_0, 4};
constexpr Table kModes{kFactoryTexts_SI_MODE_0, 10};

// Does no range check, so callers test the index with in_table or map it into range first.
Core::String* entry(const Table& t, int32_t index) { return text(t.first + static_cast<uint32_t>(index)); }
bool in_table(const Table& t, int32_t index) { return index >= 0 && index < t.size; }

// Joins prefix, key and separator. The key inside is what role_of later finds, and the separator
// is where SystemInfoItemSTB_TakeCourier splits the caption.
Core::String* label(uint32_t key) {
  Core::String* s = kit_string_concat(text(kFactoryTexts_SI_PREFIX), text(key));
  return kit_string_concat(s, text(kFactoryTexts_SI_SEPARATOR));
}

// Searches for the key anywhere in the label, so the prefix and separator around it do not matter.
Role role_of(const Core::String* label) {
  for (const RoleKey& r : kRoles) {
    if (find(label, text(r.key)) >= 0) return r.role;
  }
  return Role::kNone;
}

Core::String* not_available() { return text(kFactoryTexts_SI_NOT_AVAILABLE); }
// For values whose absent state is kMissing, so a real 0 is shown as 0. The PIDs use 0 for absent
// and are handled apart.
Core::String* number_or_na(int32_t n) { return n == kMissing ? not_available() : kit_string_int(n); }
// Prints unsigned, so values above 2147483647 do not turn negative. Ten digits and the terminating
// zero fit the 16 bytes.
Core::String* unsigned_text(uint32_t n) {
  char b[16];
  std::snprintf(b, sizeof b, "%u", n);
  return kit_string_c(b);
}
// Pads to at least two digits, 7 giving 07; longer numbers are not cut.
Core::String* two_digits(int32_t n) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", static_cast<int>(n));
  return kit_string_c(b);
}

// The status text of a status word: bit 7 gives the last entry for 0x82
// and the first otherwise; low four bits above 5 the first; else
// (bits 4-7) x 6 + (low bits) + 1, the first entry past the table.
int32_t status_entry(int32_t w) {
  // Must come before the formula, which masks to bits 0 to 7 and would otherwise count bit 7 as
  // part of the group.
  if (w & 0x80) return w == 0x82 ? 12 : 0;
  if ((w & 0xF) > 5) return 0;
  // For 0x11 this is 1 x 6 + 1 + 1 = 8. For 0x20 it is 2 x 6 + 0 + 1 = 13, one past the last of
  // the 13 entries, so entry 0 is used. A status of 0 gives entry 1.
  const int32_t e = ((w >> 4) & 0xF) * 6 + (w & 0xF) + 1;
  return in_table(kStatuses, e) ? e : 0;
}

// Reads window 0. A failed call gives 0, and ok lets the caller tell that from a real quality of
// 0.
uint32_t signal_quality(bool* ok) {
  uint32_t q = 0;
  *ok = TMW_GetSignalQuality(0, &q) == 0;
  return *ok ? q : 0;
}

// Takes a fresh LocalTime and joins month, day, year, hour, minute and second with the separators
// from the text table.
Core::String* date_time() {
  kit_trace(text(kFactoryTexts_SI_DATE_TRACE));
  auto* t = static_cast<Structures::LocalTime*>(kit_new(&Structures::LocalTimeClass, nullptr));
  if (t) Structures::LocalTime::Refresh(t);
  // Month counts from 0 and Year from 1900, so Month 0 and Year 124 give 01 and 2024. If the
  // object could not be made, the date reads month 01, day 00, year 1900.
  const int32_t month = t ? t->Month + 1 : 1, day = t ? t->Day : 0, year = t ? t->Year + 1900 : 1900;
  const int32_t h = t ? t->Hour : 0, m = t ? t->Minute : 0, s = t ? t->Second : 0;
  Core::String* out = two_digits(month);
  for (Core::String* part :
       {text(kFactoryTexts_SI_DATE_SEPARATOR), two_digits(day), text(kFactoryTexts_SI_DATE_SEPARATOR),
        kit_string_int(year), text(kFactoryTexts_SI_DATE_TIME_SEPARATOR), two_digits(h),
        text(kFactoryTexts_SI_TIME_SEPARATOR), two_digits(m), text(kFactoryTexts_SI_TIME_SEPARATOR), two_digits(s)})
    out = kit_string_concat(out, part);
  return out;
}

// ---- The screen line ----------------------------------------------------------------------------

// ---- The list -----------------------------------------------------------------------------------

SystemInfoListSTB* as_list(XObject* self) { return static_cast<SystemInfoListSTB*>(self); }

// Renews the values first and reloads the rows after, so the rows pick up the new texts.
void on_refresh_timer(XObject* self, XObject*) {
  SystemInfoListSTB* l = as_list(self);
  if (l->Interface) l->Interface->RefreshPeriodic();
  l->Reload();
}

void scroll_by(SystemInfoListSTB* l, int32_t amount) {
  if (!l->Interface) return;
  // The list's own position is taken over first, since the list may have moved since the last call
  // and Scroll works relative to FirstVisible.
  l->Interface->FirstVisible = l->TopItem;
  l->Interface->Scroll(amount, 1);
  kit_list_set_items(l, l->Interface->Count, l->Interface->FirstVisible);
}

}  // namespace

// ---- TMWInterface ----------------------------------------------------------------------------

void TMWInterface::Refresh() {
  // UpdateMainSource runs before the type is asked for, because its result is the index used for
  // the lookup. Without the object both index and type are 0.
  auto* src = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  const int32_t index = src ? src->UpdateMainSource() : 0;
  const uint32_t type = src ? Structures::InputSource::GetSourceType(src, index) : 0;
  const bool tv = type == kSourceTypeTV;
  // Labels are settled before the loop below, which derives each line's role from its label.
  Labels[0] = text(tv ? kFactoryTexts_SI_HEADING_TV : kFactoryTexts_SI_HEADING_SOURCE);
  Labels[2] = label(tv ? kFactoryTexts_SI_TV_STATUS : kFactoryTexts_SI_STATUS);

  // All fields are reset so that a call that fails leaves no value from the last refresh. The
  // absent mark differs: 0 for the physical channel, which is then shown as 0, and for the PIDs,
  // kMissing for the rest.
  PhysicalChannel = 0;
  Frequency = kMissing;
  VideoPid = AudioPid = PcrPid = 0;
  InWidth = InHeight = InScan = InFormat = kMissing;
  AudioType = SampleRate = kMissing;
  OutWidth = OutHeight = OutScan = OutFormat = OutMode = kMissing;

  TMW_CURRENT_CHANNEL_INFO info{};
  if (tv) {
    uint32_t physical = 0;
    if (TMW_GetCurrentPhysicalChannel(0, &physical) == 0) {
      gui_console("\n here physical channel = %d\n", static_cast<int>(physical));
      PhysicalChannel = static_cast<int32_t>(physical);
    }
    // Frequency is read for a TV source alone and shows as not available for the others.
    if (TMW_GetCurrentChannelInfo(0, &info) == 0) Frequency = static_cast<int32_t>(info.frequency);
  }
  // Starts again from an empty record, since the PIDs are read for every source type and not just
  // TV.
  info = TMW_CURRENT_CHANNEL_INFO{};
  if (TMW_GetCurrentChannelInfo(0, &info) == 0) {
    // Type 1 takes both the audio and the video PID, type 2 leaves the video PID at 0 and type 3
    // the audio PID. Other types leave all three at 0, shown as not available.
    switch (info.channel.type) {
      case 1:
        AudioPid = static_cast<int32_t>(info.audioPid);
        VideoPid = static_cast<int32_t>(info.videoPid);
        PcrPid = static_cast<int32_t>(info.pcrPid);
        break;
      case 2:
        AudioPid = static_cast<int32_t>(info.audioPid);
        PcrPid = static_cast<int32_t>(info.pcrPid);
        break;
      case 3:
        VideoPid = static_cast<int32_t>(info.videoPid);
        PcrPid = static_cast<int32_t>(info.pcrPid);
        break;
      default: break;
    }
  }
  Structures::AcquiredStatus* acquired = Structures::AcquiredStatus::Shared();
  const int32_t status = acquired ? acquired->GetStatus(false) : 0;
  // With a status of 1 to 3 the input's video and audio are not read, so those fields stay
  // kMissing and their lines show not available.
  if (status < 1 || status > 3) {
    TMW_VIDEO_PROPERTIES video{};
    if (TMW_GetVideoProperties(0, &video) == 0) {
      InWidth = static_cast<int32_t>(video.width);
      // Heights above kMaxInputHeight are shown as kMaxInputHeight.
      InHeight =
          static_cast<int32_t>(video.height) > kMaxInputHeight ? kMaxInputHeight : static_cast<int32_t>(video.height);
      InScan = static_cast<int32_t>(video.scan);
      // Source types 5, 6 and 9 take the format from formatCode, the others from frameRate.
      InFormat = static_cast<int32_t>(type == 5 || type == 6 || type == 9 ? video.formatCode : video.frameRate);
      gui_console("channel content: %d %d %d %d %d...\n", static_cast<int>(InWidth), static_cast<int>(InHeight),
                  static_cast<int>(InScan), static_cast<int>(InFormat), -1);
    }
    TMW_CURRENT_AUDIO_SERVICE_INFO audio{};
    if (TMW_GetCurrentAudioServiceInfo(0, &audio) == 0) {
      AudioType = static_cast<int32_t>(audio.Type);
      SampleRate = static_cast<int32_t>(audio.SampleRate);
      gui_console("audio service: %d  %d ...\n", static_cast<int>(AudioType), static_cast<int>(SampleRate));
    }
  }
  TMW_VIDEO_OUTPUT_PROPERTIES out{};
  if (TMW_GetVideoOutputProperties(0, &out) == 0) {
    OutWidth = static_cast<int32_t>(out.width);
    OutHeight = static_cast<int32_t>(out.height);
    OutScan = static_cast<int32_t>(out.scan);
    OutFormat = static_cast<int32_t>(out.rate);
    OutMode = static_cast<int32_t>(out.outputType);
  }

  // The output section starts after the line holding its key.
  int32_t output_line = Count;
  // Finds the line that splits input from output. If there is none, output_line stays Count and
  // every line counts as input. The role_of test rejects a label that holds the output text but
  // matches an earlier key.
  for (int32_t i = 0; i < Count && i < kLines; ++i) {
    if (find(Labels[i], text(kFactoryTexts_SI_OUTPUT)) >= 0 && role_of(Labels[i]) == Role::kOutput) {
      output_line = i;
      break;
    }
  }
  uint32_t last_quality = 0;
  for (int32_t i = 0; i < Count && i < kLines; ++i) {
    // Lets one role serve both sections: the resolution at index 9 lies before the output heading
    // at 12 and shows InWidth and InHeight, the one at 13 shows OutWidth and OutHeight.
    const bool input = i < output_line;
    Core::String*& v = Values[i];
    switch (role_of(Labels[i])) {
      // The source index counts from 0 and is shown from 1.
      case Role::kSourceNumber: v = unsigned_text(static_cast<uint32_t>(index + 1)); break;
      case Role::kSourceType: {
        const int32_t t = static_cast<int32_t>(type);
        // Types 0 to 6 keep their number, 9 becomes entry 7, and 7, 8 or anything above 9 falls
        // back to entry 1.
        v = entry(kSourceTypes, t < 7 ? t : t == 9 ? 7 : 1);
        break;
      }
      // Both status labels share one value, as index 2 carries one or the other depending on the
      // source.
      case Role::kStatus:
      case Role::kTvStatus: {
        char line[96];
        std::snprintf(line, sizeof line, "%s%i", factory::utf8(text(kFactoryTexts_SI_STATUS_TRACE)).c_str(),
                      static_cast<int>(status));
        kit_trace_c(line);
        v = entry(kStatuses, status_entry(status));
        break;
      }
      case Role::kMedium: {
        uint32_t medium = 0;
        const bool ok = TMW_GetMedium(&medium) == 0;
        // A failed read is shown as antenna, the same as medium 0. Media above 1 have no text and
        // show their number.
        if (!ok || medium == 0) {
          v = text(kFactoryTexts_SI_MEDIUM_ANTENNA);
        } else if (medium == 1) {
          v = text(kFactoryTexts_SI_MEDIUM_CABLE);
        } else {
          v = kit_string_int(static_cast<int32_t>(medium));
        }
        break;
      }
      case Role::kPhysical: v = kit_string_int(PhysicalChannel); break;
      case Role::kFrequency: v = number_or_na(Frequency); break;
      case Role::kQuality: {
        bool ok = false;
        // A failed read shows 0 here and not the not-available text.
        last_quality = signal_quality(&ok);
        v = unsigned_text(last_quality);
        break;
      }
      case Role::kVideoPid: v = VideoPid ? kit_string_int(VideoPid) : not_available(); break;
      case Role::kAudioPid: v = AudioPid ? kit_string_int(AudioPid) : not_available(); break;
      case Role::kPcrPid: v = PcrPid ? kit_string_int(PcrPid) : not_available(); break;
      // The output heading carries no value of its own; it serves as the divider.
      case Role::kOutput: break;
      case Role::kResolution: {
        const int32_t w = input ? InWidth : OutWidth, h = input ? InHeight : OutHeight;
        // One missing side is enough to show not available, so no half-filled resolution appears.
        if (w == kMissing || h == kMissing) {
          v = not_available();
        } else {
          v = kit_string_concat(kit_string_concat(kit_string_int(w), text(kFactoryTexts_SI_RESOLUTION_SEPARATOR)),
                                kit_string_int(h));
        }
        break;
      }
      case Role::kFormat: {
        const int32_t f = input ? InFormat : OutFormat;
        if (f == kMissing) {
          v = not_available();
        } else if (in_table(kFormats, f)) {
          v = entry(kFormats, f);
        }
        break;
      }
      case Role::kScan: {
        const int32_t s = input ? InScan : OutScan;
        if (s == kMissing) {
          v = not_available();
        } else if (in_table(kScans, s)) {
          v = entry(kScans, s);
        }
        break;
      }
      case Role::kAudioType:
        if (AudioType == kMissing) {
          v = not_available();
        } else if (in_table(kAudioTypes, AudioType)) {
          v = entry(kAudioTypes, AudioType);
        }
        break;
      case Role::kSampleRate:
        if (SampleRate == kMissing) {
          v = not_available();
        } else if (in_table(kRates, SampleRate)) {
          v = entry(kRates, SampleRate);
        }
        break;
      case Role::kOutputMode:
        if (OutMode == kMissing) {
          v = not_available();
        } else if (in_table(kModes, OutMode)) {
          v = entry(kModes, OutMode);
        }
        break;
      case Role::kFirmware:
        // The text comes from the constant at the top of the file, not from a middleware call.
        v = kit_string_c(kFirmwareVersion);
        kit_trace(kit_string_concat(text(kFactoryTexts_SI_FIRMWARE_TRACE), v));
        break;
      case Role::kDateTime: v = date_time(); break;
      case Role::kCleared:
        kit_trace(text(kFactoryTexts_SI_CLEARED_TRACE));
        v = kit_string_c("");
        break;
      case Role::kNone: break;
    }
  }
}

// The light refresh for the timer: it rewrites the quality and date values and leaves labels,
// source and channel fields as the last full Refresh set them. If the first quality read fails, 0
// is shown.
void TMWInterface::RefreshPeriodic() {
  uint32_t last = 0;
  for (int32_t i = 0; i < Count && i < kLines; ++i) {
    if (find(Labels[i], text(kFactoryTexts_SI_QUALITY)) >= 0) {
      bool ok = false;
      const uint32_t q = signal_quality(&ok);
      if (ok) last = q;
      Values[i] = unsigned_text(last);
    } else if (find(Labels[i], text(kFactoryTexts_SI_DATE_TIME)) >= 0) {
      Values[i] = date_time();
    }
  }
}

// Moves FirstVisible by amount from the start (origin 0), the current line (1) or the last line
// (2), and returns the distance really moved. Any other origin ignores amount and goes to the
// first line, or to -1 when there are no lines.
int32_t TMWInterface::Scroll(int32_t amount, int32_t origin) {
  const int32_t old = FirstVisible;
  int32_t base = 0;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = FirstVisible; break;
    case 2: base = Count - 1; break;
    default: FirstVisible = Count > 0 ? 0 : -1; return FirstVisible - old;
  }
  int32_t line = amount + base;
  if (line > Count - 1) line = Count - 1;
  if (line < 0) line = 0;
  FirstVisible = line;
  return FirstVisible - old;
}

// The index is relative to FirstVisible. Null stands for a line outside the list, so callers must
// expect it.
SystemInfoCourier* TMWInterface::LineData(int32_t index) {
  const int32_t line = FirstVisible + index;
  if (line < 0 || line >= Count || line >= kLines) return nullptr;
  auto* c = static_cast<SystemInfoCourier*>(kit_new(&SystemInfoCourierClass, nullptr));
  if (!c) return nullptr;
  c->Label = Labels[line];
  c->Value = Values[line];
  return c;
}

// Takes a row's caption apart again into label and value, the reverse of SetData. A null item
// gives a courier with nothing set.
SystemInfoCourier* SystemInfoItemSTB_TakeCourier(SystemInfoItemSTB* item) {
  auto* c = static_cast<SystemInfoCourier*>(kit_new(&SystemInfoCourierClass, nullptr));
  if (!c || !item) return c;
  Core::String* caption = item->Caption ? item->Caption : kit_string_c("");
  const int32_t at = find(caption, text(kFactoryTexts_SI_SEPARATOR));
  // Headings and empty lines hold no separator; their whole caption becomes the label and the
  // value is empty.
  if (at < 0) {
    c->Label = caption;
    c->Value = kit_string_c("");
    return c;
  }
  // The label keeps two characters counted from the separator's start. With the separator at 11,
  // the label ends before character 13 and the value begins there. A separator text of another
  // length needs both offsets changed.
  c->Label = factory::substring(caption, 0, static_cast<uint32_t>(at) + 2);
  c->Value = factory::substring(caption, static_cast<uint32_t>(at) + 2);
  return c;
}

// ---- SystemInfoListSTB -------------------------------------------------------------------------

int32_t SystemInfoListSTB::Refresh(XObject*) {
  // Renews the values alone. The rows keep their old captions until Reload runs, at the latest
  // with the next timer tick.
  if (Interface) Interface->Refresh();
  return 0;
}

void SystemInfoListSTB::SetLineCount(int32_t count) {
  if (!Interface) return;
  // Clamped to 0 through kLines, the size of the label and value arrays: -3 becomes 0. Lines
  // beyond the count keep their texts and return when it is raised again.
  Interface->Count = count < 0 ? 0 : count > kLines ? kLines : count;
  kit_list_set_items(this, Interface->Count, TopItem);
}

void SystemInfoListSTB::Reload() { kit_list_update(this); }

// ---- The classes -----------------------------------------------------------------------------------

void SystemInfoCourier::Mark(XObject* self) {
  // Both texts are held by the courier, so both are passed to kit_mark; a new reference field
  // needs its own call here.
  auto* c = static_cast<SystemInfoCourier*>(self);
  kit_mark(c->Label);
  kit_mark(c->Value);
}

KitClass SystemInfoCourierClass =
    widget_class<KitClass>("SystemInfo::SystemInfoCourier", &XObjectClass, sizeof(SystemInfoCourier),
                           [](KitClass& c) { c.Mark = SystemInfoCourier::Mark; });

// Fills labels and starting values from kBuilt without asking the middleware, so the list has
// texts to show before the first Refresh.
void TMWInterface::Init(XObject* self) {
  auto* t = static_cast<TMWInterface*>(self);
  for (int32_t i = 0; i < kLines; ++i) {
    const Line& l = kBuilt[i];
    t->Labels[i] = l.kind == Built::kHeading ? text(l.text)
                   : l.kind == Built::kLabel ? label(l.text)
                                             : kit_string_c("");
    t->Values[i] = l.fixed_value ? text(kFactoryTexts_SI_FIXED_VALUE) : kit_string_c("");
  }
  t->Count = kLines;
  t->FirstVisible = 0;
}

void TMWInterface::Mark(XObject* self) {
  auto* t = static_cast<TMWInterface*>(self);
  // Runs over all kLines and not just Count, because lines hidden by SetLineCount still hold their
  // texts.
  for (int32_t i = 0; i < kLines; ++i) {
    kit_mark(t->Labels[i]);
    kit_mark(t->Values[i]);
  }
}

KitClass TMWInterfaceClass =
    widget_class<KitClass>("SystemInfo::TMWInterface", &XObjectClass, sizeof(TMWInterface), [](KitClass& c) {
      c.Init = TMWInterface::Init;
      c.Mark = TMWInterface::Mark;
    });

void SystemInfoItemSTB::Init(XObject* self) {
  auto* item = static_cast<SystemInfoItemSTB*>(self);
  // A default size; the list gives its rows their own narrower bounds in its Init.
  kit_set_bounds(item, {0, 0, 430, 25});
  item->SetColorFocused(kFocusedColour);
  item->SetTextColorNormal(kTextColour);
  item->SetTextColorFocused(kTextColour);
  item->SetCaptionInset(10);
  item->SetCaptionAlignment(0);
  item->SetFont(&kSkinBook20);
}

XObject* SystemInfoItemSTB::SetData(XObject* self, XObject* data) {
  auto* item = static_cast<SystemInfoItemSTB*>(self);
  auto* c = kit_as<SystemInfoCourier>(data, SystemInfoCourierClass);
  // Data that is no courier, such as the null GetItem returns past the end, clears the caption, so
  // a reused row does not keep an old line.
  item->SetCaption(c ? kit_string_concat(c->Label, c->Value) : nullptr);
  return data;
}

SkinBin::ButtonClassKitClass SystemInfoItemSTBClass =
    widget_class<SkinBin::ButtonClassKitClass>("SystemInfo::SystemInfoItemSTB", &SkinBin::ButtonTemplateClass,
                                               sizeof(SystemInfoItemSTB), [](SkinBin::ButtonClassKitClass& c) {
                                                 c.Init = SystemInfoItemSTB::Init;
                                                 c.SetData = SystemInfoItemSTB::SetData;
                                               });

void SystemInfoListSTB::Init(XObject* self) {
  SystemInfoListSTB* l = as_list(self);
  // A list that already has its interface is set up, and a second call would build its rows and
  // timer again.
  if (l->Interface) return;
  kit_set_bounds(l, {0, 0, 290, 235});
  l->KeepFocusedRow = 1;
  for (int32_t i = 0; i < kScreenLines; ++i) {
    auto* item = static_cast<SystemInfoItemSTB*>(kit_new(&SystemInfoItemSTBClass, l));
    l->Items[i] = item;
    // Rows are 25 high and start at 15, below the up indicator: row 0 covers 15 to 40, row 1
    // covers 40 to 65.
    if (item) kit_set_bounds(item, {0, 15 + 25 * i, 290, 40 + 25 * i});
  }
  l->Interface = static_cast<TMWInterface*>(kit_new(&TMWInterfaceClass, l));
  l->Up = kit_image_indicator(l, {10, 0, 40, 15}, &kSkinNavUp);
  l->Down = kit_image_indicator(l, {10, 220, 40, 235}, &kSkinNavDown);
  kit_list_set_indicators(l, l->Up, l->Down);
  // Must follow the creation of Interface, because SetLineCount returns at once without it.
  l->SetLineCount(kLines);
  if (l->Items[0]) kit_group_focus(l, l->Items[0]);
  // The slot binds the timer to this list, which on_refresh_timer receives as self.
  l->RefreshTimer = kit_timer(l, kRefreshMs, kRefreshMs, kit_slot(l, on_refresh_timer));
  kit_timer_enable(l->RefreshTimer, 1);
}

void SystemInfoListSTB::Mark(XObject* self) {
  SystemInfoListSTB* l = as_list(self);
  // The rows, the interface, both indicators and the timer are the references Init stores, and all
  // of them are passed on here.
  for (SystemInfoItemSTB* i : l->Items) kit_mark(i);
  for (XObject* o : {static_cast<XObject*>(l->Interface), static_cast<XObject*>(l->Up), static_cast<XObject*>(l->Down),
                     static_cast<XObject*>(l->RefreshTimer)})
    kit_mark(o);
}

int32_t SystemInfoListSTB::HandleEvent(XObject* self, XObject* event) {
  SystemInfoListSTB* l = as_list(self);
  auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (k) {
    switch (k->Code) {
      case kKeyUp:
      case kKeyDown:
        // The list scrolls itself by one line and still passes the key on, so the owner sees it as
        // well. Returning 1 keeps the base class from handling the same key a second time.
        scroll_by(l, k->Code == kKeyUp ? -1 : 1);
        kit_pass_to_owner(self, event);
        return 1;
      case kKeyEnter:
      // These keys do nothing in the list itself; they go to the owner and count as handled.
      case kKeyLeft: kit_pass_to_owner(self, event); return 1;
      default: break;
    }
  }
  // Other keys, and events that are not key events, take the base class's usual path.
  return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
}

XObject* SystemInfoListSTB::GetItem(XObject* self, int32_t index) {
  SystemInfoListSTB* l = as_list(self);
  if (!l->Interface) return nullptr;
  l->Interface->FirstVisible = l->TopItem;
  return l->Interface->LineData(index - l->TopItem);
}

Forms::ListFormKitClass SystemInfoListSTBClass =
    widget_class<Forms::ListFormKitClass>("SystemInfo::SystemInfoListSTB", &KeyRouters::KeyRoutingListFormClass,
                                          sizeof(SystemInfoListSTB), [](Forms::ListFormKitClass& c) {
                                            c.Init = SystemInfoListSTB::Init;
                                            c.Mark = SystemInfoListSTB::Mark;
                                            c.HandleEvent = SystemInfoListSTB::HandleEvent;
                                            c.GetItem = SystemInfoListSTB::GetItem;
                                          });

}  // namespace SystemInfo
