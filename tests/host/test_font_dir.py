"""gamehost --font-dir: folders searched for fonts by name before the build's."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostlib  # noqa: E402
from hostlib import START_BY_FRAME, exit_after, probe_main  # noqa: E402

SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"


class FontDirTest(hostlib.HostCase):
    def test_a_missing_folder_cannot_start(self):
        world = self.world(main=probe_main(on_update=exit_after(1)))
        run = world.run("--font-dir", world.path("no-such-folder"))
        self.assertEqual(run.code, 2, run.describe())
        self.assertIn("gamehost: font folder %s does not exist" % world.path("no-such-folder"), run.stderr)

    @unittest.skipUnless(os.path.isfile(SERIF), "DejaVu is installed by scripts/setup")
    def test_fonts_of_added_folders_are_found_by_name(self):
        start = 'loginfo("LABEL", TextLabel:create("Ag", "OwnFace", 30):getString())'
        world = self.world(main=probe_main(on_start=start, on_update=exit_after(START_BY_FRAME + 2)))
        first, second = world.path("fonts-a"), world.path("fonts-b")
        os.makedirs(first)
        os.makedirs(second)
        shutil.copy(SERIF, os.path.join(second, "OwnFace.ttf"))
        unknown = "font OwnFace not found, drawn in wqy-microhei"
        run = world.run("--font-dir", first, "--font-dir", second)
        self.assertCleanRun(run)
        self.assertEqual(run.lua("LABEL"), [["LABEL", "Ag"]], run.describe())
        self.assertNotIn(unknown, run.texts("Warning"))
        # Without the folder the name is unknown: the default face, one line.
        run = world.run()
        self.assertCleanRun(run)
        self.assertEqual(run.texts("Warning").count(unknown), 1, run.describe())

if __name__ == "__main__":
    unittest.main()
