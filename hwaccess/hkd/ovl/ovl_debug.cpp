// The overlay debug printers: one-shot dumps of a unit's display-output
// record and of a loopback reader's descriptor, requested through bits of
// register 0x20 (see ovl_debug.h).
#include "hwaccess/hkd/ovl/ovl_debug.h"

#include <cstddef>
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

// The header and the field lines of a dump all pass this same value to hki_printf, so one dump is
// not split between two print levels.
constexpr uint32_t kLevel = 0x40000001;
// Each request is one bit of this register. The callers at the end of the file use bit 28 + unit
// for a display-output record and bit 24 + reader for a reader's descriptor. Writing 0x20000000
// therefore asks for unit 1's record, and 0x04000000 for reader 2's descriptor. The bits are
// consumed by take_trigger, so a request yields at most one dump.
constexpr uint32_t kTrigger = 0x20;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// clang-format off
const OvlPrintedField kDisplayOutputFields[] = {
    {"SourceIsMPEG", static_cast<uint16_t>(offsetof(DisplayOutput, SourceIsMPEG)), kWord},
    {"BufferNumber", static_cast<uint16_t>(offsetof(DisplayOutput, BufferNumber)), kWord},
    {"OddBufferNumber", static_cast<uint16_t>(offsetof(DisplayOutput, OddBufferNumber)), kWord},
    {"EvenBufferNumber", static_cast<uint16_t>(offsetof(DisplayOutput, EvenBufferNumber)), kWord},
    {"nTimesShown", static_cast<uint16_t>(offsetof(DisplayOutput, nTimesShown)), kWord},
    {"TimeShownLabel", static_cast<uint16_t>(offsetof(DisplayOutput, TimeShownLabel)), kWord},
    {"Report2Scans", static_cast<uint16_t>(offsetof(DisplayOutput, Report2Scans)), kWord},
    {"DisplaySurface", static_cast<uint16_t>(offsetof(DisplayOutput, DisplaySurface)), kPointer},
    {"SURFACE_FORMAT", static_cast<uint16_t>(offsetof(DisplayOutput, SURFACE_FORMAT)), kWord},
    {"SurfaceIsTiled", static_cast<uint16_t>(offsetof(DisplayOutput, SurfaceIsTiled)), kWord},
    {"LossyAlgorithmNumber", static_cast<uint16_t>(offsetof(DisplayOutput, LossyAlgorithmNumber)), kWord},
    {"rfv_UV_PLANE_IS_WOVEN", static_cast<uint16_t>(offsetof(DisplayOutput, rfv_UV_PLANE_IS_WOVEN)), kWord},
    {"SrcClipWindow.Top", static_cast<uint16_t>(offsetof(DisplayOutput, SrcClipWindow.Top)), kWord},
    {"SrcClipWindow.Bottom", static_cast<uint16_t>(offsetof(DisplayOutput, SrcClipWindow.Bottom)), kWord},
    {"SrcClipWindow.Left", static_cast<uint16_t>(offsetof(DisplayOutput, SrcClipWindow.Left)), kWord},
    {"SrcClipWindow.Right", static_cast<uint16_t>(offsetof(DisplayOutput, SrcClipWindow.Right)), kWord},
    {"SrcHeight", static_cast<uint16_t>(offsetof(DisplayOutput, SrcHeight)), kWord},
    {"SrcWidth", static_cast<uint16_t>(offsetof(DisplayOutput, SrcWidth)), kWord},
    {"PHYSICAL_SrcLeft", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_SrcLeft)), kDouble},
    {"PHYSICAL_SrcRight", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_SrcRight)), kDouble},
    {"PHYSICAL_SrcTop", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_SrcTop)), kDouble},
    {"PHYSICAL_SrcBottom", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_SrcBottom)), kDouble},
    {"PHYSICAL_Src16", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_Src16)), kWord},
    {"PHYSICAL_Src16Left", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_Src16Left)), kWord},
    {"PHYSICAL_Src16Right", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_Src16Right)), kWord},
    {"PHYSICAL_Src16Top", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_Src16Top)), kWord},
    {"PHYSICAL_Src16Bottom", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_Src16Bottom)), kWord},
    {"PHYSICAL_DestLeft", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_DestLeft)), kWord},
    {"PHYSICAL_DestRight", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_DestRight)), kWord},
    {"PHYSICAL_DestTop", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_DestTop)), kWord},
    {"PHYSICAL_DestBottom", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_DestBottom)), kWord},
    {"PHYSICAL_VirtLeft", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_VirtLeft)), kWord},
    {"PHYSICAL_VirtRight", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_VirtRight)), kWord},
    {"PHYSICAL_VirtTop", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_VirtTop)), kWord},
    {"PHYSICAL_VirtBottom", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_VirtBottom)), kWord},
    {"FieldIsOdd", static_cast<uint16_t>(offsetof(DisplayOutput, FieldIsOdd)), kWord},
    {"VideoImageType", static_cast<uint16_t>(offsetof(DisplayOutput, VideoImageType)), kWord},
    {"FieldPolarityOfDispBuffer", static_cast<uint16_t>(offsetof(DisplayOutput, FieldPolarityOfDispBuffer)), kWord},
    {"HorizRatio", static_cast<uint16_t>(offsetof(DisplayOutput, HorizRatio)), kDouble},
    {"VertRatio", static_cast<uint16_t>(offsetof(DisplayOutput, VertRatio)), kDouble},
    {"PreDownScale", static_cast<uint16_t>(offsetof(DisplayOutput, PreDownScale)), kWord},
    {"HORZ_TEN_TAP_MODE", static_cast<uint16_t>(offsetof(DisplayOutput, HORZ_TEN_TAP_MODE)), kWord},
    {"HORZ_PICK_NEAREST", static_cast<uint16_t>(offsetof(DisplayOutput, HORZ_PICK_NEAREST)), kWord},
    {"VERT_PICK_NEAREST", static_cast<uint16_t>(offsetof(DisplayOutput, VERT_PICK_NEAREST)), kWord},
    {"FORCE_OLD_PREDWNSCALER", static_cast<uint16_t>(offsetof(DisplayOutput, FORCE_OLD_PREDWNSCALER)), kWord},
    {"VBand", static_cast<uint16_t>(offsetof(DisplayOutput, VBand)), kWord},
    {"ColConReg", static_cast<uint16_t>(offsetof(DisplayOutput, ColConReg)), kWord},
    {"Muted", static_cast<uint16_t>(offsetof(DisplayOutput, Muted)), kWord},
    {"SwapUV", static_cast<uint16_t>(offsetof(DisplayOutput, SwapUV)), kWord},
    {"AdaptiveDeinterlaceActive", static_cast<uint16_t>(offsetof(DisplayOutput, AdaptiveDeinterlaceActive)), kWord},
    {"AdaptiveDeinterlacingWeaveOnly", static_cast<uint16_t>(offsetof(DisplayOutput, AdaptiveDeinterlacingWeaveOnly)), kWord},
    {"FirstStepDeinterlace", static_cast<uint16_t>(offsetof(DisplayOutput, FirstStepDeinterlace)), kWord},
    {"DeinterlaceAdaptiveAdj", static_cast<uint16_t>(offsetof(DisplayOutput, DeinterlaceAdaptiveAdj)), kWord},
    {"MaxAdaptiveDeintVscale", static_cast<uint16_t>(offsetof(DisplayOutput, MaxAdaptiveDeintVscale)), kWord},
    {"DeinterlaceAdaptiveBPOffset", static_cast<uint16_t>(offsetof(DisplayOutput, DeinterlaceAdaptiveBPOffset)), kWord},
    {"DeinterlaceAdaptive4LineEn", static_cast<uint16_t>(offsetof(DisplayOutput, DeinterlaceAdaptive4LineEn)), kWord},
    {"DeinterlaceAdaptive4LineOffset", static_cast<uint16_t>(offsetof(DisplayOutput, DeinterlaceAdaptive4LineOffset)), kWord},
    {"BACKGND_COLOR_ENAB", static_cast<uint16_t>(offsetof(DisplayOutput, BACKGND_COLOR_ENAB)), kWord},
    {"BACKGND_COLOR_CNTL", static_cast<uint16_t>(offsetof(DisplayOutput, BACKGND_COLOR_CNTL)), kWord},
    {"VIRT_WIN_EN", static_cast<uint16_t>(offsetof(DisplayOutput, VIRT_WIN_EN)), kByte},
    {"BACKGND_COLOR_IN_NON_ACTV", static_cast<uint16_t>(offsetof(DisplayOutput, BACKGND_COLOR_IN_NON_ACTV)), kWord},
    {"bIgnore10TapFilter", static_cast<uint16_t>(offsetof(DisplayOutput, bIgnore10TapFilter)), kWord},
    {"bIgnore4TapFilter", static_cast<uint16_t>(offsetof(DisplayOutput, bIgnore4TapFilter)), kWord},
    {"bLoadedHCoeffEnable", static_cast<uint16_t>(offsetof(DisplayOutput, bLoadedHCoeffEnable)), kWord},
    {"bLoadedVCoeffEnable", static_cast<uint16_t>(offsetof(DisplayOutput, bLoadedVCoeffEnable)), kWord},
    {"bStartPictdesc", static_cast<uint16_t>(offsetof(DisplayOutput, bStartPictdesc)), kWord},
    {"HorzFuzzFactor", static_cast<uint16_t>(offsetof(DisplayOutput, HorzFuzzFactor)), kWord},
    {"VertFuzzFactor", static_cast<uint16_t>(offsetof(DisplayOutput, VertFuzzFactor)), kWord},
    {"OvlScalerCoef", static_cast<uint16_t>(offsetof(DisplayOutput, OvlScalerCoef)), kWord},
    {"WalkWeaveDeintEn", static_cast<uint16_t>(offsetof(DisplayOutput, WalkWeaveDeintEn)), kWord},
    {"FORCE_OPP_Y_UV_CHKBOARD", static_cast<uint16_t>(offsetof(DisplayOutput, FORCE_OPP_Y_UV_CHKBOARD)), kWord},
    {"OVERLAY_ENABLE", static_cast<uint16_t>(offsetof(DisplayOutput, OVERLAY_ENABLE)), kWord},
    {"MuteLBRead", static_cast<uint16_t>(offsetof(DisplayOutput, MuteLBRead)), kWord},
    {"LB_ADV_MODE_EN", static_cast<uint16_t>(offsetof(DisplayOutput, LB_ADV_MODE_EN)), kByte},
    {"TWO_TAP_LINEAR_VERT_FILT", static_cast<uint16_t>(offsetof(DisplayOutput, TWO_TAP_LINEAR_VERT_FILT)), kByte},
};
// clang-format on
// clang-format off
const OvlPrintedField kChartDisplayFields[] = {
    {"SourceIsMPEG", static_cast<uint16_t>(offsetof(DisplayOutput, SourceIsMPEG)), kWord},
    {"BufferNumber", static_cast<uint16_t>(offsetof(DisplayOutput, BufferNumber)), kWord},
    {"OddBufferNumber", static_cast<uint16_t>(offsetof(DisplayOutput, OddBufferNumber)), kWord},
    {"EvenBufferNumber", static_cast<uint16_t>(offsetof(DisplayOutput, EvenBufferNumber)), kWord},
    {"nTimesShown", static_cast<uint16_t>(offsetof(DisplayOutput, nTimesShown)), kWord},
    {"TimeShownLabel", static_cast<uint16_t>(offsetof(DisplayOutput, TimeShownLabel)), kWord},
    {"Report2Scans", static_cast<uint16_t>(offsetof(DisplayOutput, Report2Scans)), kWord},
    {"DisplaySurface", static_cast<uint16_t>(offsetof(DisplayOutput, DisplaySurface)), kPointer},
    {"SURFACE_FORMAT", static_cast<uint16_t>(offsetof(DisplayOutput, SURFACE_FORMAT)), kWord},
    {"SurfaceIsTiled", static_cast<uint16_t>(offsetof(DisplayOutput, SurfaceIsTiled)), kWord},
    {"LossyAlgorithmNumber", static_cast<uint16_t>(offsetof(DisplayOutput, LossyAlgorithmNumber)), kWord},
    {"rfv_UV_PLANE_IS_WOVEN", static_cast<uint16_t>(offsetof(DisplayOutput, rfv_UV_PLANE_IS_WOVEN)), kWord},
    {"SrcHeight", static_cast<uint16_t>(offsetof(DisplayOutput, SrcHeight)), kWord},
    {"SrcWidth", static_cast<uint16_t>(offsetof(DisplayOutput, SrcWidth)), kWord},
    {"PHYSICAL_SrcLeft", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_SrcLeft)), kDouble},
    {"PHYSICAL_SrcRight", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_SrcRight)), kDouble},
    {"PHYSICAL_SrcTop", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_SrcTop)), kDouble},
    {"PHYSICAL_SrcBottom", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_SrcBottom)), kDouble},
    {"PHYSICAL_Src16", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_Src16)), kWord},
    {"PHYSICAL_Src16Left", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_Src16Left)), kWord},
    {"PHYSICAL_Src16Right", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_Src16Right)), kWord},
    {"PHYSICAL_Src16Top", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_Src16Top)), kWord},
    {"PHYSICAL_Src16Bottom", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_Src16Bottom)), kWord},
    {"PHYSICAL_DestLeft", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_DestLeft)), kWord},
    {"PHYSICAL_DestRight", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_DestRight)), kWord},
    {"PHYSICAL_DestTop", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_DestTop)), kWord},
    {"PHYSICAL_DestBottom", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_DestBottom)), kWord},
    {"PHYSICAL_VirtLeft", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_VirtLeft)), kWord},
    {"PHYSICAL_VirtRight", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_VirtRight)), kWord},
    {"PHYSICAL_VirtTop", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_VirtTop)), kWord},
    {"PHYSICAL_VirtBottom", static_cast<uint16_t>(offsetof(DisplayOutput, PHYSICAL_VirtBottom)), kWord},
    {"FieldIsOdd", static_cast<uint16_t>(offsetof(DisplayOutput, FieldIsOdd)), kWord},
    {"VideoImageType", static_cast<uint16_t>(offsetof(DisplayOutput, VideoImageType)), kWord},
    {"FieldPolarityOfDispBuffer", static_cast<uint16_t>(offsetof(DisplayOutput, FieldPolarityOfDispBuffer)), kWord},
    {"HorizRatio", static_cast<uint16_t>(offsetof(DisplayOutput, HorizRatio)), kDouble},
    {"VertRatio", static_cast<uint16_t>(offsetof(DisplayOutput, VertRatio)), kDouble},
    {"PreDownScale", static_cast<uint16_t>(offsetof(DisplayOutput, PreDownScale)), kWord},
    {"HORZ_TEN_TAP_MODE", static_cast<uint16_t>(offsetof(DisplayOutput, HORZ_TEN_TAP_MODE)), kWord},
    {"HORZ_PICK_NEAREST", static_cast<uint16_t>(offsetof(DisplayOutput, HORZ_PICK_NEAREST)), kWord},
    {"VERT_PICK_NEAREST", static_cast<uint16_t>(offsetof(DisplayOutput, VERT_PICK_NEAREST)), kWord},
    {"FORCE_OLD_PREDWNSCALER", static_cast<uint16_t>(offsetof(DisplayOutput, FORCE_OLD_PREDWNSCALER)), kWord},
    {"VBand", static_cast<uint16_t>(offsetof(DisplayOutput, VBand)), kWord},
    {"ColConReg", static_cast<uint16_t>(offsetof(DisplayOutput, ColConReg)), kWord},
    {"SwapUV", static_cast<uint16_t>(offsetof(DisplayOutput, SwapUV)), kWord},
    {"AdaptiveDeinterlaceActive", static_cast<uint16_t>(offsetof(DisplayOutput, AdaptiveDeinterlaceActive)), kWord},
    {"FirstStepDeinterlace", static_cast<uint16_t>(offsetof(DisplayOutput, FirstStepDeinterlace)), kWord},
    {"DeinterlaceAdaptiveAdj", static_cast<uint16_t>(offsetof(DisplayOutput, DeinterlaceAdaptiveAdj)), kWord},
    {"MaxAdaptiveDeintVscale", static_cast<uint16_t>(offsetof(DisplayOutput, MaxAdaptiveDeintVscale)), kWord},
    {"DeinterlaceAdaptiveBPOffset", static_cast<uint16_t>(offsetof(DisplayOutput, DeinterlaceAdaptiveBPOffset)), kWord},
    {"DeinterlaceAdaptive4LineEn", static_cast<uint16_t>(offsetof(DisplayOutput, DeinterlaceAdaptive4LineEn)), kWord},
    {"DeinterlaceAdaptive4LineOffset", static_cast<uint16_t>(offsetof(DisplayOutput, DeinterlaceAdaptive4LineOffset)), kWord},
    {"BACKGND_COLOR_ENAB", static_cast<uint16_t>(offsetof(DisplayOutput, BACKGND_COLOR_ENAB)), kWord},
    {"BACKGND_COLOR_CNTL", static_cast<uint16_t>(offsetof(DisplayOutput, BACKGND_COLOR_CNTL)), kWord},
    {"VIRT_WIN_EN", static_cast<uint16_t>(offsetof(DisplayOutput, VIRT_WIN_EN)), kByte},
    {"BACKGND_COLOR_IN_NON_ACTV", static_cast<uint16_t>(offsetof(DisplayOutput, BACKGND_COLOR_IN_NON_ACTV)), kWord},
    {"bIgnore10TapFilter", static_cast<uint16_t>(offsetof(DisplayOutput, bIgnore10TapFilter)), kWord},
    {"bIgnore4TapFilter", static_cast<uint16_t>(offsetof(DisplayOutput, bIgnore4TapFilter)), kWord},
    {"bLoadedHCoeffEnable", static_cast<uint16_t>(offsetof(DisplayOutput, bLoadedHCoeffEnable)), kWord},
    {"bLoadedVCoeffEnable", static_cast<uint16_t>(offsetof(DisplayOutput, bLoadedVCoeffEnable)), kWord},
    {"bStartPictdesc", static_cast<uint16_t>(offsetof(DisplayOutput, bStartPictdesc)), kWord},
    {"HorzFuzzFactor", static_cast<uint16_t>(offsetof(DisplayOutput, HorzFuzzFactor)), kWord},
    {"VertFuzzFactor", static_cast<uint16_t>(offsetof(DisplayOutput, VertFuzzFactor)), kWord},
    {"OvlScalerCoef", static_cast<uint16_t>(offsetof(DisplayOutput, OvlScalerCoef)), kWord},
    {"WalkWeaveDeintEn", static_cast<uint16_t>(offsetof(DisplayOutput, WalkWeaveDeintEn)), kWord},
    {"FORCE_OPP_Y_UV_CHKBOARD", static_cast<uint16_t>(offsetof(DisplayOutput, FORCE_OPP_Y_UV_CHKBOARD)), kWord},
    {"OVERLAY_ENABLE", static_cast<uint16_t>(offsetof(DisplayOutput, OVERLAY_ENABLE)), kWord},
    {"MuteLBRead", static_cast<uint16_t>(offsetof(DisplayOutput, MuteLBRead)), kWord},
    {"LB_ADV_MODE_EN", static_cast<uint16_t>(offsetof(DisplayOutput, LB_ADV_MODE_EN)), kByte},
    {"TWO_TAP_LINEAR_VERT_FILT", static_cast<uint16_t>(offsetof(DisplayOutput, TWO_TAP_LINEAR_VERT_FILT)), kByte},
};
// clang-format on
// clang-format off
const OvlPrintedField kReaderFields[] = {
    {"CRTCInterlaceEnable", static_cast<uint16_t>(offsetof(VLB0RDescriptor, CRTCInterlaceEnable)), kWord},
    {"VLB0R_ANAM_SCALE_EN", static_cast<uint16_t>(offsetof(VLB0RDescriptor, VLB0R_ANAM_SCALE_EN)), kWord},
    {"VIDEOLB_ENABLE", static_cast<uint16_t>(offsetof(VLB0RDescriptor, VIDEOLB_ENABLE)), kWord},
    {"VIDEOLB_FORMAT", static_cast<uint16_t>(offsetof(VLB0RDescriptor, VIDEOLB_FORMAT)), kWord},
    {"SOURCE_FORMAT", static_cast<uint16_t>(offsetof(VLB0RDescriptor, SOURCE_FORMAT)), kWord},
    {"VideoLBBaseOffset", static_cast<uint16_t>(offsetof(VLB0RDescriptor, VideoLBBaseOffset)), kWord},
    {"VideoLBSourcePitch", static_cast<uint16_t>(offsetof(VLB0RDescriptor, VideoLBSourcePitch)), kWord},
    {"SrcHeight", static_cast<uint16_t>(offsetof(VLB0RDescriptor, SrcHeight)), kWord},
    {"SrcWidth", static_cast<uint16_t>(offsetof(VLB0RDescriptor, SrcWidth)), kWord},
    {"PHYSICAL_Src16", static_cast<uint16_t>(offsetof(VLB0RDescriptor, PHYSICAL_Src16)), kWord},
    {"PHYSICAL_Src16Left", static_cast<uint16_t>(offsetof(VLB0RDescriptor, PHYSICAL_Src16Left)), kWord},
    {"PHYSICAL_Src16Right", static_cast<uint16_t>(offsetof(VLB0RDescriptor, PHYSICAL_Src16Right)), kWord},
    {"PHYSICAL_Src16Top", static_cast<uint16_t>(offsetof(VLB0RDescriptor, PHYSICAL_Src16Top)), kWord},
    {"PHYSICAL_Src16Bottom", static_cast<uint16_t>(offsetof(VLB0RDescriptor, PHYSICAL_Src16Bottom)), kWord},
    {"PHYSICAL_DestLeft", static_cast<uint16_t>(offsetof(VLB0RDescriptor, PHYSICAL_DestLeft)), kWord},
    {"PHYSICAL_DestRight", static_cast<uint16_t>(offsetof(VLB0RDescriptor, PHYSICAL_DestRight)), kWord},
    {"PHYSICAL_DestTop", static_cast<uint16_t>(offsetof(VLB0RDescriptor, PHYSICAL_DestTop)), kWord},
    {"PHYSICAL_DestBottom", static_cast<uint16_t>(offsetof(VLB0RDescriptor, PHYSICAL_DestBottom)), kWord},
    {"PHYSICAL_VirtLeft", static_cast<uint16_t>(offsetof(VLB0RDescriptor, PHYSICAL_VirtLeft)), kWord},
    {"PHYSICAL_VirtRight", static_cast<uint16_t>(offsetof(VLB0RDescriptor, PHYSICAL_VirtRight)), kWord},
    {"PHYSICAL_VirtTop", static_cast<uint16_t>(offsetof(VLB0RDescriptor, PHYSICAL_VirtTop)), kWord},
    {"PHYSICAL_VirtBottom", static_cast<uint16_t>(offsetof(VLB0RDescriptor, PHYSICAL_VirtBottom)), kWord},
    {"HORZ_TEN_TAP_MODE", static_cast<uint16_t>(offsetof(VLB0RDescriptor, HORZ_TEN_TAP_MODE)), kWord},
    {"HORZ_PICK_NEAREST", static_cast<uint16_t>(offsetof(VLB0RDescriptor, HORZ_PICK_NEAREST)), kWord},
    {"VLB_SEL", static_cast<uint16_t>(offsetof(VLB0RDescriptor, VLB_SEL)), kWord},
    {"VLB0R_SOURCE_Y_END_MANUAL_EN", static_cast<uint16_t>(offsetof(VLB0RDescriptor, VLB0R_SOURCE_Y_END_MANUAL_EN)), kWord},
    {"Inf1", static_cast<uint16_t>(offsetof(VLB0RDescriptor, Inf1)), kWord},
    {"Inf2", static_cast<uint16_t>(offsetof(VLB0RDescriptor, Inf2)), kWord},
    {"Inf3", static_cast<uint16_t>(offsetof(VLB0RDescriptor, Inf3)), kWord},
    {"Inf4", static_cast<uint16_t>(offsetof(VLB0RDescriptor, Inf4)), kWord},
    {"Virt_Width", static_cast<uint16_t>(offsetof(VLB0RDescriptor, Virt_Width)), kWord},
    {"H_Inc_Start", static_cast<uint16_t>(offsetof(VLB0RDescriptor, H_Inc_Start)), kWord},
    {"H_Inc_Delta", static_cast<uint16_t>(offsetof(VLB0RDescriptor, H_Inc_Delta)), kWord},
    {"bH_IncDeltaNegative", static_cast<uint16_t>(offsetof(VLB0RDescriptor, bH_IncDeltaNegative)), kWord},
    {"PreDwnScalePasses", static_cast<uint16_t>(offsetof(VLB0RDescriptor, PreDwnScalePasses)), kWord},
    {"HorzFuzzFactor", static_cast<uint16_t>(offsetof(VLB0RDescriptor, HorzFuzzFactor)), kWord},
    {"OnlyAdjustUVLocationFor422", static_cast<uint16_t>(offsetof(VLB0RDescriptor, OnlyAdjustUVLocationFor422)), kWord},
    {"EXTERNAL_H_COEFF_ENABLE", static_cast<uint16_t>(offsetof(VLB0RDescriptor, EXTERNAL_H_COEFF_ENABLE)), kWord},
};
// clang-format on
#pragma GCC diagnostic pop
static_assert(sizeof(kDisplayOutputFields) / sizeof(kDisplayOutputFields[0]) == 75);
// This table leaves out six entries of kDisplayOutputFields: the four SrcClipWindow edges, Muted
// and AdaptiveDeinterlacingWeaveOnly. Its length is tied to a shared constant because
// ovl_chart_display_fields hands out a bare pointer, which does not carry the length. Adding or
// removing an entry without changing the constant stops the build here, before a caller that
// counts by the constant could run past the end or miss the last field.
static_assert(sizeof(kChartDisplayFields) / sizeof(kChartDisplayFields[0]) == OVL_CHART_DISPLAY_FIELDS);
// The literal count catches an entry dropped or doubled by accident while the list is edited. A
// deliberate change to the reader's fields has to update this number as well.
static_assert(sizeof(kReaderFields) / sizeof(kReaderFields[0]) == 38);

