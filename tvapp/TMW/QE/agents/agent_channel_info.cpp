// The channel agent's entries behind the API's channel queries and list
// edits: the API's channel and physical records from the channel map's,
// walks, channel and favourite lists, names, and the API's result codes.
#include <cstring>

#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_channel_records.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

constexpr const char* kFile = "agent_channel";
// The API's refusal of an argument (the channel map's 14 mapped).
constexpr int32_t kRefused = CM_ERROR_NULL_POINTER;
// This is the code for every map failure that has no API code of its own. kRefused also comes out
// as this value once it has gone through mapped().
constexpr int32_t kApiInvalid = 2;

// Channel-map results as the API answers them.
int32_t mapped(int32_t r) {
  // Not found becomes 8 and a busy scan 6. Any other non-zero result, kRefused included, takes the
  // default and becomes 2.
  switch (r) {
    case 0: return 0;
    case CM_ERROR_NOT_FOUND: return 8;
    case CM_ERROR_SCAN_BUSY: return 6;
    default: return kApiInvalid;
  }
}

// A pair that names a group of channels in the bulk setters.
bool bulk(int32_t major, int32_t minor) { return major == -1 || minor == -1 || minor == -6 || minor == -7; }

uint32_t api_type(uint32_t service) {
  // A service not named here still gets a type, so info->type is always filled with one of the
  // four.
  switch (service) {
    case CM_SERVICE_ANALOG: return TMW_CHANNEL_TYPE_ANALOG;
    case CM_SERVICE_DIGITAL_TV: return TMW_CHANNEL_TYPE_DIGITAL_TV;
    case CM_SERVICE_AUDIO_ONLY: return TMW_CHANNEL_TYPE_DIGITAL_AUDIO;
    default: return TMW_CHANNEL_TYPE_OTHER;
  }
}

// The front end's modulation codes as the API's; 0 for one it has not.
uint32_t api_modulation(uint32_t code) {
  // 0 doubles as the mark for "no API code": channel_agent_get_channel_info tests for it and
  // withdraws the modulation.
  switch (code) {
    case CM_MODULATION_8VSB: return TMW_MODULATION_8VSB;
    case CM_MODULATION_QAM64: return TMW_MODULATION_QAM64;
    case CM_MODULATION_QAM256: return TMW_MODULATION_QAM256;
    case CM_MODULATION_AUTO: return TMW_MODULATION_AUTO;
    case CM_MODULATION_NTSC: return TMW_MODULATION_NTSC;
    default: return 0;
  }
}

}  // namespace

// One map lookup feeds both records, and either pointer may be null. A failed lookup is reported
// and returned with the map's own code, not through mapped(), and leaves both records untouched.
// The lookup goes by the tuner handle; path only serves the report and the current channel.
int32_t channel_agent_get_channel_info(int32_t path, int32_t major, int32_t minor, TMW_CHANNEL_INFO* info,
                                       TMW_PHYSICAL_INFO* physical) {
  const uint32_t h = channel_agent_tuner_handle();
  uint16_t favorite_mask = 0;
  CM_CHANNEL_DATA data{};
  CmPhysicalData phy{};
  if (const int32_t r = CM_GetVirtualChannelInfo(h, major, minor, &favorite_mask, &data, &phy); r != 0) {
    qe_report_error(r, channel_agent_report_handle(path), kFile, __LINE__,
                    "CM_GetVirtualChannelInfo(CA_GET_TUNER_HANDLE, Channel, &favorite_mask, &data, &phyData)");
    return r;
  }
  if (info) {
    CmChannelKey key{major, minor};
    // The pair -2, -2 means the current channel. The map takes it as it is, but the record should
    // carry real numbers, so they are fetched from the path.
    if (major == -2 && minor == -2) channel_agent_get_current_channel(path, &key);
    const uint32_t status = data.status;
    // The service bits count only when the flags say the status is present; otherwise service 0
    // goes to api_type.
    const uint32_t service = (data.flags & CM_FLAG_STATUS) ? (status & CM_STATUS_SERVICE_MASK) : 0;
    info->major = key.major;
    info->minor = key.minor;
    info->type = api_type(service);
    std::memcpy(info->name, data.name, sizeof info->name);
    // The copy fills the whole field and may bring no terminator, so the last byte is forced to 0.
    // A name that fills the field loses its last byte.
    info->name[sizeof info->name - 1] = '\0';
    // The map's hidden and not-in-guide bits are negative while the API's fields are positive, so
    // a set bit gives 0 here.
    info->visible = (status & CM_STATUS_HIDDEN) ? 0 : 1;
    info->flag28 = (status & CM_STATUS_SCRAMBLED) ? 1 : 0;
    info->inGuide = (status & CM_STATUS_NOT_IN_GUIDE) ? 0 : 1;
    // The results of the two calls are not looked at; the zeros are what the record shows if a
    // call writes nothing.
    int32_t active = 0, lock = 0;
    CM_GetVirtualChannelActive(h, major, minor, &active);
    CM_GetVirtualChannelLock(h, major, minor, &lock);
    info->active = static_cast<uint32_t>(active);
    info->lock = static_cast<uint32_t>(lock);
    // An analog channel always gets 0; any other gets 1 only while the status bit is clear.
    info->flag25 = service == CM_SERVICE_ANALOG ? 0 : ((status & CM_STATUS_PROGRAM_TABLE_NUMBER) ? 0 : 1);
    info->number = data.program_number;
  }
  if (physical) {
    physical->rfChannel = phy.rf_channel;
    physical->frequencyValid = phy.frequency_valid;
    physical->frequency = phy.frequency;
    physical->modulationValid = phy.modulation_valid;
    // The modulation is written only when it is valid and has an API code. In the other cases
    // physical->modulation keeps the caller's value, so modulationValid has to be read first.
    if (phy.modulation_valid == 1) {
      const uint32_t code = api_modulation(phy.modulation);
      if (code != 0) {
        physical->modulation = code;
      } else {
        physical->modulationValid = 0;
      }
    }
  }
  return 0;
}

