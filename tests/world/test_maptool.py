"""maptool: descriptions built into map files and dumped back as the client's
reader reads them; hostile files refused by name; usage errors."""
import os
import struct
import subprocess
import tempfile
import unittest
import zlib

MAPTOOL = os.path.join(os.environ.get("GAME_BIN_DIR", ""), "maptool")

SMALL = """\
# a small map: 3 x 2 cells of 256, a pond, a wall in the walk grid
scene 256 "/map/m1/t" 512 768 0 0 0 auto auto auto 0 auto auto "/map/b/grass.png,/map/b/sand.png"
minimap 64 96 /map/m1/mini.png
background "sky \\"one\\"" 1 2 0.5 3 4 5 6
grid 1 1 1 2 0 0 1
grid 2 2 1 0 0 0 2
sprite 3 /res/tree.csprite 50 0 0 100 200 164 264 0 1 1 1
particle 5 /res/fx.xml 11 10 20 0 0 0 0 0 1 1 3
water pond 0.8 "3,4;5,6" 1.5
zonegrid
cell 3 0 1   # column 3 is a wall
cell 3 1 1
"""

# The scene record of a 768 x 512 map with T = 256 and no records, and an empty mini-map and background.
EMPTY_SCENE = 'scene 256 "" 512 768 0 0 0 0 0 0 0 0 0 ""\nminimap 0 0 ""\nbackground "" 0 0 0 0 0 0 0\n'


def maptool(*args, stdin=None):
    proc = subprocess.run([MAPTOOL] + [str(a) for a in args], input=stdin, capture_output=True, text=True, timeout=60)
    for marker in ("AddressSanitizer", "runtime error:"):
        assert marker not in proc.stderr, proc.stderr
    return proc


def read(path):
    with open(path, "rb") as f:
        return f.read()


def payload(data):
    return data[:12], zlib.decompress(data[12:])


class MaptoolTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def build(self, text, name="out.map"):
        proc = maptool("build", "-", self.path(name), stdin=text)
        return proc, self.path(name)

    def test_build_and_dump_round_trip(self):
        proc, first = self.build(SMALL)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        header, body = payload(read(first))
        self.assertEqual(header[:8], b"PAMS\x0b\x00\x00\x00")
        self.assertEqual(struct.unpack("<I", header[8:12])[0], len(body))
        dump = maptool("dump", first)
        self.assertEqual(dump.returncode, 0, dump.stderr)
        # Every count and the declared size explicit.
        self.assertIn("header PAMS 11 %d\n" % len(body), dump.stdout)
        self.assertIn('scene 256 /map/m1/t 512 768 0 0 0 1 1 384 0 1 2 /map/b/grass.png,/map/b/sand.png\n', dump.stdout)
        self.assertIn('background "sky \\"one\\"" 1 2 0.5 3 4 5 6\n', dump.stdout)
        self.assertIn("zonegrid 24 16\ncell 3 0 1\ncell 3 1 1\n", dump.stdout)
        proc, second = self.build(dump.stdout, "again.map")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(read(second), read(first))
        # A coarser walk grid no longer matches the declared zone size.
        coarse = maptool("dump", "--logic", 64, 64, first)
        self.assertEqual(coarse.returncode, 1)
        self.assertIn("refused: zone size 384 is not 0 or the walk grid's 12 x 8", coarse.stderr)

    def test_a_file_written_elsewhere_dumps_to_the_same_payload(self):
        def s(text):
            return struct.pack("<I", len(text)) + text
        body = struct.pack("<i", 128) + s(b"/m/t") + struct.pack("<11i", 256, 256, 0, 0, 0, 0, 0, 0, 0, 0, 1)
        body += s(b"") + struct.pack("<ii", 0, 0) + s(b"") + s(b"bg") + struct.pack("<iifiiii", 0, 0, 0, 0, 0, 0, 0)
        body += struct.pack("<6HI", 1, 2, 1, 0, 0, 0, 3) + b"\x07\x00"  # a grid record and two stray bytes
        data = b"PAMS" + struct.pack("<II", 11, len(body)) + zlib.compress(body, 6)
        with open(self.path("other.map"), "wb") as f:
            f.write(data)
        dump = maptool("dump", self.path("other.map"))
        self.assertEqual(dump.returncode, 0, dump.stderr)
        self.assertIn("grid 1 2 1 0 0 0 3\n", dump.stdout)
        self.assertIn("raw 0700\n", dump.stdout)
        proc, rebuilt = self.build(dump.stdout)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(payload(read(rebuilt)), payload(data))

    def test_hostile_files_are_refused_naming_the_check(self):
        cases = [
            ("another magic", "header SMAP 11 auto\n" + EMPTY_SCENE, "magic is not PAMS"),
            ("another version", "header PAMS 12 auto\n" + EMPTY_SCENE, "version 12 is not 11"),
            ("declared size unlike the payload", "header PAMS 11 9999\n" + EMPTY_SCENE, "unlike the inflated one"),
            ("declared size above 64 MiB", "header PAMS 11 67108865\n" + EMPTY_SCENE, "above 64 MiB"),
            ("T of 0", EMPTY_SCENE.replace("scene 256", "scene 0"), "not positive"),
            ("too many cells", 'scene 1 "" 1025 1024 0 0 0 0 0 0 0 0 0 ""\n', "cells above 1048576"),
            ("a count past the payload", EMPTY_SCENE.replace("0 0 0 0 0 0 0 0 0 \"\"", "0 0 0 5 0 0 0 0 0 \"\""),
             "sprite count 5 runs past"),
            ("a string past the payload", 'raw 00010000\nraw ff000000\n', "slice prefix length 255 runs past"),
            ("a zone size unlike the grid", EMPTY_SCENE.replace("0 0 0 0 0 0 0 0 0 \"\"", "0 0 0 0 0 7 0 0 0 \"\""),
             "zone size 7 is not 0"),
            ("a truncated payload", SMALL + "truncate 40\n", "unlike the inflated one"),
        ]
        for what, text, reason in cases:
            with self.subTest(what):
                proc, path = self.build(text)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                dump = maptool("dump", path)
                self.assertEqual(dump.returncode, 1, dump.stdout)
                self.assertIn("refused: ", dump.stderr)
                self.assertIn(reason, dump.stderr)

    def test_bad_descriptions_and_usage(self):
        for text, line in [("scene 1 2\n", "line 1: scene takes 14 fields"),
                           ("# ok\nminimap 1 x y\n", "line 2: field 2 \"x\" is not an integer"),
                           ('background "open 1 2\n', "line 1: unterminated quoted field"),
                           ("cell 1 1 1\n", "line 1: a cell line belongs right after zonegrid"),
                           ("teleport 1\n", 'line 1: unknown item "teleport"')]:
            proc, _ = self.build(text)
            self.assertEqual(proc.returncode, 1)
            self.assertIn(line, proc.stderr)
        self.assertEqual(maptool().returncode, 2)
        self.assertEqual(maptool("dump", "--logic", 0, 32, "x.map").returncode, 2)
        self.assertEqual(maptool("frobnicate").returncode, 2)
        self.assertEqual(maptool("dump", self.path("missing.map")).returncode, 1)
        helped = maptool("--help")
        self.assertEqual(helped.returncode, 0)
        self.assertIn("maptool build DESC OUT", helped.stdout)


if __name__ == "__main__":
    unittest.main()
