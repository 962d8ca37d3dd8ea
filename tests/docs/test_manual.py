#!/usr/bin/env python3
"""The manual as its readers get it: every picture and link it names is there, the pictures are
the ones korvel-shots draws, and the link check itself catches what it is there for."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import markdown_links as md  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
MANUAL = os.path.join(ROOT, "docs", "manual.md")
README = os.path.join(ROOT, "README.md")
PICTURES = os.path.join(ROOT, "docs", "img")
SHOTS = os.environ.get("KORVEL_SHOTS")
XVFB_RUN = os.environ.get("KORVEL_XVFB_RUN")
REGENERATE = "xvfb-run -a build/tools/korvel-shots docs/img"


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def committed_pictures():
    return {name[:-len(".png")] for name in os.listdir(PICTURES) if name.endswith(".png")}


class ManualLinks(unittest.TestCase):
    def test_every_picture_and_link_points_somewhere(self):
        for path in (MANUAL, README):
            with self.subTest(os.path.basename(path)):
                self.assertEqual(md.problems(path), [])

    def test_the_readme_links_the_manual(self):
        targets = [t for _, _, t in md.links(md.read(README))]
        self.assertIn("docs/manual.md", targets)

    def test_every_picture_in_the_folder_is_shown(self):
        shown = md.picture_targets(MANUAL)
        unshown = sorted(name for name in os.listdir(PICTURES) if os.path.join(PICTURES, name) not in shown)
        self.assertEqual(unshown, [], "pictures the manual no longer shows")


class LinkCheckFindsFaults(unittest.TestCase):
    # (case, files of a scratch folder, what the check must report for a.md)
    CASES = [
        ("missing picture", {"a.md": "![panel](img/none.png)\n"}, ["missing picture img/none.png"]),
        ("picture that is no picture", {"a.md": "![panel](notes.png)\n", "notes.png": "text"}, ["not a PNG"]),
        ("missing file", {"a.md": "[more](b.md)\n"}, ["missing file b.md"]),
        ("anchor with no heading", {"a.md": "# Routing modes\n[see](#routing)\n"}, ["no heading for #routing"]),
        ("anchor missing in another file", {"a.md": "[b](b.md#gone)\n", "b.md": "# Here\n"},
         ["no heading for #gone in b.md"]),
        ("anchors as headings make them",
         {"a.md": "# Dual L/R and Mid/Side\n## The `KEY` mode\n## Presets\n## Presets\n"
                  "[a](#dual-lr-and-midside) [b](#the-key-mode) [c](#presets) [d](#presets-1) "
                  "[e](b.md#here) [f](https://example.org/x) ![g](p.png)\n",
          "b.md": "# Here\n", "p.png": b"\x89PNG\r\n\x1a\n"}, []),
        ("links in code are not links",
         {"a.md": "```\n[x](nowhere.md)\n```\nrun `[y](nowhere.md)`\n\n    [z](nowhere.md)\n"}, []),
    ]

    def test_the_check_reports_each_fault_and_only_faults(self):
        for case, files, expected in self.CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as folder:
                for name, content in files.items():
                    path = os.path.join(folder, name)
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    with open(path, "wb") as f:
                        f.write(content if isinstance(content, bytes) else content.encode())
                found = md.problems(os.path.join(folder, "a.md"))
                self.assertEqual(len(found), len(expected), found)
                for line, words in zip(found, expected):
                    self.assertIn(words, line)


@unittest.skipUnless(SHOTS, "KORVEL_SHOTS names no korvel-shots program")
class PicturesComeFromTheTool(unittest.TestCase):
    def test_the_tool_draws_every_picture_the_folder_holds(self):
        listing = subprocess.run([SHOTS, "--list"], capture_output=True, text=True, timeout=60, check=True)
        drawn = {line.split()[0] for line in listing.stdout.splitlines() if line.strip()}
        self.assertEqual(drawn, committed_pictures(), "regenerate them: " + REGENERATE)

    @unittest.skipUnless(XVFB_RUN, "KORVEL_XVFB_RUN names no xvfb-run")
    def test_the_tool_still_draws_each_picture_at_its_size(self):
        with tempfile.TemporaryDirectory() as folder:
            run = subprocess.run([XVFB_RUN, "-a", SHOTS, folder], capture_output=True, text=True, timeout=300)
            self.assertEqual(run.returncode, 0, run.stderr)
            for name in sorted(committed_pictures()):
                with self.subTest(name):
                    self.assertEqual(png_size(os.path.join(folder, name + ".png")),
                                     png_size(os.path.join(PICTURES, name + ".png")),
                                     "regenerate them: " + REGENERATE)


if __name__ == "__main__":
    unittest.main()
