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


class PresetOptionTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.input = os.path.join(self.dir.name, "in.wav")
        write_sine(self.input, seconds=0.5, freq=3000.0)
        # A home of its own, so the user's real presets never reach the menu.
        self.home = os.path.join(self.dir.name, "home")
        os.makedirs(self.home)

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def render(self, *args, cwd=None):
        env = dict(os.environ, HOME=self.home)
        return subprocess.run([RENDER, *args], capture_output=True, text=True, timeout=120, env=env, cwd=cwd)

    def rendered(self, name, *args, cwd=None):
        r = self.render(self.input, self.path(name), *args, cwd=cwd)
        self.assertEqual(r.returncode, 0, r.stderr)
        return read_float_wav(self.path(name))[2]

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
            (["--preset", os.path.join(self.dir.name, "no", "such")], "preset file not found"),
            (["--preset", self.dir.name], "folder"),
            (["--preset", invalid_xml], "not valid XML"),
            (["--preset", invalid_utf8], "not valid UTF-8"),
            (["--preset"], "--preset needs a value"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = self.render(self.input, self.path("out.wav"), *args)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(message, r.stderr)
                self.assertTrue(r.stderr.startswith("korvel-render: "), r.stderr)
                self.assertEqual(len(r.stderr.strip().splitlines()), 1)
                self.assertFalse(os.path.exists(self.path("out.wav")))

    def list_presets(self):
        r = self.render("--list-presets")
        self.assertEqual(r.returncode, 0, r.stderr)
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
        r = self.render("--list-presets", self.input)
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(len(r.stderr.strip().splitlines()), 1)
        r = self.render()
        self.assertIn("--list-presets", r.stderr)

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
