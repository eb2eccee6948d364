"""First-run export from the package, which copies survive, and settings that take effect."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class ConfigTest(hostlib.HostCase):
    def test_export_copies_package_once_and_platform_every_launch(self):
        scripts = hostlib.config_scripts(engine=hostlib.engineconfig(fps=30))
        world = self.world(main=hostlib.probe_main(on_update=hostlib.exit_after(2)), config=scripts)
        effects = ["res/effect/fire.xml", "res/effect/script/a/b.lua", "res/effect/texture/spark.png"]
        for rel in effects:
            world.write(world.assets, rel, rel)
        first = world.run()
        self.assertCleanRun(first)
        for rel, text in scripts.items():
            self.assertEqual(read(os.path.join(world.root, rel)), text, rel + " exported")
        for rel in effects + ["demo.wvf"]:
            self.assertTrue(os.path.isfile(os.path.join(world.root, rel)), rel + " exported")
        self.assertAlmostEqual(first.interval, 1 / 30, places=6, msg="ConfigTable.fps applies")
        self.assertEqual(len(first.lua("START")), 1, "no_film from the exported platform.lua")

        edited_engine = hostlib.engineconfig(fps=20)
        world.write(world.root, "scriptspak/engineconfig.lua", edited_engine)
        world.write(world.root, "platform/platform.lua", scripts["platform/platform.lua"] + "-- edited\n")
        second = world.run()
        self.assertCleanRun(second)
        self.assertEqual(read(os.path.join(world.root, "scriptspak/engineconfig.lua")), edited_engine)
        self.assertAlmostEqual(second.interval, 1 / 20, places=6, msg="the edited copy applies")
        self.assertEqual(read(os.path.join(world.root, "platform/platform.lua")), scripts["platform/platform.lua"],
                         "platform.lua is replaced at every launch")

    def test_reloadscripts_command_needs_lua_cmd(self):
        # (ConfigTable.lua_cmd, main loads after the command)
        for lua_cmd, loads in [(0, ["1"]), (1, ["1", "2"])]:
            with self.subTest(lua_cmd=lua_cmd):
                world = self.world(
                    main=hostlib.probe_main(on_update="\n".join([
                        'if UPDATES == 2 then SendLuaCmd("reloadscripts") end',
                        hostlib.exit_after(4),
                    ])),
                    config=hostlib.config_scripts(engine=hostlib.engineconfig(lua_cmd=lua_cmd)))
                run = world.run()
                self.assertCleanRun(run)
                self.assertEqual([r[1] for r in run.lua("MAIN")], loads, run.describe())
                timed = [t for t in run.texts(level="Error") if "Require MainFile Time Cost:" in t]
                self.assertEqual(len(timed), len(loads) - 1, run.describe())
                self.assertEqual(len(run.lua("UPDATE")), 4, "Update goes on after a reload")


if __name__ == "__main__":
    unittest.main()
