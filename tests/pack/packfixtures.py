"""Test-side producers and readers of pack files, written from the file layouts
alone: the path hash, pack databases made with the sqlite3 command, and version
list files. Shared by the pack and sqlite tests."""
import hashlib
import os
import shutil
import struct
import subprocess
import sys

BIN = os.environ.get("GAME_BIN_DIR", "")
PACKTOOL = os.path.join(BIN, "packtool")

CREATION_SCRIPT = (
    "create table file_info(hash0 integer,hash1 integer,hash2 integer,version integer,"
    "file_name char(256),file_md5 char(33),data_type integer);\n"
    "create table file_source(hash0 integer,hash1 integer,hash2 integer,content blob,data_len integer);\n"
    "CREATE UNIQUE INDEX hash_info ON file_info(hash0 ASC, hash1 ASC, hash2 ASC);\n"
    "CREATE UNIQUE INDEX hash_info_src ON file_source(hash0 ASC, hash1 ASC, hash2 ASC);\n"
    "create table own_version(version integer);\n"
    "insert into own_version(version) values(2);\n"
)


# The MPQ string hash lives with the test-side package writer; both fixtures
# are written from the file layouts, never from the product's code.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "pak"))
from pakwriter import hash_string  # noqa: E402


def path_hashes(path):
    """The three unsigned hashes of a normalized path."""
    data = path.encode("utf-8")
    return tuple(hash_string(k, data) for k in range(3))


def signed(value):
    """An unsigned 32-bit hash as the signed integer SQLite stores."""
    return value - (1 << 32) if value >= 1 << 31 else value


def require_sqlite3(test):
    """The sqlite3 command, or a failed test: interchange needs an outside producer."""
    path = shutil.which("sqlite3")
    if not path:
        test.fail("the sqlite3 command is missing; scripts/setup installs it")
    return path


def sqlite3_cmd(db, sql):
    """Runs sql with the sqlite3 command; returns the output lines."""
    proc = subprocess.run(["sqlite3", "-batch", db], input=sql, capture_output=True, text=True, timeout=60)
    if proc.returncode != 0:
        raise AssertionError("sqlite3 failed: %s" % proc.stderr)
    return proc.stdout.splitlines()


def build_tvdb(db, entries, script=CREATION_SCRIPT):
    """A pack database made by the sqlite3 command: entries are (path, version,
    bytes-or-None, data_type); None stores a row without content."""
    sql = [script]
    for path, version, content, data_type in entries:
        h = [signed(x) for x in path_hashes(path)]
        md5 = "" if content is None else hashlib.md5(content).hexdigest()
        sql.append("insert into file_info values(%d,%d,%d,%d,'%s','%s',%d);"
                   % (h[0], h[1], h[2], version, path.replace("'", "''"), md5, data_type))
        if content is not None:
            sql.append("insert into file_source values(%d,%d,%d,X'%s',%d);"
                       % (h[0], h[1], h[2], content.hex(), len(content)))
    os.makedirs(os.path.dirname(db), exist_ok=True)
    sqlite3_cmd(db, "\n".join(sql) + "\n")


def build_wvf(records, has_names):
    """A version list: records are (path, version)."""
    out = bytearray(b"WVF\0" + bytes(68))
    out += struct.pack("<ii", len(records), 1 if has_names else 0)
    for path, version in records:
        out += struct.pack("<IIIi", *path_hashes(path), version)
    if has_names:
        for path, _ in records:
            out += path.encode("utf-8").ljust(256, b"\0")
    return bytes(out)


def parse_wvf(data):
    """(header bytes 4..71, has_names, [(hash triple, version, name-or-None)])."""
    count, has_names = struct.unpack_from("<ii", data, 72)
    assert data[:4] == b"WVF\0"
    assert len(data) == 80 + count * (16 + (256 if has_names else 0))
    records = []
    for i in range(count):
        h0, h1, h2, version = struct.unpack_from("<IIIi", data, 80 + 16 * i)
        name = None
        if has_names:
            raw = data[80 + 16 * count + 256 * i: 80 + 16 * count + 256 * (i + 1)]
            name = raw.split(b"\0", 1)[0].decode("utf-8")
        records.append(((h0, h1, h2), version, name))
    return data[4:72], has_names, records


def run(program, *args, **kwargs):
    proc = subprocess.run([program] + [str(a) for a in args], capture_output=True, text=True, timeout=120,
                          **kwargs)
    for marker in ("AddressSanitizer", "runtime error:", "LeakSanitizer"):
        assert marker not in proc.stderr, proc.stderr
    return proc


def packtool(*args):
    return run(PACKTOOL, *args)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def read(path):
    with open(path, "rb") as f:
        return f.read()
