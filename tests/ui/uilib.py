"""What the on-screen control tests share: pictures under the world's res/
folder and an Update that waits for them to arrive."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "host"))
sys.path.insert(0, os.path.join(HERE, "..", "sprite"))
import hostlib  # noqa: E402,F401
import spritelib  # noqa: E402


def write_picture(world, name, width, height, pixel):
    """<root>/res/<name> as a PNG of pixel(x, y) -> (r, g, b, a)."""
    folder = os.path.join(world.root, "res")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(spritelib.png(width, height, pixel))


def wait_until(ready, then="", end_update=60):
    """Update lines: frames run on a virtual clock while pictures decode in real
    time, so each Update spins 10 ms until the Lua expression ready holds; then
    it logs SHOWN <update> and runs then. The game ends at end_update."""
    return """
    if not SHOWN then
        if %s then
            SHOWN = UPDATES
            loginfo("SHOWN", UPDATES)
            %s
        else
            local t = os.clock() + 0.01
            while os.clock() < t do end
        end
    end
    if UPDATES == %d then ExitGame() end
""" % (ready, then, end_update)
