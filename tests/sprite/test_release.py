"""Animation-wise release under gamehost --fixed-step 100: the texture an
interface sprite showed stays for the delay release time after its sprite is
gone (5 s, or what an action of the file set), and a new user keeps it."""
import os
import unittest

import spritelib
import hostlib
from hostlib import probe_main


def two_animation_file():
    red = spritelib.png(16, 16, lambda x, y: (255, 0, 0, 255))
    blue = spritelib.png(16, 16, lambda x, y: (0, 0, 255, 255))
    anims = [{"name": "A", "frames": [{"left": 0.0, "top": 0.0, "w": 16, "h": 16, "image": 0}]},
             {"name": "B", "frames": [{"left": 0.0, "top": 0.0, "w": 16, "h": 16, "image": 1}]}]
    return spritelib.write_csprite(0, [(red, None), (blue, None)], anims, [], [])


START = """
local scene = Scene.create()
FrameDriver.shared():replaceScene(scene)
SCENE = scene
S = CCSpriteUI:createWithResCSpriteLoader("/res/ab.csprite", "A")
scene:addChild(S)
"""

# Once S has its picture: its texture is kept as TEX and S removed (time T);
# the script's own steps follow as PLAN lines; every Update logs TEX's validity.
UPDATE = """
if not T then
    local w = S:getContentSize()
    if w > 0 then
        TEX = S:getTexture()
        S:removeFromParent()
        S = nil
        T = now
        loginfo("REMOVED")
    else
        local t = os.clock() + 0.01
        while os.clock() < t do end
    end
else
    local at = math.floor((now - T) * 1000 + 0.5)
    --[[plan]]
    loginfo("VALID", at, tostring(IsCCObjValid(TEX)))
    if at >= 9000 then ExitGame() end
end
"""


class ReleaseTest(hostlib.HostCase):
    def run_plan(self, plan):
        world = self.world(main=probe_main(on_start=START, on_update=UPDATE.replace("--[[plan]]", plan)))
        os.makedirs(os.path.join(world.root, "res"), exist_ok=True)
        with open(os.path.join(world.root, "res", "ab.csprite"), "wb") as f:
            f.write(two_animation_file())
        run = world.run(step=100, timeout_ms=60000)
        self.assertCleanRun(run)
        self.assertTrue(run.lua("REMOVED"), run.describe())
        return {int(r[1]): r[2] == "true" for r in run.lua("VALID")}

    def test_the_texture_stays_five_seconds_after_its_last_user(self):
        valid = self.run_plan("")
        self.assertTrue(all(v for at, v in valid.items() if at <= 5000), valid)
        self.assertFalse(valid[5200], valid)

    def test_a_new_user_keeps_it_and_an_action_sets_a_shorter_wait(self):
        valid = self.run_plan("""
    if at == 3000 then
        S2 = CCSpriteUI:createWithResCSpriteLoader("/res/ab.csprite", "A")
        SCENE:addChild(S2)
        B = CCSpriteUI:createWithResCSpriteLoader("/res/ab.csprite", "B")
        SCENE:addChild(B)
    end
    if at == 6000 then
        CCResSpriteAnimate:create("/res/ab.csprite", "B"):setMainSpriteDelayReleaseTime(1000)
        S2:removeFromParent()
        S2 = nil
    end""")
        self.assertTrue(all(v for at, v in valid.items() if at <= 7000), valid)
        self.assertFalse(valid[7200], valid)


if __name__ == "__main__":
    unittest.main()
