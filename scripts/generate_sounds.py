#!/usr/bin/env python3
"""Writes the program's sound effects as short 16-bit mono WAV files.

Run once when a sound changes; the program plays the committed files and never makes them itself.

    python3 scripts/generate_sounds.py data/sounds
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050


def tones(notes, volume=0.35):
    """Each note is (frequency in Hz, seconds); every note fades out so that no click is heard."""
    frames = bytearray()
    for frequency, seconds in notes:
        count = int(RATE * seconds)
        for i in range(count):
            fade = 1.0 - i / count
            value = volume * fade * math.sin(2 * math.pi * frequency * i / RATE)
            frames += struct.pack("<h", int(value * 32767))
    return bytes(frames)


SOUNDS = {
    # The preferences were reset: one falling pair.
    "sndResetPreferences.wav": [(660, 0.12), (440, 0.2)],
    # A newer version is available: a rising pair.
    "sndNewVersion.wav": [(523, 0.12), (784, 0.2)],
    # A publish run finished: a rising triad.
    "sndComplete.wav": [(523, 0.1), (659, 0.1), (784, 0.22)],
}


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "data/sounds")
    folder.mkdir(parents=True, exist_ok=True)
    for name, notes in SOUNDS.items():
        with wave.open(str(folder / name), "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(tones(notes))


if __name__ == "__main__":
    main()
