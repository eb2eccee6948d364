"""fxsim on small effect files: emission, motion, emitter kinds, affectors,
cycles, the grammar's skipped elements, write-back and hostile files."""
import math
import os
import subprocess
import sys
import tempfile
import zlib

FXSIM = os.path.join(os.environ["GAME_BIN_DIR"], "fxsim")
FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what)


def effect(techniques, root_extra="", root_attr=""):
    return f"<ParticleSystem{root_attr}>{root_extra}{techniques}</ParticleSystem>"


def technique(body, render='<render type="Billboard"/>'):
    return f"<Technique>{render}{body}</Technique>"


def emitter(kind, body):
    return f'<Emitter type="{kind}"><angle>fixed:0</angle>{body}</Emitter>'


def run(xml, *args, name="fx.xml", raw=None):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, name)
        with open(path, "wb") as f:
            f.write(raw if raw is not None else xml.encode())
        out = subprocess.run([FXSIM, path, "--seed", "1", *args], capture_output=True, text=True, timeout=60)
    return out


def steps(out):
    return [line for line in out.stdout.splitlines() if line.startswith("step ")]


def actives(out, tech=0):
    return [int(line.split("active=")[1].split(",")[tech]) for line in steps(out)]


def particles(out):
    """Particle lines after each step: {step: [dict, ...]}."""
    result, current = {}, None
    for line in out.stdout.splitlines():
        if line.startswith("step "):
            current = int(line.split()[1])
            result[current] = []
        elif line.startswith("p "):
            fields = dict(item.split("=", 1) for item in line.split()[2:])
            for key in ("pos", "dir", "col", "uv", "size"):
                fields[key] = [float(v) for v in fields[key].split(",")]
            for key in ("ttl", "total", "rot"):
                fields[key] = float(fields[key])
            result[current].append(fields)
    return result


def near(a, b, eps=1e-4):
    return all(abs(x - y) <= eps for x, y in zip(a, b))


def point(body="", force=True, rate=1, velocity=0, live=10):
    return emitter("Point", f"<force_emit>{'true' if force else 'false'}</force_emit><emission_rate>{rate}</emission_rate>"
                   f"<velocity>fixed:{velocity}</velocity><live_time>fixed:{live}</live_time>{body}")


def test_emission():
    out = run(effect(technique(emitter("Point", "<emission_rate>10</emission_rate>"))), "--steps", "7")
    check(actives(out) == [0, 0, 0, 0, 0, 0, 1], f"rate 10 at 0.016: {actives(out)}")
    out = run(effect(technique(emitter("Point", "<force_emit>true</force_emit><emission_rate>25</emission_rate>"
                                       "<emitter_start_time>0.08</emitter_start_time>"))), "--dt", "0.05", "--steps", "3")
    check(actives(out) == [0, 25, 25], f"force emit: {actives(out)}")
    body = (emitter("Point", "<name>a</name><force_emit>true</force_emit><emission_rate>45</emission_rate>")
            + emitter("Point", "<name>b</name><emission_rate>80</emission_rate><emitter_start_time>0.15</emitter_start_time>")
            + emitter("Point", "<name>c</name><emission_rate>20</emission_rate><emitter_start_time>0.15</emitter_start_time>"))
    out = run(effect(technique("<particle_quota>50</particle_quota>" + body)), "--dt", "0.1", "--steps", "2", "--particles")
    ps = particles(out)
    check(len(ps[1]) == 45, "quota: 45 after step 1")
    by = [p["em"] for p in ps[2]]
    check((by.count("a"), by.count("b"), by.count("c")) == (45, 4, 1), f"quota split: {by.count('b')}, {by.count('c')}")


def test_emitted_emitters_and_renderers():
    child = emitter("Point", "<name>child</name><emission_rate>20</emission_rate>")
    parent = emitter("Point", "<name>parent</name><emitted_name>child</emitted_name><emission_rate>0</emission_rate>")
    out = run(effect(technique("<emitter_quota>4</emitter_quota>" + parent + child)), "--steps", "20", "--dt", "0.1")
    check(all(a == 0 for a in actives(out)), "an emitted emitter alone emits nothing")
    parent = emitter("Point", "<name>parent</name><emitted_name>child</emitted_name><emission_rate>20</emission_rate>"
                     "<velocity>fixed:5</velocity>")
    out = run(effect(technique("<emitter_quota>4</emitter_quota>" + parent + child)), "--steps", "30", "--dt", "0.1",
              "--particles")
    ps = particles(out)
    check(all(sum(1 for p in v if p["kind"] == "1") <= 4 for v in ps.values()), "at most 4 emitter particles")
    visual = [p for v in ps.values() for p in v if p["kind"] == "0"]
    check(visual and all(p["em"] == "child" for p in visual), "visual particles come from the copies")
    out = run(effect(technique(point(), render="")), "--steps", "5")
    check(all(a == 0 for a in actives(out)), "no render: no particles")


