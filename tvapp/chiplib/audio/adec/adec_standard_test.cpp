// Standard selection: every standard's register program in its order with
// the first-carrier words, the FIR1 and FIR2 loads and the thresholds
// around it; the refused numbers; the filter selections and the host's FIR1
// write; the mode register sets of standards 17 and 18.
#include <array>
#include <cmath>

#include "tvapp/chiplib/audio/adec/adec_testing.h"

namespace {

using namespace adectest;

// ---- The programs, register by register -------------------------------------------------
//
// Read-modify-writes appear with the values they give on these presets.
constexpr uint32_t kPresetFe = 0xA3123456;
// With the upper 24 bits at one, a write that changes just the low byte stands out from a full
// overwrite, as 0xFFFFFF98 does against 0x11 in the 0x8C7C entries of the programs.
constexpr uint32_t kPresetOutput = 0xFFFFFF5A;
constexpr uint32_t kPresetLoop = 0xA03;         // 0x8CD4
// These are the bits WriteFir1 drops, and bit 6, which it adds, is clear here. The preset
// therefore turns into 0x7F before the first index goes in.
constexpr uint32_t kPresetFir1Control = 0x1BF;  // bits 7-8 set
// The upper half has to survive a selection and the lower half has to go. Where a program leaves
// the register alone, a threshold of 512 gives 0x5A5A0200.
constexpr uint32_t kPresetThreshold = 0x5A5A1234;

// clang-format off
const std::vector<Write> kProgram1 = {
    {0x8C08, 0x0}, {0x8C14, 0x900}, {0x8C18, 0x1FB3C2}, {0x8D54, 0x1FB3C2}, {0x8C1C, 0x1F6784},
    {0x8C20, 0x1E82D7}, {0x8C24, 0xA2C}, {0x8C28, 0xB09}, {0x8C2C, 0xAA}, {0x8C30, 0xFF}, {0x8C38, 0x0},
    {0x8C3C, 0x0}, {0x8C44, 0x0}, {0x8C48, 0x0}, {0x8C50, 0x0}, {0x8C54, 0x0}, {0x8C5C, 0x0},
    {0x8C60, 0x0}, {0x8C6C, 0x8}, {0x8CE8, 0x78200000}, {0x8CEC, 0x800}, {0x8C68, 0x37F05},
    {0x8DA0, 0x11028C00}, {0x8DA4, 0x1202BB00}, {0x8D58, 0x500A4E50}, {0x8D60, 0x2000A6}, {0x8D64, 0x0},
    {0x8D70, 0xFFE0FFE0}, {0x8D74, 0x120F}, {0x8C64, 0x80140}, {0x8C70, 0x1240}, {0x8C74, 0x4BB4},
    {0x8C78, 0x4254}, {0x8C7C, 0x11}, {0x8C80, 0x20}, {0x8C84, 0x80}, {0x8C88, 0x800010},
    {0x8C8C, 0x7FC01A}, {0x8C90, 0x80}, {0x8C94, 0xA}, {0x8C98, 0x8CE2AB}, {0x8C9C, 0x10}, {0x8CA0, 0x10},
    {0x8CA4, 0x576}, {0x8CA8, 0x1D}, {0x8CAC, 0x8}, {0x8CB0, 0x8}, {0x8CD4, 0xA20}, {0x8CC4, 0x2018},
    {0x8CD8, 0x12}, {0x8CC8, 0x36}, {0x8C00, 0x4C7},
    {0x8C00, 0x4C3}, {kFir1Load, kAdecFir1F1}, {0x8C00, 0x4C7}, {0x8C04, 1399393}, {0x8D84, 0x8F280A0},
    {0x8D8C, 0x3005060D}, {0x8D90, 0x1}, {0x8D94, 0x8870},
};
// clang-format on
// clang-format off
const std::vector<Write> kProgram4 = {
    {0x8C08, 0x200000}, {0x8C14, 0x0}, {0x8C18, 0x1EF065}, {0x8C1C, 0x1F67A8}, {0x8C20, 0x1EF0B1},
    {0x8C24, 0xD}, {0x8C28, 0xD}, {0x8C2C, 0xDD}, {0x8C30, 0xDD}, {0x8C64, 0x40}, {0x8C68, 0x0},
    {0x8C6C, 0x9}, {0x8CE8, 0x200000}, {0x8CEC, 0x0}, {0x8C70, 0x257A}, {0x8C74, 0x12ED}, {0x8C78, 0x1095},
    {0x8C7C, 0xFFFFFF98}, {0x8C80, 0x20}, {0x8C84, 0x40}, {0x8C88, 0x800010}, {0x8C8C, 0x7FC01A},
    {0x8C9C, 0x0}, {0x8CA0, 0x0}, {0x8CA4, 0x576}, {0x8CA8, 0x1D}, {0x8CAC, 0x8}, {0x8CB0, 0x8},
    {0x8CD8, 0x12}, {0x8CC8, 0x5C},
};
// clang-format on
// clang-format off
const std::vector<Write> kProgram5 = {
    {0x8CF4, 0xA4EAB4C2}, {0x8C08, 0x7EF57F}, {0x8C14, 0x0}, {0x8C18, 0x5EF46F}, {0x8C1C, 0x0},
    {0x8C20, 0x1EF3D3}, {0x8C24, 0xD}, {0x8C28, 0xD}, {0x8C2C, 0xDD}, {0x8C30, 0x1DD}, {0x8C64, 0x40},
    {0x8C68, 0xA}, {0x8C6C, 0xA}, {0x8CE8, 0x200000}, {0x8CEC, 0x800}, {0x8C70, 0x21B8}, {0x8C74, 0x12ED},
    {0x8C78, 0x1095}, {0x8C7C, 0xFFFFFFD8}, {0x8C80, 0x20}, {0x8C84, 0x40}, {0x8C88, 0x800010},
    {0x8C8C, 0x7FC01A}, {0x8C9C, 0x10}, {0x8CA0, 0x10}, {0x8CA4, 0x576}, {0x8CA8, 0x1D}, {0x8CAC, 0x8},
    {0x8CB0, 0x8}, {0x8CD4, 0xA20}, {0x8CD8, 0x12}, {0x8CC8, 0x5C},
};
// clang-format on
// clang-format off
const std::vector<Write> kProgram6 = {
    {0x8D84, 0x13FCA623}, {0x8C08, 0x7EDA9E}, {kFir1Load, kAdecFir1F6}, {0x8C14, 0x900},
    {0x8C18, 0x41098F}, {0x8D54, 0x41098F}, {0x8C1C, 0x0}, {0x8C20, 0x10A52}, {0x8C24, 0x408},
    {0x8C28, 0xD58}, {0x8C2C, 0xAA}, {0x8C30, 0x1AA}, {0x8C38, 0x0}, {0x8C3C, 0x0}, {0x8C44, 0x0},
    {0x8C48, 0x0}, {0x8C50, 0x0}, {0x8C54, 0x0}, {0x8C5C, 0x80}, {0x8C60, 0x20}, {0x8C64, 0x40},
    {0x8C68, 0x137F4A}, {0x8C6C, 0xA}, {0x8CE8, 0x78200000}, {0x8CEC, 0xC00}, {0x8DA0, 0x1302AB00},
    {0x8DA4, 0x1202AB00}, {0x8D58, 0x112AA478}, {0x8D60, 0xEB8B6}, {0x8D64, 0x0}, {0x8D70, 0xC484B781},
    {0x8D74, 0x2F50F}, {kFir2Load, kFir2SetupFilter}, {0x8CF8, 0x3}, {0x8CF4, 0x5E5F960}, {0x8C70, 0x1090},
    {0x8C7C, 0x99}, {0x8CD4, 0x2820}, {0x8C00, 0x4C7},
};
// clang-format on
// clang-format off
const std::vector<Write> kProgram7 = {
    {0x8CF4, 0xA5E13DFD}, {0x8D84, 0x13FCA623}, {0x8C08, 0x612528}, {0x8C18, 0x5EF671}, {0x8C1C, 0x0},
    {0x8C20, 0x1EF5AE}, {0x8D54, 0x5EF671}, {0x8C14, 0x900}, {0x8C24, 0x70A}, {0x8C28, 0xD5A},
    {0x8C2C, 0xAA}, {0x8C30, 0x1AA}, {0x8C38, 0x0}, {0x8C3C, 0x0}, {0x8C44, 0x0}, {0x8C48, 0x0},
    {0x8C50, 0x0}, {0x8C54, 0x0}, {0x8C5C, 0x80}, {0x8C60, 0x20}, {0x8C64, 0x40}, {0x8C68, 0x137F4A},
    {0x8C6C, 0xA}, {0x8CE8, 0x78200000}, {0x8CEC, 0xC00}, {0x8DA0, 0x1702AB01}, {0x8DA4, 0x1202AB01},
    {0x8D58, 0x112AA478}, {0x8D60, 0xEB8B6}, {0x8D64, 0x0}, {0x8D70, 0xC484B781}, {0x8D74, 0x2F50F},
    {0x8CF8, 0x3}, {0x8CF4, 0x5E5F960}, {0x8C70, 0x1090}, {0x8C7C, 0x99}, {0x8CD4, 0x2820},
    {0x8C00, 0x4C7},
};
// clang-format on
// clang-format off
const std::vector<Write> kProgram9 = {
    {0x8CF4, 0xA5E5F960}, {0x8C08, 0x7EDA9D}, {0x8C14, 0x0}, {0x8C18, 0x5EF671}, {0x8C1C, 0x0},
    {0x8C20, 0x1EF5AE}, {0x8C24, 0xA}, {0x8C28, 0x5A}, {0x8C2C, 0xAA}, {0x8C30, 0x1AA}, {0x8C64, 0x40},
    {0x8C68, 0x0}, {0x8C6C, 0xA}, {0x8CE8, 0x200000}, {0x8CEC, 0x0}, {0x8C70, 0x12BD}, {0x8C74, 0x12ED},
    {0x8C78, 0x1095}, {0x8CD4, 0x1}, {0x8C7C, 0xFFFFFFD8}, {0x8C80, 0x20}, {0x8C84, 0x40},
    {0x8C88, 0x800010}, {0x8C8C, 0x7FC01A}, {0x8C9C, 0x10}, {0x8CA0, 0x10}, {0x8CA4, 0x576},
    {0x8CA8, 0x1D}, {0x8CAC, 0x8}, {0x8CB0, 0x8}, {0x8CD8, 0x12}, {0x8CC8, 0x5C},
};
// clang-format on
// clang-format off
const std::vector<Write> kProgram10 = {
    {0x8CF4, 0xA5E13DFD}, {0x8C08, 0x612563}, {0x8C14, 0x7}, {0x8C18, 0x200000}, {0x8C1C, 0x0},
    {0x8C20, 0x1EF0B1}, {0x8C24, 0x4A}, {0x8C28, 0x4A}, {0x8C2C, 0xAA}, {0x8C30, 0xAA}, {0x8C64, 0x40},
    {0x8C68, 0xA}, {0x8C6C, 0x0}, {0x8CE8, 0x3B8F1D}, {0x8CEC, 0xA0910}, {0x8C70, 0x12BD},
    {0x8C74, 0x12ED}, {0x8C78, 0x1095}, {0x8CD4, 0x1}, {0x8C7C, 0xFFFFFFD8}, {0x8C80, 0x20},
    {0x8C84, 0x40}, {0x8C88, 0x800010}, {0x8C8C, 0x7FC01A}, {0x8C9C, 0x10}, {0x8CA0, 0x10},
    {0x8CA4, 0x576}, {0x8CA8, 0x1D}, {0x8CAC, 0x8}, {0x8CB0, 0x8}, {0x8CD8, 0x12}, {0x8CC8, 0x5C},
};
// clang-format on
// clang-format off
const std::vector<Write> kProgram11 = {
    {0x8D84, 0x112C6616}, {0x8C08, 0x7E5804}, {0x8C14, 0x1907}, {0x8C18, 0x200000}, {0x8C1C, 0x0},
    {0x8C20, 0x1EF0B1}, {0x8C24, 0xA4A}, {0x8C28, 0xA0A}, {0x8C2C, 0xAA}, {0x8C30, 0xAA},
    {0x8C64, 0x280040}, {0x8C68, 0x1F820A}, {0x8C6C, 0x0}, {0x8CE8, 0x787B8F1D}, {0x8CEC, 0xA0510},
    {0x8C70, 0x12BD}, {0x8C74, 0x12ED}, {0x8C78, 0x1095}, {0x8C7C, 0x10}, {0x8C80, 0x20}, {0x8C84, 0x80},
    {0x8C88, 0x800010}, {0x8C8C, 0x7FC01A}, {0x8C9C, 0x10}, {0x8CA0, 0x10}, {0x8CA4, 0x576},
    {0x8CA8, 0x1D}, {0x8CAC, 0x8}, {0x8CB0, 0x8}, {0x8D54, 0x200000}, {0x8C38, 0x3E8}, {0x8C3C, 0x1F4},
    {0x8C44, 0x320}, {0x8C48, 0x190}, {0x8C50, 0xFFFF}, {0x8C54, 0xFFFF}, {0x8C5C, 0xFFFF},
    {0x8C60, 0xFFFF}, {0x8DA0, 0x1104CB00}, {0x8DA4, 0x12037505}, {0x8D58, 0x512AA478}, {0x8D60, 0xCCCB6},
    {0x8D64, 0x0}, {0x8D70, 0xC484B781}, {0x8D74, 0x2F50F}, {kFir2Load, kFir2SetupFilter}, {0x8CDC, 0x808},
    {0x8C90, 0x80}, {0x8C94, 0x1}, {0x8C98, 0x8CE2AB}, {0x8C00, 0x4C7},
};
// clang-format on
// clang-format off
const std::vector<Write> kProgram12 = {
    {0x8CF4, 0xA6E39BAE}, {0x8C08, 0x7D6351}, {0x8DA0, 0x14024000}, {0x8DA4, 0x4004010}, {0x8C14, 0x7},
    {0x8C18, 0x200000}, {0x8C1C, 0x0}, {0x8C20, 0x1EF0B1}, {0x8C24, 0x4A}, {0x8C28, 0x4A}, {0x8C2C, 0xAA},
    {0x8C30, 0xAA}, {0x8C64, 0x40}, {0x8C68, 0xA}, {0x8C6C, 0x0}, {0x8CE8, 0x3B8F1D}, {0x8CEC, 0xA0910},
    {0x8C70, 0x12BD}, {0x8C74, 0x12ED}, {0x8C78, 0x1095}, {0x8CD4, 0xA01}, {0x8C7C, 0xD8}, {0x8C7C, 0x98},
    {0x8C80, 0x20}, {0x8C84, 0x40}, {0x8C88, 0x800010}, {0x8C8C, 0x7FC01A}, {0x8C9C, 0x10}, {0x8CA0, 0x1},
    {0x8CA4, 0x576}, {0x8CA8, 0x1D}, {0x8CAC, 0x8}, {0x8CB0, 0x8}, {0x8CD8, 0x12}, {0x8CC8, 0x5C},
};
// clang-format on
// clang-format off
const std::vector<Write> kProgram13 = {
    {0x8CF4, 0xA5E13DFD}, {0x8C08, 0x7E39BB}, {0x8C14, 0x7}, {0x8C18, 0x200000}, {0x8C1C, 0x0},
    {0x8C20, 0x1EF5AE}, {0x8C24, 0x4A}, {0x8C28, 0x4A}, {0x8C2C, 0xAA}, {0x8C30, 0xAA}, {0x8C64, 0x40},
    {0x8C68, 0xA}, {0x8C6C, 0x0}, {0x8CE8, 0x3B8F1D}, {0x8CEC, 0xA0510}, {0x8C70, 0x12BD},
    {0x8C74, 0x12ED}, {0x8C78, 0x1095}, {0x8CD4, 0x2001}, {0x8C7C, 0xFFFFFF18}, {0x8C80, 0x20},
    {0x8C84, 0x40}, {0x8C88, 0x800010}, {0x8C8C, 0x7FC01A}, {0x8C9C, 0x10}, {0x8CA0, 0x1}, {0x8CA4, 0x576},
    {0x8CA8, 0x1D}, {0x8CAC, 0x8}, {0x8CB0, 0x8}, {0x8CD8, 0x12}, {0x8CC8, 0x5C}, {0x8DA0, 0x14024000},
    {0x8DA4, 0x4004010},
};
// clang-format on
// clang-format off
const std::vector<Write> kProgram14 = {
    {0x8CF4, 0xA5E13DFD}, {0x8C08, 0x631367}, {0x8C14, 0x7}, {0x8C18, 0x200000}, {0x8C1C, 0x0},
    {0x8C20, 0x1EF0B1}, {0x8C24, 0x4A}, {0x8C28, 0x4A}, {0x8C2C, 0xAA}, {0x8C30, 0xAA}, {0x8C64, 0x40},
    {0x8C68, 0xA}, {0x8C6C, 0x0}, {0x8CE8, 0x3B8F1D}, {0x8CEC, 0xA0910}, {0x8C70, 0x12BD},
    {0x8C74, 0x12ED}, {0x8C78, 0x1095}, {0x8CD4, 0xA01}, {0x8C7C, 0xFFFFFF98}, {0x8C80, 0x20},
    {0x8C84, 0x40}, {0x8C88, 0x800010}, {0x8C8C, 0x7FC01A}, {0x8C9C, 0x10}, {0x8CA0, 0x10},
    {0x8CA4, 0x576}, {0x8CA8, 0x1D}, {0x8CAC, 0x8}, {0x8CB0, 0x8}, {0x8CD8, 0x12}, {0x8CC8, 0x5C},
};
// clang-format on
// clang-format off
const std::vector<Write> kProgram15 = {
    {0x8CF4, 0xA5E13DFD}, {0x8C08, 0x631366}, {0x8C14, 0x7}, {0x8C18, 0x200000}, {0x8C1C, 0x0},
    {0x8C20, 0x1EF0B1}, {0x8C24, 0x4A}, {0x8C28, 0x4A}, {0x8C2C, 0xAA}, {0x8C30, 0xAA}, {0x8C64, 0x40},
    {0x8C68, 0xA}, {0x8C6C, 0x0}, {0x8CE8, 0x3B8F1D}, {0x8CEC, 0xA0910}, {0x8C70, 0x12BD},
    {0x8C74, 0x12ED}, {0x8C78, 0x1095}, {0x8CD4, 0xA01}, {0x8C7C, 0xFFFFFF9A}, {0x8C80, 0x20},
    {0x8C84, 0x40}, {0x8C88, 0x800010}, {0x8C8C, 0x7FC01A}, {0x8C9C, 0x10}, {0x8CA0, 0x10},
    {0x8CA4, 0x576}, {0x8CA8, 0x1D}, {0x8CAC, 0x8}, {0x8CB0, 0x8}, {0x8CD8, 0x12}, {0x8CC8, 0x5C},
    {0x8DA0, 0x14024000}, {0x8DA4, 0x4004010},
};
// clang-format on
// clang-format off
const std::vector<Write> kProgram16 = {
    {0x8D84, 0x35100C09}, {0x8C08, 0x631367}, {0x8CF8, 0x3F}, {0x8CE8, 0x787B8F1D}, {0x8C14, 0x909},
    {0x8C18, 0x200000}, {0x8C1C, 0x0}, {0x8C20, 0x1EF0B1}, {0x8C24, 0x40}, {0x8C28, 0x0}, {0x8C2C, 0xAA},
    {0x8C30, 0xAA}, {0x8C64, 0x40}, {0x8C68, 0x3054A}, {0x8C6C, 0x0}, {0x8CEC, 0xA0510}, {0x8C70, 0x12BD},
    {0x8C74, 0x12ED}, {0x8C78, 0x1095}, {0x8CD4, 0x62}, {0x8C7C, 0x10}, {0x8C80, 0x20}, {0x8C84, 0x80},
    {0x8C88, 0x800010}, {0x8C8C, 0x7FC01A}, {0x8C9C, 0x10}, {0x8CA0, 0x10}, {0x8CA4, 0x576},
    {0x8CA8, 0x1D}, {0x8CAC, 0x8}, {0x8CB0, 0x8}, {0x8D54, 0x0}, {0x8C38, 0x0}, {0x8C3C, 0x0},
    {0x8C44, 0x0}, {0x8C48, 0x0}, {0x8C50, 0xFFFF}, {0x8C54, 0xFFFF}, {0x8C5C, 0xFFFF}, {0x8C60, 0xFFFF},
    {0x8DA0, 0x14044000}, {0x8DA4, 0x4004010}, {0x8D58, 0x7101A400}, {0x8D60, 0x8007AEB6}, {0x8D64, 0x0},
    {0x8D70, 0xC484B781}, {0x8D74, 0x2F90F}, {0x8C90, 0x40}, {0x8C94, 0x1}, {0x8C98, 0x8CE2AB},
    {0x8C00, 0x4C7},
};
// clang-format on
// clang-format off
const std::vector<Write> kProgram19 = {
    {0x8CF4, 0xA5E13DFD}, {0x8C08, 0x7E39BB}, {0x8C14, 0x27}, {0x8C18, 0x200000}, {0x8C1C, 0x0},
    {0x8C20, 0x1EF0B1}, {0x8C24, 0x4A}, {0x8C28, 0x4A}, {0x8C2C, 0xAA}, {0x8C30, 0xAA}, {0x8C64, 0x40},
    {0x8C68, 0xA}, {0x8C6C, 0x0}, {0x8CE8, 0x3B8F1D}, {0x8CEC, 0xA0510}, {0x8C70, 0x12BD}, {0x8CD4, 0xA01},
    {0x8C7C, 0xFFFFFF98}, {0x8C80, 0x20}, {0x8C84, 0x40}, {0x8C88, 0x800010}, {0x8C8C, 0x7FC01A},
    {0x8C9C, 0x0}, {0x8CA0, 0x0}, {0x8CA4, 0x576}, {0x8CA8, 0x1D}, {0x8CAC, 0x8}, {0x8CB0, 0x8},
};
// clang-format on

// Standards 17 and 18 (mode 11 and 15 after initialisation) end with the
// thresholds of their refilled blocks.
// clang-format off
const std::vector<Write> kProgram17 = {
    {0x8CF4, 0xA5E5F960}, {0x8C08, 0x7E5804}, {0x8C14, 0x7}, {0x8DA4, 0x12027504}, {0x8C18, 0x5EF671},
    {0x8C1C, 0x0}, {0x8C20, 0x1EF5AE}, {0x8C24, 0xA}, {0x8C28, 0x5A}, {0x8C2C, 0xAA}, {0x8C30, 0xAA},
    {0x8C64, 0x40}, {0x8C68, 0xA}, {0x8C6C, 0xA}, {0x8C70, 0x12BD}, {0x8C74, 0x12ED}, {0x8C78, 0x1095},
    {0x8CE8, 0x787B8F1D}, {0x8CEC, 0xA0510}, {0x8CD4, 0xA21}, {0x8C7C, 0xFFFFFFDA}, {0x8C80, 0x20},
    {0x8C84, 0x40}, {0x8C88, 0x800010}, {0x8C8C, 0x7FC01A}, {0x8C9C, 0x0}, {0x8CA0, 0x0}, {0x8CA4, 0x576},
    {0x8CA8, 0x1D}, {0x8CAC, 0x8}, {0x8CB0, 0x8},
    {0x8C3C, 0x5A5A0200}, {0x8C38, 0x5A5A0250}, {0x8C48, 0x5A5A0100}, {0x8C44, 0x5A5A0120},
    {0x8C54, 0x5A5A0015}, {0x8C50, 0x5A5A0020}, {0x8C60, 0x5A5A0020}, {0x8C5C, 0x5A5A0050},
};
// clang-format on
// clang-format off
const std::vector<Write> kProgram18 = {
    {0x8CF4, 0xA5E13DFD}, {0x8C08, 0x631366}, {0x8C14, 0x7}, {0x8DA4, 0x12027504}, {0x8C18, 0x5EF671},
    {0x8C1C, 0x0}, {0x8C20, 0x1EF5AE}, {0x8C24, 0xA}, {0x8C28, 0x5A}, {0x8C64, 0x40}, {0x8C68, 0xA},
    {0x8C6C, 0xA}, {0x8C70, 0x12BD}, {0x8C74, 0x12ED}, {0x8C78, 0x1095}, {0x8C14, 0x7}, {0x8C18, 0x200000},
    {0x8C20, 0x1EF0B1}, {0x8C6C, 0x70}, {0x8CEC, 0xA0910}, {0x8CE8, 0x3B8F1D}, {0x8CDC, 0x10},
    {0x8CD4, 0xA21}, {0x8C7C, 0xFFFFFFDA}, {0x8C80, 0x20}, {0x8C84, 0x40}, {0x8C88, 0x800010},
    {0x8C8C, 0x7FC01A}, {0x8C9C, 0x0}, {0x8CA0, 0x0}, {0x8CA4, 0x576}, {0x8CA8, 0x1D}, {0x8CAC, 0x8},
    {0x8CB0, 0x8},
    {0x8C3C, 0x5A5A0200}, {0x8C38, 0x5A5A0500}, {0x8C48, 0x5A5A0200}, {0x8C44, 0x5A5A0500},
    {0x8C54, 0x5A5A0015}, {0x8C50, 0x5A5A0020}, {0x8C60, 0x5A5A0020}, {0x8C5C, 0x5A5A0040},
};
// clang-format on

// The first-carrier words computed from the carrier frequency.
uint32_t fe_word(double mhz) { return static_cast<uint32_t>(std::trunc((1.0 - mhz / 54.1) * 16777216.0)); }
// The scale is 2^21 because the word fills a 21-bit field, where fe_word fills 24 bits and scales
// by 2^24. The divisor 13.525 is a quarter of 54.1. For 4.5 MHz, 1 - 4.5 / 13.525 is about
// 0.66728, which gives 1399393 after the fraction is cut off.
uint32_t mixer1_word(double mhz) { return static_cast<uint32_t>(std::trunc((1.0 - mhz / 13.525) * 2097152.0)); }

// One row holds what differs between standards; expected_selection adds the writes they have in
// common.
struct StandardCase {
  uint32_t standard;
  // Gives both the FE word and the MIXER1 word, so the two expectations cannot drift apart.
  double carrier_mhz;
  AdecFir1Table fir1;
  // A pointer, because standards 7 and 8 share one program.
  const std::vector<Write>* program;
  // Kept in the order of kThresholdRegs, so word w belongs to register w of that list.
  std::array<uint32_t, 8> thresholds;  // parameter words 0-7 of the standard's block
};

// The rows cover the numbers HasProgram accepts: 1 and 4 to 19. Standard 8 reuses the program of
// standard 7 but has its own FIR1 table and thresholds, so a mix-up of the two still shows. A
// number added to HasProgram needs a row here, or it goes untested.
const StandardCase kStandards[] = {
    {1, 4.5, kAdecFir1F1, &kProgram1, {0, 1, 256, 336, 1050, 2350, 112, 136}},
    {4, 4.5, kAdecFir1F4, &kProgram4, {0, 0, 0, 0, 256, 512, 256, 512}},
    {5, 4.5, kAdecFir1F5, &kProgram5, {0, 0, 144, 164, 48, 85, 48, 85}},
    {6, 5.5, kAdecFir1F6, &kProgram6, {512, 592, 256, 288, 21, 32, 32, 80}},
    {7, 6.5, kAdecFir1F7, &kProgram7, {512, 1280, 512, 1280, 21, 32, 32, 64}},
    {8, 6.5, kAdecFir1F6, &kProgram7, {128, 256, 65535, 65535, 65535, 65535, 65535, 65535}},
    {9, 5.5, kAdecFir1F9, &kProgram9, {128, 256, 65535, 65535, 65535, 65535, 65535, 65535}},
    {10, 6.5, kAdecFir1F10, &kProgram10, {128, 256, 65535, 65535, 65535, 65535, 65535, 65535}},
    {11, 5.5, kAdecFir1F11, &kProgram11, {512, 768, 2048, 4096, 0, 0, 0, 0}},
    {12, 6.0, kAdecFir1F12, &kProgram12, {512, 768, 1280, 4096, 0, 0, 0, 0}},
    {13, 6.5, kAdecFir1F13, &kProgram13, {512, 768, 4096, 4352, 0, 0, 0, 0}},
    {14, 6.5, kAdecFir1F14, &kProgram14, {512, 768, 4096, 4352, 0, 0, 0, 0}},
    {15, 6.5, kAdecFir1F11, &kProgram15, {512, 768, 1536, 2048, 0, 0, 0, 0}},
    {16, 6.5, kAdecFir1F16, &kProgram16, {512, 592, 2304, 2560, 0, 0, 0, 0}},
    {17, 5.5, kAdecFir1F6, &kProgram17, {512, 592, 256, 288, 21, 32, 32, 80}},
    {18, 6.5, kAdecFir1F11, &kProgram18, {512, 1280, 512, 1280, 21, 32, 32, 64}},
    {19, 6.5, kAdecFir1F0, &kProgram19, {0, 0, 0, 0, 0, 0, 0, 0}},
};

// The order is that of the parameter words, not of the addresses: within each pair the higher
// address comes first. For standard 6, word 0 (512) goes to 0x8C3C and word 1 (592) to 0x8C38.
constexpr uint32_t kThresholdRegs[8] = {0x8C3C, 0x8C38, 0x8C48, 0x8C44, 0x8C54, 0x8C50, 0x8C60, 0x8C5C};

// The value a register holds after a list of writes (its preset when the
// list does not write it).
uint32_t after(const std::vector<Write>& writes, uint32_t offset, uint32_t preset) {
  // The scan runs to the end without stopping at a match, so the last of several writes wins. In
  // program 12, 0x8C7C is written with 0xD8 and then 0x98, and the result is 0x98.
  uint32_t v = preset;
  for (const Write& w : writes)
    if (w.offset == offset) v = w.value;
  return v;
}

// Everything a selection writes on the internal SIF.
std::vector<Write> expected_selection(const StandardCase& c) {
  // MIXER1 comes first, then the FIR1 load between the two engine control writes. 0x4C3 is the
  // preset 0x4C7 with bit 2 cleared.
  std::vector<Write> x = {{kAdecMixer1, mixer1_word(c.carrier_mhz)},
                          {kAdecEngineControl, 0x4C3},
                          {kFir1Load, c.fir1},
                          {kAdecEngineControl, 0x4C7}};
  x.insert(x.end(), c.program->begin(), c.program->end());
  // Standard 1 loads FIR2 within its own case, ahead of the FE word. The load that all standards
  // share follows further down, so this filter goes out twice.
  if (c.standard == 1) x.insert(x.end(), {{kAdecEngineControl, 0x4C0}, {kFir2Load, 17}, {kAdecEngineControl, 0x4C7}});
  // Bits 21 and 22 remain from 0x612528, the MIXER2 word of the shared program, and the low 21
  // bits are replaced.
  if (c.standard == 8) x.push_back({kAdecMixer2, 0x600000 | 0x39601});
  // The top byte comes from the program's last write to this register, or from the preset if there
  // is none. With the preset 0xA3123456 and a 4.5 MHz carrier the word is 0xA3EAB4C2.
  x.push_back({ADEC_FE_CONTROL, (after(x, ADEC_FE_CONTROL, kPresetFe) & 0xFF000000u) | fe_word(c.carrier_mhz)});
  std::vector<Write> thresholds;
  for (uint32_t w = 0; w < 8; ++w) {
    const uint32_t r = kThresholdRegs[w];
    // The upper half is whatever the program left, which need not be the preset. Program 11 writes
    // 0x3E8 to 0x8C38, so the threshold 768 gives 0x300 there and not 0x5A5A0300.
    thresholds.push_back({r, (after(x, r, kPresetThreshold) & 0xFFFF0000u) | c.thresholds[w]});
  }
  x.insert(x.end(), thresholds.begin(), thresholds.end());
  // The cut-off is 17 kHz in each case, since the rows set none of their own. Clearing the low
  // three bits of 0x4C7 gives 0x4C0.
  x.insert(x.end(), {{kAdecEngineControl, 0x4C0}, {kFir2Load, 17}, {kAdecEngineControl, 0x4C7}});
  // The FIR1 selection in bits 8 and up adds nothing, because the selection of a standard resets
  // it to 0. The word is 0x210051.
  x.push_back({kAdecEngineStatus, 17 | 1 << 6 | 0x210000});
  return x;
}

class AdecStandard : public AdecBoard {
 protected:
  // Puts known values into the registers that a selection changes in part, since the expected
  // words depend on what was there before. Call it after initialised() and right before the
  // selection under test.
  void preset() {
    // Bits 0-2 are set, so that the clearing of bit 2 for FIR1 and of bits 0-2 for FIR2 is visible
    // in the log.
    set_reg(kAdecEngineControl, 0x4C7);
    set_reg(ADEC_FIR1_CONTROL, kPresetFir1Control);
    set_reg(ADEC_FE_CONTROL, kPresetFe);
    set_reg(kAdecOutputControl, kPresetOutput);
    set_reg(0x8CD4, kPresetLoop);
    for (uint32_t r : kThresholdRegs) set_reg(r, kPresetThreshold);
    // Has to come last: the log is compared from its first entry, which must be the selection's
    // MIXER1 write.
    chip::sound::clear_writes();
  }
};

TEST_F(AdecStandard, TheFirstCarrierWordsAreTheFormulas) {
  // Literal numbers pin down the two formulas first; the constants below are then checked against
  // the formulas. The 4.5 MHz constants are covered through the engine fields in the next test.
  EXPECT_EQ(fe_word(4.5), 15381698u);
  EXPECT_EQ(mixer1_word(4.5), 1399393u);
  EXPECT_EQ(kAdecFeWord55, fe_word(5.5));
  EXPECT_EQ(kAdecFeWord60, fe_word(6.0));
  EXPECT_EQ(kAdecFeWord65, fe_word(6.5));
  EXPECT_EQ(kAdecMixer1Word55, mixer1_word(5.5));
  EXPECT_EQ(kAdecMixer1Word60, mixer1_word(6.0));
  EXPECT_EQ(kAdecMixer1Word65, mixer1_word(6.5));
}

TEST_F(AdecStandard, EachStandardWritesItsProgramInOrder) {
  for (const StandardCase& c : kStandards) {
    SCOPED_TRACE("standard " + std::to_string(c.standard));
    // A new engine and fresh presets for each row keep the expected words independent of the
    // standard selected before.
    AdecEngine* e = initialised();
    preset();
    std::string printed = stdout_of([&] { EXPECT_EQ(Adec_SetStandard(e, c.standard), kAdecOk); });
    // Compares the whole list, so an extra write, a missing one or a changed order fails, not just
    // a wrong final value.
    EXPECT_EQ(logged_writes(), expected_selection(c));
    EXPECT_EQ(e->standard, static_cast<int32_t>(c.standard));
    EXPECT_EQ(e->feMixerWord, fe_word(c.carrier_mhz));
    EXPECT_EQ(e->mixer1Word, mixer1_word(c.carrier_mhz));
    // The log shows what was sent; these two reads check what the registers hold at the end. The
    // mask leaves out the top byte, which is not part of the carrier word.
    EXPECT_EQ(reg(ADEC_FE_CONTROL) & 0xFFFFFF, fe_word(c.carrier_mhz));
    EXPECT_EQ(reg(kAdecMixer1), mixer1_word(c.carrier_mhz));
    // The active parameters must be those of the selected standard's block, over its full length
    // and not just the eight threshold words.
    for (uint32_t w = 0; w < kAdecParamWords; ++w) EXPECT_EQ(e->activeParams[w], e->stdParams[c.standard][w]);
    // Searched for rather than compared, because the captured text may hold further lines;
    // standard 1 prints this one twice.
    EXPECT_NE(printed.find("set fir2 type 17KHz\n"), std::string::npos);
  }
}

TEST_F(AdecStandard, SetUpDetails) {
  // One engine serves the whole test on purpose: several checks below depend on what the previous
  // selection left behind, so the order of the steps matters.
  AdecEngine* e = initialised();
  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 6), kAdecOk); });
  EXPECT_EQ(reg(ADEC_FIR1_CONTROL), 0x7Fu) << "write bit still set, index 63";
  const int16_t* f6 = Adec_Fir1Coefficients(kAdecFir1F6);
  // Reads the coefficients back from the chip side, which shows that index and data were paired
  // correctly over the full length.
  for (uint32_t i = 0; i < kAdecFir1Taps; ++i) EXPECT_EQ(chip::sound::fir1(i), f6[i]) << i;

  // Registers a set-up does not write keep what the previous standard left.
  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 1), kAdecOk); });
  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 6), kAdecOk); });
  // Program 6 has no entry for 0x8C74 or 0x8C78, so the values of program 1 are still there. A
  // set-up must not count on these registers being reset.
  EXPECT_EQ(reg(0x8C74), 0x4BB4u);
  EXPECT_EQ(reg(0x8C78), 0x4254u);

  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 8), kAdecOk); });
  // Masked to the field that standard 8 replaces; the bits above it still come from the shared
  // program.
  EXPECT_EQ(reg(kAdecMixer2) & 0x1FFFFF, 0x39601u) << "although its program wrote 0x612528";
  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 7), kAdecOk); });
  // Compared without a mask: going from 8 to 7 must bring back the full program word, with nothing
  // of 0x39601 left over.
  EXPECT_EQ(reg(kAdecMixer2), 0x612528u);

  // The BTSC set-up leaves the SAP saturation words for the SAP detection.
  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 1), kAdecOk); });
  EXPECT_EQ(reg(0x8D8C), 0x3005060Du);
  EXPECT_EQ(reg(0x8D90), 1u);
  EXPECT_EQ(reg(0x8D94), 0x8870u);

  // Standard 19's block is zero: all eight thresholds become 0.
  for (uint32_t r : kThresholdRegs) set_reg(r, 0xFFFFFFFF);
  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 19), kAdecOk); });
  // Starting from all ones separates the halves: the thresholds become 0 while the upper 16 bits
  // stay at 0xFFFF.
  for (uint32_t r : kThresholdRegs) EXPECT_EQ(reg(r), 0xFFFF0000u) << std::hex << r;

  // Standards 17 and 18 refill the blocks: a pair the host changed is gone.
  e->stdParams[17][0] = 999;
  // A block other than the selected one is changed too, to show that the whole table is refilled
  // and not just the block of standard 17.
  e->stdParams[5][2] = 999;
  e->stdParams[0][0] = 999;    // the first block, zero in the table
  e->stdParams[20][13] = 999;  // the last block's last word the table fills
  // A nonzero start value makes the reset to 0 visible.
  e->identMode = 2;
  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 17), kAdecOk); });
  // These are the table's own numbers again: 512 is word 0 of standard 17 and 144 is word 2 of
  // standard 5, as listed in kStandards.
  EXPECT_EQ(e->stdParams[17][0], 512u);
  EXPECT_EQ(e->stdParams[5][2], 144u);
  EXPECT_EQ(e->stdParams[0][0], 0u);
  EXPECT_EQ(e->stdParams[20][13], 0u);
  EXPECT_EQ(e->identMode, 0u);
}

