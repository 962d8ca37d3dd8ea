#!/usr/bin/env python3
"""Runs korvel-render as a user would: files in and out, alignment and tail, batches, its texts,
its error cases and round trips through the processor."""
import math
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

RENDER = os.environ["KORVEL_RENDER"]
# Default settings colour a mid-band sine by the stages' make-up gains.
DEFAULT_GAIN_DB = float(os.environ.get("KORVEL_DEFAULT_GAIN_DB", "0"))
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RATE = 48000
QUIET = 10 ** (-120 / 20)  # the tail's end level
QUIET_FRAMES = RATE // 10  # ... held for 100 ms
BYPASS = ["--set", "bypass=On"]  # the input as it is, sample for sample


# --- Files written and read by hand ------------------------------------------------------------

def sine(seconds=1.0, freq=1000.0, amp=0.25):
    return [amp * math.sin(2 * math.pi * freq * i / RATE) for i in range(int(RATE * seconds))]


def info_chunk(info):
    body = b"INFO"
    for tag, text in info.items():
        data = text.encode() + b"\0"
        body += tag.encode() + struct.pack("<I", len(data)) + data + b"\0" * (len(data) & 1)
    return b"LIST" + struct.pack("<I", len(body)) + body


def write_wav(path, channels, bits="32f", rate=RATE, info=None):
    """Writes per-channel samples (full scale 1.0) as a 16-, 24-bit or float WAV."""
    frames = len(channels[0])
    values = [channels[c][i] for i in range(frames) for c in range(len(channels))]
    if bits == "32f":
        tag, width, data = 3, 4, struct.pack("<%df" % len(values), *values)
    elif bits == "16":
        tag, width = 1, 2
        data = struct.pack("<%dh" % len(values), *[max(-32768, min(32767, round(v * 32768))) for v in values])
    else:
        tag, width = 1, 3
        data = b"".join(struct.pack("<i", max(-2 ** 23, min(2 ** 23 - 1, round(v * 2 ** 23))))[:3] for v in values)
    block = width * len(channels)
    fmt = struct.pack("<HHIIHH", tag, len(channels), rate, rate * block, block, width * 8)
    chunks = b"fmt " + struct.pack("<I", 16) + fmt + (info_chunk(info) if info else b"")
    chunks += b"data" + struct.pack("<I", len(data)) + data + b"\0" * (len(data) & 1)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)
    return frames


def extended80(value):
    exponent = int(math.floor(math.log2(value)))
    return struct.pack(">HQ", 16383 + exponent, int(value * 2 ** (63 - exponent)))


def write_aiff(path, channels, rate=RATE):
    """Writes a 16-bit AIFF."""
    frames = len(channels[0])
    values = [max(-32768, min(32767, round(channels[c][i] * 32768))) for i in range(frames) for c in range(len(channels))]
    data = struct.pack(">%dh" % len(values), *values)
    comm = struct.pack(">hIh", len(channels), frames, 16) + extended80(rate)
    body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm
    body += b"SSND" + struct.pack(">III", len(data) + 8, 0, 0) + data
    with open(path, "wb") as f:
        f.write(b"FORM" + struct.pack(">I", len(body)) + body)


def write_au(path, channels, rate=RATE):
    """Writes a 16-bit Sun/NeXT file, a container the renderer reads but does not write."""
    frames = len(channels[0])
    values = [round(channels[c][i] * 32767) for i in range(frames) for c in range(len(channels))]
    data = struct.pack(">%dh" % len(values), *values)
    with open(path, "wb") as f:
        f.write(b".snd" + struct.pack(">IIIII", 24, len(data), 3, rate, len(channels)) + data)


