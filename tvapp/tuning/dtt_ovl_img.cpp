// The overlay tuning module's graphics image load (462-464): the header
// prepares the request's overlay for the picture, blocks of 2880 bytes go
// into the video decoder's picture buffer (found once and kept), and the
// end points the overlay at the loaded picture.
#include <cstdint>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_img.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"
#include "tvapp/tuning/dtt_ovl.h"

namespace {

constexpr uint32_t kBlockFailed = 27;

// The load, kept between the three opcodes.
struct ImageLoad {
  HWL_HANDLE decoder = nullptr;
  uint8_t* address = nullptr;  // the picture buffer's user address
  uint32_t offset = 0;         // its offset in video memory
  uint32_t header[8] = {};
  uint32_t memory_size = 0, alignment = 0, format = 0;
  uint32_t pitch = 0;
  uint32_t blocks = 0;  // loaded since the last header
};
ImageLoad g_load;

uint32_t u16_of_header(uint32_t byte) {
  uint16_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(g_load.header) + byte, 2);
  return v;
}

int32_t header(DttParamRequest* r) {
  if (!g_load.decoder) {
    int exists = 0;
    HwlVdc_Open(&g_load.decoder, DTT_ChipContext(), 0, HWL_MODE_SHARED, &exists);
  }
  if (!g_load.address) {
    HwlVdcPictureBuffers config{};
    const int result = HwlVdc_GetPictureBuffersConfig(g_load.decoder, &config);
    if (result != 0) {
      DTT_DebugPrint("!!!Error 0x%08x: HwlVdc_GetPictureBuffersConfig failes \n", static_cast<unsigned>(result));
      return result;
    }
    auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
    DTT_DebugPrint("base addr is %p\n", static_cast<void*>(base));
    g_load.offset = config.base;  // the record's word at byte 20
    DTT_DebugPrint("----1-- offset : 0x%lx \n", static_cast<unsigned long>(g_load.offset));
    g_load.address = base + g_load.offset;
    DTT_DebugPrint("buffer addr is %p\n", static_cast<void*>(g_load.address));
  }
  for (uint32_t i = 0; i < 8; ++i) g_load.header[i] = static_cast<uint32_t>(r->values[i]);
  const uint32_t format = u16_of_header(5), bpp = u16_of_header(7);
  const uint32_t width = u16_of_header(9), height = u16_of_header(11);
  DTT_DebugPrint("Image size: %dx%d, %d bpp\n", static_cast<int>(width), static_cast<int>(height),
                 static_cast<int>(8 * bpp));
  int result = HwlOvl_ReadIMGHeader(r->handle, reinterpret_cast<const uint8_t*>(g_load.header), &g_load.memory_size,
                                    &g_load.alignment, &g_load.format);
  if (result != 0) return result;
  DTT_DebugPrint("ReadIMGheader done! memory_size is %ld, alignment %ld, imgfmt %d\n",
                 static_cast<long>(g_load.memory_size), static_cast<long>(g_load.alignment),
                 static_cast<int>(g_load.format));
  result = HwlOvl_SetSrcFormat(r->handle, format, &g_load.alignment);
  if (result != 0) {
    DTT_DebugPrint("!!!Error 0x%08x: Unable to set graphics overlay source format(%d, %d)\n",
                   static_cast<unsigned>(result), static_cast<int>(format), static_cast<int>(g_load.alignment));
    return result;
  }
  result =
      HwlOvl_SetSrcWindowSize(r->handle, static_cast<uint16_t>(width), static_cast<uint16_t>(height), &g_load.pitch);
  if (result != 0) {
    DTT_DebugPrint("!!!Error 0x%08x: Unable to set graphics overlay source window\n", static_cast<unsigned>(result));
    return result;
  }
  g_load.blocks = 0;
  return kDttOk;
}

// A block before any header starts a load with what is held: no buffer
// and no size, which the overlay refuses without writing a byte.
int32_t block(DttParamRequest* r) {
  const auto* data = reinterpret_cast<const uint8_t*>(r->values);
  const bool first = g_load.blocks == 0;
  const int result = first
                         ? HwlOvl_LoadIMGStart(r->handle, data, kDttImageBlockBytes, g_load.address, g_load.memory_size)
                         : HwlOvl_LoadIMGNext(r->handle, data, kDttImageBlockBytes);
  if (result != 0) {
    DTT_DebugPrint(first ? "!!!Error 0x%08x: HwlOvl_LoadIMGStart\n" : "!!!Error 0x%08x: HwlOvl_LoadIMGNext\n",
                   static_cast<unsigned>(result));
    return kBlockFailed;
  }
  ++g_load.blocks;
  return kDttOk;
}

int32_t end(DttParamRequest* r) {
  HwlOvl_LoadIMGEnd(r->handle);
  DTT_DebugPrint("----2-- offset : 0x%lx \n", static_cast<unsigned long>(g_load.offset));
  const int result = HwlOvl_SetSrcOffset(r->handle, g_load.offset, 0);
  if (result != 0) {
    DTT_DebugPrint("!!!Error 0x%08x: Unable to set graphics overlay source offset\n", static_cast<unsigned>(result));
    return result;
  }
  return kDttOk;
}

}  // namespace

int32_t Ovl_GraphicsImageLoad(DttParamRequest* r, int32_t opcode) {
  switch (opcode) {
    case 462: return header(r);
    case 463: return block(r);
    case 464: return end(r);
    default: return kDttUnsupportedOperation;
  }
}

void DttOvl_ImageHostForget() {
  if (g_load.decoder) HwlVdc_Close(g_load.decoder);
  g_load = ImageLoad{};
}

void DttOvl_FillImageOpcodes(DttOpcodeFn* t) { t[462] = t[463] = t[464] = Ovl_GraphicsImageLoad; }