TEST_F(AdecStandard, NumbersWithoutAProgramAreRefusedBeforeAnythingChanges) {
  AdecEngine* e = initialised();
  // A successful selection first gives the engine real contents, so that a refused call has
  // something it could spoil.
  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 12), kAdecOk); });
  // A selection that got past the check would set this to 0, and the comparison with the copy
  // would catch it.
  e->fir1Select = 5;
  chip::sound::clear_writes();
  const AdecEngine before = *e;
  // Covers the gap between 1 and 4, both sides of the upper end and the largest value. 2, 3 and 20
  // matter most, because Adec_SetMixer1 does have words for them.
  for (uint32_t s : {0u, 2u, 3u, 20u, 21u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Adec_SetStandard(e, s), kAdecErrorBadParameter) << s;
    // Compares the whole structure, so a change to a field not named here is caught as well.
    EXPECT_EQ(std::memcmp(e, &before, sizeof before), 0) << s;
  }
  EXPECT_TRUE(logged_writes(true).empty()) << "nothing written";
}

TEST_F(AdecStandard, WithTheExternalInputMixer1StaysZero) {
  AdecEngine* e = initialised();
  ASSERT_EQ(Adec_SetInput(e, 2, 0), kAdecOk);
  // All ones, so that the zero read back later can only come from the selection.
  set_reg(kAdecMixer1, 0xFFFFFFFF);
  chip::sound::clear_writes();
  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 5), kAdecOk); });
  EXPECT_EQ(e->mixer1Word, 0u);
  EXPECT_EQ(reg(kAdecMixer1), 0u);
  const std::vector<Write> w = logged_writes();
  EXPECT_EQ(w.front(), (Write{kAdecMixer1, 0}));
  size_t mixer1 = 0;
  // The comparison yields 0 or 1, so the sum counts the writes to MIXER1.
  for (const Write& x : w) mixer1 += x.offset == kAdecMixer1;
  // The first write comes from Adec_SetMixer1 with its word of 0, the second from the field clear
  // after the FE word, which is made for source 2 although the bits are already 0.
  EXPECT_EQ(mixer1, 2u) << "the word, then bits 0-20 cleared once more";
  // Source 2 shifted by 6 is 0x80, which makes the status word 0x210091.
  EXPECT_EQ(reg(kAdecEngineStatus), 17u | 2u << 6 | 0x210000u);
}

