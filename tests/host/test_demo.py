"""The bundled demo under gamehost with the build's application package and the
demo's published content placed in the resource root: its title comes from the
language file and a damage number rises over the hero."""
import os
import shutil
import subprocess
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402

BIN = os.environ.get("GAME_BIN_DIR", "")
SOURCE = os.environ.get("GAME_SOURCE_DIR", "")
WIDTH, HEIGHT = 960, 640
TITLE = (255, 220, 120)
DIGIT = (255, 64, 200)
HERO = (240, 170, 40)
CAPTURE_FRAME = 140


def near(pixel, colour, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour))


class DemoTest(hostlib.HostCase):
    def run_demo(self):
        world = self.world(systool=None, config={})
        shutil.rmtree(world.assets)
        shutil.copytree(os.path.join(os.path.dirname(BIN), "demo", "assets"), world.assets)
        # What the update would bring: the demo's content, with its art font built.
        shutil.copytree(os.path.join(SOURCE, "demo", "content", "res"), os.path.join(world.root, "res"))
        # respublish stores ".xml" files zlib-compressed, and the service inflates them.
        lang = os.path.join(world.root, "res", "lang", "demo.xml")
        with open(lang, "rb") as f:
            text = f.read()
        with open(lang, "wb") as f:
            f.write(zlib.compress(text))
        os.makedirs(os.path.join(world.root, "res", "sprites"), exist_ok=True)
        subprocess.run([os.path.join(BIN, "cspritetool"), "build",
                        os.path.join(world.root, "res", "sprites", "digits.csprite"),
                        os.path.join(SOURCE, "demo", "art", "digits", "manifest.json")],
                       check=True, capture_output=True)
        png = world.path("frame.png")
        run = world.run("--size", "%dx%d" % (WIDTH, HEIGHT), "--capture", "%d:%s" % (CAPTURE_FRAME, png),
                        step=20, timeout_ms=60000)
        self.assertCleanRun(run)
        return run, hostlib.read_png(png)[2]

    def test_title_from_the_language_file_and_a_damage_number_over_the_hero(self):
        run, rows = self.run_demo()
        self.assertIn("demo: language file\ttrue", run.texts("Info", "lua"), run.describe())
        # The title's box: 4 characters of 40 pixels from (336, 544) up.
        box = [rows[y][x] for y in range(HEIGHT - 544 - 56, HEIGHT - 544) for x in range(336, 336 + 4 * 40)]
        self.assertGreater(len(set(box)), 1, "the title's box is one flat colour")
        self.assertTrue(any(near(p, TITLE, 2) for p in box), "no title colour in the title's box")
        # The hero and the digits, found by their colours.
        hero = [(x, y) for y in range(HEIGHT) for x in range(WIDTH) if near(rows[y][x], HERO, 2)]
        digits = [(x, y) for y in range(HEIGHT) for x in range(WIDTH) if near(rows[y][x], DIGIT, 24)]
        self.assertTrue(hero, "no hero in the frame")
        self.assertTrue(digits, "no damage number in the frame")
        hero_left, hero_right = min(x for x, _ in hero), max(x for x, _ in hero)
        hero_top = min(y for _, y in hero)
        for x, y in digits:
            self.assertTrue(hero_left <= x <= hero_right and y < hero_top,
                            "digit pixel %d,%d not over the hero %d..%d above row %d"
                            % (x, y, hero_left, hero_right, hero_top))


if __name__ == "__main__":
    unittest.main()
