"""cspritetool: build, inspect and extract packed sprites, and its refusals."""
import json
import os
import struct
import tempfile
import unittest

import pictures
import spritelib
from spritelib import tool
from hostlib import read_png


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="cspritetool-")
        self.addCleanup(self.tmp.cleanup)
        self.dir = self.tmp.name

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def test_build_matches_the_tables_and_inspect_reports_them(self):
        out, table_bytes = spritelib.build_fixture(self.path("src"))
        self.assertEqual(self.read(out), table_bytes)
        table_file = self.write("t.csprite", table_bytes)
        result = tool("inspect", table_file)
        self.assertEqual(result.returncode, 0, result.stderr)
        report = json.loads(result.stdout)
        self.assertEqual(list(report), ["version", "scale", "offsets", "images", "animations", "aliases", "hits"])
        self.assertEqual((report["version"], report["scale"]), (2, 150))
        self.assertEqual(report["offsets"]["images"], 141)
        self.assertEqual(report["images"][0]["color"]["format"], "png")
        self.assertEqual((report["images"][0]["alpha"]["width"], report["images"][0]["alpha"]["height"]), (64, 32))
        self.assertIsNone(report["images"][1]["alpha"])
        self.assertEqual(report["images"][1]["color"]["format"], "jpg")
        walk = report["animations"][0]
        self.assertEqual((walk["name"], walk["mirror"], walk["unit"], walk["sort"]), ("walk", "walk_m", 125, [3, 4]))
        self.assertEqual([f["x"] for f in walk["frames"]], [0, 16, 32, 48])
        self.assertEqual(walk["frames"][1]["left"], 0.25)
        self.assertIsNone(report["animations"][1]["mirror"])
        self.assertEqual(report["aliases"], {"run": "walk"})
        self.assertEqual(report["hits"], [{"name": "icon", "value": 42, "flag": 1, "rects": [[1, 2, 3, 4], [5, 6, 7, 8]]}])

    def test_extract_then_build_gives_the_same_bytes(self):
        out, _ = spritelib.build_fixture(self.path("src"))
        result = tool("extract", out, self.path("x"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.exists(self.path("x", "image0_alpha.png")))
        self.assertTrue(os.path.exists(self.path("x", "image1.jpg")))
        again = self.path("again.csprite")
        result = tool("build", again, self.path("x", "manifest.json"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read(again), self.read(out))

    def test_an_rgba_source_splits_into_jpeg_and_grey_alpha(self):
        blocks = [(200, 40, 40), (40, 200, 40), (40, 40, 200), (220, 220, 30)]

        def pixel(x, y):
            return blocks[(x // 16) + 2 * (y // 16)] + ((x * 7 + y * 3) % 256,)
        self.write("rgba.png", spritelib.png(32, 32, pixel))
        with open(self.path("m.json"), "w") as f:
            json.dump({"images": [{"rgba": "rgba.png", "quality": 95}],
                       "animations": [{"name": "a", "frames": [{"image": 0, "x": 0, "y": 0, "w": 32, "h": 32}]}]}, f)
        self.assertEqual(tool("build", self.path("r.csprite"), self.path("m.json")).returncode, 0)
        result = tool("extract", "--rgba", self.path("r.csprite"), self.path("x"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.exists(self.path("x", "image0.jpg")))
        self.assertTrue(os.path.exists(self.path("x", "image0_alpha.png")))
        width, height, rows = read_png(self.path("x", "image0.rgba.png"))
        self.assertEqual((width, height), (32, 32))
        for y in range(32):
            for x in range(32):
                want = pixel(x, y)
                got = rows[y][x]
                self.assertEqual(got[3], want[3], (x, y))
                for c in range(3):
                    self.assertLessEqual(abs(got[c] - want[c]), 3, (x, y, got, want))

    def extract_rgba(self, name, images):
        """Builds a packed sprite of the given manifest images; the decoded RGBA rows of each."""
        with open(self.path(name + ".json"), "w") as f:
            json.dump({"images": images, "animations": []}, f)
        sprite = self.path(name + ".csprite")
        result = tool("build", sprite, self.path(name + ".json"))
        self.assertEqual(result.returncode, 0, result.stderr)
        out = self.path("x-" + name)
        result = tool("extract", "--rgba", sprite, out)
        self.assertEqual(result.returncode, 0, result.stderr)
        return [read_png(os.path.join(out, "image%d.rgba.png" % i))[2] for i in range(len(images))]

    def test_pictures_by_content_decode_exactly(self):
        cases = pictures.cases()
        # Every picture stored under another format's extension: the content decides.
        files = [{"color": os.path.basename(self.write("%s.%s" % (name, pictures.other_extension(name)), data))}
                 for name, data, _ in cases]
        flat = (40, 160, 200)
        spritelib.jpeg(self.path("flat.png"), 8, 8, flat)
        files.append({"color": "flat.png"})
        decoded = self.extract_rgba("all", files)
        for (name, _, grid), rows in zip(cases, decoded):
            with self.subTest(name):
                self.assertEqual(rows, grid)
        for row in decoded[-1]:
            for got in row:
                self.assertEqual(got[3], 255)
                for c in range(3):
                    self.assertLessEqual(abs(got[c] - flat[c]), 3, got)

    def test_an_alpha_picture_gives_its_grey_value_or_luma(self):
        colour = self.write("colour.png", pictures.png(2))
        alphas = {
            "grey": (pictures.png(0, grid=pictures.grey(pictures.REFERENCE)), pictures.grey_value),
            "rgb": (pictures.tga(2, 24, True), lambda p: int(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] + 0.5)),
        }
        for name, (data, alpha_of) in alphas.items():
            with self.subTest(name):
                alpha = self.write("alpha-%s.tiff" % name, data)
                rows = self.extract_rgba("alpha-" + name, [{"color": os.path.basename(colour),
                                                            "alpha": os.path.basename(alpha)}])[0]
                want = [[p[:3] + (alpha_of(p),) for p in row] for row in pictures.REFERENCE]
                self.assertEqual(rows, want)

    def test_short_or_unknown_picture_bytes_are_refused(self):
        cases = {"seven": pictures.png(6)[:7], "eight": pictures.png(6)[:8], "words": b"GIF89a is not ours at all"}
        for name, data in cases.items():
            with self.subTest(name):
                self.write(name + ".png", data)
                with open(self.path(name + ".json"), "w") as f:
                    json.dump({"images": [{"color": name + ".png"}], "animations": []}, f)
                result = tool("build", self.path(name + ".csprite"), self.path(name + ".json"))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("images[0].color", result.stderr)

    def test_bad_manifests_name_the_entry(self):
        spritelib.fixture_pictures(self.path("src"))
        base = spritelib.fixture_manifest()
        self.write("src/small.png", spritelib.png(8, 8, lambda x, y: (0, 0, 0, 255), grey=False))
        self.write("src/junk.png", b"not a picture at all")

        def variant(change):
            m = json.loads(json.dumps(base))
            change(m)
            return m
        cases = [
            ("images[0].color", lambda m: m["images"][0].update(color="junk.png")),
            ("images[0]", lambda m: m["images"][0].update(alpha="small.png")),
            ("over 63 bytes", lambda m: m["animations"][0].update(name="n" * 64)),
            ("used twice", lambda m: m["animations"][1].update(name="walk")),
            ("more than 255 frames", lambda m: m["animations"][0].update(frames=m["animations"][0]["frames"] * 64)),
            ("leaves its picture", lambda m: m["animations"][0]["frames"][3].update(x=49)),
            ("aliases.run", lambda m: m["aliases"].update(run="nothing")),
            ("hits[0]", lambda m: m["hits"][0].update(name="nothing")),
        ]
        for needle, change in cases:
            with self.subTest(needle):
                with open(self.path("src", "bad.json"), "w") as f:
                    json.dump(variant(change), f)
                result = tool("build", self.path("bad.csprite"), self.path("src", "bad.json"))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertTrue(result.stderr.startswith("cspritetool: "), result.stderr)
                self.assertIn(needle, result.stderr)

    def test_inspect_refuses_hostile_files_naming_the_check(self):
        _, good = spritelib.build_fixture(self.path("src"))
        cases = {
            "magic": b"TNEZ" + good[4:],
            "version": good[:4] + struct.pack("<i", 3) + good[8:],
            "image records": good[:113] + struct.pack("<I", 0xFFFFFFFF) + good[117:],
            "colour picture 1": good[:-10],
        }
        for check, data in cases.items():
            with self.subTest(check):
                result = tool("inspect", self.write("h.csprite", data))
                self.assertEqual(result.returncode, 1)
                self.assertIn(check, result.stderr)

    def test_usage(self):
        self.assertEqual(tool("--help").returncode, 0)
        self.assertIn("usage", tool("--help").stdout)
        for args in ([], ["build"], ["inspect"], ["extract", "a"], ["frobnicate", "x"]):
            self.assertEqual(tool(*args).returncode, 2, args)


if __name__ == "__main__":
    unittest.main()
