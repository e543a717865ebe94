#!/usr/bin/env python3
"""Makes atsc-bars-psip.ts: 10.1's broadcast with a colour-bar picture that has room for a gain.

The picture of atsc-av-psip.ts lies at the panel's limits (100 % bars: every component 0 or 255), so a higher
contrast or colour cannot show on it. This stream carries ffmpeg's SMPTE colour bars instead (75 % bars, a
castellation row, -I, white, +Q and the black pluge): components between the limits, greys and mid-saturated
colours. It is made as atsc-av-psip.ts was: ffmpeg encodes 3 s of MPEG-2 video (720x480 at 29.97 Hz, PID 0x31, the
PCR PID) and AC-3 stereo (a 1 kHz tone, PID 0x34) into a 2.5 Mbit/s transport stream of program 3 (PMT on PID 0x30,
transport stream id 0x1FE1); then the ATSC sections on PID 0x1FFB (MGT, STT and TVCT: channels 10.1 to 10.4) of
atsc-av-psip.ts go in, byte for byte and in their order, at their packet positions there (or the next null packet).

Usage: make_bars_stream.py [SOURCE [OUTPUT]]  (default: atsc-av-psip.ts -> atsc-bars-psip.ts beside this file;
needs ffmpeg on the PATH)
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PSIP_PID = 0x1FFB
NULL_PID = 0x1FFF
PACKET = 188
PACKETS = 5000

FFMPEG = [
    "ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
    "-f", "lavfi", "-i", "smptebars=size=720x480:rate=30000/1001",
    "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000",
    "-t", "3.2", "-map", "0:v", "-map", "1:a", "-fflags", "+bitexact", "-flags:v", "+bitexact",
    "-c:v", "mpeg2video", "-g", "15", "-bf", "0", "-b:v", "1500k", "-maxrate", "1500k", "-bufsize", "1835k",
    "-pix_fmt", "yuv420p", "-c:a", "ac3", "-b:a", "192k", "-ac", "2",
    "-f", "mpegts", "-muxrate", "2500000", "-mpegts_transport_stream_id", "0x1FE1", "-mpegts_service_id", "3",
    "-mpegts_pmt_start_pid", "0x30", "-mpegts_start_pid", "0x31", "-streamid", "0:0x31", "-streamid", "1:0x34",
]


def pid(packet):
    return ((packet[1] & 0x1F) << 8) | packet[2]


def packets(data):
    return [data[i:i + PACKET] for i in range(0, len(data) - PACKET + 1, PACKET)]


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "atsc-av-psip.ts")
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "atsc-bars-psip.ts")
    with open(source, "rb") as f:
        original = packets(f.read())
    with tempfile.TemporaryDirectory() as tmp:
        made = os.path.join(tmp, "bars.ts")
        subprocess.run(FFMPEG + [made], check=True)
        with open(made, "rb") as f:
            stream = packets(f.read())
    if len(stream) < PACKETS:
        sys.exit("ffmpeg made %d packets, fewer than %d" % (len(stream), PACKETS))
    # Cut at the first start of a PES packet from packet PACKETS on (the video's or the audio's).
    cut = len(stream)
    for i in range(PACKETS, len(stream)):
        if pid(stream[i]) in (0x31, 0x34) and stream[i][1] & 0x40:
            cut = i
            break
    stream = stream[:cut]
    at = 0
    for i, p in enumerate(original):
        if pid(p) != PSIP_PID:
            continue
        at = max(at, i)
        while at < len(stream) and pid(stream[at]) != NULL_PID:
            at += 1
        if at >= len(stream):
            sys.exit("no null packet left for the sections")
        stream[at] = p
        at += 1
    with open(output, "wb") as f:
        f.write(b"".join(stream))


if __name__ == "__main__":
    main()
