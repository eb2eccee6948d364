"""What scripts print reaches the developer: print on stdout and in client.log
(unless --no-script-print), and a long loginfo line cut visibly at 4095 bytes."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402

MAIN = hostlib.probe_main(on_start='print("hi", 1, nil) loginfo("LONG", string.rep("x", 5000))',
                          on_update=hostlib.exit_after(1))
CUT = "\u2026[cut]"


class ScriptOutputTest(hostlib.HostCase):
    def test_print_and_long_lines(self):
        for options, printed in (([], True), (["--no-script-print"], False)):
            with self.subTest(options=options):
                world = self.world(main=MAIN)
                run = world.run(*options)
                self.assertCleanRun(run)
                line = "print: hi\t1\tnil"
                self.assertEqual(line in run.stdout.splitlines(), printed, run.describe())
                self.assertEqual(run.texts("Info", "lua").count(line), 1 if printed else 0, run.describe())
                self.assertNotIn("hi\t1", run.stdout if not printed else "")

                with open(os.path.join(world.root, "client.log"), "rb") as f:
                    long_line = next(l for l in f if b"lua (Info): LONG\t" in l)
                self.assertEqual(len(long_line), 4095, "the whole line, line feed included")
                self.assertTrue(long_line.decode("utf-8").endswith("x" + CUT + "\n"))


if __name__ == "__main__":
    unittest.main()
