"""Billboard effects drawn by gamehost, read back from --capture frames
(960 x 640, design = frame, rows top-first)."""
import json
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "host"))
sys.path.insert(0, os.path.join(HERE, "..", "sprite"))
import hostlib  # noqa: E402
import spritelib  # noqa: E402

CAPTURE_FRAME = hostlib.START_BY_FRAME + 20
LAST_FRAME = CAPTURE_FRAME + 2

# One long-lived particle of size 32 at the technique's origin.
EFFECT = """<ParticleSystem is_cycle="true"><Technique><particle_quota>1</particle_quota>
<render type="Billboard"><texture_name>red.csprite</texture_name><mat_type>%(mat)d</mat_type>
<add_power_ratio>%(power)s</add_power_ratio></render>
<Emitter type="Point"><force_emit>true</force_emit><live_forever>true</live_forever>
<emission_rate>10</emission_rate><velocity>fixed:0</velocity><width>fixed:32</width>
<height>fixed:32</height><emitter_color>%(colour)s</emitter_color></Emitter></Technique></ParticleSystem>"""

SCRIPT = """\
n = 0
function Start()
    CCParticleDataManager:SharedParticleDataMgr():SetTextureRootPath("res/effect/texture")
    CCParticleDataManager:SharedParticleDataMgr():SetMeshRootPath("res/model")
    --[[start]]
end
function Update(now, elapse)
    n = n + 1
    if n == %d then ExitGame() end
end
function Stop() end
""" % LAST_FRAME

PLAIN = """\
    local scene = Scene:create()
    FrameDriver:shared():replaceScene(scene)
    scene:addChild(ColorLayer:create(64, 64, 64, 255), -1)
    local node = Node:create()
    node:setPosition(200, 300)
    scene:addChild(node)
    ps = CCMyParticleSystem:ParticleWithFile("res/effect/script/fx.xml", nil)
    ps:SetForceDrawFromPs(true)
    ps:AddToCustomCCNode(node)
"""

GAME = """\
    local scene = CCGameScene:create()
    FrameDriver:shared():replaceScene(scene)
    ps = CCMyParticleSystem:ParticleWithFile("res/effect/script/fx.xml", scene)
    ps:setPosition(200, 300)
    ps:SetRenderGroupID(50)
"""

RED = (255, 0, 0, 255)

# A 32 x 32 quad centred on its origin (position, texture coordinate), every
# vertex bound to bone 0, whose "action" animation moves it by 40 in x.
QUAD_MESH = """mesh
submesh
element 0 2 1
element 0 1 7
vertex 0 -16 -16 0 0 1
vertex 0 16 -16 0 1 1
vertex 0 -16 16 0 0 0
vertex 0 16 16 0 1 0
tri 0 1 2
tri 2 1 3
weight 0 0 1
weight 1 0 1
weight 2 0 1
weight 3 0 1
link quad.skeleton
"""

QUAD_SKELETON = """skeleton
bone 0 0 0 0 0 0 0 1 1 1 1
animation action 1
track 0
key 0 0 0 0 1 40 0 0 1 1 1
"""

ENTITY = """<ParticleSystem is_cycle="true"><Technique><particle_quota>1</particle_quota>
<default_width>32</default_width><default_height>32</default_height><default_depth>32</default_depth>
<render type="Entity"><mesh_name>quad.mesh</mesh_name><texture_name>red.csprite</texture_name>
<anim_loop>true</anim_loop></render>
<Emitter type="Point"><force_emit>true</force_emit><live_forever>true</live_forever>
<emission_rate>10</emission_rate><velocity>fixed:0</velocity><all_xyz>fixed:32</all_xyz><width>fixed:32</width>
<height>fixed:32</height><depth>fixed:32</depth><emitter_color>1 1 1 1</emitter_color></Emitter></Technique></ParticleSystem>"""


