"""The sprite-animation action through scripts under gamehost --fixed-step 125:
loop modes, the speed ratio, custom frames, zero lengths, its handlers and
handlers that tear things down."""
import os
import unittest

import spritelib
import hostlib
from hostlib import probe_main

CELLS = [(200, 0, 0), (0, 200, 0), (0, 0, 200), (200, 200, 0)]


def strip():
    return spritelib.png(64, 16, lambda x, y: CELLS[x // 16] + (255,))


def frames(cells, times=None):
    return [{"left": c * 0.25, "top": 0.0, "w": 16, "h": 16, "image": 0, "time": (times or [0] * len(cells))[i]}
            for i, c in enumerate(cells)]


ANIMS = [
    {"name": "l0", "loop": 0, "unit": 125, "frames": frames([0, 1, 2, 3])},
    {"name": "l1", "loop": 1, "unit": 125, "frames": frames([0, 1, 2, 3])},
    {"name": "l2", "loop": 2, "unit": 125, "frames": frames([0, 1, 2, 3])},
    {"name": "l3", "loop": 3, "unit": 250, "frames": frames([0, 1, 2], [125, 250, 125])},
    {"name": "l7", "loop": 7, "unit": 125, "frames": frames([0, 1, 2, 3])},
    {"name": "fast", "loop": 0, "unit": 125, "frames": frames([0, 1, 2, 3, 0, 1, 2, 3])},
    {"name": "zero", "loop": 0, "unit": 0, "frames": frames([1, 2])},
    {"name": "empty", "loop": 0, "unit": 125, "frames": []},
]

# Holders keep every animation presented; once all have their picture (each
# Update spins 10 ms until then, as decoding runs in real time), K0 is the
# Update in which the actions start.
COMMON = """
local scene = Scene.create()
FrameDriver.shared():replaceScene(scene)
HOLD = {}
for _, name in ipairs({"l0", "l1", "l2", "l3", "l7", "fast", "zero"}) do
    local s = CCSpriteUI:createWithResCSpriteLoader("/res/anim.csprite", name)
    scene:addChild(s)
    HOLD[#HOLD + 1] = s
end
T = {}
function target(name)
    local s = CCSpriteUI:create()
    s:setPosition(100 + 40 * #T, 300)
    scene:addChild(s)
    T[#T + 1] = {name, s}
    return s
end
function cell(s)
    local x, y, w, h = s:getTextureRect()
    if not w then return "dead" end
    if w == 0 then return "-" end
    return tostring(math.floor(x / 16))
end
"""

WAIT = """
if not K0 then
    local t = os.clock() + 0.01
    while os.clock() < t do end
    local all = true
    for _, s in ipairs(HOLD) do
        local w = s:getContentSize()
        if w == 0 then all = false end
    end
    if all then K0 = UPDATES + 1 end
end
if K0 and UPDATES > K0 then
    for _, t in ipairs(T) do
        loginfo("SHOWN", t[1], UPDATES - K0 - 1, cell(t[2]), t[2]:getRunningActionCount() or -1)
    end
end
"""


def end_logger(label):
    return 'function(name) loginfo("END", "%s", name, UPDATES - K0) end' % label


class AnimateTest(hostlib.HostCase):
    def run_script(self, on_k0, on_update="", updates=14):
        data = spritelib.write_csprite(0, [(strip(), None)], ANIMS, [], [])
        main = probe_main(on_start=COMMON, on_update=WAIT + """
if K0 and UPDATES == K0 then
%s
end
%s
if K0 and UPDATES == K0 + %d then ExitGame() end
""" % (on_k0, on_update, updates))
        world = self.world(main=main)
        os.makedirs(os.path.join(world.root, "res"), exist_ok=True)
        with open(os.path.join(world.root, "res", "anim.csprite"), "wb") as f:
            f.write(data)
        run = world.run(step=125, timeout_ms=20000)
        self.assertCleanRun(run)
        self.assertTrue(run.lua("SHOWN"), run.describe())
        return run

    @staticmethod
    def shown(run, name):
        return [r[3] for r in run.lua("SHOWN") if r[1] == name]

    @staticmethod
    def ends(run):
        return [(r[1], r[2], int(r[3])) for r in run.lua("END")]

    def test_loop_modes_and_speed(self):
        starts = []
        for label in ("l0", "l1", "l2", "l3", "l7", "fast", "zero", "empty"):
            starts.append("""
do
    local a = CCResSpriteAnimate:create("/res/anim.csprite", "%s")
    a:setAnimEndFuncId(%s)
    %s
    target("%s"):runAction(a)
end""" % (label, end_logger(label), "a:setSpeedUpRatio(2)" if label == "fast" else "", label))
        run = self.run_script("\n".join(starts))
        self.assertEqual(self.shown(run, "l0")[:9], list("012331230"))
        self.assertEqual(self.shown(run, "l1")[:6], list("0123--"))
        self.assertEqual(self.shown(run, "l2")[:7], list("0123333"))
        self.assertEqual(self.shown(run, "l3")[:13], list("0112222112220"))
        self.assertEqual(set(self.shown(run, "l7")), {"-"})
        self.assertEqual(set(self.shown(run, "zero")), {"1"})
        self.assertEqual(set(self.shown(run, "empty")), {"-"})
        counts = {r[1]: [] for r in run.lua("SHOWN")}
        for r in run.lua("SHOWN"):
            counts[r[1]].append(r[4])
        self.assertEqual(counts["l1"][4:6], ["0", "0"])  # removed when it ended
        self.assertEqual(counts["l0"][-1], "1")
        self.assertEqual(sorted(self.ends(run)), sorted([("l0", "l0", 4), ("l1", "l1", 4), ("l2", "l2", 4),
                                                        ("l3", "l3", 6), ("fast", "fast", 4)]))

    def test_custom_frames(self):
        run = self.run_script("""
C = CCResSpriteAnimate:create("/res/anim.csprite", "l0", true)
C:retain()
target("custom"):runAction(C)
N = CCResSpriteAnimate:create("/res/anim.csprite", "l2")
N:retain()
target("plain"):runAction(N)
""", on_update="""
if K0 and UPDATES == K0 + 1 then C:setCurFrameByIndex(2) N:setCurFrameByIndex(0) end
if K0 and UPDATES == K0 + 3 then C:setCurFrameByIndex(9) end
if K0 and UPDATES == K0 + 5 then C:setCurFrameByIndex(-1) end
if K0 and UPDATES == K0 + 6 then C:setCurFrameByIndex(3) end
if K0 and UPDATES == K0 + 8 then C:release() N:release() end
""", updates=9)
        self.assertEqual(self.shown(run, "custom")[:7], list("0220003"))
        self.assertEqual(self.shown(run, "plain")[:4], list("0123"))

    def test_handlers_once_timeout_and_stop(self):
        run = self.run_script("""
A = CCResSpriteAnimate:create("/res/anim.csprite", "l0")
A:RegisterLuaCallBackFunc(function(a) loginfo("ONACTION", tolua.type(a), UPDATES - K0) end,
                          function(n) loginfo("ONNODE-A", UPDATES - K0) end)
target("timeout"):runAction(A)
S = target("stopped")
S:runAction(CCResSpriteAnimate:create("/res/anim.csprite", "l2"))
B = CCResSpriteAnimate:create("/res/anim.csprite", "l0")
B:RegisterLuaCallBackFunc(function(a) loginfo("ONACTION-B") end, function(n) loginfo("ONNODE", tolua.type(n), UPDATES - K0) end)
B:retain()
""", on_update="""
if K0 and UPDATES == K0 + 2 then A:TimeOut() S:stopAllActions() target("late"):runAction(B) B:release() end
""", updates=8)
        self.assertEqual([r[1:] for r in run.lua("ONACTION")], [["CCResSpriteAnimate", "0"]])
        self.assertEqual(run.lua("ONNODE-A"), [])
        self.assertEqual(run.lua("ONACTION-B"), [])
        self.assertEqual([r[1:] for r in run.lua("ONNODE")], [["CCSpriteUI", "2"]])
        # TimeOut in frame 2 ends the action at that step: frame 1 stays shown; stopping clears it.
        self.assertEqual(self.shown(run, "timeout")[:5], list("01111"))
        self.assertEqual(self.shown(run, "stopped")[:4], list("01--"))

    def test_handlers_that_tear_things_down(self):
        run = self.run_script("""
local function run(label, handler)
    local a = CCResSpriteAnimate:create("/res/anim.csprite", "l0")
    local t = target(label)
    a:setAnimEndFuncId(function(name) loginfo("END", label, name, UPDATES - K0) handler(t, a) end)
    t:runAction(a)
    return a
end
run("remove", function(t) t:removeFromParent() end)
run("stopall", function(t) t:stopAllActions() end)
run("replace", function(t)
    local b = CCResSpriteAnimate:create("/res/anim.csprite", "l2")
    b:setAnimEndFuncId(%s)
    t:runAction(b)
end)
local own = CCResSpriteAnimate:create("/res/anim.csprite", "l0")
local ot = target("self")
own:RegisterLuaCallBackFunc(function(a) ot:stopAction(a) loginfo("STOPPED-SELF") end, nil)
own:setAnimEndFuncId(%s)
ot:runAction(own)
""" % (end_logger("replaced"), end_logger("self")), updates=12)
        ends = self.ends(run)
        self.assertEqual(sorted(e[0] for e in ends), ["remove", "replace", "replaced", "stopall"])
        self.assertEqual(len(run.lua("STOPPED-SELF")), 1)
        self.assertEqual(set(self.shown(run, "self")[1:]), {"-"})


if __name__ == "__main__":
    unittest.main()
