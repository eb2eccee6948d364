"""A nine-slice picture on screen under gamehost --size 960x640: its corners
unscaled, its edges and centre stretched to the preferred size given before
the picture arrived."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import uilib  # noqa: E402
from uilib import hostlib  # noqa: E402

BLOCKS = [[(255, 0, 0), (0, 255, 0), (0, 0, 255)],
          [(255, 255, 0), (0, 255, 255), (255, 0, 255)],
          [(128, 0, 0), (0, 128, 0), (0, 0, 128)]]  # rows from the top

SHOW = """
    local scene = Scene.create()
    FrameDriver.shared():replaceScene(scene)
    NINE = CCScale9SpriteUI:createWithResCSpriteLoader("/res/blocks.png", "main")
    NINE:setPreferredSize(200, 100)
    NINE:setAliasTexParameters()
    NINE:setPosition(480, 320)
    scene:addChild(NINE)
"""
WAIT = uilib.wait_until("NINE:isSourceLoaded()", then='loginfo("SIZE", NINE:getContentSize())')


class NineSliceScreenTest(hostlib.HostCase):
    def test_corners_keep_their_size(self):
        world = self.world(main=hostlib.probe_main(on_start=SHOW, on_update=WAIT))
        uilib.write_picture(world, "blocks.png", 90, 90, lambda x, y: BLOCKS[y // 30][x // 30] + (255,))
        png = world.path("frame.png")
        run = world.run("--size", "960x640", "--capture", "start+50:" + png)
        self.assertCleanRun(run)
        shown = run.lua("SHOWN")
        self.assertTrue(shown and int(shown[0][1]) < 40, run.describe())
        self.assertEqual(run.lua("SIZE")[0][1:], ["200", "100"])
        _, _, rows = hostlib.read_png(png)
        # The box covers columns 380-579 and rows 270-369; points 3 pixels or
        # more inside each block.
        columns = [(380, 409), (410, 549), (550, 579)]
        lines = [(270, 299), (300, 339), (340, 369)]
        for r, (top, bottom) in enumerate(lines):
            for c, (left, right) in enumerate(columns):
                for x in (left + 3, (left + right) // 2, right - 3):
                    for y in (top + 3, (top + bottom) // 2, bottom - 3):
                        got = rows[y][x][:3]
                        want = BLOCKS[r][c]
                        self.assertTrue(all(abs(g - w) <= 2 for g, w in zip(got, want)),
                                        "(%d, %d): %r, not %r" % (x, y, got, want))
        for x, y in ((376, 320), (583, 320), (480, 266), (480, 373)):
            self.assertEqual(rows[y][x][:3], (0, 0, 0), "(%d, %d) lies outside" % (x, y))


if __name__ == "__main__":
    unittest.main()
