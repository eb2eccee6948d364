"""gamehost --label-metrics K: every character K x the font size wide, drawn as a box."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402
from hostlib import START_BY_FRAME, exit_after, probe_main  # noqa: E402


class LabelMetricsTest(hostlib.HostCase):
    def test_characters_take_k_times_the_size(self):
        start = ('local w, h = TextLabel:create("ab你好", "", 20):getContentSize() '
                 'loginfo("SIZE", tostring(w) .. "x" .. tostring(h))')
        world = self.world(main=probe_main(on_start=start, on_update=exit_after(START_BY_FRAME + 2)))
        for k, expected in (("1", "80x20"), ("2.5", "200x20")):
            run = world.run("--label-metrics", k)
            self.assertCleanRun(run)
            self.assertEqual(run.lua("SIZE"), [["SIZE", expected]], run.describe())

    def test_a_bad_value_cannot_start(self):
        world = self.world(main=probe_main(on_update=exit_after(1)))
        for value in ("-1", "x", "65"):
            run = world.run("--label-metrics", value)
            self.assertEqual(run.code, 2, run.describe())


if __name__ == "__main__":
    unittest.main()