def test_motion_and_space():
    body = (point("<direction>1 0 0</direction>", velocity=10) +
            "<tech_pos>100 0 0</tech_pos><tech_axis>0 0 1</tech_axis><tech_angle>90</tech_angle>")
    for local, expected in (("false", (100, 5, 0)), ("true", (5, 0, 0))):
        out = run(effect(technique(f"<is_local>{local}</is_local>" + body)), "--steps", "1", "--dt", "0.5", "--particles")
        pos = particles(out)[1][0]["pos"]
        check(near(pos, expected), f"is_local {local}: {pos}")


def test_emitter_kinds():
    circle = emitter("Circle", "<force_emit>true</force_emit><emission_rate>3</emission_rate><velocity>fixed:0</velocity>"
                     "<circle_random>false</circle_random><circle_angle>0</circle_angle><circle_step>90</circle_step>"
                     "<circle_radius>10</circle_radius><axis_type>2</axis_type><circle_normal>0 1 0</circle_normal>")
    ps = particles(run(effect(technique(circle)), "--steps", "1", "--particles"))[1]
    for p, expected in zip(ps, [(10, 0, 0), (0, 10, 0), (-10, 0, 0)]):
        check(near(p["pos"], expected), f"circle {p['pos']} != {expected}")
    positions = emitter("Position", "<force_emit>true</force_emit><emission_rate>4</emission_rate>"
                        "<velocity>fixed:0</velocity><pos_random>false</pos_random>"
                        "<position_list>1 0 0|2 0 0|3 0 0</position_list>")
    ps = particles(run(effect(technique(positions)), "--steps", "1", "--particles"))[1]
    check([p["pos"][0] for p in ps] == [1, 2, 3, 1], "position list in turn")
    sphere = emitter("Sphere", "<force_emit>true</force_emit><emission_rate>20</emission_rate>"
                     "<velocity>fixed:0</velocity><sphere_radius>64</sphere_radius>")
    ps = particles(run(effect(technique(sphere)), "--steps", "1", "--particles"))[1]
    check(len(ps) == 20 and all(abs(math.dist(p["pos"], (0, 0, 0)) - 64) < 1e-3 for p in ps), "sphere radius")


def affector_run(affector, dt, n, emitter_body="", live=10):
    xml = effect(technique(point(emitter_body, live=live) + affector))
    return particles(run(xml, "--steps", str(n), "--dt", str(dt), "--particles"))


def test_affectors():
    ps = affector_run('<Affector type="LinearForce"/>', 0.1, 2)
    check(near(ps[2][0]["pos"], (0, -3, 0)) and near(ps[2][0]["dir"], (0, -20, 0)), f"linear force {ps[2][0]}")
    ps = affector_run('<Affector type="Colour"><time_colour_list>0 1 0 0 1|1 0 0 1 1</time_colour_list></Affector>',
                      0.5, 3, live=2)
    check(near(ps[3][0]["col"], (0.5, 0, 0.5, 1)), f"colour {ps[3][0]['col']}")
    ps = affector_run('<Affector type="Rotation"><rot_speed>fixed:90</rot_speed><rot_start_angle>fixed:30</rot_start_angle>'
                      '</Affector>', 0.5, 8)
    check(abs(ps[1][0]["rot"] - 75) < 1e-4 and abs(ps[8][0]["rot"] - 30) < 1e-4, "rotation wraps")
    grid = '<Affector type="TextureAnimator"><row_num>2</row_num><col_num>2</col_num><time_step>0.2</time_step>{}</Affector>'
    ps = affector_run(grid.format(""), 0.25, 8)
    cells = [(0, 0, .5, .5), (.5, 0, 1, .5), (0, .5, .5, 1), (.5, .5, 1, 1)]
    check(all(near(ps[k + 1][0]["uv"], cells[k]) for k in range(4)), "texture cells in order")
    check(near(ps[8][0]["uv"], cells[3]), "amin_type 1 stops on the last cell")
    ps = affector_run(grid.format("<amin_type>0</amin_type>"), 0.25, 8)
    check(near(ps[8][0]["uv"], cells[0]), "amin_type 0 loops")
    ps = affector_run('<Affector type="Suction"/>', 0.5, 1, "<position>20 0 0</position>")
    check(near(ps[1][0]["pos"], (-12, 0, 0)), f"suction {ps[1][0]['pos']}")
    ps = affector_run('<Affector type="Suction"/>', 0.5, 2, "<position>5 0 0</position>")
    check(len(ps[1]) == 1 and len(ps[2]) == 0, "suction close in kills")
    ps = affector_run('<Affector type="Vortex"><vortex_rot_speed>fixed:90</vortex_rot_speed></Affector>', 0.5, 2,
                      "<position>10 0 0</position>")
    check(near(ps[2][0]["pos"], (0, 10, 0)), f"vortex {ps[2][0]['pos']}")


