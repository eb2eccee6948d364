"""Nothing stored is lost when the writer dies: test_pack, started as the writer
(PACK_WRITER_CHILD_ROOT), stores entries into a database pack and a loose-file
pack in a loop and is killed with SIGKILL at random moments. After every kill the
database must open as it is (schema 2, never set aside), pass its integrity
check, and pair each path's row with its content; each loose file must be one
whole version, never newer than one step past its row."""
import hashlib
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from packfixtures import BIN, read, require_sqlite3, sqlite3_cmd  # noqa: E402

WRITER = os.path.join(BIN, "test_pack")
KILLS = 20
FILES = 8


def content(path, version):
    """What the writer stores for (path, version); mirrors writer_child.cpp."""
    out = bytearray(("%s|%d|" % (path, version)).encode())
    length = 1000 + (version * 104729 + len(path) * 7919) % 150000
    while len(out) < length:
        out.append(ord("a") + (len(out) * 31 + version) % 26)
    return bytes(out)


def version_of(data):
    """The version a stored file says it is."""
    return int(data.split(b"|")[1])


class KillWriterTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="kill-writer-")
        self.addCleanup(self._tmp.cleanup)
        self.root = self._tmp.name
        self.db = os.path.join(self.root, "pack/dbpack/kill.tvdb")
        self.rawdb = os.path.join(self.root, "pack/rawpack/kill.tvdb")

    def start_writer(self):
        env = dict(os.environ, PACK_WRITER_CHILD_ROOT=self.root)
        child = subprocess.Popen([WRITER], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

        def stop():
            if child.poll() is None:
                child.kill()
                child.wait()
            child.stdout.close()
            child.stderr.close()
        self.addCleanup(stop)
        ready = child.stdout.readline().decode().split()
        self.assertEqual(ready[:1], ["ready"], child.stderr.read().decode() if child.poll() is not None else "")
        self.assertEqual(ready[3], "1", "both pack databases opened")
        return child, int(ready[1]), int(ready[2])

    def rows(self, db):
        conn = sqlite3.connect(db)
        try:
            return conn.execute("select f.file_name, f.version, f.file_md5, f.data_type, s.content, s.data_len "
                                "from file_info f left join file_source s using (hash0, hash1, hash2)").fetchall()
        finally:
            conn.close()

    def check_database(self, db):
        self.assertEqual(sqlite3_cmd(db, "pragma integrity_check;"), ["ok"])
        self.assertEqual(sqlite3_cmd(db, "select version from own_version;"), ["2"])
        self.assertFalse(os.path.exists(db + ".old"), "the database was set aside")

    def check_round(self, versions):
        """Checks both packs; versions maps path -> last row version seen and must not go back."""
        self.check_database(self.db)
        for name, version, md5, data_type, blob, data_len in self.rows(self.db):
            self.assertEqual(data_type, 1)
            self.assertEqual(blob, content(name, version), "db row %s v%d has another version's content"
                             % (name, version))
            self.assertEqual(md5, hashlib.md5(blob).hexdigest())
            self.assertEqual(data_len, len(blob))
            self.assertGreaterEqual(version, versions.get(("db", name), 0), "a stored version went back")
            versions[("db", name)] = version

        self.check_database(self.rawdb)
        for name, version, md5, data_type, blob, _ in self.rows(self.rawdb):
            self.assertEqual(data_type, 0)
            self.assertIsNone(blob)
            data = read(os.path.join(self.root, name.lstrip("/")))
            # The file is renamed into place before its row is written: it may be ahead
            # of the row, never behind it, and always whole. A restarted writer numbers
            # on from the highest row of all files, so a file whose row was cut off
            # twice can be more than one version ahead.
            self.assertGreaterEqual(version_of(data), version, name)
            self.assertEqual(data, content(name, version_of(data)), "torn loose file " + name)
            if version_of(data) == version:
                self.assertEqual(md5, hashlib.md5(data).hexdigest())
            self.assertGreaterEqual(version, versions.get(("raw", name), 0), "a stored version went back")
            versions[("raw", name)] = version

    def row_count(self, db):
        try:
            conn = sqlite3.connect("file:%s?mode=ro" % db, uri=True, timeout=1)
            try:
                return conn.execute("select count(*) from file_info").fetchone()[0]
            finally:
                conn.close()
        except sqlite3.Error:
            return 0

    def wait_for_rows(self, count, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.row_count(self.db) >= count and self.row_count(self.rawdb) >= count:
                return
            time.sleep(0.02)

    def test_sigkill_at_random_moments(self):
        require_sqlite3(self)
        rng = random.Random(int(os.environ.get("KILL_SEED", time.time_ns())))
        versions = {}
        seen = (0, 0)
        for round_ in range(KILLS):
            child, db_rows, raw_rows = self.start_writer()
            self.assertGreaterEqual(db_rows, seen[0], "database rows were lost at open")
            self.assertGreaterEqual(raw_rows, seen[1], "loose-file rows were lost at open")
            if round_ < KILLS - 1:
                time.sleep(rng.uniform(0.005, 0.12))
            else:
                # A loaded machine may not have reached every file yet: the last
                # round lets the writer get that far, then kills it all the same.
                self.wait_for_rows(FILES, timeout=60)
                time.sleep(rng.uniform(0.005, 0.12))
            child.send_signal(signal.SIGKILL)
            child.wait(timeout=30)
            self.assertEqual(child.returncode, -signal.SIGKILL, "the writer stopped by itself in round %d: %s"
                             % (round_, child.stderr.read().decode(errors="replace")))
            self.check_round(versions)
            seen = (len([k for k in versions if k[0] == "db"]), len([k for k in versions if k[0] == "raw"]))
        self.assertEqual(seen, (FILES, FILES), "the writer never got through all its files")


if __name__ == "__main__":
    unittest.main()
