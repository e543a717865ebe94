// Factory test patterns drawn straight into the video-capture buffers that
// the display shows (the capture paused while a pattern stands), the moving
// box, and the run-in colour cycle through image correction's picture mute.
#pragma once

#include <cstdint>

// One capture buffer as the generator draws into it: 32-bit pixels stored
// blue, green, red, alpha.
struct PatternBuffer {
  uint32_t size;    // height x stride
  uint32_t stride;  // bytes per line
  uint32_t bpp;     // always 32
  uint32_t width;   // the drawn picture, the signal's size clipped to the buffer
  uint32_t height;
  uint8_t* address;  // aperture 1 of chip 0 plus the buffer's offset
};

inline constexpr uint32_t kBcmPatternMaxBuffers = 10;

// Colours as 0xAARRGGBB words.
inline constexpr uint32_t bcm_pg_Rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

// Pattern 255 only stops the moving box, 0 releases the buffers and
// resumes the capture, any other value draws (a number without a pattern
// initialises and draws nothing). 0, or the last chip-library failure.
int32_t bcm_factory_PatternGenerate(int32_t pattern);

// Drawing primitives, inclusive corners; pixels outside the buffer's
// picture are dropped.
void bcm_pg_PutPixel(const PatternBuffer* b, int32_t x, int32_t y, uint32_t colour);
void bcm_pg_DrawLine(const PatternBuffer* b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
void bcm_pg_DrawRect(const PatternBuffer* b, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour);
void bcm_pg_FillRect(const PatternBuffer* b, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour);
void bcm_pg_FillBuffer(const PatternBuffer* b, uint32_t colour);

void bcm_pg_StartMovingBox();
void bcm_pg_StopMovingBox();
bool bcm_pg_MovingBoxRuns();

// The generator's buffers (count and descriptors) and the crosshair.
uint32_t bcm_pg_GetBuffers(const PatternBuffer** buffers);
void bcm_pg_GetCrosshair(int32_t* x, int32_t* y);
// Host: stops the box, closes the capture handle and forgets the state.
void bcm_patterns_HostForget();

// Thread body of the run-in colour cycle (bcm_runin_Start starts it).
void* bcm_runin_task(void* arg);
