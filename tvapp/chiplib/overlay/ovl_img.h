// Loading a still picture in the "_IMG" file format into an overlay's
// source surface: the caller hands the file over in blocks of any size;
// the loader lays the packed lines out at the surface's pitch and, for the
// planar 4:2:0 format (17), interleaves the two chroma planes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

inline constexpr uint32_t kImgHeaderBytes = 32;
inline constexpr uint32_t kImgPlanar420 = 17;
inline constexpr int HWL_OVL_ERROR_IMG_FORMAT = 0x0D000007;

// The load state, kept in the overlay's shared record (one load per overlay).
struct OvlImgLoadState {
  uint32_t src_bytes_per_line;
  uint32_t src_bytes_remaining_on_line;
  uint32_t src_current_line;
  uint32_t dst_bytes_per_line;
  uint32_t dst_position_on_line;
  uint32_t dst_start;
  uint32_t dst_current_line_address;
  uint32_t dst_end;
  uint32_t dst_current_line;
  uint8_t header[kImgHeaderBytes];
  uint32_t line_buffer;
  uint32_t line_buffer_bus;
};
static_assert(sizeof(OvlImgLoadState) == 19 * 4);
static_assert(offsetof(OvlImgLoadState, header) == 9 * 4 && offsetof(OvlImgLoadState, line_buffer) == 17 * 4);

// memory_size in bytes, alignment in bytes, format the overlay's source format.
int HwlOvl_ReadIMGHeader(HWL_HANDLE handle, const uint8_t* header, uint32_t* memory_size, uint32_t* alignment,
                         uint32_t* format);
int HwlOvl_LoadIMGStart(HWL_HANDLE handle, const uint8_t* block, uint32_t size, uint8_t* destination,
                        uint32_t destination_size);
int HwlOvl_LoadIMGNext(HWL_HANDLE handle, const uint8_t* block, uint32_t size);
int HwlOvl_LoadIMGEnd(HWL_HANDLE handle);
int Ovl_loadImgBlock(OvlImgLoadState* state, uint32_t size, const uint8_t* block);
void Ovl_PrintImgHeader(const uint8_t* header);
void Ovl_PrintImgState(const OvlImgLoadState* state);
