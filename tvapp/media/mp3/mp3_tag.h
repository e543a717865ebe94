// The tag reader: fills the media manager's record of a music file from its
// ID3v2, ID3v1 and APE tags, its Xing header and its first frames.
#pragma once

#include <cstdint>

#include "tvapp/media/mp3/mp3_track_info.h"
#include "tvapp/media/mp3/mpeg_audio.h"

// The replay gain of the last RGAD frame read (process-wide): the decoder's
// output stage applies the radio adjustment's factor while an apply flag is
// set and a frame was read.
struct Mp3ReplayGain {
  uint32_t peak;
  uint16_t radio;        // name code 3 bits, originator 3, sign 1, adjustment 9 (0.1 dB)
  uint16_t audiophile;   // the same fields
  uint8_t present;       // an RGAD frame was read by the last mp3_GetTag
  uint8_t apply;         // set by an RGAD frame and by the player's initialisation
  uint8_t apply_second;  // cleared by the player's initialisation
  uint32_t factor;       // the radio adjustment's gain, unsigned, 1.0 = 2^23
};
extern Mp3ReplayGain g_mp3_replay_gain;

// round(2^23 x 10^(s / 200)) for an adjustment s of -511 to +511 (0.1 dB).
uint32_t mp3_ReplayGainFactor(int adjustment);

// Reads the tags and the first frames of the file the record names. 1 when
// at least two frame headers were found after the tags, else 0 (also when
// the file cannot be opened). Writes the sample rate of the last frame
// header parsed (0 when none).
int mp3_GetTag(Mp3TrackInfo* info, uint16_t* sample_rate);

// The RGAD frame of the ID3v2 (version 3 or 4) tag at the start of an open
// file, read without touching the tag reader's state: 1 and the record filled
// (present and apply set) when one was found, else 0 and the record cleared.
// The file's position is left where the reading ended.
int mp3_ReadReplayGain(FILE* file, Mp3ReplayGain* gain);

// The tag reader's decoder instance.
MpegAudioContext* mp3_TagContext();

// The bytes searched for a Xing header after the audio start: 3000 when an
// ID3v2 identifier stands there, else 100, and never more than the file
// holds after the audio start less one byte. Signed: 0 or less means no
// search (a file that ends at its audio start gives -1).
int32_t mp3_XingSearchWindow(bool id3_identifier, uint32_t file_size, uint32_t audio_start);