def test_affector_order_and_round_trip():
    body = point() + ''.join(f'<Affector type="{t}"/>' for t in ("Colour", "Scale", "Vortex", "Suction"))
    out = run(effect(technique(body)))
    check("affectors=Scale,Colour,Vortex,Suction" in out.stdout, "affector run order")
    noncommuting = point(velocity=3) + ('<Affector type="LinearForce"><froce_app>2</froce_app></Affector>'
                                        '<Affector type="Randomiser"/>')
    for xml in (effect(technique(body)), effect(technique(noncommuting))):
        with tempfile.TemporaryDirectory() as d:
            first = os.path.join(d, "a.xml")
            written = os.path.join(d, "b.xml")
            open(first, "w").write(xml)
            args = ["--seed", "3", "--steps", "6", "--dt", "0.1", "--particles"]
            one = subprocess.run([FXSIM, first, "--write", written, *args], capture_output=True, text=True)
            two = subprocess.run([FXSIM, written, *args], capture_output=True, text=True)
            text = open(written).read()
        check(one.stdout.splitlines()[1:] == two.stdout.splitlines()[1:], "write-back gives the same run")
        check("<ParticleSystem" in text and "<template_name>a</template_name>" in text, "written root and name")
        check(one.stdout.splitlines()[0].replace("name=a", "") == two.stdout.splitlines()[0].replace("name=a", ""),
              "same system line")


def test_renderer_settings_are_written_back():
    renders = {
        '<render type="RibbonTrail"><ribbon_max_element>300</ribbon_max_element><ribbon_length>10</ribbon_length></render>':
            ["<ribbon_max_element>200</ribbon_max_element>", "<ribbon_length>32.0000</ribbon_length>"],
        '<render type="Billboard"><billboard_type>sideways</billboard_type><billboard_origin>mid</billboard_origin></render>':
            ["<billboard_type>point</billboard_type>", "<billboard_origin>top_left</billboard_origin>"],
        '<render type="Entity"><entity_axis>0 0 0</entity_axis><mesh_name>m.mesh</mesh_name></render>':
            ["<entity_axis>0.0000 1.0000 0.0000</entity_axis>", "<mesh_name>m.mesh</mesh_name>"],
    }
    for render, expected in renders.items():
        with tempfile.TemporaryDirectory() as d:
            source, written = os.path.join(d, "r.xml"), os.path.join(d, "w.xml")
            open(source, "w").write(effect(technique(point(), render=render)))
            out = subprocess.run([FXSIM, source, "--write", written, "--steps", "3"], capture_output=True, text=True)
            text = open(written).read() if os.path.exists(written) else ""
        check(out.returncode == 0 and all(e in text for e in expected), f"written back: {expected}")
        check(actives(out) == [1, 1, 1], f"{render[:30]} simulates in full")


def test_cycles():
    body = emitter("Point", "<emission_rate>10</emission_rate><live_time>fixed:0.05</live_time>{}")
    for cycle, expect_late in (("true", True), ("false", False)):
        out = run(effect(technique(body.format(f"<is_cycle>{cycle}</is_cycle>")), "<cycle_total_time>1</cycle_total_time>"),
                  "--steps", "25", "--dt", "0.1", "--particles")
        late = sum(len(v) for k, v in particles(out).items() if k > 12)
        check((late > 0) == expect_late, f"emitter is_cycle {cycle}: {late} late particles")
    ps = affector_run('<Affector type="Colour"><time_colour_list>0 1 0 0 1|1 0 0 1 1</time_colour_list></Affector>',
                      0.1, 10, "<live_forever>true</live_forever>", live=0.3)
    check(len(ps[10]) == 1, "live-forever particle stays")
    reds = [ps[k][0]["col"][0] for k in range(1, 11)]
    check(reds[0] == 1 and min(reds[:5]) < 0.5 and max(reds[4:]) > 0.5, f"colour restarts with the life: {reds}")
    # A life of 0.3 s restarts every 0.3 s: three steps of 0.1.
    check(all(abs(reds[k] - reds[k + 3]) < 1e-3 for k in range(1, len(reds) - 3)), f"colour period is 0.3 s: {reds}")


