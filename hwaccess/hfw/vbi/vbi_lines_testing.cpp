/*
 * Renders VBI test signals with libzvbi and slices them back with the same library. A service is
 * mapped to its zvbi id, line number and scanning system, and sampling() turns these into the
 * parameters that rendering and decoding share; the image is two fields, one after the other.
 * render and zvbi_slice work on a single line, render_field and zvbi_decode_field on a whole field
 * whose second half stays blank. Each decoder lives within one call, so nothing is kept between
 * calls.
 */
#include "hwaccess/hfw/vbi/vbi_lines_testing.h"

#include <libzvbi.h>

#include <cstring>

namespace vbitest {
namespace {

// The ids are zvbi's bit flags, so zvbi_decode_field can OR several into one request.
unsigned int id_of(Service s) {
  switch (s) {
    case Service::kCaption525: return VBI_SLICED_CAPTION_525_F1;
    case Service::kXds525: return VBI_SLICED_CAPTION_525_F2;
    case Service::kTeletextB: return VBI_SLICED_TELETEXT_B;
    case Service::kVps: return VBI_SLICED_VPS;
    case Service::kWss625: return VBI_SLICED_WSS_625;
  }
  return 0;
}

uint32_t line_of(Service s) {
  switch (s) {
    case Service::kCaption525: return 21;
    case Service::kXds525: return 284;
    case Service::kTeletextB: return 7;
    case Service::kVps: return 16;
    case Service::kWss625: return 23;
  }
  return 0;
}

int scanning_of(Service s) { return s == Service::kCaption525 || s == Service::kXds525 ? 525 : 625; }

// The first field's line of a service (the second field's for XDS).
int field_line(Service s) { return s == Service::kXds525 ? 21 : static_cast<int>(line_of(s)); }

// Sampling of `lines` lines from `first` in each field.
vbi_sampling_par sampling(int scanning, int first, int lines, int offset, int rate = 27000000) {
  vbi_sampling_par sp;
  std::memset(&sp, 0, sizeof sp);
  sp.scanning = scanning;
  sp.sampling_format = VBI_PIXFMT_YUV420;
  sp.sampling_rate = rate;
  // Only luma is sampled, one byte each, so bytes and samples per line are the same number.
  sp.bytes_per_line = kSamplesPerLine;
  sp.offset = offset;
  sp.start[0] = first;
  sp.count[0] = lines;
  // The same line in the second field: 21 + 263 = 284, the XDS line, or 23 + 313 = 336 in 625-line
  // scanning.
  sp.start[1] = first + (scanning == 625 ? 313 : 263);
  sp.count[1] = lines;
  sp.interlaced = 0;
  sp.synchronous = 1;
  return sp;
}

// The caller must destroy *rd. Services are added last because zvbi checks them against the
// sampling parameters already set.
void decoder_for(const vbi_sampling_par& sp, unsigned int services, vbi_raw_decoder* rd) {
  vbi_raw_decoder_init(rd);
  rd->scanning = sp.scanning;
  rd->sampling_format = sp.sampling_format;
  rd->sampling_rate = sp.sampling_rate;
  rd->bytes_per_line = sp.bytes_per_line;
  rd->offset = sp.offset;
  rd->start[0] = sp.start[0];
  rd->start[1] = sp.start[1];
  rd->count[0] = sp.count[0];
  rd->count[1] = sp.count[1];
  rd->interlaced = sp.interlaced;
  rd->synchronous = sp.synchronous;
  vbi_raw_decoder_add_services(rd, services, 0);
}

}  // namespace

uint32_t bytes_of(Service s) {
  switch (s) {
    case Service::kCaption525:
    case Service::kXds525: return 2;
    case Service::kTeletextB: return 42;
    case Service::kVps: return 13;
    case Service::kWss625: return 2;
  }
  return 0;
}

bool render(Service service, const uint8_t* data, int offset, Line* line, int blank, int white, int rate) {
  const vbi_sampling_par sp = sampling(scanning_of(service), field_line(service), 1, offset, rate);
  vbi_sliced s;
  std::memset(&s, 0, sizeof s);
  s.id = id_of(service);
  s.line = line_of(service);
  std::memcpy(s.data, data, bytes_of(service));
  std::vector<uint8_t> raw(2 * kSamplesPerLine);
  // A refusal returns before *line is touched.
  if (!vbi_raw_vbi_image(raw.data(), raw.size(), &sp, blank, white, 0, &s, 1)) return false;
  line->service = service;
  line->number = line_of(service);
  line->offset = offset;
  // The image holds one line per field, so the XDS line is the second 1800 bytes.
  const auto at = raw.begin() + (service == Service::kXds525 ? kSamplesPerLine : 0);
  line->samples.assign(at, at + kSamplesPerLine);
  return true;
}

// Decodes at the default 27 MHz, since a Line does not record its rate. The samples must number at
// least kSamplesPerLine.
std::vector<uint8_t> zvbi_slice(const Line& line) {
  const vbi_sampling_par sp = sampling(scanning_of(line.service), field_line(line.service), 1, line.offset);
  vbi_raw_decoder rd;
  decoder_for(sp, id_of(line.service), &rd);
  // The field not in use is filled with the line's first sample, a flat level that carries no
  // signal.
  std::vector<uint8_t> raw(2 * kSamplesPerLine, line.samples.empty() ? 0 : line.samples[0]);
  std::memcpy(raw.data() + (line.service == Service::kXds525 ? kSamplesPerLine : 0), line.samples.data(),
              kSamplesPerLine);
  vbi_sliced out[4];
  std::memset(out, 0, sizeof out);
  const int n = vbi_raw_decode(&rd, raw.data(), out);
  vbi_raw_decoder_destroy(&rd);
  for (int i = 0; i < n; ++i) {
    // The number check keeps a slice from the other field out of the answer.
    if (out[i].line == line.number) return std::vector<uint8_t>(out[i].data, out[i].data + bytes_of(line.service));
  }
  return {};
}

// The first sample is taken as the blank level: 16, 16, 16, 20 gives 3. A flat or empty line gives
// -1.
int signal_start(const Line& line) {
  for (size_t i = 1; i < line.samples.size(); ++i) {
    if (line.samples[i] != line.samples[0]) return static_cast<int>(i);
  }
  return -1;
}

// Line i carries services[i] and data[i], so data needs an entry per service, each with at least
// bytes_of() bytes. *field is filled in even when zvbi refuses.
bool render_field(int scanning, int first, int offset, const std::vector<Service>& services,
                  const std::vector<std::vector<uint8_t>>& data, Field* field) {
  const int lines = static_cast<int>(services.size());
  const vbi_sampling_par sp = sampling(scanning, first, lines, offset);
  std::vector<vbi_sliced> sliced(services.size());
  for (int i = 0; i < lines; ++i) {
    std::memset(&sliced[i], 0, sizeof sliced[i]);
    sliced[i].id = id_of(services[i]);
    sliced[i].line = static_cast<unsigned int>(first + i);
    std::memcpy(sliced[i].data, data[i].data(), bytes_of(services[i]));
  }
  field->scanning = scanning;
  field->first = first;
  field->offset = offset;
  field->services = services;
  field->image.assign(static_cast<size_t>(2 * lines * kSamplesPerLine), 0);
  return vbi_raw_vbi_image(field->image.data(), field->image.size(), &sp, kBlank, kWhite, 0, sliced.data(),
                           static_cast<unsigned int>(lines));
}

int zvbi_decode_field(const Field& field, int repeat) {
  const int lines = static_cast<int>(field.services.size());
  const vbi_sampling_par sp = sampling(field.scanning, field.first, lines, field.offset);
  unsigned int services = 0;
  for (Service s : field.services) services |= id_of(s);
  for (Service s : field.also) services |= id_of(s);
  vbi_raw_decoder rd;
  decoder_for(sp, services, &rd);
  // Room for a slice from each line of both fields.
  std::vector<vbi_sliced> out(static_cast<size_t>(2 * lines));
  std::vector<uint8_t> raw(field.image);
  int n = 0;
  // One decoder serves all the passes, so its setup stays outside the loop. A repeat of 0 decodes
  // nothing and returns 0.
  for (int r = 0; r < repeat; ++r) n = vbi_raw_decode(&rd, raw.data(), out.data());
  vbi_raw_decoder_destroy(&rd);
  return n;
}

}  // namespace vbitest
