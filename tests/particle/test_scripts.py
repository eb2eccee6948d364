"""Particle systems driven by a game script under gamehost --fixed-step 20:
the play-end handler's timing, script forms and the template cache."""
import os
import sys
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host"))
import hostlib  # noqa: E402

EFFECT = ('<ParticleSystem is_cycle="false"><Technique><render type="Billboard"/>'
          '<Emitter type="Point"><emission_rate>20</emission_rate></Emitter></Technique></ParticleSystem>')

SCRIPT = """\
n = 0
function Start()
    scene = Scene:create()
    FrameDriver:shared():replaceScene(scene)
end
function Update(now, elapse)
    n = n + 1
    --[[update]]
    if n == 480 then ExitGame() end
end
"""

END_TIMING = """\
    if n == 2 then
        ps = CCMyParticleSystem:ParticleWithFile("res/effect/script/fx.xml", nil)
        loginfo("CYCLE", tostring(ps:IsCycle()))
        ps:SetCycle(false)
        ps:SetTimeOut(1.01)
        ps:SetPlayEndListener(function() loginfo("END", n - 1) --[[in_handler]] end)
        --[[add]]
    end
"""


class ParticleScripts(hostlib.HostCase):
    def run_script(self, update, plain=False):
        world = self.world(main=SCRIPT.replace("--[[update]]", update))
        data = EFFECT.encode()
        world_path = os.path.join(world.assets, "res/effect/script")
        os.makedirs(world_path, exist_ok=True)
        with open(os.path.join(world_path, "fx.xml"), "wb") as f:
            f.write(data if plain else zlib.compress(data))
        run = world.run(step=20)
        self.assertCleanRun(run)
        return run

    def test_play_end_runs_once_at_the_51st_update(self):
        for add, in_handler in (("scene:addChild(ps)", ""),
                                ("ps:AddToCustomCCNode(scene)", ""),
                                ("scene:addChild(ps)", "ps:removeFromParent() ps = nil")):
            update = END_TIMING.replace("--[[add]]", add).replace("--[[in_handler]]", in_handler)
            for plain in (False, True):
                run = self.run_script(update, plain)
                self.assertEqual([["CYCLE", "true"]], run.lua("CYCLE"))
                self.assertEqual([["END", "51"]], run.lua("END"), (add, in_handler, plain))

    def test_script_forms_and_the_template_cache(self):
        run = self.run_script("""\
    if n == 2 then
        local m = CCParticleDataManager:SharedParticleDataMgr()
        a = CCMyParticleSystem:ParticleWithFile("res/effect/script/fx.xml", nil)
        a:retain()
        local b = CCMyParticleSystem.ParticleWithFile("res/effect/script/fx.xml")
        loginfo("TWO", tostring(a ~= nil and b ~= nil and a ~= b))
        loginfo("MISSING", tostring(CCMyParticleSystem:ParticleWithFile("res/effect/script/none.xml", nil)),
                tostring(CCMyParticleSystem:ParticleWithFile("res/effect/../script/fx.xml", nil)),
                tostring(CCMyParticleSystem:ParticleWithFile(42)))
        a:SetScaleTime(0)
        loginfo("SCALE", string.format("%.4f", a:GetScaleTime()))
        a:AddToCustomCCNode(nil)
        a:SetTimeOut("soon")
        loginfo("BAD", tostring(CCMyParticleSystem.GetScaleTime(42)), tostring(CCMyParticleSystem.IsCycle(42)),
                tostring(m:IsParticleTemplateExist(7)))
        loginfo("EXISTS", tostring(m:IsParticleTemplateExist("fx")))
    end
    if n > 2 and not gone and not CCParticleDataManager:SharedParticleDataMgr():IsParticleTemplateExist("fx") then
        gone = true
        loginfo("GONE", n, now)
    end
""")
        self.assertEqual([["TWO", "true"]], run.lua("TWO"))
        self.assertEqual([["MISSING", "nil", "nil", "nil"]], run.lua("MISSING"))
        self.assertEqual([["SCALE", "0.0001"]], run.lua("SCALE"))
        self.assertEqual([["EXISTS", "true"]], run.lua("EXISTS"))
        self.assertTrue(any("AddToCustomCCNode CCnode is null  fx" in t for t in run.texts()))
        self.assertEqual([["BAD", "nil", "false", "false"]], run.lua("BAD"))
        self.assertEqual(1, sum(1 for t in run.texts("Warning") if "CCMyParticleSystem:SetTimeOut" in t))
        # The engine clock starts at 1 s and the frame clock at 0, 20 ms a frame: the
        # manager's update of frame 9.02 s (engine 10 020 ms) drops the template,
        # so the next Update is the first to miss it.
        gone = run.lua("GONE")
        self.assertEqual(1, len(gone))
        self.assertAlmostEqual(9.04, float(gone[0][2]), places=6)


if __name__ == "__main__":
    unittest.main()