def test_grammar_warnings():
    xml = ('<ParticleSystem is_cycle="false"><cycle_total_time>2</cycle_total_time><empty/><bogus>1</bogus>'
           '<Technique><render type="Billboard"/><Emitter type="Spiral"><rate>1</rate></Emitter><Emitter><x>1</x></Emitter>'
           '<Emitter type="Point"><dyn type="velocity"><value>1</value></dyn>'
           '<dyn dyn_type="bezier" type="velocity"><value>1</value></dyn><name>kept</name></Emitter>'
           '</Technique></ParticleSystem>')
    out = run(xml, "--warn")
    check("system name=fx cycle=2.0000 is_cycle=false techniques=1" in out.stdout, out.stdout)
    check("emitters=Point:kept" in out.stdout, "the rest of the file loads")
    for part in ("empty (no text)", "bogus (unknown setting)", "Emitter (unknown type)", "Emitter (no type)",
                 "dyn (no dyn_type)", "dyn (unknown dyn_type)"):
        check(part in out.stderr, f"--warn names {part}: {out.stderr}")


def test_hostile_files():
    cases = {
        "cycle 0": effect(technique(emitter("Point", "<emission_rate>30</emission_rate>")), "<cycle_total_time>0</cycle_total_time>"),
        "grid 0": effect(technique(point() + '<Affector type="TextureAnimator"><row_num>0</row_num><col_num>0</col_num></Affector>')),
        "step 0": effect(technique(point() + '<Affector type="TextureAnimator"><time_step>0</time_step></Affector>')),
        "step -1": effect(technique(point() + '<Affector type="TextureAnimator"><time_step>-1</time_step>'
                                    '<anim_list>0|1</anim_list></Affector>')),
        "quota no names": effect(technique("<emitter_quota>5</emitter_quota>" + point())),
        "zero direction": effect(technique(point("<direction>0 0 0</direction>", velocity=1))),
        "empty position": effect(technique(emitter("Position", "<force_emit>true</force_emit><velocity>fixed:0</velocity>"))),
        "huge and non-finite": effect(technique(
            "<particle_quota>2000000000</particle_quota>" + point("<position>nan inf 1e39</position>", velocity="1e38")
            + '<Affector type="PathFollower"><pf_pos_list>0 0 ' + "7" * 60 + '|10 10 0</pf_pos_list></Affector>'
            + '<Affector type="TextureAnimator"><row_num>99999999999</row_num><col_num>99999</col_num>'
            '<start_frame>2147483647</start_frame></Affector>')),
    }
    for name, xml in cases.items():
        out = run(xml, "--steps", "5", "--dt", "0.1", "--particles")
        check(out.returncode == 0 and "nan" not in out.stdout.lower(), f"hostile {name}: {out.returncode} {out.stderr}")
    ps = particles(run(cases["zero direction"], "--steps", "1", "--particles"))[1]
    check(ps[0]["dir"][0] > 0 and ps[0]["dir"][1] == 0, "zero direction keeps 1 0 0")
    ps = particles(run(cases["empty position"], "--steps", "1", "--particles"))[1]
    check(near(ps[0]["pos"], (0, 0, 0)), "no points: at the emitter")
    deep = "<a>" * 200000 + "</a>" * 200000
    for name, raw in (("deep", deep.encode()), ("invalid", b"<ParticleSystem><Technique>"), ("empty", b""),
                      ("bomb", zlib.compress(b" " * (80 << 20), 9))):
        out = run("", raw=raw)
        check(out.returncode == 1, f"{name} refused: {out.returncode} {out.stderr[-200:]}")


def test_usage():
    check(subprocess.run([FXSIM, "--help"], capture_output=True).returncode == 0, "--help")
    check(subprocess.run([FXSIM], capture_output=True).returncode == 2, "no file")
    check(subprocess.run([FXSIM, "x.xml", "--steps", "-1"], capture_output=True).returncode == 2, "bad steps")


if __name__ == "__main__":
    for name, fn in list(globals().items()):
        if name.startswith("test_"):
            fn()
    sys.exit(1 if FAILURES else 0)
