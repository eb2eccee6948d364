"""Screen adaptation from the shell's screen metrics, as logged on the "screen adapt:" line."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402

ADAPT = re.compile(r"screen adapt: frame_inch (\S+) frame_size\.width (\S+) frame_size\.height (\S+) "
                   r"screen_adapt_rate (\S+) game_width (\S+) game_height (\S+)")

# (--size, --screen-report or None, --inches, rate or None, game width, game height)
CASES = [
    ("1920x1080", None, 5, 1.6875, 1138, 640),
    ("854x480", None, 4, 0.75, 1139, 640),
    ("1280x800", None, 10.1, 1.1989583, 1068, 668),
    ("960x640", None, 5, 1.0, 960, 640),
    ("960x640", None, 3.5, 1.0, 960, 640),
    ("960x640", "1080x1920", 5, 1.6875, 1138, 640),  # a portrait report is turned
    ("960x640", "0x0", 5, 1.0, 960, 640),  # the shell knows no size
]


class ScreenAdaptTest(hostlib.HostCase):
    def test_game_size_for_screens(self):
        world = self.world(main=hostlib.probe_main(on_update=hostlib.exit_after(1)))
        for size, report, inches, rate, width, height in CASES:
            with self.subTest(size=size, report=report, inches=inches):
                args = ["--size", size, "--inches", inches, "--frames", 3]
                if report:
                    args += ["--screen-report", report]
                run = world.run(*args)
                self.assertCleanRun(run)
                lines = [ADAPT.search(t) for t in run.texts()]
                lines = [m for m in lines if m]
                self.assertEqual(len(lines), 1, run.describe())
                got = lines[0]
                self.assertAlmostEqual(float(got.group(4)), rate, places=6)
                self.assertEqual((float(got.group(5)), float(got.group(6))), (width, height), got.group(0))


if __name__ == "__main__":
    unittest.main()