class BillboardPixels(hostlib.HostCase):
    def capture(self, start, mat=0, power="0", colour="1 1 1 1", effect=EFFECT, frame=CAPTURE_FRAME):
        world = self.world(main=SCRIPT.replace("--[[start]]", start).replace("%d then" % LAST_FRAME,
                                                                             "%d then" % (frame + 2)))
        folder = world.path("sprite")
        os.makedirs(folder)
        with open(os.path.join(folder, "red.png"), "wb") as f:
            f.write(spritelib.png(8, 8, lambda x, y: RED))
        with open(os.path.join(folder, "m.json"), "w") as f:
            json.dump({"images": [{"rgba": "red.png"}]}, f)
        textures = os.path.join(world.root, "res/effect/texture")
        os.makedirs(textures)
        built = spritelib.tool("build", os.path.join(textures, "red.csprite"), os.path.join(folder, "m.json"))
        self.assertEqual(built.returncode, 0, built.stderr)
        world.write(world.root, "res/effect/script/fx.xml", effect % {"mat": mat, "power": power, "colour": colour})
        models = os.path.join(world.root, "res/model")
        os.makedirs(models)
        for name, text in (("quad.mesh", QUAD_MESH), ("quad.skeleton", QUAD_SKELETON)):
            description = world.write(world.base, name + ".txt", text)
            built = subprocess.run([os.path.join(spritelib.BIN, "meshtool"), "build", description,
                                    os.path.join(models, name)], capture_output=True, text=True)
            self.assertEqual(built.returncode, 0, built.stderr)
        png = world.path("frame.png")
        run = world.run("--size", "960x640", "--capture", "%d:%s" % (frame, png), step=20)
        self.assertCleanRun(run)
        self.assertEqual(run.texts("Error"), [], run.describe())
        return run, hostlib.read_png(png)[2]

    def assertSquare(self, rows, left, top, colour, size=32, tolerance=3):
        """The size x size square at (left, top) has the colour; the pixels just outside it do not."""
        inside = [(left, top), (left + size - 1, top), (left, top + size - 1),
                  (left + size - 1, top + size - 1), (left + size // 2, top + size // 2)]
        for x, y in inside:
            got = rows[y][x][:3]
            self.assertTrue(all(abs(g - c) <= tolerance for g, c in zip(got, colour)),
                            "pixel %d,%d is %s, not %s" % (x, y, got, colour))
        for x, y in ((left - 1, top), (left + size, top), (left, top - 1), (left, top + size - 1 + 1)):
            self.assertNotEqual(rows[y][x][:3], tuple(colour), "pixel %d,%d outside" % (x, y))

    def test_a_billboard_covers_the_square_a_sprite_would(self):
        # (case, script, left column, top row): a plain scene's origin is the
        # design area's bottom-left, a game scene's camera at the origin shows
        # the world origin at the frame's centre.
        for case, start, left, top in (("plain scene", PLAIN, 184, 324), ("game scene", GAME, 664, 4)):
            with self.subTest(case):
                _, rows = self.capture(start)
                self.assertSquare(rows, left, top, (255, 0, 0))

    def test_materials_blend_a_half_transparent_particle_over_a_colour_layer(self):
        for mat, power, expected in ((1, "0", (191, 64, 64)), (1, "1", (159, 32, 32)), (0, "0", (159, 32, 32))):
            with self.subTest(mat=mat, power=power):
                _, rows = self.capture(PLAIN, mat, power, "1 0 0 0.5")
                self.assertSquare(rows, 184, 324, expected)

    def test_a_mesh_particle_is_drawn_where_its_skeleton_moves_it(self):
        # Captured after 3 s, once the mesh, its skeleton and the texture have loaded.
        _, rows = self.capture(PLAIN, effect=ENTITY, frame=hostlib.START_BY_FRAME + 150)
        self.assertSquare(rows, 224, 324, (255, 0, 0))
        self.assertEqual(rows[340][200][:3], (64, 64, 64), "the rest position stays uncovered")


if __name__ == "__main__":
    unittest.main()
