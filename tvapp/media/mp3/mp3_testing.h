// What the MP3 pipeline's tests share: whole-file decoding through the
// decoder's own call cycle, reference files, accuracy measures, the data
// folder, and scratch folders and tool runs for generated files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tvapp/media/mp3/mpeg_audio.h"

namespace mp3test {

// testdata/mpeg-audio of the tree.
std::string vectors_dir();
std::string tables_dir();
std::string vector_path(const std::string& name);  // vectors_dir() + "/" + name

struct Unit {
  int channels;
  int samples;  // per channel
};

struct Decoded {
  std::vector<int32_t> q31[2];  // per channel; a mono unit is copied into channel 1
  std::vector<int16_t> pcm;     // the interleaved 16-bit output, two channels
  std::vector<Unit> units;
  std::vector<uint32_t> frame_starts;  // file offset of each decoded frame
  std::vector<size_t> frame_units;     // index of each decoded frame's first unit
  int8_t end_code = 0;
  uint32_t frames = 0;
  uint32_t search_bytes = 0;  // bytes the frame search skipped
  bool ok = false;            // the file opened and decoding ended by itself
};

std::unique_ptr<MpegAudioContext> new_context();

// Runs f (a player entry, or a call reaching one, that may sleep on the
// board clock) on a thread of its own while the manual clock moves on in
// 1 ms steps, until it returns (at most 200 s of board time). Each step
// waits until every other thread of the process that is ready to run has
// run since the step before (within the wait bound of wall time), so that
// a thread f starts or wakes runs before the clock passes f's wait for it.
void call_on_stepped_clock(const std::function<void()>& f);

// Decodes a whole file (or up to max_units units).
Decoded decode_file(const std::string& path, size_t max_units = SIZE_MAX);
// The same over bytes in memory (written to a scratch file first).
Decoded decode_bytes(const std::vector<uint8_t>& bytes);

// Bit fields of a byte stream, most significant bit first.
void set_bits(std::vector<uint8_t>& bytes, size_t bit_pos, int n, uint32_t value);
uint32_t get_bits(const std::vector<uint8_t>& bytes, size_t bit_pos, int n);

// Q31 samples of units [from, to) of one channel, and whether a unit's
// 16-bit output is all zero.
std::vector<int32_t> unit_range(const Decoded& d, int channel, size_t from, size_t to);
bool silent(const Decoded& d, size_t unit);

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<int16_t> read_pcm16(const std::string& path);
std::vector<float> read_f32(const std::string& path);

// A Q31 sample rounded to 16 bits.
int16_t round16(int32_t q31);

struct Accuracy {
  size_t count = 0;
  double rms = 0;  // in 16-bit steps
  double max = 0;  // in 16-bit steps
};
// Differences (ours - reference) in 16-bit steps over the shorter length.
Accuracy compare(const std::vector<double>& ours, const std::vector<double>& reference);

// A scratch folder removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// One song of every kind the player plays, each a file on its own: Layer
// III at the nine rates of MPEG-1, MPEG-2 and MPEG-2.5 (lame; stereo of a
// constant bit rate without a tag, mono of a varying bit rate with its
// Xing and LAME header), Layer II at the six rates of MPEG-1 and MPEG-2
// (twolame, and two from ffmpeg), and Layer I from three of the
// conformance streams. Each is about 0.7 s long.
struct SongKind {
  std::string name;     // the file's name (".mp3", whatever its layer)
  std::string command;  // run in the folder make_songs fills
  uint32_t rate;        // Hz
  int channels;
};
std::vector<SongKind> every_kind();
// Makes the songs (and the sox sources they are encoded from) in `folder`;
// false when a tool failed.
bool make_songs(const std::string& folder, const std::vector<SongKind>& songs);
// A WAVE file of 16-bit PCM as interleaved stereo (a mono file's samples
// in both channels), and its rate; empty when it cannot be read.
std::vector<int16_t> read_wav_stereo(const std::string& path, uint32_t* rate);
// mpg123's decode of a file (mpg123 -w) as interleaved stereo, and its rate.
std::vector<int16_t> mpg123_decode(const std::string& path, uint32_t* rate);

// Runs a shell command; true when it ends with status 0.
bool run(const std::string& command);
// Runs a shell command and answers its standard output.
std::string output_of(const std::string& command);

}  // namespace mp3test