// Prints one header line and then one line for each table entry, in table order. The table is
// taken by reference to an array so that its length N is deduced and the loop cannot disagree with
// it; a plain pointer would not compile here. The record is untyped: the caller has to pair it
// with the table whose offsets were taken from its type, because nothing in this function can
// detect a mismatch.
template <size_t N>
void print_record(const char* header, const void* record, const OvlPrintedField (&fields)[N]) {
  // A null record prints nothing at all, not even the header. This guard has to come before the
  // loop, since ovl_printed_value adds the field offset and reads from the result without a check
  // of its own.
  if (!record) return;
  // The header doubles as the format string and must hold exactly one 32-bit hex conversion, as
  // both callers' strings do. On a 64-bit build the cast keeps only the low half of the address,
  // so the number printed identifies a record but cannot be used as a full pointer.
  hki_printf(kLevel, header, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record)));
  // Names are left-justified in 34 columns, which holds the longest name in the tables, so the
  // equals signs line up. Values are printed in hex without a prefix whatever the field's kind: a
  // width of 1920 appears as 780.
  for (const OvlPrintedField& f : fields) hki_printf(kLevel, "   %-34s = %8x\n", f.name, ovl_printed_value(record, f));
}

// The one-shot trigger: on device ids 0x4884 and 0x4872 only, bit b of
// register 0x20 read, cleared and logged; whether it was set.
bool take_trigger(tag_HKD_DEVICE_INFO* info, uint32_t bit) {
  // Only the low 16 bits of the chip id are compared, so an id with higher bits set, such as
  // 0x14884, also passes as 0x4884.
  const uint16_t id = static_cast<uint16_t>(info->chip_id & 0xFFFF);
  // Both checks come before the register is touched, so on other devices register 0x20 is neither
  // read nor written. The bit limit also protects the shifts below, because shifting a 32-bit
  // value by 32 or more is undefined in C++. Unit 3 gives bit 31 and is the last one accepted;
  // unit 4 would give bit 32 and is simply reported as not requested.
  if ((id != 0x4884 && id != 0x4872) || bit > 31) return false;
  const uint32_t v = lld_rd32(info->regbase, kTrigger);
  // The shift binds tighter than the and, so this tests the single bit. When it is clear the
  // function returns without a write or a log entry, so a call with no pending request costs one
  // register read on the two supported devices.
  if (!(v & 1u << bit)) return false;
  // Clearing the bit is what makes the request one-shot; left set, it would produce a dump on
  // every call. The other bits are written back as they were read, so requests for other units and
  // readers stay pending. With 0x30000000 read and bit 28 taken, 0x20000000 is written and unit
  // 1's request remains.
  lld_wr32(info->regbase, kTrigger, v & ~(1u << bit));
  // The log receives the same value that was just written, so a change to the expression in one of
  // the two lines has to be made in the other.
  hkd_log_RegWriteEvent(info, kTrigger, v & ~(1u << bit));
  // True is returned only after the bit has been cleared, so the caller has used up the request
  // even if it then has nothing to print.
  return true;
}

}  // namespace

