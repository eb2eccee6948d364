"""Packaged scripts in gamehost: several hundred modules load through require
exactly as the same loose files do; the committed package, packages of the
test-side writer and the first-run export load; reloads keep serving the right
bytes."""
import os
import shutil
import subprocess
import sys
import unittest

SOURCE = os.environ.get("GAME_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
BIN = os.environ.get("GAME_BIN_DIR", "")
sys.path.insert(0, os.path.join(SOURCE, "tests", "host"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "fixtures", "pak"))
import hostlib  # noqa: E402
import pakwriter  # noqa: E402

PAKBUILD = os.path.join(BIN, "pakbuild")
KNOWN_PAK = os.path.join(SOURCE, "tests", "fixtures", "pak", "known.pak")
GROUPS, PER_GROUP = 12, 25  # 300 modules


def module_sources():
    """{path below scripts/: text}: nested groups, each module requiring the one
    before it, one module that raises at load, and a main that reports them all."""
    files = {}
    for g in range(GROUPS):
        for m in range(PER_GROUP):
            name = "mods/g%02d/sub%d/m%02d.lua" % (g, m % 3, m)
            prev = "" if m == 0 else "local prev = require('mods.g%02d.sub%d.m%02d')\n" % (g, (m - 1) % 3, m - 1)
            value = "prev.value * 3 + %d" % (m + g) if m else str(g + 1)
            files[name] = prev + "LOADS = (LOADS or 0) + 1\nreturn { value = (%s) %% 1000003 }\n" % value
    files["mods/bad.lua"] = "local x = 1\nerror('bad module raised ' .. x)\n"
    lines = ["local results = {}"]
    for g in range(GROUPS):
        lines.append("results[#results + 1] = require('mods.g%02d.sub%d.m%02d').value"
                     % (g, (PER_GROUP - 1) % 3, PER_GROUP - 1))
    lines += [
        "loginfo('RESULTS', table.concat(results, ','), LOADS)",
        "local ok, err = pcall(require, 'mods.bad')",
        "loginfo('BAD', tostring(ok), tostring(string.find(err, 'bad module raised 1', 1, true) ~= nil))",
        "local ok2 = pcall(require, 'mods.g00.sub0.m00')",
        "loginfo('AFTER_BAD', tostring(ok2))",
        "function Start() loginfo('START') end",
        "function Update(now, elapse) ExitGame() end",
    ]
    files["main.lua"] = "\n".join(lines) + "\n"
    files["systool/systool.lua"] = "SYSTOOL_LOADED = true\n"
    return files


def pakbuild(*args):
    proc = subprocess.run([PAKBUILD] + [str(a) for a in args], capture_output=True, text=True, timeout=60)
    assert proc.returncode == 0, proc.stderr
    return proc


class PackageGameTest(hostlib.HostCase):
    def world_without_scripts(self, **kwargs):
        return self.world(systool=None, **kwargs)

    def put(self, world, name, data):
        path = os.path.join(world.root, "scriptspak", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_hundreds_of_packaged_modules_behave_as_loose_files(self):
        files = module_sources()
        loose = self.world_without_scripts()
        for rel, text in files.items():
            loose.write(loose.root, "scripts/" + rel, text)
        loose_run = loose.run()
        self.assertCleanRun(loose_run)

        packed = self.world_without_scripts()
        tree = packed.path("tree")
        for rel, text in files.items():
            packed.write(tree, rel, text)
        os.makedirs(os.path.join(packed.root, "scriptspak"), exist_ok=True)
        pakbuild("build", os.path.join(packed.root, "scriptspak", "scripts.pak"), tree)
        packed_run = packed.run()
        self.assertCleanRun(packed_run)
        self.assertFalse(os.path.exists(os.path.join(packed.root, "scripts")), "no loose scripts to fall back on")

        expected = loose_run.lua()
        self.assertEqual(expected[0][:1], ["RESULTS"], loose_run.describe())
        self.assertEqual(expected[0][2], str(GROUPS * PER_GROUP), "every module loaded once")
        self.assertIn(["BAD", "false", "true"], expected)
        self.assertIn(["AFTER_BAD", "true"], expected)
        self.assertEqual(packed_run.lua(), expected, packed_run.describe())

        # extract gives back the exact input bytes.
        back = packed.path("back")
        pakbuild("extract", os.path.join(packed.root, "scriptspak", "scripts.pak"), back)
        for rel, text in files.items():
            with open(os.path.join(back, rel), "rb") as f:
                self.assertEqual(f.read(), text.encode("utf-8"), rel)

    def test_committed_package_and_test_side_writer(self):
        world = self.world_without_scripts()
        with open(KNOWN_PAK, "rb") as f:
            self.put(world, "known.pak", f.read())
        run = world.run()
        self.assertCleanRun(run)
        self.assertEqual(run.tags(), ["KNOWN", "KNOWN_START", "KNOWN_STOP"], run.describe())
        self.assertEqual(run.lua("KNOWN"), [["KNOWN", "42", "true"]])

        # The test-side writer, spread over two packages in nested folders, with a
        # key from the configuration scripts.
        key = 0x0BADF00D
        engine = hostlib.engineconfig() + "ConfigTable.Keys = { script_package = %d }\n" % key
        world = self.world_without_scripts(config=hostlib.config_scripts(engine=engine))
        first, _ = pakwriter.build([("scripts/main.lua", b"local t = require('lib.t')\n"
                                     b"function Start() loginfo('WRITER', t) end\n"
                                     b"function Update() ExitGame() end\n"),
                                    ("scripts/systool/systool.lua", b"")], key)
        second, _ = pakwriter.build([("scripts/lib/t.lua", b"return 'from the second package'")], key)
        self.put(world, "a.pak", first)
        self.put(world, "deeper/still/b.pak", second)
        run = world.run()
        self.assertCleanRun(run)
        self.assertEqual(run.lua("WRITER"), [["WRITER", "from the second package"]], run.describe())

    def test_first_run_export_brings_the_package(self):
        files = {"main.lua": "function Start() loginfo('EXPORTED') end\nfunction Update() ExitGame() end\n",
                 "systool/systool.lua": ""}
        world = self.world_without_scripts()
        tree = world.path("tree")
        for rel, text in files.items():
            world.write(tree, rel, text)
        os.makedirs(os.path.join(world.assets, "scriptspak"), exist_ok=True)
        pakbuild("build", os.path.join(world.assets, "scriptspak", "scripts.pak"), tree)
        run = world.run()
        self.assertCleanRun(run)
        self.assertTrue(os.path.isfile(os.path.join(world.root, "scriptspak", "scripts.pak")))
        self.assertEqual(run.tags(), ["EXPORTED"], run.describe())

    def test_demo_application_package_of_the_build(self):
        assets = os.path.join(os.path.dirname(BIN), "demo", "assets")
        self.assertTrue(os.path.isfile(os.path.join(assets, "scriptspak", "scripts.pak")),
                        "the build packs the demo scripts")
        world = self.world_without_scripts()
        shutil.rmtree(world.assets)
        shutil.copytree(assets, world.assets)
        run = world.run(step=20, timeout_ms=60000)
        self.assertCleanRun(run)
        self.assertEqual(run.exit, "ended", run.describe())
        self.assertIn("Key-Path  [VersionUpdateFinsh]", run.texts())
        self.assertFalse([t for t in run.texts(level="Error")], run.describe())

    def test_reloads_serve_the_right_bytes(self):
        root_marker = "--ROOT--"
        main_v1 = ("MAIN_LOADS = (MAIN_LOADS or 0) + 1\n"
                   "UPDATES = UPDATES or 0\n"
                   "loginfo('MAIN', 'v1', MAIN_LOADS, require('lib.part').text)\n"
                   "function Start() end\n"
                   "function Update()\n"
                   "  UPDATES = UPDATES + 1\n"
                   "  if UPDATES == 2 then package.loaded['lib.part'] = nil SendLuaCmd('reloadscripts') end\n"
                   "  if UPDATES == 4 then\n"
                   "    assert(os.rename('" + root_marker + "/next.pak', '" + root_marker + "/scriptspak/scripts.pak'))\n"
                   "    ReconnectPlatfrom(true)\n"
                   "  end\n"
                   "  if UPDATES == 8 then ExitGame() end\n"
                   "end\n")
        main_v2 = ("MAIN_LOADS = (MAIN_LOADS or 0) + 1\n"
                   "loginfo('MAIN', 'v2', MAIN_LOADS, require('lib.part').text)\n"
                   "function Update() UPDATES = UPDATES + 1 if UPDATES == 8 then ExitGame() end end\n")
        world = self.world_without_scripts(
            config=hostlib.config_scripts(engine=hostlib.engineconfig(lua_cmd=1)))
        main_v1 = main_v1.replace(root_marker, world.root)
        v1, _ = pakwriter.build([("scripts/main.lua", main_v1.encode()), ("scripts/systool/systool.lua", b""),
                                 ("scripts/lib/part.lua", b"return { text = 'part one' }")])
        v2, _ = pakwriter.build([("scripts/main.lua", main_v2.encode()),
                                 ("scripts/systool/systool.lua", b""),
                                 ("scripts/lib/part.lua", b"return { text = 'part two' }")])
        self.put(world, "scripts.pak", v1)
        with open(os.path.join(world.root, "next.pak"), "wb") as f:
            f.write(v2)
        run = world.run()
        self.assertCleanRun(run)
        self.assertEqual(run.lua("MAIN"), [
            ["MAIN", "v1", "1", "part one"],
            ["MAIN", "v1", "2", "part one"],   # reloadscripts: the same bytes again
            ["MAIN", "v2", "3", "part two"],   # the replaced package after the reconnect
        ], run.describe())

    def test_failed_reload_keeps_the_last_good_tree(self):
        main = ("MAIN_LOADS = (MAIN_LOADS or 0) + 1\nUPDATES = UPDATES or 0\n"
                "loginfo('MAIN', MAIN_LOADS, require('lib.part'))\n"
                "function Start() end\n"
                "function Update()\n  UPDATES = UPDATES + 1\n"
                "  if UPDATES == 2 then\n"
                "    local f = assert(io.open('--ROOT--/scriptspak/scripts.pak', 'wb'))\n"
                "    f:write('ADFS this is no package') f:close()\n"
                "    package.loaded['lib.part'] = nil\n"
                "    ReconnectPlatfrom(true)\n"
                "  end\n"
                "  if UPDATES == 5 then ExitGame() end\nend\n")
        world = self.world_without_scripts()
        pak, _ = pakwriter.build([("scripts/main.lua", main.replace("--ROOT--", world.root).encode()),
                                  ("scripts/systool/systool.lua", b""),
                                  ("scripts/lib/part.lua", b"return 'good part'")])
        self.put(world, "scripts.pak", pak)
        run = world.run()
        self.assertCleanRun(run)
        self.assertIn("Parse Package Failed!", run.texts(), run.describe())
        self.assertEqual(run.lua("MAIN"), [["MAIN", "1", "good part"], ["MAIN", "2", "good part"]],
                         run.describe())


if __name__ == "__main__":
    unittest.main()
