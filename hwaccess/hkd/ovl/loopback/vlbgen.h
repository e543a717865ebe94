// The loopback list generator: per field of a picture one display record in
// the overlay's ring and, when the picture loops back, one loopback
// operation per pass in its VLB_Table (the first reads the picture or a
// deinterlacing stage's output, later ones the loopback buffer, the last
// writes a display buffer), with their accumulator starts and line buffers.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/bandwidth/lbcalc.h"
#include "hwaccess/hkd/ovl/deint/deint_pass.h"
#include "hwaccess/hkd/ovl/loopback/vlb_info.h"
#include "hwaccess/lld/lld_device.h"

// The sizes of the passes of the current field (one entry per pass and the
// size the overlay finally reads), refilled for every field.
inline constexpr uint32_t kScalingPassEntries = 8;
extern LbPassSize ScalingPassDesc[kScalingPassEntries];

// The loopback feature mask's bit of a stage that outputs frames (Sera3).
inline constexpr uint32_t kLbTestNoOps = 1u << 12;
inline constexpr uint32_t kLbTestNoStage = 1u << 13;

// The loopback's line-buffer width of an overlay block (pixels).
uint32_t ovl_lb_line_buffer_width(uint32_t device_word, uint32_t overlay);

// The operation's first source line, pass field type, format and vertical
// ratio give its luma and chroma accumulator starts.
void ComputeLBAccumInit(VLB_Info* vlb, LOOP_BACK_OP* op);
void FillOutUsingScalingPassDesc(VLB_Info* vlb, LOOP_BACK_OP* op, const LbPassSize* entry);
void FillOutUsingVideoSurface(VLB_Info* vlb, LOOP_BACK_OP* op, const tag_PICT_DESC* picture, uint32_t field,
                              uint32_t pass_field_type);
void FillOutUsingTemporarySurface(VLB_Info* vlb, LOOP_BACK_OP* op, const LbPassSize* entry);
void FillOutUsingDeinterlacerOutput(VLB_Info* vlb, LOOP_BACK_OP* op, const DeintOutputDescriptor* output,
                                    uint32_t field);
// The operation's line-buffer set-up for its overlay.
void AutoSetVLBWLineBuffer(VLB_Info* vlb, LOOP_BACK_OP* op, uint32_t overlay);

// The display records and operations of the fields a field descriptor names
// (all the picture's fields without one); the result of the last data post.
uint32_t LoopbackListGeneratorEx2(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb, uint32_t overlay, OvlFieldDescriptor* fd,
                                  OvlFieldDescriptor* partner_fd, OvlFieldDescriptor* fill_fd, uint32_t batch);
uint32_t LoopbackListGeneratorEx(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb, uint32_t overlay);