// Reduces a field of any kind to the 32-bit number that a dump shows. The table entry supplies
// both the place and the width of the read, so an entry with the wrong kind would read the wrong
// number of bytes. Neither the record nor the offset is checked here; print_record rejects a null
// record before it calls this.
uint32_t ovl_printed_value(const void* record, const OvlPrintedField& f) {
  // Offsets count bytes from the start of the record, hence the byte pointer. The tables store
  // them in 16 bits, so a printed field has to begin within the first 65536 bytes of its record.
  const uint8_t* at = static_cast<const uint8_t*>(record) + f.offset;
  switch (f.kind) {
    // A one-byte field is read as one byte and widened with zeros. Reading it as a word would mix
    // in the three bytes that follow it.
    case kByte: return *at;
    case kDouble: {
      double d;
      // The bytes are copied out rather than read through a cast pointer, which keeps the read
      // valid under C++ aliasing rules and at any alignment. The pointer and word cases do the
      // same.
      std::memcpy(&d, at, sizeof d);
      // The two limits come first because converting a double outside the range of uint32_t is
      // undefined in C++. Zero and negative values print as 0, and values from 4294967295 upwards
      // print as ffffffff. Between them the fraction is cut off, not rounded: 719.75 becomes 719,
      // shown as 2cf, and a ratio of 1.5 is shown as 1. A printed 0 can therefore also mean a
      // small positive value such as 0.5.
      return d <= 0.0 ? 0u : d >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(d);
    }
    case kPointer: {
      void* p;
      std::memcpy(&p, at, sizeof p);
      // Only the low 32 bits of the pointer are kept, matching the address in the header line. On
      // a 64-bit build two different addresses can therefore print alike.
      return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    }
    // Handles kWord and any kind without a case of its own. A new kind of another size needs its
    // own case, or four bytes would be read for it.
    default: {
      uint32_t w;
      std::memcpy(&w, at, sizeof w);
      // The four bytes are returned as an unsigned pattern, so a signed field holding -1 is shown
      // as ffffffff.
      return w;
    }
  }
}