class Wav:
    def __init__(self, path):
        data = open(path, "rb").read()
        assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", path
        self.info, pos = {}, 12
        while pos + 8 <= len(data):
            cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
            body = data[pos + 8:pos + 8 + size]
            if cid == b"fmt ":
                tag, self.channels, self.rate, _, _, width = struct.unpack("<HHIIHH", body[:16])
                if tag == 0xFFFE:
                    tag = struct.unpack("<H", body[24:26])[0]
                self.bits = "32f" if tag == 3 else str(width)
            elif cid == b"LIST" and body[:4] == b"INFO":
                at = 4
                while at + 8 <= len(body):
                    tag_id, n = body[at:at + 4].decode(), struct.unpack("<I", body[at + 4:at + 8])[0]
                    self.info[tag_id] = body[at + 8:at + 8 + n].rstrip(b"\0").decode()
                    at += 8 + n + (n & 1)
            elif cid == b"data":
                raw = body
            pos += 8 + size + (size & 1)
        if self.bits == "32f":
            values = struct.unpack("<%df" % (len(raw) // 4), raw)
            self.ints = None
        elif self.bits == "16":
            self.ints = struct.unpack("<%dh" % (len(raw) // 2), raw)
            values = [v / 32768 for v in self.ints]
        else:
            self.ints = [int.from_bytes(raw[i:i + 3], "little", signed=True) for i in range(0, len(raw), 3)]
            values = [v / 2 ** 23 for v in self.ints]
        self.samples = [list(values[c::self.channels]) for c in range(self.channels)]
        if self.ints is not None:
            self.ints = [list(self.ints[c::self.channels]) for c in range(self.channels)]
        self.frames = len(self.samples[0])


def container_of(path):
    head = open(path, "rb").read(12)
    if head[:4] == b"RIFF" and head[8:12] == b"WAVE":
        return "wav"
    if head[:4] == b"FORM" and head[8:12] in (b"AIFF", b"AIFC"):
        return "aiff"
    return {b"fLaC": "flac", b"OggS": "ogg"}.get(head[:4], "unknown")


def stored_bits(path):
    """The sample format a WAV, AIFF or FLAC file states in its header."""
    data = open(path, "rb").read()
    kind = container_of(path)
    if kind == "wav":
        return Wav(path).bits
    if kind == "aiff":
        at = data.index(b"COMM")
        width = struct.unpack(">h", data[at + 14:at + 16])[0]
        compression = data[at + 26:at + 30] if data[8:12] == b"AIFC" else b"NONE"
        return "32f" if compression.lower() == b"fl32" else str(width)
    if kind == "flac":
        info = int.from_bytes(data[8 + 10:8 + 18], "big")  # STREAMINFO: rate, channels, bits, length
        return str(((info >> 36) & 0x1F) + 1)
    return None


def peak_index(samples):
    return max(range(len(samples)), key=lambda i: abs(samples[i]))


def rms(values):
    return math.sqrt(sum(v * v for v in values) / len(values))


class RenderCase(unittest.TestCase):
    """A temporary folder, a home of its own (so the user's real presets never reach the menu)
    and the tool."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.home = self.path("home")
        os.makedirs(self.home)

    def tearDown(self):
        self.dir.cleanup()

    def path(self, *names):
        return os.path.join(self.dir.name, *names)

    def render(self, *args, cwd=None):
        env = dict(os.environ, HOME=self.home)
        return subprocess.run([RENDER, *args], capture_output=True, text=True, timeout=300, env=env, cwd=cwd)

    def ok(self, *args, cwd=None):
        r = self.render(*args, cwd=cwd)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")
        return r

    def fails(self, message, *args):
        r = self.render(*args)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn(message, r.stderr)
        self.assertTrue(r.stderr.startswith("korvel-render: "), r.stderr)
        self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)
        return r

    def as_float(self, path):
        """Any file the tool reads, as the float samples it hears."""
        plain = path + ".float.wav"
        self.ok(path, plain, "--bits", "32f", "--tail", "0", "-q", *BYPASS)
        return Wav(plain)


def latency_of(stdout):
    return int(re.search(r"latency (\d+) samples", stdout).group(1))


# --- The key input -----------------------------------------------------------------------------

class KeyTest(RenderCase):
    """--key FILE feeds the key bus: a loud key on a quiet main signal compresses it with External
    only, and without a key External renders as Internal does, bit for bit."""

    KEYED = ["--set", "l_in_fet=On", "--tail", "0", "-q"]

    def setUp(self):
        super().setUp()
        self.main = self.path("main.wav")
        self.key = self.path("key.wav")
        write_wav(self.main, [sine(1.0, 220.0, 0.05)] * 2)
        write_wav(self.key, [sine(1.0, 60.0, 0.9)] * 2)

    def tail_peak(self, path):
        w = Wav(path)
        return max(abs(v) for ch in w.samples for v in ch[w.frames * 9 // 10:])

    def render_with(self, name, source, *extra):
        out = self.path(name)
        self.ok(self.main, out, *self.KEYED, "--set", "l_fet_key_src=" + source, *extra)
        return out

    def test_a_loud_key_compresses_only_when_external(self):
        for mode in ("Stereo", "Dual L/R", "Mid/Side"):
            with self.subTest(mode=mode):
                on = ["--set", "mode=" + mode, "--set", "r_in_fet=On", "--set", "r_fet_key_src=External"]
                keyed = self.tail_peak(self.render_with("ext.wav", "External", "--key", self.key, *on))
                plain = self.tail_peak(self.render_with("int.wav", "Internal", "--key", self.key, "--set", "mode=" + mode))
                self.assertLess(20 * math.log10(keyed / plain), -6.0)

    def test_without_a_key_external_renders_as_internal(self):
        external = self.render_with("ext.wav", "External")
        internal = self.render_with("int.wav", "Internal")
        self.assertEqual(open(external, "rb").read(), open(internal, "rb").read())

    def test_a_mono_key_keys_a_stereo_input(self):
        mono = self.path("mono-key.wav")
        write_wav(mono, [sine(1.0, 60.0, 0.9)])
        keyed = self.tail_peak(self.render_with("ext.wav", "External", "--key", mono))
        plain = self.tail_peak(self.render_with("int.wav", "Internal"))
        self.assertLess(20 * math.log10(keyed / plain), -6.0)

    def test_key_errors(self):
        other_rate = self.path("other-rate.wav")
        write_wav(other_rate, [sine(0.1)], rate=44100)
        three = self.path("three.wav")
        write_wav(three, [sine(0.1)] * 3)
        mono_main = self.path("mono-main.wav")
        write_wav(mono_main, [sine(0.1)])
        stereo_key = self.path("stereo-key.wav")
        write_wav(stereo_key, [sine(0.1)] * 2)
        for args, message in [
            ([self.main, self.path("o.wav"), "--key", self.path("none.wav")], "key"),
            ([self.main, self.path("o.wav"), "--key", other_rate], "rate"),
            ([self.main, self.path("o.wav"), "--key", three], "the key must be mono or stereo"),
        ]:
            with self.subTest(message=message):
                self.fails(message, *args)
        # A stereo key on a mono input is mixed to mono, as in a host.
        self.ok(mono_main, self.path("m.wav"), "--key", stereo_key, "-q")


# --- The single-file form and its settings ------------------------------------------------------

class RenderTest(RenderCase):
    def setUp(self):
        super().setUp()
        self.input = self.path("in.wav")
        self.frames = write_wav(self.input, [sine(), sine()])

    def out(self, name="out.wav"):
        return self.path(name)

    def test_errors_give_one_line_and_nonzero_exit(self):
        cases = [
            ([self.path("missing.wav"), self.out()], "input not found"),
            ([self.input, self.out(), "--set", "l_nothing=1"], "unknown parameter ID"),
            ([self.input, self.out(), "--set", "l_lf_boost=11"], "out of range"),
            ([self.input, self.out(), "--set", "l_lf_boost=loud"], "not a number"),
            ([self.input, self.out(), "--set", "l_fet_input=+3"], "out of range"),
            ([self.input, self.out(), "--set", "l_low_cut=60 Hz"], "unknown choice"),
            ([self.input, self.input], "refusing to overwrite"),
            ([self.input, self.path(".", "in.wav")], "refusing to overwrite"),
            ([self.input, self.out(), "--block", "0"], "--block"),
            ([self.input, self.out(), "--format", "mp3"], "--format must be one of wav|aiff|flac|ogg"),
            ([self.input, self.out(), "--bits", "8"], "--bits must be one of 16|24|32f"),
            ([self.input, self.out("out.flac"), "--bits", "32f"], "flac output holds 16 or 24 bits"),
            ([self.input, self.out("out.ogg"), "--bits", "16"], "--bits does not apply to ogg"),
            ([self.input, self.out("out.mp3")], "cannot write .mp3 files"),
            ([self.input, self.out(), "--tail", "-1"], "--tail"),
            ([self.input, self.out(), "--tail", "1", "--no-compensate"], "no effect with --no-compensate"),
            ([self.input, self.out(), "--jobs", "0"], "--jobs"),
            ([self.input, self.out(), "--loud"], "unknown option --loud"),
            ([self.input, self.out(), self.out("third.wav")], "-o DIR"),
            ([self.input, self.input, "-o", self.path(), "--save-state", self.out("s.state")], "single input"),
            ([self.input, "-o", self.input], "not a folder"),
            ([self.input], "usage"),
        ]
        before = open(self.input, "rb").read()
        for args, message in cases:
            with self.subTest(args=args):
                self.fails(message, *args)
                self.assertEqual(sorted(os.listdir(self.dir.name)), ["home", "in.wav"])
        self.assertEqual(open(self.input, "rb").read(), before)

    def test_unreadable_input(self):
        bad = self.path("bad.wav")
        open(bad, "wb").write(b"not audio at all")
        self.fails("cannot read input", bad, self.out())

    def test_round_trip_defaults(self):
        r = self.ok(self.input, self.out(), "--block", "300")
        self.assertRegex(r.stdout, r"peak in -?\d+\.\d\d dBFS, peak out -?\d+\.\d\d dBFS")
        out = Wav(self.out())
        self.assertEqual((out.channels, out.rate, out.bits), (2, RATE, "32f"))
        self.assertGreater(out.frames, self.frames)
        steady = out.samples[0][RATE // 2:self.frames]
        gain_db = 20 * math.log10(rms(steady) / (0.25 / math.sqrt(2)))
        self.assertAlmostEqual(gain_db, DEFAULT_GAIN_DB, delta=0.05)

    def test_bypass_lines_up_with_the_input_unless_told_not_to(self):
        source = Wav(self.input).samples[0]
        r = self.ok(self.input, self.out(), *BYPASS, "--set", "mode=Mid/Side")
        out = Wav(self.out()).samples[0]
        self.assertEqual(out[:self.frames], source)
        self.assertTrue(all(v == 0.0 for v in out[self.frames:]))

        r = self.ok(self.input, self.out("raw.wav"), *BYPASS, "--set", "mode=Mid/Side", "--no-compensate")
        latency = latency_of(r.stdout)
        self.assertIn("(not compensated)", r.stdout)
        raw = Wav(self.out("raw.wav")).samples[0]
        self.assertEqual(len(raw), self.frames)
        self.assertEqual(raw, [0.0] * latency + source[:self.frames - latency])

    def test_saved_state_renders_like_the_settings_it_holds(self):
        state = self.path("warm.state")
        settings = ["--set", "l_lf_boost=6", "--set", "out_db=-6", "--set", "l_hf_freq=3 kHz"]
        self.ok(self.input, self.out("set.wav"), *settings, "--save-state", state)
        blob = open(state, "rb").read()
        self.assertEqual(struct.unpack("<II", blob[:8]), (0x21324356, len(blob) - 9))
        self.assertIn(b'<KorvelEQ', blob)
        self.assertIn(b'id="out_db" value="-6', blob)

        self.ok(self.input, self.out("loaded.wav"), "--state", state)
        self.ok(self.input, self.out("default.wav"))
        with_settings = Wav(self.out("set.wav")).samples
        self.assertEqual(Wav(self.out("loaded.wav")).samples, with_settings)
        self.assertNotEqual(Wav(self.out("default.wav")).samples, with_settings)

        # --set applies on top of the loaded state.
        self.ok(self.input, self.out("over.wav"), "--state", state, "--set", "out_db=0", "--save-state", state)
        self.assertIn(b'id="out_db" value="0', open(state, "rb").read())
        self.assertIn(b'id="l_lf_boost" value="6', open(state, "rb").read())

    def test_state_errors(self):
        garbage = self.path("garbage.state")
        open(garbage, "wb").write(b"\x56\x43\x32\x21" + b"\xff" * 40)
        cases = [
            (["--state", self.path("missing.state")], "state file not found"),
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
                self.fails(message, self.input, self.out(), *extra)
                self.assertFalse(os.path.exists(self.out()))
        self.assertEqual(open(self.input, "rb").read(), before)

        r = self.render(self.input, self.out(), "--save-state", self.path("no", "dir.state"))
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("cannot write state", r.stderr)
        self.assertFalse(os.path.exists(self.out()))  # nor the audio


# --- Containers and sample formats --------------------------------------------------------------

TAGS = {"INAM": "Night Take", "IART": "The Quartet", "ICMT": "second pass, louder", "ICRD": "2024-05-01"}
AIFF_TAGS = {k: TAGS[k] for k in ("INAM", "IART", "ICMT")}  # AIFF has no field for the date


class FormatTest(RenderCase):
    def setUp(self):
        super().setUp()
        # Two different channels on 16-bit steps.
        self.left = [round(32768 * 0.3 * math.sin(2 * math.pi * 440 * i / RATE)) / 32768 for i in range(9000)]
        self.right = [round(32768 * 0.2 * math.sin(2 * math.pi * 1250 * i / RATE)) / 32768 for i in range(9000)]
        self.input = self.path("tagged.wav")
        write_wav(self.input, [self.left, self.right], bits="16", info=TAGS)

    def test_each_container_and_sample_format_round_trips(self):
        # (container, bits, largest error in 16-bit steps, tags the container keeps)
        cases = [
            ("wav", "16", 1, TAGS), ("wav", "24", 0, TAGS), ("wav", "32f", 0, TAGS),
            ("aiff", "16", 1, AIFF_TAGS), ("aiff", "24", 0, AIFF_TAGS), ("aiff", "32f", 0, AIFF_TAGS),
            ("flac", "16", 1, TAGS), ("flac", "24", 0, TAGS),
            ("ogg", None, None, TAGS),
        ]
        for container, bits, max_error, tags in cases:
            with self.subTest(container=container, bits=bits):
                out = self.path("out-%s-%s.%s" % (container, bits, container))
                self.ok(self.input, out, *BYPASS, "--tail", "0", *(["--bits", bits] if bits else []))
                self.assertEqual(container_of(out), container)
                self.assertEqual(stored_bits(out), bits)
                back = self.as_float(out)
                self.assertEqual(back.frames, len(self.left))
                for tag, text in tags.items():
                    self.assertEqual(back.info.get(tag), text, tag)
                for got, want in zip(back.samples, (self.left, self.right)):
                    error = [abs(g - w) * 32768 for g, w in zip(got, want)]
                    if max_error is None:  # lossy: close, not exact
                        self.assertLess(rms([g - w for g, w in zip(got, want)]) / rms(want), 0.1)
                    else:
                        self.assertLessEqual(max(error), max_error)

    def test_output_keeps_the_input_format_unless_told(self):
        flac, aiff, ogg, au, floats = (self.path("in." + e) for e in ("flac", "aiff", "ogg", "au", "float.wav"))
        self.ok(self.input, flac, "--bits", "24", "--tail", "0", *BYPASS)
        self.ok(self.input, ogg, "--tail", "0", *BYPASS)
        write_aiff(aiff, [self.left])
        write_au(au, [self.left, self.right])
        write_wav(floats, [self.left], bits="32f")
        # (input, options, expected output name in the folder, container, bits)
        cases = [
            (self.input, [], "tagged.wav", "wav", "16"),
            (flac, [], "in.flac", "flac", "24"),
            (aiff, [], "in.aiff", "aiff", "16"),
            (ogg, [], "in.ogg", "ogg", None),
            (au, [], "in.wav", "wav", "16"),  # a container it does not write: WAV
            (floats, [], "in.float.wav", "wav", "32f"),
            (floats, ["--format", "flac"], "in.float.flac", "flac", "24"),  # FLAC has no float
            (ogg, ["--format", "wav"], "in.wav", "wav", "32f"),  # decoded lossy audio stays float
            (flac, ["--format", "aiff", "--bits", "16"], "in.aiff", "aiff", "16"),
        ]
        for index, (source, options, name, container, bits) in enumerate(cases):
            with self.subTest(source=os.path.basename(source), options=options):
                folder = self.path("out-%d" % index)
                self.ok(source, "-o", folder, *options)
                self.assertEqual(os.listdir(folder), [name])
                self.assertEqual(container_of(os.path.join(folder, name)), container)
                self.assertEqual(stored_bits(os.path.join(folder, name)), bits)

    def test_mp3_input_becomes_a_float_wav(self):
        # tone-1k.mp3: half a second of a 1 kHz sine at 0.25, mono, 48 kHz, titled "Test Tone".
        out = self.path("out")
        self.ok(os.path.join(os.path.dirname(os.path.abspath(__file__)), "tone-1k.mp3"), "-o", out, "--tail", "0",
                *BYPASS)
        wav = Wav(os.path.join(out, "tone-1k.wav"))
        self.assertEqual((wav.channels, wav.rate, wav.bits, wav.frames), (1, RATE, "32f", RATE // 2))
        self.assertEqual(wav.info.get("INAM"), "Test Tone")
        middle = wav.samples[0][RATE // 8:3 * RATE // 8]
        self.assertAlmostEqual(rms(middle), 0.25 / math.sqrt(2), delta=0.01)
        rising = sum(1 for a, b in zip(middle, middle[1:]) if a < 0 <= b)
        self.assertAlmostEqual(rising, 250, delta=2)  # 1 kHz over a quarter of a second

    def test_16_bit_output_is_dithered_repeatably_and_bounded(self):
        # A sine of a few steps on a DC of a fraction of one: plain rounding would leave an error
        # that follows the signal; TPDF dither leaves noise of 0.5 steps RMS, none beyond 1.5.
        steps = [0.3 + 3.0 * math.sin(2 * math.pi * 997 * i / RATE) for i in range(RATE)]
        source = self.path("quiet.wav")
        write_wav(source, [[s / 32768 for s in steps]])
        self.ok(source, self.path("a.wav"), "--bits", "16", "--tail", "0", *BYPASS)
        self.ok(source, self.path("b.wav"), "--bits", "16", "--tail", "0", *BYPASS, "--block", "77")
        out = Wav(self.path("a.wav"))
        self.assertEqual(out.bits, "16")
        error = [o - s for o, s in zip(out.ints[0], steps)]
        self.assertLess(max(abs(e) for e in error), 1.5)
        self.assertAlmostEqual(sum(error) / len(error), 0.0, delta=0.02)
        self.assertAlmostEqual(rms(error), 0.5, delta=0.03)
        self.assertEqual(open(self.path("a.wav"), "rb").read(), open(self.path("b.wav"), "rb").read())

    def test_integer_output_clips_instead_of_wrapping(self):
        loud = [1.5 * math.sin(2 * math.pi * 50 * i / RATE) for i in range(RATE // 10)]
        source = self.path("loud.wav")
        write_wav(source, [loud])
        for bits, top in (("16", 32767), ("24", 2 ** 23 - 1)):
            with self.subTest(bits=bits):
                out = self.path("clip%s.wav" % bits)
                self.ok(source, out, "--bits", bits, "--tail", "0", *BYPASS)
                ints = Wav(out).ints[0]
                for v, x in zip(ints, loud):
                    if x > 1.0:
                        self.assertEqual(v, top)
                    elif x < -1.0:
                        self.assertEqual(v, -top - 1)
                    elif abs(x) < 0.9:
                        self.assertLessEqual(abs(v - x * (top + 1)), 1.5)


# --- Latency compensation and the tail ----------------------------------------------------------

class AlignmentTest(RenderCase):
    def impulse(self, name, frames, at, channels=2, value=0.5):
        samples = [0.0] * frames
        samples[at] = value
        write_wav(self.path(name), [samples] * channels)
        return self.path(name)

    def test_impulse_lines_up_by_default_and_is_delayed_raw(self):
        source = self.impulse("click.wav", RATE // 2, 1000)
        for block in ("512", "300", "64"):
            with self.subTest(block=block):
                r = self.ok(source, self.path("aligned.wav"), "--block", block, "--bits", "32f")
                latency = latency_of(r.stdout)
                self.assertGreater(latency, 0)
                self.assertIn("(compensated)", r.stdout)
                aligned = Wav(self.path("aligned.wav")).samples[0]
                self.assertEqual(peak_index(aligned), 1000)

                self.ok(source, self.path("raw.wav"), "--block", block, "--bits", "32f", "--no-compensate")
                raw = Wav(self.path("raw.wav")).samples[0]
                self.assertEqual(len(raw), RATE // 2)
                self.assertEqual(peak_index(raw), 1000 + latency)
                # The same stream, moved by the latency.
                self.assertEqual(aligned[:len(raw) - latency], raw[latency:])

    def test_latency_follows_the_processing_rate(self):
        source = self.impulse("mono.wav", RATE // 2, 2000, channels=1)
        r = self.ok(source, self.path("fast.wav"), "--rate", "96000")
        out = Wav(self.path("fast.wav"))
        self.assertEqual((out.channels, out.rate), (1, 96000))
        self.assertNotEqual(latency_of(r.stdout), latency_of(self.ok(source, self.path("x.wav")).stdout))
        self.assertEqual(peak_index(out.samples[0]), 2000)

    def assert_tail_ends_quietly(self, samples, input_frames):
        """Stops at the first point after the input where the output stayed below -120 dBFS for
        100 ms, the quiet stretch included."""
        levels = [max(abs(v) for v in frame) for frame in zip(*samples)]
        self.assertGreater(len(levels), input_frames + QUIET_FRAMES)
        self.assertLess(max(levels[-QUIET_FRAMES:]), QUIET)
        self.assertGreaterEqual(levels[-QUIET_FRAMES - 1], QUIET)

    def test_tail_runs_until_quiet_or_the_cap(self):
        frames = RATE // 4
        source = self.impulse("late.wav", frames, frames - 10)
        shaped = ["--set", "l_lf_freq=20 Hz", "--set", "l_lf_boost=10", "--set", "r_lf_freq=20 Hz",
                  "--set", "r_lf_boost=10"]
        self.ok(source, self.path("tail.wav"), *shaped)
        natural = Wav(self.path("tail.wav"))
        self.assert_tail_ends_quietly(natural.samples, frames)
        natural_tail = natural.frames - frames
        self.assertGreater(natural_tail, RATE // 5)

        # (options, expected output length)
        cases = [
            (["--tail", "0.05"], frames + RATE // 20),
            (["--tail", "0"], frames),
            (["--tail", "60"], natural.frames),
            (["--no-compensate"], frames),
        ]
        for options, length in cases:
            with self.subTest(options=options):
                r = self.ok(source, self.path("capped.wav"), *shaped, *options)
                out = Wav(self.path("capped.wav"))
                self.assertEqual(out.frames, length)
                if "--no-compensate" not in options:
                    self.assertEqual(out.samples[0], natural.samples[0][:length])
                    self.assertIn("tail %.3f s" % ((length - frames) / RATE), r.stdout)

    def test_quiet_input_gets_no_tail(self):
        for name, frames in (("silence.wav", RATE // 2), ("short.wav", 100), ("empty.wav", 0)):
            with self.subTest(name=name):
                write_wav(self.path(name), [[0.0] * frames] * 2)
                self.ok(self.path(name), self.path("out-" + name))
                self.assertEqual(Wav(self.path("out-" + name)).frames, frames)


# --- Batches ------------------------------------------------------------------------------------

class BatchTest(RenderCase):
    def setUp(self):
        super().setUp()
        self.inputs = []
        for i, freq in enumerate((300.0, 700.0, 1500.0, 3100.0)):
            self.inputs.append(self.path("take%d.wav" % i))
            write_wav(self.inputs[-1], [sine(0.5, freq), sine(0.5, freq * 1.5)])

    def test_failing_files_are_reported_and_the_others_written(self):
        bad = self.path("bad.wav")
        open(bad, "wb").write(b"RIFF but nothing more")
        missing = self.path("missing.flac")
        out = self.path("out")
        r = self.render(self.inputs[0], bad, self.inputs[1], missing, "-o", out, "--jobs", "2")
        self.assertNotEqual(r.returncode, 0)
        lines = r.stderr.strip().splitlines()
        self.assertEqual(len(lines), 2, r.stderr)
        self.assertTrue(any(bad in line and "cannot read input" in line for line in lines), lines)
        self.assertTrue(any(missing in line and "input not found" in line for line in lines), lines)
        self.assertEqual(sorted(os.listdir(out)), ["take0.wav", "take1.wav"])
        self.assertEqual(len(r.stdout.strip().splitlines()), 2)

    def test_parallel_files_render_as_one_at_a_time(self):
        settings = ["--set", "l_in_fet=On", "--set", "l_fet_input=-30", "--set", "l_lf_boost=4"]
        self.ok(*self.inputs, "-o", self.path("one"), "--jobs", "1", *settings)
        self.ok(*self.inputs, "-o", self.path("four"), "--jobs", "4", *settings)
        for name in map(os.path.basename, self.inputs):
            with self.subTest(name=name):
                single = open(self.path("one", name), "rb").read()
                self.assertEqual(open(self.path("four", name), "rb").read(), single)
                self.ok(self.path(name), self.path("alone.wav"), *settings)
                self.assertEqual(open(self.path("alone.wav"), "rb").read(), single)

    def test_an_output_that_is_an_input_is_refused(self):
        os.makedirs(self.path("sub"))
        other = self.path("sub", "take0.flac")
        self.ok(self.inputs[0], other, "--tail", "0", "-q")
        before = [open(p, "rb").read() for p in self.inputs]
        # In its own folder every WAV would land on itself; the FLAC of the same name on take0.wav.
        r = self.render(self.inputs[0], self.inputs[1], other, "-o", self.dir.name, "--format", "wav")
        self.assertNotEqual(r.returncode, 0)
        lines = r.stderr.strip().splitlines()
        self.assertEqual(len(lines), 3, r.stderr)
        self.assertTrue(all("refusing to overwrite" in line for line in lines), lines)
        self.assertEqual([open(p, "rb").read() for p in self.inputs], before)

        # Two inputs of one name: the first is written, the second refused.
        out = self.path("out")
        r = self.render(self.inputs[0], other, "-o", out, "--format", "wav")
        self.assertNotEqual(r.returncode, 0)
        self.assertIn(other, r.stderr)
        self.assertIn("written for an earlier input", r.stderr)
        self.ok(self.inputs[0], self.path("expected.wav"))
        self.assertEqual(open(self.path("out", "take0.wav"), "rb").read(), open(self.path("expected.wav"), "rb").read())


# --- Odd inputs and outputs ---------------------------------------------------------------------

def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def with_values(samples, values):
    """A copy of samples with the given {index: value}."""
    out = list(samples)
    for at, value in values.items():
        out[at] = value
    return out


def sine_at(rate, seconds=0.1, freq=1000.0, amp=0.25):
    return [amp * math.sin(2 * math.pi * freq * i / rate) for i in range(int(rate * seconds))]


NON_FINITE = {100: math.nan, 200: math.inf, 300: -math.inf, 400: 1e30}  # the last beyond +80 dBFS
WAV_HEADER = 44  # write_wav's, without tags


class OddInputTest(RenderCase):
    """Whatever a user hands the tool is refused on one line naming the file, or rendered as the
    processor hears it; either way no partial file stays, alone or in a batch."""

    def setUp(self):
        super().setUp()
        self.ins, self.refs = self.path("in"), self.path("ref")
        os.makedirs(self.ins)
        os.makedirs(self.refs)
        stereo = sine(0.2)
        full = self.path("full.wav")
        write_wav(full, [stereo] * 2)
        full = open(full, "rb").read()
        # (input name, how it is made, the refusal's words, or for a render a check of the output)
        self.cases = [
            ("empty.wav", lambda p: write_bytes(p, b""), "empty file (0 bytes)", None),
            ("no-frames.wav", lambda p: write_wav(p, [[], []]), None, self.holds(2, RATE, 0)),
            *[("ch%d.wav" % n, lambda p, n=n: write_wav(p, [sine(0.05)] * n), "mono or stereo, not %d channels" % n,
               None) for n in range(3, 9)],
            ("1hz.wav", lambda p: write_wav(p, [[0.1] * 10], rate=1),
             "sample rate 1 Hz is outside 8000 to 768000 Hz; --rate HZ", None),
            ("7999hz.wav", lambda p: write_wav(p, [sine_at(7999)], rate=7999), "sample rate 7999 Hz is outside", None),
            ("8khz.wav", lambda p: write_wav(p, [sine_at(8000)], rate=8000), None, self.default_gain(1, 8000)),
            ("768khz.wav", lambda p: write_wav(p, [sine_at(768000)] * 2, rate=768000), None,
             self.default_gain(2, 768000)),
            ("768001hz.wav", lambda p: write_wav(p, [[0.1] * 100], rate=768001), "sample rate 768001 Hz is outside",
             None),
            # The processor's input guard hears non-finite and huge samples as silence.
            ("non-finite.wav", lambda p: write_wav(p, [with_values(stereo, NON_FINITE), stereo]), None,
             self.renders_like(lambda p: write_wav(p, [with_values(stereo, dict.fromkeys(NON_FINITE, 0.0)), stereo]))),
            ("cut-header.wav", lambda p: write_bytes(p, full[:30]), "cannot read input as audio", None),
            # A recording cut short renders the frames it holds, like a file of just those.
            ("cut-data.wav", lambda p: write_bytes(p, full[:WAV_HEADER + 8 * 1000 + 3]), None,
             self.renders_like(lambda p: write_wav(p, [stereo[:1000]] * 2))),
            ("folder.wav", os.makedirs, "input is a folder, not an audio file", None),
            ("missing.wav", lambda p: None, "input not found", None),
        ]
        for name, make, _, _ in self.cases:
            make(os.path.join(self.ins, name))

    def holds(self, channels, rate, frames):
        def check(out):
            w = Wav(out)
            self.assertEqual((w.channels, w.rate, w.frames), (channels, rate, frames))
        return check

    def default_gain(self, channels, rate):
        """The processor runs at the file's rate and colours a sine as it does at 48 kHz."""
        def check(out):
            w = Wav(out)
            self.assertEqual((w.channels, w.rate), (channels, rate))
            self.assertTrue(all(math.isfinite(v) for ch in w.samples for v in ch))
            steady = w.samples[0][int(rate * 0.05):int(rate * 0.1)]
            self.assertAlmostEqual(20 * math.log10(rms(steady) / (0.25 / math.sqrt(2))), DEFAULT_GAIN_DB, delta=0.1)
        return check

    def renders_like(self, make_reference):
        def check(out):
            reference = os.path.join(self.refs, "reference.wav")
            make_reference(reference)
            self.ok(reference, os.path.join(self.refs, "expected.wav"), "-q")
            self.assertEqual(Wav(out).samples, Wav(os.path.join(self.refs, "expected.wav")).samples)
        return check

    def test_each_input_alone(self):
        for name, _, refusal, check in self.cases:
            with self.subTest(name=name):
                source, out = os.path.join(self.ins, name), self.path("out.wav")
                if refusal:
                    r = self.fails(refusal, source, out)
                    self.assertEqual(r.returncode, 1)
                    self.assertTrue(r.stderr.startswith("korvel-render: %s: " % source), r.stderr)
                else:
                    self.ok(source, out, "-q")
                    try:
                        check(out)
                    finally:
                        os.remove(out)
                self.assertEqual(sorted(os.listdir(self.dir.name)), ["full.wav", "home", "in", "ref"])

    def test_all_in_one_batch(self):
        """Each refusal is reported on a line of its own, the others are written, and the run
        fails."""
        out = self.path("out")
        sources = [os.path.join(self.ins, name) for name, _, _, _ in self.cases]
        r = self.render(*sources, "-o", out, "-q", "--jobs", "3")
        self.assertEqual(r.returncode, 1, r.stderr)
        lines = r.stderr.strip().splitlines()
        refused = [(name, refusal) for name, _, refusal, _ in self.cases if refusal]
        self.assertEqual(len(lines), len(refused), r.stderr)
        for name, refusal in refused:
            with self.subTest(name=name):
                mine = [line for line in lines if line.startswith("korvel-render: %s: " % os.path.join(self.ins, name))]
                self.assertEqual(len(mine), 1, lines)
                self.assertIn(refusal, mine[0])
        rendered = [(name, check) for name, _, refusal, check in self.cases if not refusal]
        self.assertEqual(sorted(os.listdir(out)), sorted(name for name, _ in rendered))
        for name, check in rendered:
            with self.subTest(name=name):
                check(os.path.join(out, name))

    def test_the_same_input_twice(self):
        source = os.path.join(self.ins, "take.wav")
        write_wav(source, [sine(0.1)] * 2)
        # Alone, it would be written over itself; in a batch it is rendered once and the second
        # mention refused, which fails the run.
        self.fails("refusing to overwrite", source, source)
        out = self.path("out")
        r = self.render(source, source, "-o", out, "-q")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, "korvel-render: %s: input given twice; taken once, at its first mention\n" % source)
        self.ok(source, self.path("alone.wav"), "-q")
        self.assertEqual(os.listdir(out), ["take.wav"])
        self.assertEqual(open(os.path.join(out, "take.wav"), "rb").read(), open(self.path("alone.wav"), "rb").read())

    def test_an_output_that_cannot_be_written(self):
        """Tried rather than asked, so that it holds as root, whom permissions do not stop: /proc
        takes no new file from anyone, and a path through a regular file has no folder."""
        source = os.path.join(self.ins, "8khz.wav")
        plain = self.path("full.wav")
        cases = [
            ([source, "/proc/out.wav"], "cannot write output /proc/out.wav ("),
            ([source, "-o", "/proc"], "cannot write in the output folder /proc ("),
            ([source, os.path.join(plain, "out.wav")], "(%s is not a folder)" % plain),
            ([source, self.path("none", "out.wav")], "(%s does not exist)" % self.path("none")),
            ([source, "-o", os.path.join(plain, "sub")], "cannot create the output folder"),
        ]
        if os.geteuid() != 0:
            locked = self.path("locked")
            os.makedirs(locked, mode=0o500)
            cases.append(([source, "-o", locked], "cannot write in the output folder " + locked))
        for args, message in cases:
            with self.subTest(args=args):
                self.assertEqual(self.fails(message, *args).returncode, 1)
                left = [f for _, _, files in os.walk(self.dir.name) for f in files if f.endswith(".part")]
                self.assertEqual(left, [])


# --- Interrupted renders ------------------------------------------------------------------------

def write_long_wav(path, seconds):
    """A stereo float WAV of a second of two sines, repeated; quick to write however long."""
    second = struct.pack("<%df" % (2 * RATE), *[v for pair in zip(sine(1.0, 440.0), sine(1.0, 660.0)) for v in pair])
    data = second * seconds
    fmt = struct.pack("<HHIIHH", 3, 2, RATE, RATE * 8, 8, 32)
    chunks = b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
    write_bytes(path, b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)


class InterruptTest(RenderCase):
    """SIGINT or SIGTERM mid-render stops the tool with 128 + the signal's number and one line,
    and leaves neither the pending file nor the output."""

    # A minute of audio with both compressors in, in small blocks: seconds of work on any machine,
    # so that the signal comes while the output is being written.
    SLOW = ["--set", "l_in_fet=On", "--set", "r_in_fet=On", "--block", "16"]

    def setUp(self):
        super().setUp()
        self.long = self.path("long.wav")
        write_long_wav(self.long, 60)

    def interrupted(self, args, pending, send):
        """Starts a render, calls send(process) once `pending` exists; returns the process and
        its stdout and stderr."""
        p = subprocess.Popen([RENDER, *args, *self.SLOW], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             env=dict(os.environ, HOME=self.home))
        deadline = time.monotonic() + 120
        while not os.path.exists(pending):
            if p.poll() is not None:
                self.fail("ended before writing %s: %s" % (pending, p.communicate()[1]))
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.002)
        send(p)
        out, err = p.communicate(timeout=120)
        return p, out, err

    def stopped_by(self, process, err):
        """The signal the line names, which must be the one the exit status says."""
        match = re.fullmatch(r"korvel-render: stopped by (SIGINT|SIGTERM); no partial output left\n", err)
        self.assertTrue(match, err)
        self.assertEqual(process.returncode, 128 + getattr(signal, match.group(1)))
        return match.group(1)

    def test_a_signal_mid_render_leaves_nothing(self):
        def twice_at_once(p):
            # Both wait while it is stopped, so the second comes right after the first, mostly
            # before a worker sees it: the handler then removes the file itself and exits, with
            # the status of the signal handled first.
            p.send_signal(signal.SIGSTOP)
            p.send_signal(signal.SIGINT)
            p.send_signal(signal.SIGTERM)
            p.send_signal(signal.SIGCONT)

        # (how the signals come, the signals the line may name)
        cases = [
            (lambda p: p.send_signal(signal.SIGINT), {"SIGINT"}),
            (lambda p: p.send_signal(signal.SIGTERM), {"SIGTERM"}),
            (twice_at_once, {"SIGINT", "SIGTERM"}),
        ]
        out = self.path("out.wav")
        for send, named in cases:
            with self.subTest(named=named):
                p, stdout, err = self.interrupted([self.long, out], out + ".part", send)
                self.assertIn(self.stopped_by(p, err), named)
                self.assertEqual(stdout, "")
                self.assertEqual(sorted(os.listdir(self.dir.name)), ["home", "long.wav"])

    def test_a_batch_keeps_the_files_finished_before(self):
        short = self.path("short.wav")
        write_wav(short, [sine(0.2)] * 2)
        after = self.path("after.wav")
        write_wav(after, [sine(0.2)] * 2)
        folder = self.path("out")
        p, stdout, err = self.interrupted([short, self.long, after, "-o", folder, "--jobs", "1"],
                                          os.path.join(folder, "long.wav.part"), lambda p: p.send_signal(signal.SIGINT))
        self.assertEqual(self.stopped_by(p, err), "SIGINT")
        self.assertEqual(os.listdir(folder), ["short.wav"])
        self.assertIn("short.wav", stdout)
        self.ok(short, self.path("alone.wav"), *self.SLOW)
        self.assertEqual(open(os.path.join(folder, "short.wav"), "rb").read(), open(self.path("alone.wav"), "rb").read())


# --- Help, version, parameters ------------------------------------------------------------------

def listed_params(text):
    """Rows of --list-params as dicts, cut at the heading's column starts."""
    lines = text.splitlines()
    heading = lines[0]
    names = heading.split()
    starts = [heading.index(n) for n in names]
    rows = []
    for line in lines[1:]:
        cells = [line[a:b].strip() for a, b in zip(starts, starts[1:] + [None])]
        rows.append(dict(zip(names, cells)))
    return rows


class InformationTest(RenderCase):
    def test_help_and_version(self):
        r = self.ok("--help")
        self.assertTrue(r.stdout.startswith("usage: korvel-render"))
        for option in ("-o DIR", "--format", "--bits", "--jobs", "--no-compensate", "--tail", "--state", "--preset",
                       "--set", "--save-state", "--rate", "--block", "--quiet", "--list-params", "--list-presets",
                       "--version"):
            self.assertIn(option, r.stdout)
        examples = r.stdout.split("Examples:")[1].strip().splitlines()
        self.assertGreaterEqual(len(examples), 3)
        self.assertTrue(all(e.strip().startswith("korvel-render ") for e in examples))
        self.assertEqual(self.ok("-h").stdout, r.stdout)

        version = re.search(r"project\(KORVEL VERSION ([\d.]+)", open(os.path.join(SOURCE_DIR, "CMakeLists.txt")).read())
        self.assertEqual(self.ok("--version").stdout, "korvel-render %s\n" % version.group(1))
        for option in ("--help", "--version", "--list-params", "--list-presets"):
            with self.subTest(option=option):
                self.fails("takes no files", option, "in.wav")

    def test_list_params_states_what_set_takes(self):
        rows = listed_params(self.ok("--list-params").stdout)
        by_id = {row["ID"]: row for row in rows}
        self.assertEqual(len(by_id), len(rows))

        source = self.path("in.wav")
        write_wav(source, [sine(0.05)])
        state = self.path("default.state")
        self.ok(source, self.path("x.wav"), "--save-state", state)
        saved = dict(re.findall(rb'<PARAM id="([^"]+)" value="([^"]*)"', open(state, "rb").read()))
        self.assertEqual(set(by_id), {k.decode() for k in saved})

        # Every default, typed back as listed, leaves the defaults as they were.
        every_default = [a for row in rows for a in ("--set", "%s=%s%s" % (row["ID"], row["DEFAULT"], row["UNIT"]))]
        again = self.path("again.state")
        self.ok(source, self.path("x.wav"), *every_default, "--save-state", again)
        for key, value in re.findall(rb'<PARAM id="([^"]+)" value="([^"]*)"', open(again, "rb").read()):
            self.assertAlmostEqual(float(value), float(saved[key]), delta=2e-3, msg=key)

        # Every choice and both ends of every range are taken; just past a range's ends is not.
        every_value = []
        for row in rows:
            if " .. " in row["VALUES"]:
                low, high = row["VALUES"].split(", ")[-1].split(" .. ")
                values = [low, high] + (["-inf"] if row["VALUES"].startswith("-inf") else [])
                for beyond in ("%g" % (float(high) + 0.1), "%g" % (float(low) - 0.1)):
                    with self.subTest(id=row["ID"], value=beyond):
                        self.fails("out of range", source, self.path("x.wav"), "--set", row["ID"] + "=" + beyond)
            else:
                values = row["VALUES"].split(" | ")
            every_value += [a for v in values for a in ("--set", row["ID"] + "=" + v)]
        self.ok(source, self.path("x.wav"), "-q", *every_value)

        self.assertEqual(by_id["l_low_cut"], {"ID": "l_low_cut", "NAME": "L/M Low Cut", "DEFAULT": "Off", "UNIT": "",
                                              "VALUES": "Off | 50 Hz | 80 Hz | 100 Hz | 150 Hz | 250 Hz | 500 Hz | "
                                                        "750 Hz | 1 kHz | 1.5 kHz | 2 kHz"})
        self.assertEqual(by_id["out_db"], {"ID": "out_db", "NAME": "Output", "DEFAULT": "0", "UNIT": "dB",
                                           "VALUES": "-24 .. 24"})
        self.assertEqual(by_id["r_fet_input"]["VALUES"], "-inf, -60 .. 0")
        self.assertEqual(by_id["r_fet_input"]["UNIT"], "dB")
        self.assertEqual(by_id["l_fet_attack"]["VALUES"], "1 .. 7")
        self.assertEqual(by_id["mode"]["VALUES"], "Stereo | Dual L/R | Mid/Side")
        self.assertEqual(by_id["bypass"]["VALUES"], "Off | On")


# --- Progress -----------------------------------------------------------------------------------

class ProgressTest(RenderCase):
    def setUp(self):
        super().setUp()
        self.input = self.path("long.wav")
        write_wav(self.input, [sine(8.0), sine(8.0, 300.0)])  # long enough to be seen running
        self.busy = ["--set", "l_in_fet=On", "--set", "r_in_fet=On"]

    def on_terminal(self, *args):
        """Runs with stderr on a terminal and stdout on a pipe; returns (stdout, what the terminal showed)."""
        controller, terminal = pty.openpty()
        p = subprocess.Popen([RENDER, *args], stdout=subprocess.PIPE, stderr=terminal, env=dict(os.environ, HOME=self.home))
        os.close(terminal)
        shown = b""
        while True:
            ready, _, _ = select.select([controller], [], [], 60)
            if not ready:
                break
            try:
                chunk = os.read(controller, 65536)
            except OSError:  # the terminal closed with the process
                break
            if not chunk:
                break
            shown += chunk
        stdout = p.stdout.read().decode()
        self.assertEqual(p.wait(timeout=60), 0)
        os.close(controller)
        return stdout, shown.decode(errors="replace")

    def test_progress_only_on_a_terminal(self):
        stdout, shown = self.on_terminal(self.input, "-o", self.path("out"), *self.busy, "--format", "flac")
        self.assertRegex(shown, r"total 0/1 files +\[-+\] +0%")
        self.assertIn("long.wav", shown)
        self.assertRegex(shown, r"\d+%  (\d+:\d\d|--:--) left")
        self.assertIn("\x1b[", shown)  # redrawn in place
        self.assertIn("long.flac", stdout)

        stdout, shown = self.on_terminal(self.input, self.path("quiet.wav"), "--quiet", *self.busy)
        self.assertEqual((stdout, shown), ("", ""))

        r = self.ok(self.input, self.path("piped.wav"), *self.busy)
        self.assertEqual(r.stderr, "")


# --- Presets ------------------------------------------------------------------------------------

# The factory menu in table order: (category, name); item IDs are the positions 1..31.
FACTORY_MENU = [
    ("", "Default"),
    ("Drums", "Kick Weight 60"), ("Drums", "Snare Crack"), ("Drums", "Drum Bus Punch"),
    ("Drums", "Kick Tight Low End"), ("Drums", "Snare Body & Snap"), ("Drums", "Overheads Silk"),
    ("Drums", "Room Smash Parallel"),
    ("Bass", "Bass Body & Bite"), ("Bass", "Bass DI Growl"), ("Bass", "Synth Bass Smooth"),
    ("Vocals", "Vocal Air & Presence"), ("Vocals", "Vocal Warm"), ("Vocals", "Vocal De-Ess Comp (KEY)"),
    ("Vocals", "Vocal Rock Grit"), ("Vocals", "Podcast Voice"), ("Vocals", "Backing Vocals Tuck"),
    ("Guitars", "Acoustic Sparkle"), ("Guitars", "Electric Guitar Focus"),
    ("Guitars", "Acoustic Strum Control (KEY)"),
    ("Keys", "Piano Clarity"), ("Keys", "Electric Piano Warmth"),
    ("Bus & Mix", "Mix Bus Sheen"), ("Bus & Mix", "Mid/Side Wide Air"), ("Bus & Mix", "Mix Bus Glue (KEY)"),
    ("Bus & Mix", "Drum Bus Parallel Crush"), ("Bus & Mix", "Mid/Side Solid Center"),
    ("Bus & Mix", "Master Air & Weight"),
    ("FX", "Telephone"), ("FX", "Lo-Fi Radio"), ("FX", "Kick Pump (KEY)"),
]

# "Vocal Warm" written out: base ID, value as --set takes it, value as a preset file stores it.
VOCAL_WARM = [
    ("low_cut", "80 Hz", 2), ("lf_freq", "100 Hz", 3), ("lf_boost", "2", 2), ("dip_freq", "1.5 kHz", 5),
    ("dip", "2", 2), ("hf_freq", "10 kHz", 4), ("hf_boost", "2", 2), ("hf_bw", "8", 8),
]


def as_set_args(settings):
    args = []
    for base, text, _ in settings:
        args += ["--set", "l_%s=%s" % (base, text), "--set", "r_%s=%s" % (base, text)]
    return args


def preset_xml(pairs):
    body = "".join('  <PARAM id="%s" value="%s"/>\r\n' % pair for pair in pairs)
    return '<?xml version="1.0" encoding="UTF-8"?>\r\n<KORVELEQ_PRESET>\r\n%s</KORVELEQ_PRESET>\r\n' % body


def state_value(state_path, param_id):
    match = re.search(rb'id="%s" value="([^"]*)"' % param_id.encode(), open(state_path, "rb").read())
    return float(match.group(1))


class PresetOptionTest(RenderCase):
    def setUp(self):
        super().setUp()
        self.input = self.path("in.wav")
        write_wav(self.input, [sine(0.5, 3000.0)] * 2)

    def rendered(self, name, *args, cwd=None):
        self.ok(self.input, self.path(name), *args, cwd=cwd)
        return Wav(self.path(name)).samples

    def test_preset_renders_like_its_values_given_one_by_one(self):
        by_name = self.rendered("preset.wav", "--preset", "Vocal Warm")
        by_set = self.rendered("set.wav", *as_set_args(VOCAL_WARM))
        self.assertEqual(by_name, by_set)
        self.assertNotEqual(by_name, self.rendered("default.wav"))

        file = self.path("warm.xml")
        open(file, "w").write(preset_xml(
            [(side + base, stored) for base, _, stored in VOCAL_WARM for side in ("l_", "r_")]))
        self.assertEqual(self.rendered("file.wav", "--preset", file), by_set)
        # A path relative to the working folder works too.
        self.assertEqual(self.rendered("relative.wav", "--preset", "warm.xml", cwd=self.dir.name), by_set)

    def test_order_is_state_then_preset_then_set(self):
        louder = [(base, "6" if base == "lf_boost" else text, stored) for base, text, stored in VOCAL_WARM]
        expected = self.rendered("expected.wav", *as_set_args(louder))
        # --set wins wherever it stands on the command line.
        for args in (["--preset", "Vocal Warm", "--set", "l_lf_boost=6", "--set", "r_lf_boost=6"],
                     ["--set", "l_lf_boost=6", "--set", "r_lf_boost=6", "--preset", "Vocal Warm"]):
            with self.subTest(args=args):
                self.assertEqual(self.rendered("over.wav", *args), expected)

        state = self.path("saved.state")
        self.rendered("s.wav", "--set", "l_lf_boost=9", "--set", "l_hm_peak=7", "--set", "bypass=On",
                      "--save-state", state)
        after = self.path("after.state")
        self.rendered("a.wav", "--state", state, "--preset", "Vocal Warm", "--set", "l_dip=5",
                      "--save-state", after)
        self.assertEqual(state_value(after, "l_lf_boost"), 2.0)   # the preset over the state
        self.assertEqual(state_value(after, "l_hm_peak"), 0.0)    # not in the preset: its default
        self.assertEqual(state_value(after, "bypass"), 1.0)       # not preset-controlled: kept
        self.assertEqual(state_value(after, "l_dip"), 5.0)        # --set over the preset
        self.assertIn(b'preset="Vocal Warm"', open(after, "rb").read())

    def test_an_existing_file_wins_over_a_factory_name(self):
        open(self.path("Default"), "w").write(preset_xml([("l_lf_boost", "7")]))
        state = self.path("out.state")
        self.rendered("x.wav", "--preset", "Default", "--save-state", state, cwd=self.dir.name)
        self.assertEqual(state_value(state, "l_lf_boost"), 7.0)

    def test_preset_errors_give_one_line_and_nonzero_exit(self):
        invalid_xml = self.path("broken.xml")
        open(invalid_xml, "w").write('<?xml version="1.0"?>\n<KORVELEQ_PRESET><PARAM id="l_dip" value="2">')
        invalid_utf8 = self.path("latin1.xml")
        open(invalid_utf8, "wb").write(preset_xml([("l_dip", "2")]).encode().replace(b"<PARAM", b"<!-- \xe9 --><PARAM"))
        cases = [
            (["--preset", "Vocal warm"], "unknown preset"),
            (["--preset", "Nothing Like It"], "unknown preset"),
            (["--preset", self.path("missing.xml")], "preset file not found"),
            (["--preset", self.path("no", "such")], "preset file not found"),
            (["--preset", self.dir.name], "folder"),
            (["--preset", invalid_xml], "not valid XML"),
            (["--preset", invalid_utf8], "not valid UTF-8"),
            (["--preset"], "--preset needs a value"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.fails(message, self.input, self.path("out.wav"), *args)
                self.assertFalse(os.path.exists(self.path("out.wav")))

    def test_an_argument_that_is_not_utf8_is_named_by_its_position(self):
        for args, position in [([b"--set", b"l_dip=\xff2"], 4), ([b"--preset", b"Vocal \xe9"], 4), ([b"\xc3"], 1)]:
            with self.subTest(args=args):
                tool_args = [self.input, self.path("out.wav"), *args] if position > 1 else args
                self.fails("argument %d is not valid UTF-8 text" % position, *tool_args)
                self.assertFalse(os.path.exists(self.path("out.wav")))

    def list_presets(self):
        r = self.ok("--list-presets")
        entries = []
        for line in r.stdout.splitlines():
            heading = re.fullmatch(r"\[(.+)\]", line)
            item = re.fullmatch(r" *(\d+)  (\S.*)", line)
            self.assertTrue(heading or item, "unexpected line: %r" % line)
            entries.append(("heading", heading.group(1)) if heading else (int(item.group(1)), item.group(2)))
        return entries

    def test_list_presets_shows_the_factory_menu(self):
        expected, category = [], "-"
        for item_id, (entry_category, name) in enumerate(FACTORY_MENU, start=1):
            if entry_category != category:
                category = entry_category
                if category:
                    expected.append(("heading", category))
            expected.append((item_id, name))
        self.assertEqual(len([e for e in expected if e[0] == "heading"]), 7)
        self.assertEqual(self.list_presets(), expected)

        folder = os.path.join(self.home, ".config", "BRELLOW AUDIO", "KorvelEQ", "Presets")
        os.makedirs(folder)
        open(os.path.join(folder, "x.xml"), "w").write(preset_xml([("l_dip", "2")]))
        self.assertEqual(self.list_presets(), expected + [("heading", "User"), (1000, "x")])

    def test_list_presets_takes_no_files(self):
        self.fails("takes no files", "--list-presets", self.input)
        self.assertIn("--list-presets", self.render().stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
