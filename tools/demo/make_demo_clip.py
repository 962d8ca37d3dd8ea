#!/usr/bin/env python3
"""Writes the demo clip: four seconds of synthetic drums, bass and a tone (stereo, 48 kHz, 16 bit)."""
import math
import random
import struct
import sys
import wave

RATE = 48000
SECONDS = 4.0
BPM = 120.0


def render():
    n = int(RATE * SECONDS)
    left = [0.0] * n
    right = [0.0] * n
    beat = 60.0 / BPM
    rng = random.Random(7)

    def add(start, samples, pan):
        gl, gr = math.cos(pan * math.pi / 2), math.sin(pan * math.pi / 2)
        for i, v in enumerate(samples):
            j = start + i
            if j >= n:
                break
            left[j] += v * gl
            right[j] += v * gr

    def kick():
        out, phase = [], 0.0
        for i in range(int(0.35 * RATE)):
            t = i / RATE
            phase += 2 * math.pi * (45 + 110 * math.exp(-t * 30)) / RATE
            out.append(0.9 * math.sin(phase) * math.exp(-t * 9))
        return out

    def snare():
        return [0.45 * (rng.uniform(-1, 1) + 0.6 * math.sin(2 * math.pi * 190 * i / RATE)) * math.exp(-i / RATE * 22)
                for i in range(int(0.2 * RATE))]

    def hat():
        prev, out = 0.0, []
        for i in range(int(0.05 * RATE)):
            x = rng.uniform(-1, 1)
            out.append(0.18 * (x - prev) * math.exp(-i / RATE * 80))
            prev = x
        return out

    def bass(freq, length):
        out, phase = [], 0.0
        for i in range(int(length * RATE)):
            t = i / RATE
            phase = (phase + freq / RATE) % 1.0
            saw = 2 * phase - 1
            out.append(0.32 * (0.6 * saw + 0.4 * math.sin(2 * math.pi * phase)) * min(1, t * 200) * math.exp(-t * 2.5))
        return out

    def tone(freq, length):
        return [0.16 * math.sin(2 * math.pi * freq * i / RATE) * math.sin(math.pi * i / (length * RATE))
                for i in range(int(length * RATE))]

    steps = int(SECONDS / beat * 2)
    bass_notes = [55.0, 55.0, 65.41, 49.0]
    lead_notes = [440.0, 523.25, 659.25, 587.33]
    for s in range(steps):
        start = int(s * beat / 2 * RATE)
        if s % 4 == 0:
            add(start, kick(), 0.5)
        if s % 4 == 2:
            add(start, snare(), 0.45)
        add(start, hat(), 0.7)
        add(start, bass(bass_notes[(s // 4) % 4], beat / 2), 0.5)
        if s % 2 == 0:
            add(start, tone(lead_notes[(s // 2) % 4], beat), 0.3)
    return left, right


def main(path):
    left, right = render()
    peak = max(max(abs(v) for v in left), max(abs(v) for v in right))
    scale = 0.7 / peak
    frames = bytearray()
    for l, r in zip(left, right):
        frames += struct.pack("<hh", int(l * scale * 32767), int(r * scale * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "demo-clip.wav")
