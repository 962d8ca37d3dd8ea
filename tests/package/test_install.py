#!/usr/bin/env python3
"""The install step and the Debian package made from it: exactly the files hosts and users look
for, and the run-time dependencies of every binary in the package."""
import os
import stat
import subprocess
import tempfile
import unittest

BUILD = os.environ["KORVEL_BUILD_DIR"]
SOURCE = os.environ["KORVEL_SOURCE_DIR"]
VERSION = os.environ["KORVEL_VERSION"]
WITH_CLAP = os.environ.get("KORVEL_EXPECT_CLAP") == "1"


def expected_files():
    """Every file the install step must produce, relative to the prefix."""
    files = {
        "bin/korvel",
        "bin/korvel-render",
        "lib/vst3/KORVEL.vst3/Contents/x86_64-linux/KORVEL.so",
        "lib/lv2/KORVEL.lv2/manifest.ttl",
        "lib/lv2/KORVEL.lv2/dsp.ttl",
        "lib/lv2/KORVEL.lv2/ui.ttl",
        "lib/lv2/KORVEL.lv2/libKORVEL.so",
        "share/applications/korvel.desktop",
        "share/icons/hicolor/256x256/apps/korvel.png",
        "share/doc/korvel/README.md",
        "share/doc/korvel/LICENSE",
        "share/doc/korvel/fonts/LICENSE-Apache-2.0.txt",
        "share/doc/korvel/fonts/README.txt",
    }
    if WITH_CLAP:
        files.add("lib/clap/KORVEL.clap")
    docs = os.path.join(SOURCE, "docs")
    for root, _, names in os.walk(docs):
        for name in names:
            rel = os.path.relpath(os.path.join(root, name), docs)
            files.add("share/doc/korvel/docs/" + rel)
    return files


def files_under(root):
    found = set()
    for dirpath, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(dirpath, name), root))
    return found


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def owner_of(path):
    """The package that installed a library, looked up by its path as the loader found it."""
    for candidate in (path, os.path.realpath(path)):
        found = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":", 1)[0]
    return None


def needed_packages(root, files):
    """The Debian packages owning the libraries the ELF files among `files` link directly."""
    packages = set()
    for rel in files:
        path = os.path.join(root, rel)
        if not is_elf(path):
            continue
        needed = {line.split("[", 1)[1].rstrip("]") for line in run("readelf", "-d", path).splitlines()
                  if "(NEEDED)" in line}
        for line in run("ldd", path).splitlines():
            name, _, rest = line.strip().partition(" => ")
            if name in needed and rest.startswith("/"):
                owner = owner_of(rest.split(" ")[0])
                if owner:
                    packages.add(owner)
    return packages


class InstallTest(unittest.TestCase):
    def test_install_gives_exactly_the_host_folders(self):
        with tempfile.TemporaryDirectory() as prefix:
            run("cmake", "--install", BUILD, "--prefix", prefix)
            self.assertEqual(files_under(prefix), expected_files())
            for program in ("bin/korvel", "bin/korvel-render"):
                mode = os.stat(os.path.join(prefix, program)).st_mode
                self.assertTrue(mode & stat.S_IXOTH, program)
            version = run(os.path.join(prefix, "bin/korvel-render"), "--version")
            self.assertIn(VERSION, version)
            desktop = open(os.path.join(prefix, "share/applications/korvel.desktop")).read()
            self.assertIn("\nExec=korvel\n", desktop)
            self.assertIn("\nIcon=korvel\n", desktop)

    def test_destdir_stages_under_the_prefix(self):
        with tempfile.TemporaryDirectory() as stage:
            env = dict(os.environ, DESTDIR=stage)
            run("cmake", "--install", BUILD, "--prefix", "/usr", env=env)
            self.assertEqual(files_under(os.path.join(stage, "usr")), expected_files())
            self.assertEqual(os.listdir(stage), ["usr"])


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        run("cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.dir.name)
        debs = [n for n in os.listdir(cls.dir.name) if n.endswith(".deb")]
        cls.debs = debs
        cls.deb = os.path.join(cls.dir.name, debs[0]) if debs else None

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).strip()

    def test_one_package_named_by_version(self):
        self.assertEqual(self.debs, ["korvel_%s_amd64.deb" % VERSION])
        self.assertEqual(self.field("Package"), "korvel")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Architecture"), "amd64")

    def test_files_are_the_install_under_usr(self):
        listing = run("dpkg-deb", "-c", self.deb).splitlines()
        files = set()
        for line in listing:
            if line.startswith("-"):
                path = line.split(None, 5)[5]
                self.assertTrue(path.startswith("./usr/"), path)
                files.add(path[len("./usr/"):])
        self.assertEqual(files, expected_files())

    def test_depends_names_every_linked_library(self):
        with tempfile.TemporaryDirectory() as root:
            run("dpkg-deb", "-x", self.deb, root)
            linked = needed_packages(os.path.join(root, "usr"), expected_files())
        depends = {d.strip().split(" ")[0] for d in self.field("Depends").split(",")}
        self.assertIn("libc6", linked)
        self.assertIn("libstdc++6", linked)
        # Multiarch owners read "libc6:amd64"; compare by name.
        missing = {p.split(":")[0] for p in linked} - depends
        self.assertEqual(missing, set())
        # Computed entries carry the minimum versions dpkg-shlibdeps found.
        self.assertRegex(self.field("Depends"), r"libc6 \(>= [0-9.]+\)")


if __name__ == "__main__":
    unittest.main(verbosity=2)
