"""Grey and red sprite buttons on screen: the shade reaches the background
picture, also one that arrives after the call, and goes again when undone."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import uilib  # noqa: E402
from uilib import hostlib  # noqa: E402

SHOW = """
    local scene = Scene.create()
    FrameDriver.shared():replaceScene(scene)
    BACKS = {}
    local function button(x, y, ...)
        local back = CCSpriteUI:createWithResCSpriteLoader("/res/back.png", "main")
        table.insert(BACKS, back)
        local b = CCControlSpriteButton:create(back)
        b:setPosition(x, y)
        scene:addChild(b)
        for _, call in ipairs({...}) do b[call](b) end
        return b
    end
    button(150, 320)
    button(350, 320, "ToGray")
    button(550, 320, "ToRed")
    button(750, 320, "ToGray", "ToRed", "UnGray", "UnRed")
    GREY_LATER = button(150, 120)
    RED_BOTH = button(350, 120, "ToRed", "ToGray")
"""
WAIT = uilib.wait_until(
    "(function() for _, b in ipairs(BACKS) do if (b:getContentSize()) == 0 then return false end end return true end)()",
    then='GREY_LATER:ToGray() loginfo("SIZE", GREY_LATER:getContentSize())')


class ButtonShadeTest(hostlib.HostCase):
    def test_grey_and_red_reach_the_background(self):
        world = self.world(main=hostlib.probe_main(on_start=SHOW, on_update=WAIT))
        uilib.write_picture(world, "back.png", 100, 50, lambda x, y: (200, 100, 50, 255))
        png = world.path("frame.png")
        run = world.run("--size", "960x640", "--capture", "start+50:" + png)
        self.assertCleanRun(run)
        self.assertTrue(run.lua("SHOWN") and int(run.lua("SHOWN")[0][1]) < 40, run.describe())
        self.assertEqual(run.lua("SIZE")[0][1:], ["100", "50"], "the button takes its picture's size")
        _, _, rows = hostlib.read_png(png)
        for (x, y), want, what in (((150, 320), (200, 100, 50), "plain"), ((350, 320), (124, 124, 124), "grey"),
                                   ((550, 320), (251, 100, 50), "red"), ((750, 320), (200, 100, 50), "undone"),
                                   ((150, 120), (124, 124, 124), "grey after arrival"),
                                   ((350, 120), (124, 124, 124), "grey and red")):
            got = rows[640 - y][x][:3]
            self.assertTrue(all(abs(g - w) <= 2 for g, w in zip(got, want)), "%s: %r, not %r" % (what, got, want))


if __name__ == "__main__":
    unittest.main()
