// VGA phase detection: the handler of the kernel side's phase-detection
// notifications, the analysis thread of an instance and the analysis.
#include "tvapp/chiplib/capture/vc_phase.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_hki.h"
#include "tvapp/chiplib/capture/vc_regs.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

uint16_t u16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint32_t diff(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Frame statistics of each instance: kept with the instance, so that the
// two units and every process analyse on their own.
VcPhaseStats g_stats[kVcUnits][2];

// Gathers one frame's statistics over the window.
void gather(const uint32_t* frame, uint32_t width, const VcPhaseParams& p, VcPhaseStats* s) {
  *s = {};
  if (p.empty) return;
  uint32_t tap_sum = 0;
  for (uint8_t t : p.taps) tap_sum += t;
  const auto sample = [&](uint32_t j, uint32_t k) { return (frame[j * width + k] >> 16) & 0xFFu; };
  const auto edge = [&](uint32_t j, uint32_t k) {
    uint32_t e = 0;
    for (uint32_t i = 0; i < 7; ++i) e += p.taps[i] * sample(j, k + i - 3);
    return e;
  };
  for (uint32_t j = p.first_line; j <= p.last_line; ++j) {
    for (uint32_t k = p.first_column; k <= p.last_column; ++k) {
      const uint32_t d = diff(edge(j, k), edge(j, k + 1));
      if (d >= p.factor * tap_sum) {
        s->edge_total += d;
        ++s->edge_count;
      }
      const uint32_t r = diff(sample(j, k), sample(j, k + 1));
      if (r >= p.raw_threshold) {
        s->raw_total += r;
        ++s->raw_count;
      }
    }
  }
  if (s->edge_count && tap_sum) s->edge_average = s->edge_total / (s->edge_count * tap_sum);
  if (s->raw_count) s->raw_average = s->raw_total / s->raw_count;
}

// The frame at an offset, when it lies inside the aperture.
const uint32_t* frame_at(const uint8_t* base, uint32_t size, uint32_t offset, uint32_t width, uint32_t height) {
  if (!offset || !base) return nullptr;
  const uint64_t bytes = 4ull * width * height;
  if (offset % 4 || offset > size || bytes > size - offset) return nullptr;
  return reinterpret_cast<const uint32_t*>(base + offset);
}

// The default window of one dimension: the middle tenth to nine tenths up
// to `limit`, else the middle `limit` values.
void default_range(uint32_t n, uint32_t limit, uint32_t* first, uint32_t* last) {
  if (n <= limit) {
    *first = n / 10;
    *last = static_cast<uint32_t>((static_cast<uint64_t>(n) * 15461882271ull) >> 34);
  } else {
    *first = (n - limit) / 2;
    *last = (n + limit) / 2;
  }
}

}  // namespace

VcPhaseParams Vc_PhaseParams(const VcInstance* in, uint32_t width, uint32_t height) {
  VcPhaseParams p{};
  if (in->VgaPhaseConfigSet) {
    const uint8_t* c = in->VgaPhaseConfig;
    p.first_column = u16(c + 0);
    p.last_column = u16(c + 2);
    p.first_line = u16(c + 4);
    p.last_line = u16(c + 6);
    p.min_raw_count = u16(c + 8);
    p.min_edge_count = u16(c + 10);
    p.min_ratio = u16(c + 12);
    p.edge_gap = u16(c + 14);
    p.factor = c[16];
    p.raw_threshold = c[17];
    std::memcpy(p.taps, c + 18, sizeof p.taps);
  } else {
    default_range(width, 1000, &p.first_column, &p.last_column);
    default_range(height, 750, &p.first_line, &p.last_line);
    p.min_raw_count = 4000;
    p.min_edge_count = 200;
    p.min_ratio = 100;
    p.edge_gap = 1000;
    p.factor = 20;
    p.raw_threshold = 20;
    std::memset(p.taps, 1, sizeof p.taps);
  }
  // The edge filter reads three pixels either side and the pixel after:
  // the window stays inside the frame.
  if (p.first_column < 3) p.first_column = 3;
  if (width < 8) {
    p.empty = true;
  } else if (p.last_column > width - 5) {
    p.last_column = width - 5;
  }
  if (height == 0) {
    p.empty = true;
  } else if (p.last_line > height - 1) {
    p.last_line = height - 1;
  }
  if (p.first_column > p.last_column || p.first_line > p.last_line) p.empty = true;
  return p;
}

