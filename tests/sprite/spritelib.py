"""Shared by the packed-sprite end-to-end tests: pictures, a writer of packed
sprite files laid out field by field from the format's tables, the standard
fixture (as files plus a cspritetool manifest), and cspritetool itself."""
import json
import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "host"))
import hostlib  # noqa: E402,F401

BIN = os.environ.get("GAME_BIN_DIR", "")
TOOL = os.path.join(BIN, "cspritetool")

RED, BLUE, GREEN, YELLOW, WHITE = (255, 0, 0), (0, 0, 255), (0, 255, 0), (255, 255, 0), (255, 255, 255)
ICON = (40, 160, 200)


def png(width, height, pixel, grey=False):
    """A PNG from pixel(x, y) -> (r, g, b, a) (or a grey value with grey=True)."""
    rows = b""
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            p = pixel(x, y)
            row += bytes([p]) if grey else bytes(p)
        rows += bytes(row)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 0 if grey else 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def jpeg(path, width, height, rgb):
    """A flat JPEG (quality 95), made by cspritetool's RGBA split; its bytes."""
    folder = path + ".parts"
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "flat.png"), "wb") as f:
        f.write(png(width, height, lambda x, y: rgb + (255,)))
    with open(os.path.join(folder, "m.json"), "w") as f:
        json.dump({"images": [{"rgba": "flat.png", "quality": 95}]}, f)
    for args in (("build", os.path.join(folder, "f.csprite"), os.path.join(folder, "m.json")),
                 ("extract", os.path.join(folder, "f.csprite"), os.path.join(folder, "x"))):
        result = tool(*args)
        if result.returncode != 0:
            raise RuntimeError(result.stderr)
    with open(os.path.join(folder, "x", "image0.jpg"), "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data)
    return data


def fixture_image0(x, y):
    if y >= 16:
        return (0, 0, 0, 255)
    cell = x // 16
    if cell == 0:
        return RED + (255,) if x < 8 else BLUE + (255,)
    return (GREEN, YELLOW, WHITE)[cell - 1] + (255,)


def fixture_alpha0(x, y):
    return 128 if y < 16 and x >= 48 else 255


def fixture_pictures(folder):
    """The fixture's pictures as files in folder: image0.png, image0_alpha.png, image1.jpg."""
    os.makedirs(folder, exist_ok=True)
    files = {"image0.png": png(64, 32, fixture_image0), "image0_alpha.png": png(64, 32, fixture_alpha0, grey=True)}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    files["image1.jpg"] = jpeg(os.path.join(folder, "image1.jpg"), 32, 32, ICON)
    return files


def fixture_manifest():
    walk = [{"image": 0, "x": 16 * i, "y": 0, "w": 16, "h": 16} for i in range(4)]
    return {
        "scale": 150,
        "images": [{"color": "image0.png", "alpha": "image0_alpha.png"}, {"color": "image1.jpg"}],
        "animations": [
            {"name": "walk", "mirror": "walk_m", "loop": 0, "unit": 125, "sort": [3, 4], "frames": walk},
            {"name": "icon", "unit": 100, "sort": [-5, 7], "frames": [{"image": 1, "x": 0, "y": 0, "w": 32, "h": 32}]},
            {"name": "cell3", "frames": [{"image": 0, "x": 48, "y": 0, "w": 16, "h": 16}]},
        ],
        "aliases": {"run": "walk"},
        "hits": [{"name": "icon", "value": 42, "flag": 1, "rects": [[1, 2, 3, 4], [5, 6, 7, 8]]}],
    }


def write_csprite(scale, images, anims, aliases, hits):
    """Bytes of a packed sprite file, field by field.

    images: [(colour bytes, alpha bytes or None)]; anims: [dict(name, mirror, loop, unit, sort,
    frames=[dict(left, top, w, h, ox, oy, time, image)])]; aliases: [(alias, target)];
    hits: [dict(name, value, flag, rects)]."""
    nframes = sum(len(a["frames"]) for a in anims)
    img_at = 141
    anim_at = img_at + 19 * len(images)
    frame_at = anim_at + 164 * len(anims)
    alias_at = frame_at + 47 * nframes
    hit_at = alias_at + 128 * len(aliases)
    data_at = hit_at + sum(73 + 16 * len(h["rects"]) for h in hits)
    out = bytearray(data_at)

    def name(at, text):
        raw = text.encode()[:64]
        out[at:at + len(raw)] = raw
    out[0:4] = b"TNES"
    struct.pack_into("<iI", out, 4, 2, 0)
    struct.pack_into("<I", out, 64, scale)
    out[72] = 1 if hits else 0
    struct.pack_into("<HH", out, 73, len(anims), len(aliases))
    struct.pack_into("<H", out, 79, len(images))
    for offset, value in ((81, anim_at), (89, frame_at), (97, alias_at), (113, img_at), (121, data_at),
                          (129, len(hits)), (133, hit_at), (137, 1 if hits else 0)):
        struct.pack_into("<I", out, offset, value)
    data = bytearray()
    for i, (colour, alpha) in enumerate(images):
        r = img_at + 19 * i
        out[r + 2] = 1 if alpha else 0
        struct.pack_into("<II", out, r + 3, len(data), len(colour))
        data += colour
        if alpha:
            struct.pack_into("<II", out, r + 11, len(data), len(alpha))
            data += alpha
    frame_index = 0
    for i, a in enumerate(anims):
        r = anim_at + 164 * i
        name(r, a["name"])
        if a.get("mirror"):
            out[r + 64] = 1
            name(r + 65, a["mirror"])
        out[r + 130] = a.get("loop", 0)
        struct.pack_into("<I", out, r + 131, a.get("unit", 100))
        struct.pack_into("<hh", out, r + 151, *a.get("sort", (0, 0)))
        out[r + 155] = len(a["frames"])
        struct.pack_into("<I", out, r + 156, 47 * frame_index)
        for f in a["frames"]:
            q = frame_at + 47 * frame_index
            struct.pack_into("<ff", out, q, f["left"], f["top"])
            struct.pack_into("<ff", out, q + 16, f.get("ox", 0), f.get("oy", 0))
            struct.pack_into("<hh", out, q + 33, f["w"], f["h"])
            struct.pack_into("<IH", out, q + 41, f.get("time", 0), f["image"])
            frame_index += 1
    for i, (alias, target) in enumerate(aliases):
        name(alias_at + 128 * i, alias)
        name(alias_at + 128 * i + 64, target)
    at = hit_at
    for h in hits:
        name(at, h["name"])
        struct.pack_into("<IIB", out, at + 64, len(h["rects"]), h["value"], h["flag"])
        at += 73
        for rect in h["rects"]:
            struct.pack_into("<IIII", out, at, *rect)
            at += 16
    return bytes(out) + bytes(data)


def fixture_bytes(pictures):
    """The fixture written by the tables (pictures from fixture_pictures)."""
    walk = {"name": "walk", "mirror": "walk_m", "unit": 125, "sort": (3, 4),
            "frames": [{"left": 0.25 * i, "top": 0.0, "w": 16, "h": 16, "image": 0} for i in range(4)]}
    icon = {"name": "icon", "unit": 100, "sort": (-5, 7), "frames": [{"left": 0.0, "top": 0.0, "w": 32, "h": 32, "image": 1}]}
    cell3 = {"name": "cell3", "frames": [{"left": 0.75, "top": 0.0, "w": 16, "h": 16, "image": 0}]}
    images = [(pictures["image0.png"], pictures["image0_alpha.png"]), (pictures["image1.jpg"], None)]
    hits = [{"name": "icon", "value": 42, "flag": 1, "rects": [(1, 2, 3, 4), (5, 6, 7, 8)]}]
    return write_csprite(150, images, [walk, icon, cell3], [("run", "walk")], hits)


def tool(*args):
    return subprocess.run([TOOL] + [str(a) for a in args], capture_output=True, text=True)


def build_fixture(folder):
    """The fixture built by cspritetool from its pictures and manifest; (path, table-written bytes)."""
    pictures = fixture_pictures(folder)
    manifest = os.path.join(folder, "manifest.json")
    with open(manifest, "w") as f:
        json.dump(fixture_manifest(), f)
    out = os.path.join(folder, "a.csprite")
    result = tool("build", out, manifest)
    if result.returncode != 0:
        raise RuntimeError(result.stderr)
    return out, fixture_bytes(pictures)