TEST_F(AdecStandard, Fir2CutOffsAreClampedAndZeroLoadsNothing) {
  AdecEngine* e = initialised();
  struct Case {
    // The requested cut-off and the one expected in the engine afterwards; 0 in the second means
    // that nothing is loaded.
    uint32_t khz, loaded;
    const char* line;
  } cases[] = {{5, 10, "set fir2 type 10KHz\n"},
               {1, 10, "set fir2 type 10KHz\n"},
               {60, 52, "set fir2 type 52KHz\n"},
               {0, 0, "use default fir2 filter 0\n"},
               {33, 33, "set fir2 type 33KHz\n"}};
  for (const Case& c : cases) {
    e->fir2CutoffKhz = c.khz;
    chip::sound::clear_writes();
    // The whole output is compared, so a clamped request must print the cut-off really used and
    // nothing else.
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(Adec_LoadFir2(e), kAdecOk); }), c.line);
    EXPECT_EQ(e->fir2CutoffKhz, c.loaded);
    const std::vector<Write> loaded = {{kAdecEngineControl, 0x4C0}, {kFir2Load, c.loaded}, {kAdecEngineControl, 0x4C7}};
    // A cut-off of 0 returns before the engine control register is touched, so the log has to be
    // empty, without even the 0x4C0 and 0x4C7 pair.
    EXPECT_EQ(logged_writes(), c.loaded ? loaded : std::vector<Write>{}) << c.khz;
  }
}