uint32_t Vc_AnalysePhase(const VcInstance* in, const uint8_t* base, uint32_t size, VcPhaseStats stats[2],
                         uint32_t* chosen) {
  const VcVgaPhaseFrames& f = in->VgaPhaseFrames;
  const VcPhaseParams p = Vc_PhaseParams(in, f.width, f.height);
  const uint32_t* a = frame_at(base, size, f.first_offset, f.width, f.height);
  const uint32_t* b = frame_at(base, size, f.second_offset, f.width, f.height);
  if (a) gather(a, f.width, p, &stats[0]);
  if (b) gather(b, f.width, p, &stats[1]);
  if (!b) return kVcPhaseNoFrame;
  const VcPhaseStats& sa = stats[0];
  const VcPhaseStats& sb = stats[1];
  if (sa.raw_count <= p.min_raw_count || sb.raw_count <= p.min_raw_count || sa.edge_count <= p.min_edge_count ||
      sb.edge_count <= p.min_edge_count) {
    return kVcPhaseTooFlat;
  }
  const uint32_t e = diff(sb.edge_average, sa.edge_average);
  if (1000ull * e > p.edge_gap && 5ull * e >= diff(sb.raw_average, sa.raw_average)) return kVcPhaseEdgesDiffer;
  const double pa = static_cast<double>(sa.raw_total) / sa.raw_count;
  const double pb = static_cast<double>(sb.raw_total) / sb.raw_count;
  const auto t = static_cast<uint32_t>(std::fabs(pa - pb) * 1000.0);
  if (t < p.min_ratio && diff(f.phase, f.second_phase) >= 5) return kVcPhaseTooClose;
  *chosen = pa <= pb ? f.first_offset : f.second_offset;
  return kVcPhaseChosen;
}

namespace {

// One analysis of the instance's frames and its outcome to the kernel side.
void analyse_and_report(VcInstance* in) {
  const uint32_t chip = in->Process && in->Process->frame ? in->Process->frame->chip : 0;
  const auto* base = static_cast<const uint8_t*>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(chip), 1));
  const uint32_t size = VyrCore_GetAperSize(static_cast<int>(chip), 1);
  uint32_t chosen = 0;
  const uint32_t result = Vc_AnalysePhase(in, base, size, g_stats[in->UnitIndex & 1u], &chosen);
  // The kernel side reads the word the payload names while it parses.
  uint32_t value = result == kVcPhaseChosen ? chosen & ~3u : result;
  const uint32_t payload[2] = {result == kVcPhaseChosen ? VC_HKI_VGA_PHASE_RESULT : VC_HKI_VGA_PHASE_FAILURE,
                               static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&value))};
  VcHki_Send(in->Process, in->UnitIndex, VC_HKI_VGA_PHASE_DETECTION, 2, payload);
}

void vga_task(void* arg) {
  auto* in = static_cast<VcInstance*>(arg);
  const uint32_t chip = in->Process && in->Process->frame ? in->Process->frame->chip : 0;
  HWL_RECT rect{};
  VcGetVideoRectangle(chip, in->UnitIndex, &rect);  // the instance's own unit
  in->VgaPhaseFrames.width = rect.width;
  in->VgaPhaseFrames.height = rect.height;
  in->VgaPhaseFrames.format = 0;
  analyse_and_report(in);
  while (in->VgaTaskRun) {
    if (VyrCore_SemLock(in->VgaTaskSem, -1) != 0) {
      std::printf("Failed to lock Sem.\n");
      VyrCore_Sleep(5);
      continue;
    }
    if (!in->VgaTaskRun) break;
    VyrCore_Sleep(20);
    analyse_and_report(in);
  }
  in->VgaTaskRun = 1;  // the stopper's acknowledgement
  in->VgaTaskStopped = 1;
}

