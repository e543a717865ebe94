// The MP3 player's file input for a decoder instance: the word reads the
// decoder asks for, and the seek past a leading tag. The tag reader uses
// both; the player reuses them for playback.
#pragma once

#include "tvapp/media/mp3/mpeg_audio.h"

// Reads up to the context's requested number of 32-bit words from its file
// into its input buffer, converted from big-endian; stores and answers the
// count of words read (0 at the end of the file or without a file). A file
// that ends inside a word gives that word too, padded with zero bytes; the
// context's last_word_bytes says how many of its bytes are the file's.
int mp3_ReadInput(MpegAudioContext* ctx);

// Positions the context's file at 0, or after the tag the last mp3_GetTag
// found at the file's start (an ID3v2 tag: its size + 10; an APE tag: its
// size + 32). 0, or 14 when there is no file.
int mp3_SeekAudioStart(MpegAudioContext* ctx);
