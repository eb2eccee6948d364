"""A script error inside Update is logged with its place and stack, and the game goes on."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402


class ScriptErrorTest(hostlib.HostCase):
    def test_error_in_update_is_logged_with_stack_and_next_frame_runs(self):
        main = hostlib.probe_main(on_update="\n".join([
            "if UPDATES == 3 then",
            "    local broken = nil",
            "    broken.field = 1  -- BROKEN LINE",
            "end",
            hostlib.exit_after(5),
        ]))
        line = next(i for i, text in enumerate(main.splitlines(), 1) if "BROKEN LINE" in text)
        world = self.world(main=main)
        run = world.run()
        self.assertCleanRun(run)

        errors = run.texts(level="Error")
        place = re.compile(r"main\.lua:%d:.*nil value" % line)
        first = next((i for i, text in enumerate(errors) if place.search(text)), None)
        self.assertIsNotNone(first, "no error naming main.lua:%d\n%s" % (line, run.describe()))
        stack = [t for t in errors[first + 1:] if "    File: " in t]
        self.assertTrue(stack, "no stack text after the error\n" + run.describe())
        self.assertRegex(stack[0], r"    File: [^,]*main\.lua, Currentline: %d" % line)

        self.assertEqual([int(u[1]) for u in run.lua("UPDATE")], [1, 2, 3, 4, 5], "the next frame runs as usual")
        self.assertEqual(len(run.lua("STOP")), 1)


if __name__ == "__main__":
    unittest.main()