// The chip's last close in the process ends a thread that an open handle
// left analysing.
void vga_stop_hook(void* arg) { Vc_StopVgaTask(static_cast<VcInstance*>(arg)); }

void start_or_wake_task(VcInstance* in) {
  if (!in->VgaTaskStopped) {
    VyrCore_SemUnlock(in->VgaTaskSem);
    return;
  }
  // A private semaphore: another process's instance may sit at the same
  // address.
  in->VgaTaskSem = VyrCore_SemCreate(0, 0);
  if (!in->VgaTaskSem) {
    std::printf("VyrCore_SemCreate() failed.\n");
    return;
  }
  // Set before the thread exists, so that a stop that comes at once is
  // seen by the thread's loop.
  in->VgaTaskRun = 1;
  in->VgaTask = VyrCore_TaskCreate(vga_task, in, VYRCORE_PRIO_40);
  if (!in->VgaTask) {
    std::printf("VyrCore_TaskCreate() failed.\n");
    VyrCore_SemDelete(in->VgaTaskSem);
    in->VgaTaskSem = 0;
    return;
  }
  in->VgaTaskStopped = 0;
  Hwl_AddStopHook(in->Process, vga_stop_hook, in);
}

}  // namespace

void Vc_StopVgaTask(VcInstance* in) {
  if (!in || in->VgaTaskStopped) return;
  // The kernel side's last message, the handle's close and the chip's last
  // close may all stop the thread: the one that takes its id stops it.
  const VyrCore_TaskId task = __atomic_exchange_n(&in->VgaTask, nullptr, __ATOMIC_ACQ_REL);
  if (!task) return;
  in->VgaTaskRun = 0;
  VyrCore_SemUnlock(in->VgaTaskSem);
  while (!in->VgaTaskRun) VyrCore_Sleep(80);
  VyrCore_TaskDelete(task);
  VyrCore_SemDelete(in->VgaTaskSem);
  in->VgaTaskStopped = 1;
  in->VgaTaskSem = 0;
  Hwl_RemoveStopHook(in->Process, vga_stop_hook, in);
}

void Vc_vgaCallback(void* instance, uint32_t word, uint32_t* payload) {
  auto* in = static_cast<VcInstance*>(instance);
  if (!payload || !in) return;
  if (!in->VgaCallback || !in->VgaPhaseDetectMode) {
    Hwl_DebugPrint(HWL_VC, 3, "Vc_vgaCallback: Callback not initialized or VgaDetMode not Enabled\n");
    return;
  }
  switch ((word >> 5) & 0x3FFFu) {
    case VC_HKI_VGA_PHASE_ANALYSE:
      in->VgaPhaseFrames.first_offset = payload[0];
      in->VgaPhaseFrames.second_offset = payload[1];
      in->VgaPhaseFrames.phase = static_cast<uint8_t>(payload[2]);
      in->VgaPhaseFrames.second_phase = 0;
      start_or_wake_task(in);
      return;
    case VC_HKI_VGA_PHASE_HELD_BUFFER:
      in->VgaStatus[0] = 0;
      in->VgaStatus[1] = payload[0];
      in->VgaStatus[2] = payload[1];
      break;
    case VC_HKI_VGA_PHASE_DONE:
      Vc_StopVgaTask(in);
      in->VgaStatus[0] = 1;
      in->VgaStatus[1] = payload[0];
      break;
    case VC_HKI_VGA_PHASE_PROGRESS:
      in->VgaStatus[0] = 2;
      in->VgaStatus[1] = payload[0];
      break;
    case VC_HKI_VGA_PHASE_FAILED:
    case VC_HKI_VGA_PHASE_FAILED_2:
    case VC_HKI_VGA_ADJUSTED_ERROR: in->VgaStatus[0] = 3; break;
    default: Hwl_DebugPrint(HWL_VC, 3, "Vc_vgaCallback: Unrecognized Opcode from FW_HKI_MESSAGE\n"); return;
  }
  in->VgaCallback(in->VgaCookie, in->VgaStatus);
}