// Gives code outside this file the shorter display-output table, which none of the printers here
// uses. The array is static data, so the pointer stays valid for the life of the program. It holds
// OVL_CHART_DISPLAY_FIELDS entries, and a caller can pass each one to ovl_printed_value together
// with a DisplayOutput record.
const OvlPrintedField* ovl_chart_display_fields() { return kChartDisplayFields; }

// Dumps the record at once, without consulting the trigger register or the device id. The
// triggered form below calls this after its request bit has been taken. A null record is accepted
// and prints nothing.
void PrintDisplayOutput(const DisplayOutput* record) {
  print_record("DisplayOutput (%08x):\n", record, kDisplayOutputFields);
}
// The same unconditional dump for a loopback reader's descriptor. The table has to be
// kReaderFields: its offsets belong to VLB0RDescriptor, and several names, such as SrcHeight, also
// occur in the display-output table, so a swapped table would still print believable labels beside
// wrong values.
void PrintVLBRDescriptor(const VLB0RDescriptor* descriptor) {
  print_record("VLB0RDescriptor (%08x):\n", descriptor, kReaderFields);
}

// Meant for repeated calls: nothing is printed until the unit's bit in register 0x20 is set, and
// then the record passed to the next call is dumped once. Units 0 to 3 map to bits 28 to 31.
void DebugPrintDisplayOutput(tag_HKD_DEVICE_INFO* info, const DisplayOutput* record, uint32_t unit, uint32_t) {
  // The request is taken before the record is looked at. If the record is null the bit is still
  // cleared and nothing is printed, so the dump has to be requested again.
  if (take_trigger(info, 28 + unit)) PrintDisplayOutput(record);
}
// The counterpart for loopback readers, whose readers 0 to 3 map to bits 24 to 27, just below the
// bits of the units. The two groups can be requested together in one register write: 0x11000000
// asks for reader 0 and unit 0, and each printer clears only its own bit.
void DebugPrintVLBRDescriptor(tag_HKD_DEVICE_INFO* info, const VLB0RDescriptor* descriptor, uint32_t reader, uint32_t) {
  // As with the display-output record, a null descriptor still uses up the request.
  if (take_trigger(info, 24 + reader)) PrintVLBRDescriptor(descriptor);
}
