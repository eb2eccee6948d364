"""Script handles of engine objects: a dead object is reported invalid and its methods do nothing."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402

# Update 2 makes an autoreleased node nobody keeps and one the script retains;
# Update 3 looks at both after the frame's pool has drained.
PROBE = """
if UPDATES == 2 then
    ORPHAN = Node.create()
    KEPT = Node.create()
    KEPT:retain()
    loginfo("NEW", tostring(IsCCObjValid(ORPHAN)), tostring(IsCCObjValid(KEPT)))
elseif UPDATES == 3 then
    local ok, x = pcall(function()
        ORPHAN:setPosition(5, 6)
        ORPHAN:addChild(Node.create())
        ORPHAN:removeFromParent()
        return ORPHAN:getPosition()
    end)
    KEPT:setPosition(5, 6)
    local kx, ky = KEPT:getPosition()
    if type(kx) == "table" then kx, ky = kx.x, kx.y end
    loginfo("LATER", tostring(IsCCObjValid(ORPHAN)), tostring(ok), tostring(x), tostring(IsCCObjValid(KEPT)), kx, ky)
    KEPT:release()
elseif UPDATES == 4 then
    loginfo("RELEASED", tostring(IsCCObjValid(KEPT)))
elseif UPDATES == 5 then
    ExitGame()
end
"""


class ObjectHandleTest(hostlib.HostCase):
    def test_autoreleased_node_dies_after_its_frame(self):
        world = self.world(main=hostlib.probe_main(on_update=PROBE))
        run = world.run()
        self.assertCleanRun(run)
        self.assertEqual(run.lua("NEW"), [["NEW", "true", "true"]], run.describe())
        self.assertEqual(run.lua("LATER"), [["LATER", "false", "true", "nil", "true", "5", "6"]], run.describe())
        self.assertEqual(run.lua("RELEASED"), [["RELEASED", "false"]])
        self.assertEqual([t for t in run.texts(level="Error") if "main.lua" in t], [],
                         "calls on a dead handle raise nothing")


if __name__ == "__main__":
    unittest.main()
