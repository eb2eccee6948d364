"""--timeout-ms also ends a run whose script never returns: the script is stopped
where it loops, and gamehost exits 1 naming that file and line."""
import os
import re
import sys
import time
import unittest

SOURCE = os.environ.get("GAME_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "net"))
import netlib  # noqa: E402
from netlib import frame, le32, message  # noqa: E402

LOOP = "while true do end"
TIMEOUT_MS = 3000

RECV_HANDLER = """
function on_recv(t, id)
    loginfo("RECV", t, Protocal.ReadInt())
    %s
end
""" % LOOP

# name: (top, start, update) of the main script; the loop sits in one of them.
CASES = {
    "Update": ("", "", "if frame == 3 then %s end" % LOOP),
    "Start": ("", LOOP, ""),
    "Protocal read handler": (RECV_HANDLER, 'loginfo("CONNECTED", nm:Connect("127.0.0.1", PORT, 2000))', ""),
}


class WatchdogTest(netlib.NetCase):
    def test_an_endless_loop_is_stopped_where_it_runs(self):
        for name, (top, start, update) in CASES.items():
            with self.subTest(name):
                server = self.server()
                server.serve(lambda peer: (peer.send(frame(message(21, le32(77)))), peer.wait_closed()))
                main = netlib.main_script(start=start.replace("PORT", str(server.port)), update=update, top=top)
                loop_line = next(i for i, text in enumerate(main.splitlines(), 1) if LOOP in text)
                world = self.world(main)
                began = time.monotonic()
                run = world.run(timeout_ms=TIMEOUT_MS)
                took = time.monotonic() - began

                self.assertEqual(run.code, 1, run.describe())
                self.assertLess(took, 6.0, run.describe())
                where = os.path.join(world.root, "scripts", "main.lua") + ":%d" % loop_line
                self.assertRegex(run.stderr, r"^gamehost: timeout after \d+ frames \(script still running at %s\)\n$"
                                 % re.escape(where))
                errors = run.errors()
                self.assertIn("%s: gamehost: time-out" % where, errors, run.describe())
                self.assertTrue(any("File: %s, Currentline: %d" % (where[:-len(str(loop_line)) - 1], loop_line) in e
                                    for e in errors), run.describe())
                if name == "Protocal read handler":
                    self.assertEqual(run.lua("RECV"), [["RECV", "21", "77"]], run.describe())
                for marker in ("AddressSanitizer", "runtime error:"):
                    self.assertNotIn(marker, run.stderr)

    def test_a_frame_that_never_returns_still_ends_the_run(self):
        # The script swallows the stop and goes on looping: after the grace the process ends itself.
        update = 'if frame == 3 then loginfo("LOOPING") while true do pcall(function() %s end) end end' % LOOP
        main = netlib.main_script(update=update)
        loop_line = next(i for i, text in enumerate(main.splitlines(), 1) if LOOP in text)
        world = self.world(main)
        began = time.monotonic()
        run = world.run(timeout_ms=TIMEOUT_MS)
        self.assertEqual(run.code, 1, run.describe())
        # The time-out (3 s) and the 2 s grace, with room for a slow start-up on a busy machine.
        self.assertLess(time.monotonic() - began, 12.0, run.describe())
        where = os.path.join(world.root, "scripts", "main.lua") + ":%d" % loop_line
        self.assertRegex(run.stderr, r"^gamehost: timeout after \d+ frames \(script still running at %s\)\n$"
                         % re.escape(where))
        self.assertIn("exit=timeout", run.stdout)
        # The log was flushed before the process ended: the last line before the loop is there.
        self.assertEqual(run.lua("LOOPING"), [["LOOPING"]], run.describe())


if __name__ == "__main__":
    unittest.main()
