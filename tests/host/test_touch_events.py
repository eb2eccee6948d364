"""Touch and typed-text lines of the events file: checked whole before the
first frame, in delivery order, and refused with the line that is wrong."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402
from hostlib import probe_main, exit_after  # noqa: E402

RUNS_A_WHILE = probe_main(on_update=exit_after(3))

# (name, events text, line named, reason pattern); every run is --size 960x640.
MALFORMED = [
    ("begin twice", "1 touch-begin 0 10 10\n2 touch-begin 0 20 20\n", 2, "already down"),
    ("move before begin", "1 touch-move 3 10 10\n", 1, "touch 3 is not down"),
    ("end after end", "1 touch-begin 1 5 5\n2 touch-end 1 5 5\n3 touch-end 1 5 5\n", 3, "touch 1 is not down"),
    ("cancel of a finger never down", "4 touch-cancel 2 5 5\n", 1, "not down"),
    # Delivery order is by frame: the begin of line 2 comes before the end of line 1.
    ("order by frame, not by line", "5 touch-end 0 1 1\n3 touch-begin 0 1 1\n6 touch-end 0 1 1\n", 3,
     "not down"),
    ("one finger in both kinds of frame", "1 touch-begin 0 1 1\nstart+1 touch-end 0 1 1\n", 2,
     "both absolute and start\\+N"),
    ("id past 15", "1 touch-begin 16 1 1\n", 1, "touch id '16'"),
    ("negative id", "1 touch-begin -1 1 1\n", 1, "touch id"),
    ("x past the width", "1 touch-begin 0 960.5 1\n", 1, "x '960.5'"),
    ("y past the height", "1 touch-begin 0 1 641\n", 1, "y '641'"),
    ("negative x", "1 touch-begin 0 -1 1\n", 1, "x '-1'"),
    ("exponent form", "1 touch-begin 0 1e2 1\n", 1, "x '1e2'"),
    ("fraction without digits", "1 touch-begin 0 3. 1\n", 1, "x '3.'"),
    ("missing y", "1 touch-begin 0 1\n", 1, "needs <id> <x> <y>"),
    ("text after the fields", "1 touch-begin 0 1 1 extra\n", 1, "unexpected text"),
    ("a comment needs a blank", "1 touch-begin 0 1 1#x\n", 1, "y '1#x'"),
    ("empty typed text", "1 ime-insert \n", 1, "needs text"),
    ("typed text without its space", "1 ime-insert\n", 1, "needs text"),
    ("typed control character", "1 ime-insert a\tb\n", 1, "control characters"),
    ("typed text that is no UTF-8", "1 ime-insert \udcff\n", 1, "not UTF-8"),
    ("return with text", "1 ime-return x\n", 1, "unexpected text"),
]


class TouchEventsFileTest(hostlib.HostCase):
    def test_malformed_lines_stop_the_host(self):
        world = self.world(main=RUNS_A_WHILE)
        for name, text, line, why in MALFORMED:
            with self.subTest(name):
                path = os.path.join(world.base, "events.txt")
                with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                    f.write("# touches\n" + text)
                run = world.run("--events", path)
                self.assertEqual(run.code, 2, run.describe())
                self.assertRegex(run.stderr, r"^gamehost: events .*events\.txt:%d: .*%s" % (line + 1, why))
                self.assertEqual(len(run.stderr.splitlines()), 1, run.describe())

    def test_well_formed_lines_run(self):
        world = self.world(main=RUNS_A_WHILE)
        events = world.write(world.base, "events.txt", """\
1 touch-begin 0 0 640        # the bottom-left corner
1 touch-begin 15 960 0       # the top-right one, another finger
2 touch-move 0 320.5 10.25
2 touch-end 0 320.5 10.25
start+1 touch-begin 3 1 1
start+1 touch-cancel 3 1 1
2 touch-cancel 15 960 0
2 ime-insert h\u00e9llo world  # spaces are typed, the comment is not
2 ime-insert "#1"
2 ime-return
""")
        run = world.run("--events", events)
        self.assertCleanRun(run)


if __name__ == "__main__":
    unittest.main()
