"""Pack databases cross the boundary both ways: a pack made by the sqlite3 command
from the documented creation script, with hashes computed here, is read by the
client; packs the client writes open in the sqlite3 command with the documented
schema and the same hashes."""
import hashlib
import os
import re
import sys
import tempfile
import unittest

SOURCE = os.environ.get("GAME_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "pack"))
from packfixtures import (CREATION_SCRIPT, build_tvdb, packtool, path_hashes, read,  # noqa: E402
                          require_sqlite3, signed, sqlite3_cmd, write)

# Hashes of both signs, a zero-length blob and a file in the deepest directory.
ENTRIES = [
    ("/res/loading/engine_loading.csprite", 3, b"TNES" + bytes(200), 1),
    ("/res/ui/main.layout", 7, b"x\x9c" + bytes(range(256)), 1),
    ("/res/empty.txt", 1, b"", 1),
    ("/map/a/b/c/d/e.map", 12, b"PAMS" * 300, 1),
]


def schema(db):
    """(type, name, sql without whitespace or case) of every object, by name."""
    lines = sqlite3_cmd(db, ".mode list\n.separator |\nselect type, name, sql from sqlite_master order by name;")
    return [tuple(re.sub(r"\s+", "", part).lower() for part in line.split("|", 2)) for line in lines]


class InterchangeTest(unittest.TestCase):
    def setUp(self):
        require_sqlite3(self)
        self._tmp = tempfile.TemporaryDirectory(prefix="pack-interchange-")
        self.addCleanup(self._tmp.cleanup)
        self.dir = self._tmp.name
        self.reference = os.path.join(self.dir, "reference.tvdb")
        sqlite3_cmd(self.reference, CREATION_SCRIPT)

    def test_client_reads_a_pack_made_by_the_sqlite3_command(self):
        self.assertTrue(any(signed(h) < 0 for e in ENTRIES for h in path_hashes(e[0])))
        db = os.path.join(self.dir, "root/pack/dbpack/outside.tvdb")
        build_tvdb(db, ENTRIES)
        listed = packtool("list", db)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(listed.stdout.splitlines(), sorted(
            ("%s\t%d\t%s\t%d" % (p, v, hashlib.md5(c).hexdigest(), len(c)) for p, v, c, _ in ENTRIES),
            key=lambda line: line.split("\t")[0].encode()))
        self.assertEqual(packtool("check", db).returncode, 0)
        out = os.path.join(self.dir, "out")
        self.assertEqual(packtool("extract", db, out).returncode, 0)
        for path, _, data, _ in ENTRIES:
            self.assertEqual(read(out + path), data, path)

    def test_unsigned_hashes_from_an_outside_producer_are_reported(self):
        db = os.path.join(self.dir, "unsigned.tvdb")
        build_tvdb(db, ENTRIES[:1])
        sqlite3_cmd(db, "update file_info set hash0 = %d;" % path_hashes(ENTRIES[0][0])[0])
        checked = packtool("check", db)
        self.assertEqual(checked.returncode, 1)
        self.assertEqual(checked.stdout, "BAD %s hash columns are not signed 32-bit values\n" % ENTRIES[0][0])

    def test_client_packs_open_in_sqlite3_with_the_documented_schema_and_hashes(self):
        content = os.path.join(self.dir, "content")
        for path, _, data, _ in ENTRIES:
            write(content + path, data)
        root = os.path.join(self.dir, "root")
        for command, kind, data_type in (("build-db", "dbpack", 1), ("build-raw", "rawpack", 0)):
            with self.subTest(command=command):
                proc = packtool(command, "client", content, root, "--version", "4")
                self.assertEqual(proc.returncode, 0, proc.stderr)
                db = os.path.join(root, "pack", kind, "client.tvdb")
                self.assertEqual(schema(db), schema(self.reference))
                self.assertEqual(sqlite3_cmd(db, "select version from own_version;"), ["2"])
                self.assertEqual(sqlite3_cmd(db, "pragma integrity_check;"), ["ok"])
                self.assertEqual(sqlite3_cmd(db, "pragma journal_mode;"), ["wal"])
                rows = sqlite3_cmd(db, "select hash0, hash1, hash2, version, file_name, file_md5, data_type "
                                       "from file_info order by file_name;")
                self.assertEqual(len(rows), len(ENTRIES))
                for row in rows:
                    h0, h1, h2, version, name, md5, kind_ = row.split("|")
                    self.assertEqual((int(h0), int(h1), int(h2)), tuple(signed(h) for h in path_hashes(name)))
                    self.assertEqual((int(version), int(kind_)), (4, data_type))
                    self.assertRegex(md5, r"^[0-9a-f]{32}$")
                    self.assertEqual(md5, hashlib.md5(read(content + name)).hexdigest())
                blobs = sqlite3_cmd(db, "select hash0, hash1, hash2, data_len, length(content), hex(content) "
                                        "from file_source;")
                self.assertEqual(len(blobs), len(ENTRIES) if data_type == 1 else 0)
                by_hash = {tuple(signed(h) for h in path_hashes(p)): c for p, _, c, _ in ENTRIES}
                for blob in blobs:
                    h0, h1, h2, data_len, length, hexed = blob.split("|")
                    data = by_hash[(int(h0), int(h1), int(h2))]
                    self.assertEqual((int(data_len), int(length)), (len(data), len(data)))
                    self.assertEqual(bytes.fromhex(hexed), data)


if __name__ == "__main__":
    unittest.main()
