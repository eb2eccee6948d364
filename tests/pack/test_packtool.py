"""packtool: building, listing, extracting and checking packs, checked against
the test-side readers of packfixtures and the sqlite3 command."""
import hashlib
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from packfixtures import (build_tvdb, build_wvf, packtool, parse_wvf, path_hashes, read,  # noqa: E402
                          require_sqlite3, signed, sqlite3_cmd, write)

CONTENT = {
    "a.txt": b"hello\n",
    "sub/b.bin": bytes(range(256)) * 40,
    "sub/empty": b"",
    "sub/deeper/with space.png": b"\x89PNG not really",
    "Z_upper.txt": b"capitals sort first",
}


class PacktoolTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="packtool-")
        self.addCleanup(self._tmp.cleanup)
        self.dir = self._tmp.name
        self.content = os.path.join(self.dir, "content")
        self.root = os.path.join(self.dir, "root")
        for rel, data in CONTENT.items():
            write(os.path.join(self.content, rel), data)

    def expected_lines(self, prefix, version, with_size=True):
        lines = []
        for rel in sorted(CONTENT, key=lambda r: (prefix + "/" + r).encode()):
            data = CONTENT[rel]
            lines.append("%s/%s\t%d\t%s\t%s" % (prefix, rel, version, hashlib.md5(data).hexdigest(),
                                                 len(data) if with_size else "-"))
        return lines

    def test_build_db_list_check_extract(self):
        require_sqlite3(self)
        proc = packtool("build-db", "main", self.content, self.root, "--prefix", "/res/ui", "--version", "5")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        db = os.path.join(self.root, "pack/dbpack/main.tvdb")

        listed = packtool("list", db)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(listed.stdout.splitlines(), self.expected_lines("/res/ui", 5))
        self.assertEqual(packtool("check", db).returncode, 0)

        rows = sqlite3_cmd(db, "select hash0, hash1, hash2, file_name, data_type from file_info order by file_name;")
        for row in rows:
            h0, h1, h2, name, data_type = row.split("|")
            self.assertEqual((int(h0), int(h1), int(h2)), tuple(signed(h) for h in path_hashes(name)), name)
            self.assertEqual(data_type, "1")
        self.assertEqual(sqlite3_cmd(db, "select count(*) from file_source where data_len = length(content);"),
                         [str(len(CONTENT))])

        out = os.path.join(self.dir, "out")
        self.assertEqual(packtool("extract", db, out).returncode, 0)
        for rel, data in CONTENT.items():
            self.assertEqual(read(os.path.join(out, "res/ui", rel)), data, rel)

        header, has_names, records = parse_wvf(read(os.path.join(self.root, "version/remote/main.wvf")))
        self.assertEqual(header, bytes(68))
        self.assertTrue(has_names)
        names = [name for _, _, name in records]
        self.assertEqual(names, sorted(names, key=str.encode))
        self.assertEqual(len(records), len(CONTENT))
        for hashes, version, name in records:
            self.assertEqual(hashes, path_hashes(name))
            self.assertEqual(version, 5)

        wvf_lines = packtool("list", os.path.join(self.root, "version/remote/main.wvf")).stdout.splitlines()
        self.assertEqual(wvf_lines, ["%s\t5\t-\t-" % line.split("\t")[0] for line in self.expected_lines("/res/ui", 5)])

    def test_build_raw_copies_files_and_records_rows_only(self):
        require_sqlite3(self)
        proc = packtool("build-raw", "loose", self.content, self.root, "--prefix", "/raw")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        for rel, data in CONTENT.items():
            self.assertEqual(read(os.path.join(self.root, "raw", rel)), data, rel)
        db = os.path.join(self.root, "pack/rawpack/loose.tvdb")
        self.assertEqual(sqlite3_cmd(db, "select count(*), min(data_type), max(data_type), min(version) from file_info;"
                                         "select count(*) from file_source;"), ["%d|0|0|1" % len(CONTENT), "0"])
        self.assertEqual(packtool("list", db).stdout.splitlines(), self.expected_lines("/raw", 1, with_size=False))
        self.assertEqual(packtool("check", db, self.root).returncode, 0)

        write(os.path.join(self.root, "raw/a.txt"), b"changed")
        os.remove(os.path.join(self.root, "raw/sub/empty"))
        checked = packtool("check", db, self.root)
        self.assertEqual(checked.returncode, 1)
        self.assertEqual(sorted(checked.stdout.splitlines()),
                         ["BAD /raw/a.txt md5 mismatch",
                          "BAD /raw/sub/empty no loose file " + os.path.join(self.root, "raw/sub/empty")])
        without_root = packtool("check", db)
        self.assertEqual(without_root.returncode, 1)
        self.assertEqual(len(without_root.stdout.splitlines()), len(CONTENT))

    def test_rebuild_starts_from_scratch(self):
        self.assertEqual(packtool("build-db", "main", self.content, self.root).returncode, 0)
        os.remove(os.path.join(self.content, "a.txt"))
        self.assertEqual(packtool("build-db", "main", self.content, self.root, "--version", "2").returncode, 0)
        listed = packtool("list", os.path.join(self.root, "pack/dbpack/main.tvdb")).stdout.splitlines()
        self.assertEqual([line.split("\t")[0] for line in listed],
                         sorted(("/" + rel for rel in CONTENT if rel != "a.txt"), key=str.encode))
        self.assertTrue(all(line.split("\t")[1] == "2" for line in listed))

    def test_check_reports_each_damaged_entry(self):
        require_sqlite3(self)
        db = os.path.join(self.dir, "damaged.tvdb")
        build_tvdb(db, [("/res/good", 1, b"good", 1), ("/res/len", 1, b"len", 1), ("/res/md5", 1, b"md5", 1),
                        ("/res/none", 1, None, 1), ("/res/hash", 1, b"hash", 1), ("/res/kind", 1, b"k", 7)])
        sqlite3_cmd(db, "update file_source set data_len = 99 where data_len = 3 and hex(content) = '%s';"
                        "update file_info set file_md5 = '%s' where file_name = '/res/md5';"
                        "update file_info set hash0 = hash0 + 1 where file_name = '/res/hash';"
                        % (b"len".hex().upper(), "0" * 32))
        checked = packtool("check", db)
        self.assertEqual(checked.returncode, 1)
        self.assertEqual(checked.stdout.splitlines(), [
            "BAD /res/hash hashes do not match the path",
            "BAD /res/kind unknown data_type 7",
            "BAD /res/len data_len 99 but the blob has 3",
            "BAD /res/md5 md5 mismatch",
            "BAD /res/none no content",
        ])

    def test_extract_refuses_parent_components_before_writing(self):
        require_sqlite3(self)
        db = os.path.join(self.dir, "evil.tvdb")
        build_tvdb(db, [("/a/first", 1, b"first", 1), ("/a/../../escaped", 1, b"evil", 1)])
        out = os.path.join(self.dir, "out", "inner")
        proc = packtool("extract", db, out)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("/a/../../escaped", proc.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "escaped")))
        self.assertFalse(os.path.exists(out))

    def test_list_version_lists_with_and_without_names(self):
        named = os.path.join(self.dir, "named.wvf")
        write(named, build_wvf([("/res/b", 2), ("/res/a", 1)], True))
        self.assertEqual(packtool("list", named).stdout.splitlines(), ["/res/a\t1\t-\t-", "/res/b\t2\t-\t-"])
        bare = os.path.join(self.dir, "bare.wvf")
        write(bare, build_wvf([("/res/a", 4)], False))
        self.assertEqual(packtool("list", bare).stdout.splitlines(),
                         ["#%08x%08x%08x\t4\t-\t-" % path_hashes("/res/a")])
        broken = os.path.join(self.dir, "broken.wvf")
        write(broken, build_wvf([("/res/a", 4)], True)[:100])
        self.assertEqual(packtool("list", broken).returncode, 1)
        self.assertEqual(packtool("list", os.path.join(self.dir, "missing.tvdb")).returncode, 1)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "missing.tvdb")))

    def test_files_that_are_no_pack_are_called_so(self):
        for name, data in (("empty.tvdb", b""), ("text.tvdb", b"hello"), ("noise.tvdb", bytes(range(256)) * 40)):
            path = os.path.join(self.dir, name)
            write(path, data)
            for command in (["list", path], ["check", path], ["extract", path, os.path.join(self.dir, "out")]):
                with self.subTest(name=name, command=command[0]):
                    done = packtool(*command)
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(done.stderr.strip(), "packtool: %s: not a pack database" % path)
            self.assertEqual(read(path), data, "the file is left as it was")
            self.assertEqual([n for n in os.listdir(self.dir) if n.endswith(("-wal", "-shm", ".old"))], [])
        self.assertFalse(os.path.exists(os.path.join(self.dir, "out")))

    def test_usage(self):
        helped = packtool("--help")
        self.assertEqual(helped.returncode, 0)
        self.assertIn("packtool build-db NAME CONTENT_DIR GAME_ROOT", helped.stdout)
        self.assertEqual(packtool("list", "x.tvdb", "--help").returncode, 0)
        bad = [
            [],
            ["unpack", "x.tvdb"],
            ["build-db", "main", self.content],
            ["build-db", "main", self.content, self.root, "--version", "one"],
            ["build-db", "main", self.content, self.root, "--version", "99999999999"],
            ["build-db", "main", self.content, self.root, "--version"],
            ["build-db", "main", self.content, self.root, "--prefix", "/res/../x"],
            ["build-db", "main", self.content, self.root, "--colour"],
            ["build-db", "../main", self.content, self.root],
            ["list"],
            ["list", "a.tvdb", "b.tvdb"],
            ["list", "a.txt"],
            ["list", "a.tvdb", "--version", "3"],
            ["extract", "a.wvf", self.dir],
            ["check", "a.tvdb", self.root, "extra"],
        ]
        for args in bad:
            with self.subTest(args=args):
                proc = packtool(*args)
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertIn("usage:", proc.stderr)
        self.assertFalse(os.path.exists(self.root))


if __name__ == "__main__":
    unittest.main()
