// The tuning modules' inits, each registering its descriptor with the core,
// in the order DTT_Initialize runs them. The core answers 10
// (" Not Supported Component ( %d) \n") for an id no module registered.
#pragma once

#include <cstdint>

// Module ids (the chip-library component codes; 29 lies beyond them).
inline constexpr int32_t kDttAadcId = 2;
inline constexpr int32_t kDttAprId = 3;
inline constexpr int32_t kDttAdcId = 5;
inline constexpr int32_t kDttAmId = 6;
inline constexpr int32_t kDttAvdcId = 8;
inline constexpr int32_t kDttDispId = 9;
inline constexpr int32_t kDttIcId = 10;
inline constexpr int32_t kDttOvlId = 13;
inline constexpr int32_t kDttVcId = 20;
inline constexpr int32_t kDttFeId = 24;
inline constexpr int32_t kDttOtherId = 29;

void DttDisp_Init();
void DttFe_Init();
void DttOvl_Init();
void DttVc_Init();
void DttIc_Init();
void DttAvdc_Init();
void DttOther_Init();
void DttApr_Init();
void DttAm_Init();
void DttAadc_Init();
void DttAdc_Init();

// Host: the modules' own state forgotten (DTT_HostForget).
void DttOther_HostForget();
void DttApr_HostForget();
void DttIc_HostForget();
void DttVc_HostForget();
void DttOvl_HostForget();
