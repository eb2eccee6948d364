"""The demo game under gamehost --size 960x640 with its game server: the hero
walks in place on the stage and the greeting badge appears when the server's
greeting has arrived and the burst of sparks played for it has ended; the title
comes from the language file and damage numbers rise over the hero, who walks
to and fro in an outline, leaving fading copies of itself behind. The stage is
a game scene over the demo's map: the hero walks the map's way with the camera
following it over terrain and past a pond."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402

BIN = os.environ.get("GAME_BIN_DIR", "")
SOURCE = os.environ.get("GAME_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BUILD = os.path.dirname(BIN)
HERO_COLOURS = [(220, 60, 60), (60, 200, 90), (70, 110, 230), (230, 200, 50)]
BADGE_COLOUR = (90, 200, 120)
BADGE_BOX = (816 - 32, 640 - 512 - 32, 816 + 32, 640 - 512 + 32)  # x0, y0, x1, y1 from the top-left
CAPTURES = [60, 80, 100, 120, 140]
TITLE_COLOUR = (255, 220, 120)
DIGIT_COLOUR = (255, 64, 200)
HERO_OUTLINE = (0, 255, 255)
# What may lie under the hero's copies: the grass, the amber block and its rider.
BACKGROUNDS = [(60, 120, 50), (240, 170, 40), (250, 240, 200)]
HERO_LINE = re.compile(r"^demo: hero box (\d+) (-?\d+) (-?\d+) (-?\d+) (-?\d+)$")
CAMERA_LINE = re.compile(r"^demo: camera (\d+) (-?\d+) (-?\d+)$")
# World boxes (x0, y0, x1, y1, y up) of the demo map, in view all the walk long:
# inside the pond's water cell, and terrain across the edge of the sand patch
# on the grass.
POND = (1040, 540, 1120, 660)
TERRAIN = (700, 520, 840, 660)


class DemoTest(hostlib.HostCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory(prefix="demo-")
        self.addCleanup(tmp.cleanup)
        self.root = os.path.join(tmp.name, "root")
        shutil.copytree(os.path.join(SOURCE, "demo", "content"), self.root)
        shutil.copytree(os.path.join(BUILD, "demo", "sprites"), os.path.join(self.root, "res", "sprites"))
        shutil.copy(os.path.join(BUILD, "demo", "map", "field.map"), os.path.join(self.root, "map", "demo"))
        # Files below /map are read from the media pack, as an update leaves them.
        subprocess.run([os.path.join(BIN, "packtool"), "build-db", "media", os.path.join(self.root, "map"), self.root,
                        "--prefix", "/map"], check=True, stdout=subprocess.DEVNULL)
        self.png = os.path.join(tmp.name, "frame%d.png")

    def start_server(self):
        port_file = os.path.join(self.root, "gameserver.port")
        server = subprocess.Popen([sys.executable, os.path.join(SOURCE, "tools", "gameserver", "gameserver.py"),
                                   "--port", "0", "--port-file", port_file, "--period-ms", "500",
                                   "--accept-timeout", "60"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (server.kill(), server.wait()))
        for _ in range(100):
            if os.path.exists(port_file) and os.path.getsize(port_file):
                return
            time.sleep(0.05)
        self.fail("the game server did not start")

    def run_demo(self):
        args = [os.path.join(BIN, "gamehost"), "--root", self.root, "--assets", os.path.join(BUILD, "demo", "assets"),
                "--fixed-step", "20", "--timeout-ms", "60000", "--size", "960x640"]
        for frame in CAPTURES:
            args += ["--capture", "%d:%s" % (frame, self.png % frame)]
        env = dict(os.environ, EGL_PLATFORM="surfaceless")
        proc = subprocess.run(args, cwd=self.root, env=env, capture_output=True, text=True, timeout=240)
        self.assertEqual(proc.returncode, 0, proc.stderr[-3000:])
        for marker in ("AddressSanitizer", "runtime error:"):
            self.assertNotIn(marker, proc.stderr)
        log = hostlib.World.read_log(type("R", (), {"root": self.root})())
        boxes = {}
        for line in log:
            match = HERO_LINE.match(line.text)
            if match:
                boxes[int(match.group(1))] = tuple(int(v) for v in match.groups()[1:])
        return log, boxes

    def test_hero_and_greeting_badge_are_drawn(self):
        self.start_server()
        log, boxes = self.run_demo()
        # The burst ends once; the badge shows from then on (its frame is the last
        # hero line logged before it).
        texts = [line.text for line in log]
        ends = [i for i, text in enumerate(texts) if text == "demo: burst ended"]
        self.assertEqual(1, len(ends), texts[-40:])
        before = [m for m in (HERO_LINE.match(t) for t in texts[:ends[0]]) if m]
        ended_at = int(before[-1].group(1)) if before else 0
        after = [frame for frame in CAPTURES if frame > ended_at + 1]
        self.assertTrue(after, "the burst ended after the last capture (frame %d)" % ended_at)
        checked = 0
        for frame in reversed(CAPTURES):
            _, _, rows = hostlib.read_png(self.png % frame)
            bx0, by0, bx1, by1 = BADGE_BOX
            if rows[(by0 + by1) // 2][(bx0 + bx1) // 2][:3] != BADGE_COLOUR:
                continue  # the greeting had not arrived yet
            for x, y in ((bx0 + 2, by0 + 2), (bx1 - 3, by1 - 3)):
                self.assertEqual(rows[y][x][:3], BADGE_COLOUR, (frame, x, y))
            self.assertIn(frame, boxes, "no hero box line for frame %d" % frame)
            x0, y0, x1, y1 = boxes[frame]
            self.assertEqual((x1 - x0, y1 - y0), (32, 48), boxes[frame])
            self.assertTrue(120 <= x0 and x1 <= 840 and 640 - 360 <= y0 and y1 <= 640 - 200, boxes[frame])
            centre = rows[(y0 + y1) // 2][(x0 + x1) // 2][:3]
            self.assertIn(centre, HERO_COLOURS, (frame, centre))
            checked += 1
        self.assertGreater(checked, 0, "the greeting badge was in no captured frame")
        _, _, rows = hostlib.read_png(self.png % after[0])
        bx0, by0, bx1, by1 = BADGE_BOX
        self.assertEqual(rows[(by0 + by1) // 2][(bx0 + bx1) // 2][:3], BADGE_COLOUR,
                         "the badge after the burst ended (frame %d)" % after[0])

    def test_title_from_the_language_file_and_damage_numbers_over_the_hero(self):
        # respublish stores ".xml" files zlib-compressed, and the service inflates them.
        lang = os.path.join(self.root, "res", "lang", "demo.xml")
        with open(lang, "rb") as f:
            text = f.read()
        with open(lang, "wb") as f:
            f.write(zlib.compress(text))
        log, boxes = self.run_demo()
        self.assertIn("demo: language file\ttrue", [line.text for line in log])
        frame = CAPTURES[-1]
        _, _, rows = hostlib.read_png(self.png % frame)
        # The title's box: four characters of 40 pixels from (336, 544) up.
        box = [rows[y][x][:3] for y in range(640 - 544 - 56, 640 - 544) for x in range(336, 336 + 4 * 40)]
        self.assertGreater(len(set(box)), 1, "the title's box is one flat colour")
        self.assertIn(TITLE_COLOUR, box)
        # A damage number's pixels lie over the hero: above its top, within a glyph of its sides.
        x0, y0, x1, _ = boxes[frame]
        digits = [(x, y) for y in range(640) for x in range(960)
                  if all(abs(a - b) <= 24 for a, b in zip(rows[y][x][:3], DIGIT_COLOUR))]
        self.assertTrue(digits, "no damage number in frame %d" % frame)
        for x, y in digits:
            self.assertTrue(x0 - 40 <= x < x1 + 40 and y < y0, (x, y, boxes[frame]))

    def test_the_walking_hero_wears_an_outline_and_leaves_a_trail(self):
        _, boxes = self.run_demo()
        checked = 0
        for frame in CAPTURES:
            steps = [boxes.get(frame - k, (None,))[0] for k in range(0, 12)]
            if None in steps:
                continue
            moves = [a - b for a, b in zip(steps, steps[1:])]
            if not (all(m > 0 for m in moves) or all(m < 0 for m in moves)):
                continue  # it turned lately: its copies lie on both sides
            rightwards = moves[0] > 0
            _, _, rows = hostlib.read_png(self.png % frame)
            x0, y0, x1, y1 = boxes[frame]
            mid_x, mid_y = (x0 + x1) // 2, (y0 + y1) // 2
            # The drawn box on the middle row: the hero's colour out from its centre
            # (the logged box is where the hero is placed for the next drawing).
            colour = rows[mid_y][mid_x][:3]
            self.assertIn(colour, HERO_COLOURS, (frame, boxes[frame]))
            x0 = x1 = mid_x
            while rows[mid_y][x0 - 1][:3] == colour:
                x0 -= 1
            while rows[mid_y][x1][:3] == colour:
                x1 += 1
            self.assertLessEqual(abs((x1 - x0) - 32), 1, (frame, x0, x1))

            def outline(pixels):
                return any(all(abs(a - b) <= 12 for a, b in zip(p, HERO_OUTLINE)) for p in pixels)

            # Within 2 px outside the top edge and the leading edge.
            self.assertTrue(outline([rows[y][mid_x][:3] for y in range(y0 - 2, y0)]), (frame, boxes[frame]))
            lead = range(x1, x1 + 2) if rightwards else range(x0 - 2, x0)
            self.assertTrue(outline([rows[mid_y][x][:3] for x in lead]),
                            (frame, x0, x1, [rows[mid_y][x][:3] for x in range(x0 - 8, x1 + 8)]))
            # Fainter copies of the hero on the side it came from.
            trail = range(x0 - 40, x0 - 3) if rightwards else range(x1 + 3, x1 + 40)
            faint = [x for x in trail if self.is_faint_hero(rows[mid_y][x][:3])]
            self.assertGreaterEqual(len(faint), 3, (frame, boxes[frame], [rows[mid_y][x][:3] for x in trail]))
            checked += 1
        self.assertGreaterEqual(checked, 2, boxes)

    def test_the_hero_walks_the_map_past_terrain_and_pond(self):
        log, boxes = self.run_demo()
        texts = [line.text for line in log]
        loaded = [t.split("\t") for t in texts if t.startswith("demo: map loaded")]
        self.assertEqual(1, len(loaded), texts[-40:])
        self.assertEqual("2048", loaded[0][1])
        self.assertGreaterEqual(int(loaded[0][2]), 2, "the way has no points")
        cameras = {}
        for text in texts:
            match = CAMERA_LINE.match(text)
            if match:
                cameras[int(match.group(1))] = (int(match.group(2)), int(match.group(3)))
        self.assertGreater(len(set(cameras[f] for f in CAPTURES if f in cameras)), 1, "the camera never moved")
        for frame in CAPTURES[-2:]:
            cx, cy = cameras[frame]
            _, _, rows = hostlib.read_png(self.png % frame)

            def region(x0, y0, x1, y1):
                return [rows[y][x][:3] for y in range(y0, y1) for x in range(x0, x1)]

            def world(box):
                x0, y0, x1, y1 = box
                return region(x0 - cx + 480, 320 - (y1 - cy), x1 - cx + 480, 320 - (y0 - cy))

            hx0, hy0, hx1, hy1 = boxes[frame]
            regions = {"terrain": world(TERRAIN), "pond": world(POND), "hero": region(hx0, hy0, hx1, hy1)}
            common = {}
            for name, pixels in regions.items():
                self.assertGreater(len(set(pixels)), 1, "the %s is one flat colour in frame %d" % (name, frame))
                common[name] = max(set(pixels), key=pixels.count)
            self.assertEqual(len(set(common.values())), 3, (frame, common))
            r, g, b = common["pond"]
            self.assertTrue(b > r + 60 and b > g + 30, (frame, common))
            self.assertIn(common["hero"], HERO_COLOURS, (frame, common))

    @staticmethod
    def is_faint_hero(pixel):
        """A hero colour partly over one of the backgrounds (neither of the two itself)."""
        def near(a, b):
            return all(abs(x - y) <= 12 for x, y in zip(a, b))
        for bg in BACKGROUNDS:
            for hero in HERO_COLOURS:
                if near(pixel, bg) or near(pixel, hero):
                    continue
                for step in range(5, 96):
                    a = step / 100.0
                    if all(abs(p - (b + a * (h - b))) <= 6 for p, b, h in zip(pixel, bg, hero)):
                        return True
        return False


if __name__ == "__main__":
    unittest.main()
