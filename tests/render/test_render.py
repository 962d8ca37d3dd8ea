#!/usr/bin/env python3
"""Runs korvel-render as a user would: its error cases and a round trip through the processor."""
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

RENDER = os.environ["KORVEL_RENDER"]
# Default settings colour a mid-band sine by the stages' make-up gains.
DEFAULT_GAIN_DB = float(os.environ.get("KORVEL_DEFAULT_GAIN_DB", "0"))
RATE = 48000


def write_sine(path, seconds=1.0, freq=1000.0, amp=0.25, channels=2):
    n = int(RATE * seconds)
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        frames = bytearray()
        for i in range(n):
            v = int(amp * 32767 * math.sin(2 * math.pi * freq * i / RATE))
            frames += struct.pack("<" + "h" * channels, *([v] * channels))
        w.writeframes(bytes(frames))
    return n


def read_float_wav(path):
    """Returns (channels, rate, per-channel samples) of a 32-bit float WAV."""
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    pos, channels, rate, samples = 12, 0, 0, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            _, channels, rate = struct.unpack("<HHI", body[:8])
        elif cid == b"data":
            values = struct.unpack("<%df" % (len(body) // 4), body)
            samples = [values[c::channels] for c in range(channels)]
        pos += 8 + size + (size & 1)
    return channels, rate, samples


class RenderTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.input = os.path.join(self.dir.name, "in.wav")
        self.frames = write_sine(self.input)

    def tearDown(self):
        self.dir.cleanup()

    def render(self, *args):
        return subprocess.run([RENDER, *args], capture_output=True, text=True, timeout=120)

    def out(self, name="out.wav"):
        return os.path.join(self.dir.name, name)

    def test_errors_give_one_line_and_nonzero_exit(self):
        cases = [
            ([os.path.join(self.dir.name, "missing.wav"), self.out()], "input not found"),
            ([self.input, self.out(), "--set", "l_nothing=1"], "unknown parameter ID"),
            ([self.input, self.out(), "--set", "l_lf_boost=11"], "out of range"),
            ([self.input, self.out(), "--set", "l_lf_boost=loud"], "not a number"),
            ([self.input, self.out(), "--set", "l_fet_input=+3"], "out of range"),
            ([self.input, self.out(), "--set", "l_low_cut=60 Hz"], "unknown choice"),
            ([self.input, self.input], "refusing to overwrite"),
            ([self.input, os.path.join(self.dir.name, ".", "in.wav")], "refusing to overwrite"),
            ([self.input, self.out(), "--block", "0"], "--block"),
            ([self.input], "usage"),
        ]
        before = open(self.input, "rb").read()
        for args, message in cases:
            with self.subTest(args=args):
                r = self.render(*args)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(message, r.stderr)
                self.assertEqual(len(r.stderr.strip().splitlines()), 1)
                self.assertFalse(os.path.exists(self.out()))
        self.assertEqual(open(self.input, "rb").read(), before)

    def test_unreadable_input(self):
        bad = os.path.join(self.dir.name, "bad.wav")
        open(bad, "wb").write(b"not audio at all")
        r = self.render(bad, self.out())
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("cannot read input", r.stderr)

    def test_round_trip_defaults(self):
        r = self.render(self.input, self.out(), "--block", "300")
        self.assertEqual(r.returncode, 0, r.stderr)
        latency = int(re.search(r"latency: (\d+) samples", r.stdout).group(1))
        self.assertIn("peak in:", r.stdout)
        self.assertIn("peak out:", r.stdout)
        channels, rate, samples = read_float_wav(self.out())
        self.assertEqual((channels, rate), (2, RATE))
        self.assertEqual(len(samples[0]), self.frames)
        self.assertTrue(all(v == 0.0 for v in samples[0][:latency]) or latency == 0)
        steady = samples[0][RATE // 2:]
        rms = math.sqrt(sum(v * v for v in steady) / len(steady))
        gain_db = 20 * math.log10(rms / (0.25 / math.sqrt(2)))
        self.assertAlmostEqual(gain_db, DEFAULT_GAIN_DB, delta=0.05)

    def test_bypass_is_the_input_delayed_by_the_latency(self):
        r = self.render(self.input, self.out(), "--set", "bypass=On", "--set", "mode=Mid/Side")
        self.assertEqual(r.returncode, 0, r.stderr)
        latency = int(re.search(r"latency: (\d+) samples", r.stdout).group(1))
        _, _, samples = read_float_wav(self.out())
        with wave.open(self.input) as w:
            raw = struct.unpack("<%dh" % (self.frames * 2), w.readframes(self.frames))
        source = [v / 32768.0 for v in raw[0::2]]
        for i in range(latency, self.frames, 97):
            self.assertAlmostEqual(samples[0][i], source[i - latency], places=6)

    def test_saved_state_renders_like_the_settings_it_holds(self):
        state = os.path.join(self.dir.name, "warm.state")
        settings = ["--set", "l_lf_boost=6", "--set", "out_db=-6", "--set", "l_hf_freq=3 kHz"]
        r = self.render(self.input, self.out("set.wav"), *settings, "--save-state", state)
        self.assertEqual(r.returncode, 0, r.stderr)
        blob = open(state, "rb").read()
        self.assertEqual(struct.unpack("<II", blob[:8]), (0x21324356, len(blob) - 9))
        self.assertIn(b'<KorvelEQ', blob)
        self.assertIn(b'id="out_db" value="-6', blob)

        r = self.render(self.input, self.out("loaded.wav"), "--state", state)
        self.assertEqual(r.returncode, 0, r.stderr)
        r = self.render(self.input, self.out("default.wav"))
        self.assertEqual(r.returncode, 0, r.stderr)
        with_settings = read_float_wav(self.out("set.wav"))[2]
        self.assertEqual(read_float_wav(self.out("loaded.wav"))[2], with_settings)
        self.assertNotEqual(read_float_wav(self.out("default.wav"))[2], with_settings)

        # --set applies on top of the loaded state.
        r = self.render(self.input, self.out("over.wav"), "--state", state, "--set", "out_db=0",
                        "--save-state", state)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b'id="out_db" value="0', open(state, "rb").read())
        self.assertIn(b'id="l_lf_boost" value="6', open(state, "rb").read())

    def test_state_errors(self):
        garbage = os.path.join(self.dir.name, "garbage.state")
        open(garbage, "wb").write(b"\x56\x43\x32\x21" + b"\xff" * 40)
        cases = [
            (["--state", os.path.join(self.dir.name, "missing.state")], "state file not found"),
            (["--state", self.dir.name], "state file not found"),
            (["--state", garbage], "not a saved KORVEL state"),
            (["--state", self.input], "not a saved KORVEL state"),
            (["--save-state", self.input], "refusing to overwrite"),
            (["--save-state", self.out()], "refusing to overwrite"),
            (["--state"], "--state needs a value"),
        ]
        before = open(self.input, "rb").read()
        for extra, message in cases:
            with self.subTest(extra=extra):
                r = self.render(self.input, self.out(), *extra)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(message, r.stderr)
                self.assertEqual(len(r.stderr.strip().splitlines()), 1)
                self.assertFalse(os.path.exists(self.out()))
        self.assertEqual(open(self.input, "rb").read(), before)

        r = self.render(self.input, self.out(), "--save-state", os.path.join(self.dir.name, "no", "dir.state"))
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("cannot write state", r.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
