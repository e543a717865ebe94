// Identity of the chips this system drives: the PCI vendor id of the chip
// maker, the device ids of the chip family and the revisions the code tells
// apart. Defined once here for the kernel module, the chip library and the
// host's chip model.
#pragma once

#include <cstdint>

namespace vyr {

// The chip maker's PCI vendor id.
inline constexpr uint16_t kPciVendorId = 0x5659;

// Device ids of the family (low 16 bits of the device word).
inline constexpr uint16_t kDevice4845 = 0x4845;
inline constexpr uint16_t kDevice4855 = 0x4855;
inline constexpr uint16_t kDevice4860 = 0x4860;
inline constexpr uint16_t kDevice4865 = 0x4865;
inline constexpr uint16_t kDeviceM423 = 0x4872;  // M423, one of the set's chips
inline constexpr uint16_t kDevice4873 = 0x4873;
inline constexpr uint16_t kDeviceM433 = 0x4884;  // M433, the set's main chip
inline constexpr uint16_t kDevice4886 = 0x4886;

// The main (display) function of the chips the kernel module drives.
inline constexpr uint16_t kMainFunctionIds[3] = {kDeviceM423, kDeviceM433, kDevice4886};

// Device ids of the chip's further PCI functions, one per aperture-layout
// class 1..4 (class 0 is the main function).
inline constexpr uint16_t kSubFunctionClass1 = 0x48A1;
inline constexpr uint16_t kSubFunctionClass2 = 0x48A2;
inline constexpr uint16_t kSubFunctionClass3 = 0x48A3;
inline constexpr uint16_t kSubFunctionClass4 = 0x48A4;

// Whole device words: revision from bit 16, device id in the low 16 bits.
inline constexpr uint32_t kDeviceWordM433Rev1 = 0x14884;
inline constexpr uint32_t kDeviceWordM433Rev3 = 0x34884;
inline constexpr uint32_t kDeviceWord4886Rev1 = 0x14886;
inline constexpr uint32_t kDeviceWord4886Rev2 = 0x24886;

constexpr uint16_t DeviceIdOf(uint32_t device_word) { return static_cast<uint16_t>(device_word & 0xFFFF); }
constexpr uint8_t RevisionOf(uint32_t device_word) { return static_cast<uint8_t>(device_word >> 16); }

}  // namespace vyr
