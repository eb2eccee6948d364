"""Captured frames show what the scripts draw, at the frame size."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402
from hostlib import START_BY_FRAME, exit_after, probe_main  # noqa: E402

RED, GREEN = (200, 30, 30, 255), (30, 200, 30, 255)

# A red stage; a green layer hung on a node at the centre of the 960 x 640
# design area covers its upper right quarter.
DRAW = """
local scene = Scene.create()
scene:addChild(ColorLayer.create(200, 30, 30, 255), 0)
local corner = Node.create()
corner:addChild(ColorLayer.create(30, 200, 30, 255), 0)
corner:setPosition(480, 320)
scene:addChild(corner, 1)
FrameDriver.shared():replaceScene(scene)
"""


class CaptureTest(hostlib.HostCase):
    def test_capture_shows_the_scripts_colours(self):
        # (frame size, capture frame); 480 x 320 draws the same design area at half scale.
        for size, frame in [("960x640", START_BY_FRAME + 5), ("480x320", START_BY_FRAME + 6)]:
            with self.subTest(size=size):
                world = self.world(main=probe_main(on_start=DRAW, on_update=exit_after(START_BY_FRAME + 20)))
                png = world.path("frame.png")
                run = world.run("--size", size, "--capture", "%d:%s" % (frame, png))
                self.assertCleanRun(run)
                width, height, rows = hostlib.read_png(png)
                self.assertEqual("%dx%d" % (width, height), size)

                def at(fx, fy):  # fractions of the width and of the height from the top
                    return rows[int(fy * height)][int(fx * width)]
                self.assertEqual(at(0.75, 0.25), GREEN, "upper right quarter")
                for spot in [(0.25, 0.25), (0.25, 0.75), (0.75, 0.75)]:
                    self.assertEqual(at(*spot), RED, spot)


if __name__ == "__main__":
    unittest.main()
