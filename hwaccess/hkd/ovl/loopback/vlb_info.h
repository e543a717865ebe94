// What the overlay engine decides per picture before the picture is shown:
// the pan-and-scan records (PanScanDescriptor, PanScanResult), the
// anamorphic option record, the loopback plan (LoopbackCntrl) and the
// loopback's buffer descriptors. VLB_Info is the loopback part of an
// overlay's state: one per overlay beside its OvlhkiOverlayState, which
// keeps the words the frame engine and the dispatch share with it
// (LoopbackEnabled, TotalNumOfPasses, NumOfDisplayBuffers,
// DisplayInterlaced, the feature mask, the fuzz factors, the partner and
// the loopback region).
//
// Ratios and aspect factors are unsigned 16.16 (65536 = 1.0); an aspect
// factor is height over width of the shown shape.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/hkd/frame/hkd_pict_desc.h"

struct ModeInfo;

inline constexpr uint32_t kAspect1_1 = 65536;
inline constexpr uint32_t kAspect4_3 = 49152;
inline constexpr uint32_t kAspect16_9 = 36864;
inline constexpr uint32_t kAspect5_4 = 52429;
inline constexpr uint32_t kAspect221_1 = 29654;

// The source components a picture comes from.
inline constexpr uint32_t kPanScanFromCapture = 20;
inline constexpr uint32_t kPanScanFromDecoder = 21;

// One overlay's viewing request for the picture it is given.
struct PanScanDescriptor {
  tag_PICT_DESC* picture;
  uint16_t nDisplayActiveRegionWidth;
  uint16_t nDisplayActiveRegionHeight;
  uint16_t nWinWidth;  // 0 in either size: the whole active region
  uint16_t nWinHeight;
  uint16_t nWinLeft;
  int16_t nWinTop;
  uint32_t AspectMode;  // 1 square, 2 4:3, 3 16:9, 4 5:4, else the active region's shape
  uint8_t AspectCorrection;
  uint8_t reserved0;
  uint16_t UserCropMode;  // 1: only UserCrop (width, height, left, top) is shown
  uint16_t UserCrop[4];
  uint16_t SecondCropMode;
  uint16_t SecondCropWord;  // non-zero: SecondCrop in 1/16 pixel
  uint16_t SecondCrop[4];
  uint8_t PanVectors;       // use the picture's per-field centre offsets
  uint8_t CodedHeight;      // take the coded height for the display height
  uint8_t Fill;             // crop to fill the window instead of adding bars
  uint8_t Zoom;             // shrink the shown part by ZoomPercent
  uint16_t ZoomPercent;     // low 15 bits the percent (0: 62914); bit 15 the alternative zoom
  uint8_t ParityLock;       // written by PanScanAlgorithm
  uint8_t Widening;         // widen the shown width by 1.162
  int16_t DestShift[2];     // horizontal (counted twice), vertical
  int16_t SourceOffset[2];  // horizontal (counted twice), vertical; in destination pixels
};
static_assert(sizeof(PanScanDescriptor) == 60);

// What is shown of each field of the picture's sequence: the destination in
// display pixels (inclusive), the source in picture pixels (right and bottom
// exclusive), and the vertical start offsets in 1/4096 line.
inline constexpr uint32_t kPanScanFields = 3;
struct PanScanResult {
  tag_PICT_DESC* PictureDescriptor;
  uint32_t Zero[2];
  uint32_t CodedWidthM1;
  uint32_t CodedHeightM1;
  int32_t DestLeft[kPanScanFields];
  int32_t DestTop[kPanScanFields];
  int32_t DestRight[kPanScanFields];
  int32_t DestBottom[kPanScanFields];
  int32_t SrcLeft[kPanScanFields];
  int32_t SrcTop[kPanScanFields];
  int32_t SrcRight[kPanScanFields];
  int32_t SrcBottom[kPanScanFields];
  uint32_t StartOffsetTop[kPanScanFields];
  uint32_t StartOffsetBottom[kPanScanFields];
};
static_assert(sizeof(PanScanResult) == 35 * 4);

// The anamorphic option record: the overlay's seven option words (inner and
// outer position in percent, the zooms and their offsets, the stretch's
// scale), the mode, the two positions in pixels and the four results.
struct AnamorphicOptionRecord {
  uint32_t InnerPercent;
  uint32_t OuterPercent;
  uint32_t HZoomPercent;
  uint32_t HZoomOffsetPercent;
  uint32_t VZoomPercent;
  uint32_t VZoomOffsetPercent;
  uint32_t AnamorphicScale;
  uint32_t AnamorphicEnable;
  uint32_t AnamorphicInner;
  uint32_t AnamorphicOuter;
  uint32_t AnamorphicWidth;      // the destination width the loopback plan uses
  uint32_t AnamorphicStartInc;   // the increment where the varying part starts
  uint32_t AnamorphicIncStep;    // 0: no valid result
  uint32_t AnamorphicDirection;  // 1: the increment grows
};
static_assert(sizeof(AnamorphicOptionRecord) == 14 * 4);