TEST_F(AdecStandard, EveryFir2TableReadsBackThroughThePortWithItsSumAndCentre) {
  AdecEngine* e = initialised();
  std::vector<int32_t> centres;
  for (uint32_t k = kAdecFir2MinKhz; k <= kAdecFir2MaxKhz; ++k) {
    e->fir2CutoffKhz = k;
    stdout_of([&] { Adec_LoadFir2Table(e); });
    int32_t sum = 0, peak = INT32_MIN;
    uint32_t peak_at = 0;
    for (uint32_t i = 0; i < kAdecFir2Taps; ++i) {
      // Without bit 23 this write just selects the index, and the following read returns that
      // index with its coefficient. With the bit set it would overwrite the coefficient with 0.
      chip::reg_write(kAdecFir2Port, i << 16);
      const uint32_t word = chip::reg_read(kAdecFir2Port);
      ASSERT_EQ(word >> 16, i);
      // The cast restores the sign: 0xFFFF in the low half counts as -1 and not as 65535.
      const int32_t c = static_cast<int16_t>(word & 0xFFFF);
      sum += c;
      // The strict comparison keeps the first position if two coefficients are equal, so peak_at
      // is well defined.
      if (c > peak) peak = c, peak_at = i;
    }
    // The sum of an FIR filter's coefficients is its gain at zero frequency. It has to be the same
    // for each cut-off, 2^14, with 8 units of room for rounded coefficients.
    EXPECT_NEAR(sum, 16384, 8) << k;
    EXPECT_EQ(peak_at, 64u) << k;
    centres.push_back(peak);
  }
  // The list starts at 10 kHz, so the position is the cut-off minus 10.
  EXPECT_EQ(centres[10 - 10], 6113);
  EXPECT_EQ(centres[17 - 10], 10103);
  EXPECT_EQ(centres[30 - 10], 16239);
  EXPECT_EQ(centres[52 - 10], 20853);
  // Catches two tables that were swapped or entered twice, which the sum and the centre position
  // alone would miss.
  for (size_t i = 1; i < centres.size(); ++i) EXPECT_GT(centres[i], centres[i - 1]) << "grows with the cut-off";
}

