// The set's speakers on the host board: what the speakers' I2S output (the
// audio block's I2S serializer 1, on port A) plays goes into the board's
// host/speakers.wav, a WAVE file of 16-bit stereo PCM at the output's rate,
// from the moment the output first runs after power-on: what its frames
// were as sent (zeros while muted), with silence where its FIFO had
// nothing to give, so that sample n of the file sounded n / rate seconds
// after the output started. A change of the output's rate starts the file
// afresh at the new rate; what it held is kept as host/speakers-1.wav (then
// -2, -3, ... in the order of the changes), so that a listener hears every
// rate the output ran at. The file is written from whichever process moves
// the board clock; its header counts every byte written so far. It grows
// past 2 GiB (64-bit offsets) up to the 4 GiB a WAVE file holds, where the
// recording stops with one line on the standard error.
#pragma once

#include <string>

namespace board {

// 0: the board starts even when the file cannot be made (a /host out of
// the root, a full disk), which is said on the standard error and leaves
// the speakers unrecorded.
int speakers_power_on();
void speakers_power_off();
// The host path of the file; empty while the speakers are not recorded.
std::string speakers_file();

}  // namespace board
