"""Grey and red sprite buttons on screen: the shade reaches the background
picture, also one that arrives after the call, and goes again when undone."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "host"))
sys.path.insert(0, os.path.join(HERE, "..", "sprite"))
import hostlib  # noqa: E402
import spritelib  # noqa: E402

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
WAIT = """
    if BACKS and not SHOWN then
        local all = true
        for _, b in ipairs(BACKS) do all = all and (b:getContentSize()) > 0 end
        if all then
            SHOWN = UPDATES
            GREY_LATER:ToGray()
            loginfo("SHOWN", UPDATES, GREY_LATER:getContentSize())
        else
            local t = os.clock() + 0.01
            while os.clock() < t do end
        end
    end
    if UPDATES == 60 then ExitGame() end
"""


class ButtonShadeTest(hostlib.HostCase):
    def test_grey_and_red_reach_the_background(self):
        world = self.world(main=hostlib.probe_main(on_start=SHOW, on_update=WAIT))
        os.makedirs(os.path.join(world.root, "res"))
        with open(os.path.join(world.root, "res", "back.png"), "wb") as f:
            f.write(spritelib.png(100, 50, lambda x, y: (200, 100, 50, 255)))
        png = world.path("frame.png")
        run = world.run("--size", "960x640", "--capture", "start+50:" + png)
        self.assertCleanRun(run)
        self.assertTrue(run.lua("SHOWN") and int(run.lua("SHOWN")[0][1]) < 40, run.describe())
        self.assertEqual(run.lua("SHOWN")[0][2:], ["100", "50"], "the button takes its picture's size")
        _, _, rows = hostlib.read_png(png)
        for (x, y), want, what in (((150, 320), (200, 100, 50), "plain"), ((350, 320), (124, 124, 124), "grey"),
                                   ((550, 320), (251, 100, 50), "red"), ((750, 320), (200, 100, 50), "undone"),
                                   ((150, 120), (124, 124, 124), "grey after arrival"),
                                   ((350, 120), (124, 124, 124), "grey and red")):
            got = rows[640 - y][x][:3]
            self.assertTrue(all(abs(g - w) <= 2 for g, w in zip(got, want)), "%s: %r, not %r" % (what, got, want))


if __name__ == "__main__":
    unittest.main()