TEST_F(AdecStandard, Fir1SelectionsPickTheirTables) {
  AdecEngine* e = initialised();
  // Different selections may share a table: 15 and 16 do, and so do 5 and 7. Selection 0 goes by
  // the engine's standard instead, which is still -1 here and leads to table F0.
  struct Case {
    uint32_t selection;
    AdecFir1Table table;
  } cases[] = {{6, kAdecFir1F6}, {10, kAdecFir1F4}, {15, kAdecFir1F5}, {16, kAdecFir1F5},
               {5, kAdecFir1FS}, {7, kAdecFir1FS},  {0, kAdecFir1F0}};
  for (const Case& c : cases) {
    e->fir1Select = c.selection;
    chip::sound::clear_writes();
    EXPECT_EQ(Adec_LoadFir1(e), kAdecOk);
    // The load has to be framed by the clearing and setting of bit 2 in the engine control
    // register, whichever way the table was chosen.
    const std::vector<Write> loaded = {{kAdecEngineControl, 0x4C3}, {kFir1Load, c.table}, {kAdecEngineControl, 0x4C7}};
    EXPECT_EQ(logged_writes(), loaded) << c.selection << " (standard -1 for selection 0)";
  }
}

TEST_F(AdecStandard, TheHostsFir1WriteNeedsARunningEngine) {
  AdecEngine* e = initialised();
  AdecEngineContext context = {0, 0x4884, 0, e};
  uint16_t values[16];
  // With 0xFF in the upper byte the values are negative as 16-bit numbers, from -256 to -241, so
  // the read-back below also checks the sign.
  for (uint32_t i = 0; i < 16; ++i) values[i] = static_cast<uint16_t>(0xFF00 + i);
  // A stopped engine is no error: the call returns kAdecOk and drops the values, so a caller
  // cannot tell from the result whether they were loaded.
  EXPECT_EQ(Adec_SetFir1Coefficients(&context, 1, values, 16), kAdecOk);
  EXPECT_TRUE(logged_writes().empty()) << "stopped: nothing written";

  e->running = 1;
  // Bits 7-8 are set because this path must keep them, whereas the table loads clear them.
  set_reg(ADEC_FIR1_CONTROL, 0x180);
  EXPECT_EQ(Adec_SetFir1Coefficients(&context, 1, values, 16), kAdecOk);
  // Bank 1 covers indices 16 to 31. The check of index 15 below makes sure that the write did not
  // reach into bank 0.
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(chip::sound::fir1(16 + i), static_cast<int16_t>(values[i])) << i;
  EXPECT_EQ(chip::sound::fir1(15), 0);
  // 31 is the last index written, so the register ends at 0x19F.
  EXPECT_EQ(reg(ADEC_FIR1_CONTROL), 0x180u | 31u) << "the write bit cleared at the end";
  // Sixteen pairs of data and control word, plus the closing write that drops the write bit.
  EXPECT_EQ(chip::sound::write_count(), 33u);

  chip::sound::clear_writes();
  AdecEngineContext empty = {0, 0x4884, 0, nullptr};
  // The engine is running from here on, so the empty log at the end is due to the refusals and not
  // to a stopped engine. Missing pointers give one error code, a wrong bank or count the other.
  EXPECT_EQ(Adec_SetFir1Coefficients(nullptr, 0, values, 16), kAdecErrorBadState);
  EXPECT_EQ(Adec_SetFir1Coefficients(&empty, 0, values, 16), kAdecErrorBadState);
  EXPECT_EQ(Adec_SetFir1Coefficients(&context, 0, nullptr, 16), kAdecErrorBadState);
  EXPECT_EQ(Adec_SetFir1Coefficients(&context, 2, values, 16), kAdecErrorBadParameter);
  EXPECT_EQ(Adec_SetFir1Coefficients(&context, 0, values, 15), kAdecErrorBadParameter);
  EXPECT_TRUE(logged_writes().empty());
}

