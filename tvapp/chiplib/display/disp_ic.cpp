// The display's picture settings that belong to an image-correction
// instance: a video slot's control, the background colour and the black
// level, each one read-modify-write of the instance's picture-control
// record.
#include "tvapp/chiplib/display/colour/disp_picture.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/ic/ic_state.h"

namespace {

// The instance's record with every group read (mask 0x1CFF), one field
// changed by `change`, written back with that field's mask alone.
template <typename Change>
int rewrite(HwlProcessContext* context, uint32_t ic_index, uint32_t field, Change change) {
  HWL_HANDLE ic = nullptr;
  int r = Ic_GetHandleFromIdx(context, ic_index, &ic);
  if (r != HWL_OK) return r;
  HWL_IC_PC_COLOR_VALUES values{};
  values.ePictureControl = 0x1CFF;
  r = HwlIc_PcGetPicture(ic, &values);
  if (r != HWL_OK) return r;
  change(values);
  values.ePictureControl = field;
  return HwlIc_PcSetPicture(ic, &values);
}

void set_rgb(HWL_IC_PC_RGB* c, const double* v) {
  c->RComponent = v[0];
  c->GComponent = v[1];
  c->BComponent = v[2];
}

}  // namespace

int Disp_SetIcPictureValues(HwlProcessContext* context, uint32_t ic_index, uint32_t field, const double* values) {
  if (!values) return HWL_ERROR_NULL_POINTER;
  return rewrite(context, ic_index, field, [&](HWL_IC_PC_COLOR_VALUES& v) {
    switch (field) {
      case HWL_IC_PC_TINT: v.iTint = values[0]; break;
      case HWL_IC_PC_CONTRAST: v.dwContrast = values[0]; break;
      case HWL_IC_PC_SATURATION: v.dwSaturation = values[0]; break;
      case HWL_IC_PC_BRIGHTNESS: v.dwBrightness = values[0]; break;
      case HWL_IC_PC_RGB_GAIN: set_rgb(&v.rgbGain, values); break;
      case HWL_IC_PC_RGB_OFFSET: set_rgb(&v.rgbOffset, values); break;
      default: break;
    }
  });
}

int Disp_SetIcPictureItem(HwlProcessContext* context, uint32_t ic_index, uint32_t item, uint32_t colour, double level) {
  return rewrite(context, ic_index, item, [&](HWL_IC_PC_COLOR_VALUES& v) {
    if (item == HWL_IC_PC_BACKGROUND_COLOR) {
      // Red in byte 0, green in byte 1, blue in byte 2, as the display keeps it.
      v.backgroundColour[0] = static_cast<uint8_t>(colour);
      v.backgroundColour[1] = static_cast<uint8_t>(colour >> 8);
      v.backgroundColour[2] = static_cast<uint8_t>(colour >> 16);
    } else if (item == HWL_IC_PC_BLACK_LEVEL) {
      v.blackLevel = level;
    }
  });
}
