#!/usr/bin/env python3
"""Writes Tarnwick's bundled new-mail sound: a short two-tone bell, 16-bit mono WAV.

Run again only when the sound changes: python3 make_ding.py ../sounds/ding.wav
"""
import math
import struct
import sys
import wave

RATE = 22050
LENGTH = 0.7  # seconds


def sample(t):
    # Two bell partials, the second entering 90 ms later, each dying away.
    tone = 0.0
    for start, freq in ((0.0, 1318.5), (0.09, 1046.5)):
        if t >= start:
            u = t - start
            envelope = math.exp(-u * 6.0) * min(1.0, u * 400.0)
            tone += envelope * (math.sin(2 * math.pi * freq * u) + 0.25 * math.sin(2 * math.pi * 2.76 * freq * u))
    return 0.35 * tone


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "ding.wav"
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        frames = bytearray()
        for i in range(int(RATE * LENGTH)):
            value = max(-1.0, min(1.0, sample(i / RATE)))
            frames += struct.pack("<h", int(value * 32767))
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
