"""The language table through scripts under gamehost: asynchronous and
synchronous loads (plain and zlib-compressed), handlers, overlapping loads,
failures and hostile files."""
import os
import sys
import unittest
import zlib

sys.path.insert(0, os.path.join(os.environ.get("GAME_SOURCE_DIR", ""), "tests", "host"))
import hostlib  # noqa: E402
from hostlib import START_BY_FRAME, exit_after, probe_main  # noqa: E402

WORDS = ('<root><words key="title">Hello &amp; welcome</words><words key="title"> again</words>'
         '<words key="k&amp;1">amp</words><words key=\'sq\'>single</words><words key="m">a&lt;b&gt;c</words>'
         '<words key="zh">登录游戏</words></root>').encode("utf-8")

# Prints the table's keys of the fixture, each with its text or nil.
DUMP = """
local function dump(tag)
    local lm = CCLanguageManager:sharedInstance()
    for _, key in ipairs({"title", "k&1", "sq", "m", "zh", "absent"}) do
        loginfo(tag, key, tostring(lm:getStringByKey(key)))
    end
end
"""
EXPECTED = [["title", "Hello & welcome again"], ["k&1", "amp"], ["sq", "single"], ["m", "a<b>c"],
            ["zh", "登录游戏"], ["absent", "nil"]]