TEST_F(AdecStandard, ModeRegisterSetsOfStandards17And18) {
  AdecEngine* e = initialised();
  // Standard 18 loads table F11, which is the starting point for the half-table swaps below.
  stdout_of([&] { ASSERT_EQ(Adec_SetStandard(e, 18), kAdecOk); });
  const int16_t* f11 = Adec_Fir1Coefficients(kAdecFir1F11);
  const int16_t* f6 = Adec_Fir1Coefficients(kAdecFir1F6);
  chip::sound::clear_writes();
  Adec_SelectStd18Mode7();
  // Mode 7 exchanges indices 32 to 63 for those of F6. The lower half must remain from F11, since
  // the swap relies on it and does not load it again.
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(chip::sound::fir1(i), f11[i]) << "the lower half stays " << i;
  for (uint32_t i = 32; i < 64; ++i) EXPECT_EQ(chip::sound::fir1(i), f6[i]) << i;
  std::vector<Write> w = logged_writes();
  // Has to be an ASSERT, because the checks below index the list and step back from its end.
  ASSERT_EQ(w.size(), 1u + 64u + 7u) << "MIXER2, 32 coefficients and their indices, seven registers";
  EXPECT_EQ(w[0], (Write{kAdecMixer2, 0x612528}));
  // clang-format off
  const std::vector<Write> expected7 = {{0x8C24, 0x70A}, {0x8C28, 0x5A},  {0x8C18, 0x5EF671}, {0x8C20, 0x1EF5AE},
                                        {0x8C14, 0x900}, {0x8C6C, 0xEA},  {0x8CD4, 0x2820}};
  // clang-format on
  EXPECT_EQ(std::vector<Write>(w.end() - 7, w.end()), expected7);
  for (const Write& x : w) EXPECT_NE(x.offset, kAdecEngineControl) << "0x8C00 is left alone";

  chip::sound::clear_writes();
  // Goes back the other way: the upper half is F11 again, so the filter as a whole is once more
  // the one the selection loaded.
  Adec_SelectStd18Mode15();
  for (uint32_t i = 32; i < 64; ++i) EXPECT_EQ(chip::sound::fir1(i), f11[i]) << i;
  w = logged_writes();
  // clang-format off
  const std::vector<Write> expected15 = {{0x8C14, 0x7},     {0x8C24, 0x4A},     {0x8C28, 0x4A}, {0x8CDC, 0x10},
                                         {0x8C18, 0x200000}, {0x8C20, 0x1EF0B1}, {0x8C6C, 0x70}, {0x8CD4, 0xA01}};
  // clang-format on
  EXPECT_EQ(std::vector<Write>(w.end() - 8, w.end()), expected15);

  chip::sound::clear_writes();
  // The mode functions take no engine, so this one can be called while standard 18 is still
  // selected.
  Adec_SelectStd17Mode6();
  w = logged_writes();
  // clang-format off
  const std::vector<Write> expected6 = {{0x8C24, 0xA},   {0x8C28, 0x5A},  {0x8C14, 0x900},
                                        {0x8C30, 0x1AA}, {0x8CD4, 0x2820}};
  // clang-format on
  EXPECT_EQ(w[0], (Write{kAdecMixer2, 0x7EDA9E}));
  // Compared with the list's tail, since the register set follows the other writes of the mode
  // change.
  EXPECT_EQ(std::vector<Write>(w.end() - 5, w.end()), expected6);
  Adec_SelectStd17Mode11();
  // For mode 11 the final register values are checked instead of the log, so the order of its
  // writes is not fixed by this test.
  EXPECT_EQ(reg(0x8DA0), 0x104CB05u);
  EXPECT_EQ(reg(0x8CDC), 0x808u);
  for (uint32_t i = 32; i < 64; ++i) EXPECT_EQ(chip::sound::fir1(i), f11[i]) << i;
}

}  // namespace
