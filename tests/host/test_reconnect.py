"""ReconnectPlatfrom: the frame update idles, the shell logs out, main reloads, Start does not rerun."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402
from hostlib import STEP_MS  # noqa: E402


class ReconnectTest(hostlib.HostCase):
    def test_reconnect_reloads_main_once_and_update_resumes(self):
        main = hostlib.probe_main(
            # The reload runs while reconnecting: asking again then must change nothing.
            on_load='if MAIN_LOADS == 2 then ReconnectPlatfrom(false); loginfo("ASKED_AGAIN") end',
            on_update="\n".join([
                'if UPDATES == 5 then ReconnectPlatfrom(false); loginfo("ASKED") end',
                hostlib.exit_after(12),
            ]))
        world = self.world(main=main)
        record = world.path("record.txt")
        run = world.run("--record", record)
        self.assertCleanRun(run)

        texts = run.texts()
        self.assertEqual(sum("Key-Path  [reconnect]" in t for t in texts), 1, run.describe())
        calls = hostlib.read_record(record)
        logouts = [c for c in calls if c[1] == "shell" and "PlatformHelper.logout(" in c[2]]
        self.assertEqual(len(logouts), 1, "the shell's logout is asked once: %s" % logouts)
        self.assertGreater(logouts[0][0], 0, "asked while rendering a frame")

        tags = run.tags()
        self.assertEqual([r[1] for r in run.lua("MAIN")], ["1", "2"], run.describe())
        self.assertIn("ASKED_AGAIN", tags)
        self.assertEqual(tags.count("START"), 1, "Start is not called again")
        asked, reloaded = tags.index("ASKED"), tags.index("MAIN", tags.index("ASKED"))
        self.assertNotIn("UPDATE", tags[asked + 1:reloaded], "no Update while reconnecting")

        updates = run.lua("UPDATE")
        self.assertEqual([int(u[1]) for u in updates], list(range(1, 13)))
        now_ms = [hostlib.ms(u[2]) for u in updates]
        self.assertTrue(all(a < b for a, b in zip(now_ms, now_ms[1:])), "now keeps rising: %s" % now_ms)
        self.assertGreater(now_ms[5] - now_ms[4], STEP_MS, "at least one frame passed without Update")
        self.assertEqual(now_ms[6] - now_ms[5], STEP_MS, "then one Update per frame again")


if __name__ == "__main__":
    unittest.main()