class LanguageTest(hostlib.HostCase):
    def run_game(self, files, on_start, on_update="", frames=START_BY_FRAME + 20):
        world = self.world()
        on_start = on_start.replace("@ROOT@", world.root)
        world.write(world.root, "scripts/main.lua", probe_main(on_load=DUMP, on_start=on_start,
                                                                on_update=on_update + "\n" + exit_after(frames)))
        for rel, data in files.items():
            path = os.path.join(world.root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        run = world.run("--size", "960x640")
        self.assertCleanRun(run)
        return run

    def dumped(self, run, tag):
        return [row[1:] for row in run.lua(tag)]

    def test_asynchronous_and_synchronous_loads_of_plain_and_compressed_files(self):
        start = """
local lm = CCLanguageManager:sharedInstance()
loginfo("STARTED", tostring(lm:loadLanguageFile("/res/lang/words.lang", function(ok)
    loginfo("DONE", tostring(ok), UPDATES)
    dump("ASYNC")
    local written = lm:getFileContentString()
    lm:updateStringForKey("title", "changed")
    loginfo("SYNC", tostring(lm:SyncLoadLanguageFile("/res/lang/packed.lang")))
    dump("SYNCED")
    loginfo("ISLOADED", tostring(lm:isLoaded()))
end)), tostring(lm:isLoaded()), UPDATES)
"""
        run = self.run_game({"res/lang/words.lang": WORDS, "res/lang/packed.lang": zlib.compress(WORDS)}, start)
        self.assertEqual(run.lua("STARTED"), [["STARTED", "true", "true", "0"]])
        done = run.lua("DONE")
        self.assertEqual(len(done), 1, run.describe())
        self.assertEqual(done[0][1], "true")
        self.assertGreater(int(done[0][2]), 0, "the handler runs in a later frame")
        self.assertEqual(self.dumped(run, "ASYNC"), EXPECTED)
        self.assertEqual(run.lua("SYNC"), [["SYNC", "true"]])
        self.assertEqual(self.dumped(run, "SYNCED"), EXPECTED)

    def test_compressed_asynchronous_load_and_written_back_table(self):
        start = """
local lm = CCLanguageManager:sharedInstance()
lm:loadLanguageFile("/res/lang/packed.lang", function(ok)
    loginfo("DONE", tostring(ok))
    dump("ASYNC")
    local f = io.open("@ROOT@/res/lang/written.lang", "w")
    f:write(lm:getFileContentString())
    f:close()
    loginfo("SYNC", tostring(lm:SyncLoadLanguageFile("/res/lang/written.lang")))
    dump("AGAIN")
end)
"""
        # The table written back, read again from the root's /res folder.
        run = self.run_game({"res/lang/packed.lang": zlib.compress(WORDS)}, start)
        self.assertEqual(run.lua("DONE"), [["DONE", "true"]])
        self.assertEqual(self.dumped(run, "ASYNC"), EXPECTED)
        self.assertEqual(run.lua("SYNC"), [["SYNC", "true"]])
        self.assertEqual(self.dumped(run, "AGAIN"), EXPECTED)

    def test_failures(self):
        start = """
local lm = CCLanguageManager:sharedInstance()
loginfo("NILPATH", tostring(lm:loadLanguageFile(nil, function(ok) loginfo("NILCALLED") end)))
dump("EMPTY")
lm:loadLanguageFile("/res/lang/missing.lang", function(ok)
    loginfo("MISSING", tostring(ok))
    lm:loadLanguageFile("/res/lang/broken.lang", function(ok)
        loginfo("BROKEN", tostring(ok))
        dump("AFTERBROKEN")
        lm:loadLanguageFile("/res/lang/huge.lang", function(ok) loginfo("HUGE", tostring(ok)) end)
    end)
end)
"""
        huge = zlib.compress(b"<root>" + b" " * (17 << 20) + b"</root>", 9)
        run = self.run_game({"res/lang/broken.lang": b"<root>\n<words key=\"a\">x</root>",
                             "res/lang/huge.lang": huge}, start)
        self.assertEqual(run.lua("NILPATH"), [["NILPATH", "false"]])
        self.assertEqual(run.lua("NILCALLED"), [])
        self.assertEqual([r[2] for r in run.lua("EMPTY")], ["nil"] * 6)
        self.assertEqual(run.lua("MISSING"), [["MISSING", "false"]], run.describe())
        self.assertEqual(run.lua("BROKEN"), [["BROKEN", "false"]])
        self.assertEqual([r[2] for r in run.lua("AFTERBROKEN")], ["nil"] * 6)
        self.assertEqual(run.lua("HUGE"), [["HUGE", "false"]])
        xml_errors = [t for t in run.texts("Error") if t.startswith("language file /res/lang/broken.lang: XML error")]
        self.assertEqual(xml_errors, ["language file /res/lang/broken.lang: XML error at line 2"])

    def test_overlapping_loads_deliver_the_second_once(self):
        start = """
local lm = CCLanguageManager:sharedInstance()
lm:loadLanguageFile("/res/lang/words.lang", function(ok) loginfo("FIRST", tostring(ok)) end)
lm:loadLanguageFile("/res/lang/words.lang", function(ok)
    loginfo("SECOND", tostring(ok))
    dump("SAME")
    lm:loadLanguageFile("/res/lang/words.lang", function(ok) loginfo("THIRD", tostring(ok)) end)
    lm:loadLanguageFile("/res/lang/other.lang", function(ok)
        loginfo("FOURTH", tostring(ok))
        loginfo("OTHER", tostring(lm:getStringByKey("title")), tostring(lm:getStringByKey("only")))
    end)
end)
"""
        other = b'<root><words key="only">other</words></root>'
        run = self.run_game({"res/lang/words.lang": WORDS, "res/lang/other.lang": other}, start)
        self.assertEqual(run.lua("FIRST"), [])
        self.assertEqual(run.lua("SECOND"), [["SECOND", "true"]])
        self.assertEqual(self.dumped(run, "SAME"), EXPECTED)
        self.assertEqual(run.lua("THIRD"), [])
        self.assertEqual(run.lua("FOURTH"), [["FOURTH", "true"]])
        self.assertEqual(run.lua("OTHER"), [["OTHER", "nil", "other"]])

    def test_bad_arguments_give_false_or_nil(self):
        start = """
local lm = CCLanguageManager.sharedInstance()
loginfo("BAD", tostring(lm:loadLanguageFile(42)), tostring(lm:loadLanguageFile("/res/x", 5)),
        tostring(lm:getStringByKey(nil)), tostring(lm:SyncLoadLanguageFile(nil)),
        tostring(lm:SyncLoadLanguageFile("../outside.lang")))
"""
        run = self.run_game({}, start)
        self.assertEqual(run.lua("BAD"), [["BAD", "false", "false", "nil", "false", "false"]])
        self.assertGreaterEqual(len([t for t in run.texts("Warning") if "bad argument" in t]), 4)


if __name__ == "__main__":
    unittest.main()