// The loopback plan of the current picture, beside the state's
// TotalNumOfPasses, LoopbackEnabled, NumOfDisplayBuffers and
// DisplayInterlaced.
struct LoopbackCntrl {
  uint8_t PreDwnScalePasses;  // horizontal halving passes among the passes
  uint8_t PassSet;            // forced to at least 1
  uint8_t PassReduction;      // passes to take out of the plan
  uint8_t RequestedDisplayBuffers;
  uint32_t VRatio;       // every pass but the last
  uint32_t FinalVRatio;  // the last pass
  uint32_t HRatio;       // a pre-down-scale pass
  uint32_t ChosenForAdv, ChosenForNRP, ChosenForEGAD, ChosenForNRHD, ChosenForHDMFD;
};
static_assert(sizeof(LoopbackCntrl) == 36);

inline constexpr uint32_t kVlbDisplayBuffers = 8;
inline constexpr uint32_t kNoStartedOp = 0xFFFFFFFFu;
inline constexpr uint32_t kVlbListSlots = VLB_RING_SLOTS;

// What the list generator keeps of an operation beside its pass record
// (slot by slot with the unit's VLB_Table).
struct LoopbackOpWords {
  uint8_t ChromaPlane;
  uint8_t LumaPlane;
  uint8_t HeightParity;  // the writer's height is rounded to the pitch's parity
  uint8_t TwoTapChroma;
  uint32_t DummyRequest;
  uint32_t PassFieldType;
  uint8_t PictureFieldType;
  uint8_t reserved[3];
  uint32_t NewPicture;
  uint32_t Started;  // the register-only dispatch has programmed the pass into its writer
  uint32_t RemainingFields;
  uint32_t FirstField;
  uint32_t DisplayBuffer;  // N for a temporary pass
  uint16_t UnroundedHeight;
  uint16_t reserved2;
  uint32_t ChromaVRatio;
  uint16_t LumaAccumInit;  // (pre-shift << 5) + phase / 128
  uint16_t ChromaAccumInit;
  uint8_t LineBuffer[5];
  uint8_t reserved3[3];
};

struct VLB_Info {
  uint32_t Overlay;    // 0, 1 or 2: the state is g_ovlhki.unit[Overlay]
  uint8_t ManualPlan;  // the options fix the plan; the planner changes nothing
  uint8_t reserved0[3];
  ::LoopbackCntrl LoopbackCntrl;
  ::PanScanResult PanScanResult;
  ::AnamorphicOptionRecord Anamorphic;
  uint32_t VertMultiPassEnable;  // the picture's copy of the overlay's request
  uint32_t DeintBypass;          // the picture's copy of the overlay's bypass
  uint32_t PartnerSharesPicture;
  uint32_t LoopbackTestWord;  // bit 12 no operations, bit 13 no stage and no sizes either
  uint32_t FilterPhaseOption;
  uint32_t FilterOption2;
  uint32_t LineBufferWidth;  // of the overlay's block, pixels
  // The loopback memory's layout.
  uint32_t BuffersAllocated;
  uint32_t Reallocated;
  uint32_t ReservedAreaStart;  // the newer chips' 32 KB area
  uint32_t DeintWork[2];
  VideoSurface DisplayBufferSurface[kVlbDisplayBuffers];
  VideoSurface LoopbackBuffer;
  uint32_t DeintMemory;  // offset of the deinterlacer's work memory
  // The list generator's per-picture words.
  uint32_t DummyRequest;
  uint32_t LastFieldReached;
  uint32_t ListHold;
  uint32_t PauseCount;
  uint32_t QueueMode;
  uint32_t LatestListStart;  // ring index of the first operation of the last call
  uint32_t LatestRingWrite;  // the display ring's write index before the last call
  // The decoder path's pacing of the list (ovlhki_vdc_lb): the position up
  // to which the list was handed to the dispatch, the last operation found
  // started on the way (kNoStartedOp none), and the dispatch request the
  // vertical blank's decoder walk sets.
  uint32_t DispatchPosition;
  uint32_t LastStartedOp;
  uint32_t DispatchRequest;
  LoopbackOpWords OpWords[kVlbListSlots];
};

// The overlay device's tables the planner reads and clears.
struct VlbDeviceTables {
  uint32_t VertMultiPassRequest[OVL_UNITS];
  uint32_t DeintBypassRequest[OVL_UNITS];
};

extern VLB_Info g_vlb_info[OVL_UNITS];
extern VlbDeviceTables g_vlb_device;

// The overlay's loopback part (null past overlay 2) and its state.
VLB_Info* ovl_vlb_info(uint32_t overlay);
inline OvlhkiOverlayState& vlb_state(const VLB_Info* vlb) { return g_ovlhki.unit[vlb->Overlay % OVL_UNITS]; }
// Every overlay's loopback part to its defaults (the zooms and the scale
// 100, the fuzz from the state); the overlay engine's start.
void ovl_vlb_info_init();