// Asks for the current channel (-2, -2) on the path's own handle. Any failure becomes 8 with the
// number set to 0.
int32_t channel_agent_get_physical_channel(int32_t path, uint32_t* number) {
  uint16_t favorite_mask = 0;
  CM_CHANNEL_DATA data{};
  CmPhysicalData phy{};
  if (CM_GetVirtualChannelInfo(channel_agent_path_handle(path), -2, -2, &favorite_mask, &data, &phy) != 0) {
    if (number) *number = 0;
    return 8;
  }
  if (number) *number = phy.rf_channel;
  return 0;
}

// The walk runs on the tuner handle whatever path is given, and the map's result goes back
// unmapped, as in the walk backwards below.
int32_t channel_agent_get_next_channel(int32_t, uint32_t list, int32_t major, int32_t minor, CmChannelKey* channel,
                                       uint32_t mask, uint32_t values, uint32_t wrap) {
  return CM_GetNextVirtualChannelByProperty(channel_agent_tuner_handle(), list, major, minor, channel, mask, values,
                                            wrap);
}

int32_t channel_agent_get_prev_channel(int32_t, uint32_t list, int32_t major, int32_t minor, CmChannelKey* channel,
                                       uint32_t mask, uint32_t values, uint32_t wrap) {
  return CM_GetPreviousVirtualChannelByProperty(channel_agent_tuner_handle(), list, major, minor, channel, mask, values,
                                                wrap);
}

int32_t channel_agent_is_channel_valid(int32_t path, int32_t major, int32_t minor, int32_t* hidden) {
  return CM_IsVirtualChannelValid(channel_agent_path_handle(path), major, minor, hidden);
}

// List 0 is the channel list itself, where membership is the channel's active flag; other numbers
// are favourite lists. Bulk pairs work on list 0 only: list 0 with 10, -1 goes to the bulk setter,
// while list 3 with 10, -1 is refused and answers 2.
int32_t channel_agent_add_to_list(int32_t, uint32_t list, int32_t major, int32_t minor) {
  const uint32_t h = channel_agent_tuner_handle();
  if (list == 0) {
    return mapped(bulk(major, minor) ? CM_SetAllVirtualChannelsActive(h, major, minor, 1)
                                     : CM_SetVirtualChannelActive(h, major, minor, 1));
  }
  if (bulk(major, minor)) return mapped(kRefused);
  return mapped(CM_SetFavoriteList(h, major, minor, list, 1));
}

int32_t channel_agent_remove_from_list(int32_t, uint32_t list, int32_t major, int32_t minor) {
  const uint32_t h = channel_agent_tuner_handle();
  if (list == 0) {
    return mapped(bulk(major, minor) ? CM_SetAllVirtualChannelsActive(h, major, minor, 0)
                                     : CM_SetVirtualChannelActive(h, major, minor, 0));
  }
  // This test must come before the bulk one: bulk() is true for -1, -1 as well and would refuse
  // the clearing of a whole list.
  if (major == -1 && minor == -1) return mapped(CM_ClearFavoriteList(h, list));
  if (bulk(major, minor)) return mapped(kRefused);
  return mapped(CM_SetFavoriteList(h, major, minor, list, 0));
}

// Answers through member whether the channel is in the one list given; no mask is returned.
int32_t channel_agent_get_favorite_mask(int32_t, uint32_t list, int32_t major, int32_t minor, int32_t* member) {
  return mapped(CM_IsInFavoriteList(channel_agent_tuner_handle(), list, major, minor, member));
}

int32_t channel_agent_get_channel_active(int32_t, int32_t all, int32_t major, int32_t minor, int32_t* active) {
  // The question for all channels at once is refused with 2, and active is left unwritten.
  if (all) return mapped(kRefused);
  return mapped(CM_GetVirtualChannelActive(channel_agent_tuner_handle(), major, minor, active));
}

int32_t channel_agent_get_list_count(int32_t, uint32_t list, int32_t* count) {
  return mapped(CM_GetFavoriteListCount(channel_agent_tuner_handle(), list, count));
}

// With no list pointer the agent takes the list and frees it; the count is
// then left as it was.
int32_t channel_agent_get_channel_count(int32_t, uint32_t physical_channel, CmChannelKey** list, int32_t* count) {
  const uint32_t h = channel_agent_tuner_handle();
  // The caller receives the map's list and its count. The map's result is dropped, so 0 is
  // returned even when the count stays 0.
  if (list) {
    int32_t n = 0;
    CM_GetChannelCount(h, physical_channel, list, &n);
    if (count) *count = n;
    return 0;
  }
  CmChannelKey* own = nullptr;
  int32_t n = 0;
  CM_GetChannelCount(h, physical_channel, &own, &n);
  if (own) VyrCore_MemFree(own);
  return 0;
}

int32_t channel_agent_set_channel_name(int32_t, int32_t major, int32_t minor, const char* name) {
  // The longest name accepted has CM_NAME_BYTES - 1 characters, which leaves one byte for the
  // terminator. A null name is refused before its length is taken.
  if (!name || std::strlen(name) > CM_NAME_BYTES - 1) return kApiInvalid;
  const int32_t r = CM_SetVirtualChannelName(channel_agent_tuner_handle(), major, minor, name, 1);
  // Unlike mapped(), this gives a busy scan no code of its own: it answers 2.
  return r == 0 ? 0 : r == CM_ERROR_NOT_FOUND ? 8 : kApiInvalid;
}
