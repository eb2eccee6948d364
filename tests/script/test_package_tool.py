"""pakbuild: build, list and extract, checked against the test-side reader and
writer of tests/fixtures/pak (written from the file format, not from our code)."""
import hashlib
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("GAME_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "fixtures", "pak"))
import pakwriter  # noqa: E402

PAKBUILD = os.path.join(os.environ.get("GAME_BIN_DIR", ""), "pakbuild")


def pakbuild(*args):
    proc = subprocess.run([PAKBUILD] + [str(a) for a in args], capture_output=True, text=True, timeout=60)
    for marker in ("AddressSanitizer", "runtime error:"):
        assert marker not in proc.stderr, proc.stderr
    return proc


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tree(top):
    """{relative path: bytes} of every regular file under top."""
    out = {}
    for base, _, files in os.walk(top):
        for name in files:
            full = os.path.join(base, name)
            out[os.path.relpath(full, top).replace(os.sep, "/")] = read(full)
    return out


class PakbuildTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="pakbuild-")
        self.addCleanup(self._tmp.cleanup)
        self.dir = self._tmp.name

    def path(self, rel):
        return os.path.join(self.dir, rel)

    def sources(self, top="src"):
        """A script tree with nesting, odd names and files that are not scripts."""
        files = {
            "main.lua": "require('ui.panel')\n",
            "ui/panel.lua": "return {}\n",
            "ui/Panel.lua": "return 'capital'\n",
            "ui/deep/er/x.lua": "local t = {" + ",".join(str(i) for i in range(500)) + "}\nreturn t\n",
            "a b/space name.lua": "return 1\n",
            "empty.lua": "",
            "util.lua": "\xe4\xb8\xad = nil\n",
        }
        for rel, text in files.items():
            write(self.path(top + "/" + rel), text)
        write(self.path(top + "/notes.txt"), "not a script")
        write(self.path(top + "/ui/panel.lua.bak"), "old")
        write(self.path(top + "/ui/lua"), "no extension")
        os.symlink(self.path(top + "/main.lua"), self.path(top + "/link.lua"))
        return {rel: text.encode("utf-8") for rel, text in files.items()}

    def test_build_list_extract_round_trip(self):
        files = self.sources()
        os.makedirs(self.path("out"))
        self.assertEqual(pakbuild("build", self.path("out/game.pak"), self.path("src")).returncode, 0)
        entries = pakwriter.read(read(self.path("out/game.pak")))
        paths = [e[0] for e in entries]
        self.assertEqual(paths, sorted("scripts/" + rel for rel in files), "every *.lua, byte-wise order")
        self.assertEqual(paths, sorted(paths, key=lambda p: p.encode("utf-8")))
        for path, _, _, _, plain in entries:
            self.assertEqual(plain, files[path[len("scripts/"):]], path)

        listed = pakbuild("list", self.path("out/game.pak"))
        self.assertEqual(listed.returncode, 0, listed.stderr)
        lines = [line.split("\t") for line in listed.stdout.splitlines()]
        self.assertEqual(len(lines), len(entries))
        for fields, (path, offset, stored, plain_size, plain) in zip(lines, entries):
            hashes = ["%08x" % h for h in pakwriter.path_hashes(pakwriter.normalize_path(path))]
            self.assertEqual(fields, [path, str(offset), str(stored), str(plain_size)] + hashes +
                             [hashlib.md5(plain).hexdigest()])

        self.assertEqual(pakbuild("extract", self.path("out/game.pak"), self.path("back")).returncode, 0)
        self.assertEqual(tree(self.path("back")), files)

    def test_identical_input_gives_identical_output(self):
        self.sources("one")
        # The same content created in another order, so the directory order differs.
        for rel in reversed(sorted(tree(self.path("one")))):
            if rel != "link.lua":  # a symbolic link is no regular file: never packed
                write(self.path("two/" + rel), read(self.path("one/" + rel)))
        self.assertEqual(pakbuild("build", self.path("a.pak"), self.path("one")).returncode, 0)
        self.assertEqual(pakbuild("build", self.path("b.pak"), self.path("two")).returncode, 0)
        self.assertEqual(pakbuild("build", self.path("c.pak"), self.path("one")).returncode, 0)
        self.assertEqual(read(self.path("a.pak")), read(self.path("b.pak")))
        self.assertEqual(read(self.path("a.pak")), read(self.path("c.pak")))

    def test_prefix_and_key(self):
        files = self.sources()
        for prefix, key in (("", 0), ("game/logic", 0x12345678), ("/x/", 0xFFFFFFFF)):
            out = self.path("p%d.pak" % key)
            self.assertEqual(pakbuild("build", "--key", hex(key), "--prefix", prefix, out, self.path("src"))
                             .returncode, 0)
            stored_prefix = prefix.strip("/")
            paths = [e[0] for e in pakwriter.read(read(out), key)]
            self.assertEqual(paths, sorted((stored_prefix + "/" if stored_prefix else "") + r for r in files))
            self.assertEqual(pakbuild("list", out).returncode, 1, "the default key does not read it")
            self.assertEqual(pakbuild("list", "--key=%d" % key, out).returncode, 0)
            back = self.path("back%d" % key)
            self.assertEqual(pakbuild("extract", "--key", str(key), "--prefix", prefix, out, back).returncode, 0)
            self.assertEqual(tree(back), files)

    def test_binary_chunks_are_refused(self):
        write(self.path("src/ok.lua"), "return 1\n")
        write(self.path("src/compiled.lua"), b"\x1bLJ\x02\x00compiled")
        proc = pakbuild("build", self.path("out.pak"), self.path("src"))
        self.assertEqual(proc.returncode, 1)
        self.assertIn("binary chunks are not accepted", proc.stderr)
        self.assertFalse(os.path.exists(self.path("out.pak")))

    def test_reads_packages_of_the_test_side_writer(self):
        files = [("scripts/z.lua", b"return 'z'\n"), ("scripts/a/b.lua", b"x" * 5000), ("scripts/e.lua", b"")]
        package, records = pakwriter.build(files)
        write(self.path("t.pak"), package)
        listed = pakbuild("list", self.path("t.pak"))
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual([l.split("\t")[:4] for l in listed.stdout.splitlines()],
                         [[r.path, str(r.offset), str(r.stored_size), str(r.plain_size)] for r in records],
                         "listed in index order")
        self.assertEqual(pakbuild("extract", self.path("t.pak"), self.path("out")).returncode, 0)
        self.assertEqual(tree(self.path("out")), {p[len("scripts/"):]: b for p, b in files})

    def test_extract_refuses_paths_that_leave_the_directory(self):
        for evil in ("../evil.lua", "/abs.lua", "scripts/../../up.lua", "a/../../b.lua", "scripts/"):
            package, _ = pakwriter.build([("scripts/fine.lua", b"fine"), (evil, b"evil")])
            write(self.path("evil.pak"), package)
            out = self.path("out")
            proc = pakbuild("extract", self.path("evil.pak"), out)
            self.assertEqual(proc.returncode, 1, evil)
            self.assertFalse(os.path.exists(out), "nothing is written for %r" % evil)
        self.assertFalse(os.path.exists(os.path.join(os.path.dirname(self.dir), "evil.lua")))

    def test_bad_packages_exit_1(self):
        good, _ = pakwriter.build([("scripts/a.lua", b"return 1\n")])
        cases = {
            "garbage.pak": b"this is not a package",
            "cut.pak": good[:-1],
            "empty.pak": b"",
        }
        for name, data in cases.items():
            write(self.path(name), data)
            self.assertEqual(pakbuild("list", self.path(name)).returncode, 1, name)
            self.assertEqual(pakbuild("extract", self.path(name), self.path("x")).returncode, 1, name)
        self.assertEqual(pakbuild("list", self.path("absent.pak")).returncode, 1)
        self.assertEqual(pakbuild("build", self.path("o.pak"), self.path("absent")).returncode, 1)

    def test_build_refuses_an_empty_source_and_a_missing_output_folder(self):
        write(self.path("nolua/readme.txt"), "no scripts here")
        write(self.path("src/a.lua"), "return 1\n")
        cases = [
            (self.path("o.pak"), self.path("nolua"), 1, "holds no .lua files"),
            (self.path("missing/o.pak"), self.path("src"), 2, "output folder %s does not exist" % self.path("missing")),
        ]
        for out, source, code, message in cases:
            proc = pakbuild("build", out, source)
            self.assertEqual(proc.returncode, code, proc.stderr)
            self.assertIn(message, proc.stderr)
            self.assertFalse(os.path.exists(out))
        self.assertFalse(os.path.exists(self.path("missing")), "no folder is made for a mistyped path")

    def test_a_package_that_does_not_decode_names_the_file_and_the_likely_key(self):
        write(self.path("src/a.lua"), "return 1\n")
        self.assertEqual(pakbuild("build", "--key", "5", self.path("k.pak"), self.path("src")).returncode, 0)
        for args in (["list", self.path("k.pak")], ["extract", self.path("k.pak"), self.path("x")]):
            proc = pakbuild(*args)
            self.assertEqual(proc.returncode, 1, args)
            self.assertIn(self.path("k.pak") + ": index does not decode (wrong key?)", proc.stderr)
        good = read(self.path("k.pak"))
        write(self.path("flipped.pak"), good[:-1] + bytes([good[-1] ^ 0xFF]))
        proc = pakbuild("list", "--key", "5", self.path("flipped.pak"))
        self.assertEqual(proc.returncode, 1)
        self.assertIn(self.path("flipped.pak") + ": entry scripts/a.lua does not decode", proc.stderr)

    def test_usage(self):
        helped = pakbuild("--help")
        self.assertEqual(helped.returncode, 0)
        for text in ("pakbuild build", "pakbuild list", "pakbuild extract", "--key", "--prefix", "exit codes"):
            self.assertIn(text, helped.stdout)
        for args in ([], ["pack"], ["list"], ["build", "only-one"], ["list", "--key", "x", "a.pak"],
                     ["list", "--key", "4294967296", "a.pak"], ["list", "--key"], ["extract", "--bogus", "a", "b"]):
            self.assertEqual(pakbuild(*args).returncode, 2, args)


if __name__ == "__main__":
    unittest.main()
