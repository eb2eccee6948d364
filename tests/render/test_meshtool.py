"""meshtool on small descriptions: merged submeshes, layouts, bone weights,
skeleton links, round trips, keyframe interpolation, animation states,
skinning and hostile files."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

MESHTOOL = os.path.join(os.environ["GAME_BIN_DIR"], "meshtool")
FAILURES = []
WORK = tempfile.mkdtemp(prefix="meshtool_test_")


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what)


def run(*args, timeout=10):
    return subprocess.run([MESHTOOL, *args], capture_output=True, text=True, timeout=timeout)


def build(name, text, *extra):
    desc = os.path.join(WORK, name + ".txt")
    out = os.path.join(WORK, name)
    with open(desc, "w") as f:
        f.write(text)
    r = run("build", desc, out, *extra)
    check(r.returncode == 0, f"build {name}: {r.stderr}")
    return out


def lines(r, prefix):
    return [l for l in r.stdout.splitlines() if l.startswith(prefix)]


QUAD = """element 0 2 1
element 0 1 7
vertex 0 0 0 0 0 0
vertex 0 1 0 0 1 0
vertex 0 0 1 0 0 1
vertex 0 1 1 0 1 1
index 0 1 2 2 1 3
"""

# ---- mesh files ----
two = build("two.mesh", "mesh\nsubmesh a\n" + QUAD + "submesh b\n" + QUAD.split("vertex", 1)[0].replace(
    "element 0 2 1\nelement 0 1 7\n", "") + "\n".join(QUAD.splitlines()[2:]) + "\nweight 0 1 1\nlink hero.skeleton\n")
r = run("dump", two, "--path", "/res/model/a/b.mesh")
check(r.returncode == 0, "dump two submeshes")
check(lines(r, "t ") == ["t 0 1 2", "t 2 1 3", "t 4 5 6", "t 6 5 7"], f"merged triangles {lines(r, 't ')}")
check(lines(r, "w ") == ["w 4 1:1.000000"], f"second submesh weight lands on vertex 4: {lines(r, 'w ')}")
check("vertices=8" in r.stdout and "skeleton=/res/model/a/hero.skeleton" in r.stdout, "layout line: " + r.stdout[:200])
r = run("dump", two, "--path", "b.mesh")
check("skeleton=-" in r.stdout, "a path without a directory has no skeleton")

# Position in source 0 and texture coordinate in source 1 become one 20-byte vertex.
split = build("split.mesh", """mesh
submesh
element 0 2 1
element 1 1 7
vertex 0 1 2 3
vertex 0 4 5 6
vertex 0 7 8 9
vertex 1 0.5 0.25
vertex 1 0.75 1
vertex 1 0 0
tri 0 1 2
""")
r = run("dump", split)
check(lines(r, "element") == ["element source=0 offset=0 type=2 semantic=1 index=0",
                              "element source=0 offset=12 type=1 semantic=7 index=0"], f"rebased elements {r.stdout}")
check("vertex_size=20" in r.stdout, "interleaved vertex size")
check("v 1 4.000000 5.000000 6.000000 0.750000 1.000000" in r.stdout, "interleaved values")
# One triangle gains a degenerate one so quads of six indices draw it.
check(lines(r, "t ") == ["t 0 1 2", "t 2 2 2"], f"padding triangle {lines(r, 't ')}")

# Bone assignments: a fifth distinct bone dropped, a repeated bone ignored.
weights = build("weights.mesh", "mesh\nsubmesh\n" + QUAD + """weight 0 1 0.5
weight 0 1 0.9
weight 0 2 0.1
weight 0 3 0.1
weight 0 4 0.1
weight 0 5 0.2
""")
check(lines(run("dump", weights), "w ") == ["w 0 1:0.500000 2:0.100000 3:0.100000 4:0.100000"], "four bones per vertex")

# Diffuse flag: semantic 5 whatever its type; a colour type of another semantic is not.
for element, flag in (("element 0 2 5", 1), ("element 0 4 9", 0)):
    m = build("diffuse.mesh", f"mesh\nsubmesh\nelement 0 2 1\n{element}\nvertex 0 0 0 0 " +
              ("1 2 3" if "0 2 5" in element else "1 2 3 4") + "\n")
    check(f"diffuse={flag}" in run("dump", m).stdout, f"{element} gives diffuse={flag}")

# Every value of a description survives build and dump, in the description's forms.
every = build("every.mesh", """mesh
submesh
element 0 0 3
element 0 1 4
element 0 2 1
element 0 3 6
element 0 4 5
element 0 5 7
element 0 6 8
element 0 7 9
element 0 8 10
element 0 9 11
element 0 10 12
element 0 11 13
vertex 0 1.5 2 3 4 5 6 7 8 9 10 1 2 3 4 -7 8 -9 1 2 3 4 5 6 7 8 9 10 20 30 40 50 60 70 80 90 100
tri 0 0 0
""")
r = run("dump", every)
check(lines(r, "v ") == ["v 0 1.500000 2.000000 3.000000 4.000000 5.000000 6.000000 7.000000 8.000000 9.000000 "
                         "10.000000 1 2 3 4 -7 8 -9 1 2 3 4 5 6 7 8 9 10 20 30 40 50 60 70 80 90 100"],
      f"every element type round trip: {lines(r, 'v ')}")
check("vertex_size=76" in r.stdout, "vertex size sums every type")

# ---- animation ----
SKELETON = """skeleton
bone 0 0 0 0 0 0 0 1 1 1 1
bone 1 0 0 0 0 0 0 1 1 1 1
animation walk 2
track 0
key 0 0 0 0 1 0 0 0 1 1 1
key 1 0 0 0 1 10 0 0 1 1 1
animation other 2
track 1
key 0 0 0 0 1 20 0 0 1 1 1
animation late 2
track 0
key 0.5 0 0 0 1 0 0 0 1 1 1
key 1.5 0 0 0 1 10 0 0 1 1 1
animation grow 1
track 0
key 0 0 0 0 1 0 0 0 2 2 2
animation flip 2
track 0
key 0 0.6 0 0 0.8 0 0 0 1 1 1
key 1 -0.6 0 0 -0.8 0 0 0 1 1 1
animation still 0
track 1
key 0.3 0 0 0 1 7 0 0 1 1 1
key 0.6 0 0 0 1 9 0 0 1 1 1
"""
skel = build("hero.skeleton", SKELETON)


def bone(r, h):
    for l in lines(r, f"bone {h} "):
        f = l.split()
        return {"pos": [float(x) for x in f[3:6]], "rot": [float(x) for x in f[7:11]],
                "scale": [float(x) for x in f[12:15]]}
    return None


def close(a, b, eps=1e-4):
    return all(abs(x - y) <= eps for x, y in zip(a, b))


r = run("pose", skel, "--state", "walk:1.5")
check(close(bone(r, 0)["pos"], [5, 0, 0]), f"from the key at 1 towards the key at 0 taken at 2: {r.stdout}")
cases = [
    (["--state", "walk:1.5", "--add", "1"], "state walk position=0.500000 ended=0"),
    (["--state", "walk:1.5:1:once", "--add", "1"], "state walk position=2.000000 ended=1"),
]
for args, want in cases:
    check(want in run("pose", skel, *args).stdout, f"{args} gives {want}")
r = run("pose", skel, "--state", "walk:1", "--state", "other:0")
check(close(bone(r, 0)["pos"], [5, 0, 0]) and close(bone(r, 1)["pos"], [10, 0, 0]), "two states share the weight")
r = run("pose", skel, "--state", "grow:0:0.5")
check(close(bone(r, 0)["scale"], [1.5, 1.5, 1.5]), "key scale 2 at weight 0.5")
r = run("pose", skel, "--state", "late:0.25")
check(close(bone(r, 0)["pos"], [2.5, 0, 0]), f"before the first key: from the last taken one length earlier {r.stdout}")
for t in ("0", "5", "-3"):
    r = run("pose", skel, "--state", f"still:{t}")
    check(close(bone(r, 1)["pos"], [7, 0, 0]), f"length 0 poses the first key at {t}")
r0 = run("pose", skel, "--state", "flip:0")
for t in ("0.5", "0.25", "1.5"):
    r = run("pose", skel, "--state", f"flip:{t}")
    rot = bone(r, 0)["rot"]
    check(all(x == x for x in rot) and abs(sum(x * x for x in rot) - 1) < 1e-4, f"q to -q stays a unit quaternion at {t}")
    check(lines(r, "matrix 0")[0].split()[2:] == lines(r0, "matrix 0")[0].split()[2:] or
          close([float(x) for x in lines(r, "matrix 0")[0].split()[2:]],
                [float(x) for x in lines(r0, "matrix 0")[0].split()[2:]]), f"q and -q give q's matrix at {t}")
r = run("pose", skel, "--state", "missing:0")
check(r.returncode == 1 and r.stderr.count("\n") == 1, "an unknown animation is bad input")

# ---- skinning ----
skin_mesh = build("skin.mesh", """mesh
submesh
element 0 2 1
element 0 1 7
vertex 0 1 0 0 0.25 0.75
vertex 0 2 0 0 0 0
vertex 0 3 0 0 0 0
tri 0 1 2
weight 0 0 0.5
weight 0 1 0.5
weight 1 7 1
weight 2 0 1
weight 2 9 1
""")
r = run("skin", skin_mesh, skel, "--state", "walk:1")
v = {int(l.split()[1]): [float(x) for x in l.split()[2:]] for l in lines(r, "v ")}
check(close(v[0], [6, 0, 0]), f"half to a moved bone, half to a bone at rest: {v}")
check(close(v[1], [0, 0, 0]), f"a bone not below the bone count ends the sum: {v}")
check(close(v[2], [13, 0, 0]), f"the sum stops at the first bad bone: {v}")

# ---- hostile files ----
def dump_ok(path, what):
    try:
        r = run("dump", path, timeout=1)
    except subprocess.TimeoutExpired:
        check(False, f"{what}: hangs")
        return None
    check(r.returncode in (0, 1), f"{what}: exit {r.returncode} {r.stderr}")
    if r.returncode == 1:
        check(r.stderr.count("\n") == 1 and r.stderr.startswith("meshtool: "), f"{what}: one reason line {r.stderr!r}")
    check("AddressSanitizer" not in r.stderr and "runtime error" not in r.stderr, f"{what}: sanitizer")
    return r


def chunk(cid, body):
    return struct.pack("<HI", cid, 6 + len(body)) + body


def raw_submesh(declared_type, vertex_size):
    """A whole submesh chunk written byte by byte, for layouts the description cannot state."""
    element = chunk(0x5110, struct.pack("<5H", 0, declared_type, 1, 0, 0))
    buffer = chunk(0x5200, struct.pack("<HH", 0, vertex_size) + chunk(0x5210, bytes(vertex_size)))
    geometry = chunk(0x5000, struct.pack("<I", 1) + chunk(0x5100, element) + buffer)
    sub = chunk(0x4000, b"\n\0" + struct.pack("<I", 3) + b"\0" + struct.pack("<3H", 0, 0, 0) + geometry)
    return "raw " + sub.hex() + "\n"


HEAD = "mesh\nsubmesh\nelement 0 2 1\nelement 0 1 7\n"
VERTS = "".join(f"vertex 0 {i} 0 0 0 0\n" for i in range(4))
hostile = {
    "short chunk length": HEAD + VERTS + "tri 0 1 2\nlength 3\n",
    "length past the end": HEAD + VERTS + "tri 0 1 2\nlength 100000\n",
    "huge index count": HEAD + VERTS + "tri 0 1 2\nindex_count 4294967295\n",
    "weight for vertex 9": HEAD + VERTS + "tri 0 1 2\nweight 9 0 1\n",
    "buffer size differs": "mesh\nsubmesh\n" + raw_submesh(declared_type=2, vertex_size=16),
    "later declaration differs": HEAD + VERTS + "tri 0 1 2\nsubmesh\nelement 0 2 1\n" +
                                 "vertex 0 1 1 1\ntri 0 0 0\n",
    "index past the vertices": HEAD + VERTS + "tri 0 1 4\n",
    "index count not whole triangles": HEAD + VERTS + "index 0 1 2 3\n",
    "vertex count past the data": HEAD + VERTS + "tri 0 1 2\nvertex_count 1000000\n",
    "bare chunk header": "mesh\nchunk 0x3000 3\n",
    "vertex count without data": "mesh\nsubmesh\nvertex_count 4294967295\n",
    "submeshes of many empty vertices": "mesh\n" + "submesh\nvertex_count 60000\n" * 3,
}
for what, text in hostile.items():
    r = dump_ok(build("hostile.mesh", text), what)
    if r is not None:
        check(r.returncode == 1, f"{what} is refused: {r.stdout[:120]}")
        if os.environ.get("MESHTOOL_VERBOSE"):
            print(what, "->", r.stderr.strip())
# More than 65,536 merged vertices: two submeshes of 32,769 points each.
big_sub = "submesh\n" + "".join("vertex 0 0 0 0\n" for _ in range(32769)) + "tri 0 0 0\n"
r = dump_ok(build("big.mesh", "mesh\nsubmesh\nelement 0 2 1\n" + big_sub.split("\n", 1)[1] + big_sub), "65,537 vertices")
check(r is not None and r.returncode == 1, "more than 65,536 vertices are refused")

# A sample of truncations of a valid mesh and a valid skeleton (the client's
# tests read every one of them).
for path in (two, skel):
    size = os.path.getsize(path)
    for n in sorted({0, 1, 2, 5, 6, 7, size // 3, size // 2, size - 7, size - 1}):
        dump_ok(build("cut", open(path.replace(WORK + "/", WORK + "/") + ".txt").read(), "--truncate", str(n)),
                f"{os.path.basename(path)} cut to {n}")

# ---- usage ----
check(run("--help").returncode == 0 and "meshtool build" in run("--help").stdout, "--help")
check(run("frobnicate").returncode == 2, "an unknown command is a usage error")
bad = os.path.join(WORK, "bad.txt")
with open(bad, "w") as f:
    f.write("mesh\nsubmesh\nelement 0 2\n")
r = run("build", bad, os.path.join(WORK, "x"))
check(r.returncode == 1 and r.stderr.strip() == f"meshtool: {bad}:3: element: wrong number of values", r.stderr)

shutil.rmtree(WORK, ignore_errors=True)
if FAILURES:
    print(f"{len(FAILURES)} failures")
    sys.exit(1)
print("ok")
