"""httpfetch against Debian's nginx started with a generated configuration:
static files, gzip, ranges, a redirect, keep-alive, and the same bytes as curl."""
import gzip
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ.get("GAME_SOURCE_DIR", ""), "tools", "httpfetch"))
import localnginx  # noqa: E402

HTTPFETCH = os.path.join(os.environ.get("GAME_BIN_DIR", ""), "httpfetch")


def md5(data):
    return hashlib.md5(data).hexdigest()


class NginxTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if localnginx.nginx_binary() is None:
            raise AssertionError("nginx is missing: scripts/setup installs nginx-light")
        if shutil.which("curl") is None:
            raise AssertionError("curl is missing: scripts/setup installs curl")
        cls.nginx = localnginx.LocalNginx()
        cls.text = b"".join(b"line %06d of a text file that compresses well\n" % i for i in range(20000))
        cls.binary = os.urandom(3 * 1024 * 1024 + 17)
        cls.nginx.add_file("files/a.txt", cls.text)
        cls.nginx.add_file("files/big.bin", cls.binary)
        cls.nginx.add_file("files/with space.txt", b"a name with a blank")
        for i in range(10):
            cls.nginx.add_file("small/%d.bin" % i, bytes([i]) * (1000 + i))
        cls.nginx.start()
        cls.work = tempfile.mkdtemp(prefix="httpfetch_nginx_")

    @classmethod
    def tearDownClass(cls):
        cls.nginx.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def fetch(self, *args, paths=()):
        command = [HTTPFETCH] + list(args) + [self.nginx.url(p) for p in paths]
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.work, timeout=60)
        lines = [tuple(line.split()) for line in done.stdout.decode().splitlines()]
        return lines, done.returncode

    def curl(self, *args):
        return subprocess.run(["curl", "-s"] + list(args), stdout=subprocess.PIPE, timeout=60).stdout

    def test_static_files_match_curl(self):
        out = os.path.join(self.work, "big.out")
        lines, status = self.fetch("--out", out, paths=["/files/big.bin"])
        self.assertEqual(status, 0)
        self.assertEqual(lines[0], ("0", "200", str(len(self.binary)), md5(self.binary)))
        with open(out, "rb") as got:
            self.assertEqual(got.read(), self.binary)
        self.assertEqual(md5(self.curl(self.nginx.url("/files/big.bin"))), md5(self.binary))

    def test_gzip_content_is_inflated(self):
        # nginx does compress the text for a client that accepts gzip, in chunks.
        head = self.curl("-D", "-", "-o", "/dev/null", "-H", "Accept-Encoding: gzip, deflate",
                         self.nginx.url("/files/a.txt")).decode().lower()
        self.assertIn("content-encoding: gzip", head)
        self.assertIn("transfer-encoding: chunked", head)
        self.assertEqual(len(gzip.decompress(self.curl("-H", "Accept-Encoding: gzip", self.nginx.url("/files/a.txt")))),
                         len(self.text))
        lines, status = self.fetch(paths=["/files/a.txt"])
        self.assertEqual(lines[0], ("0", "200", str(len(self.text)), md5(self.text)))

    def test_redirect_range_blank_and_missing(self):
        lines, status = self.fetch(paths=["/old", "/files/with space.txt", "/nothing/here.bin"])
        self.assertEqual(lines[0], ("0", "200", str(len(self.text)), md5(self.text)))
        self.assertEqual(lines[1][:3], ("0", "200", "19"))
        self.assertEqual(lines[2][:2], ("-8", "404"))
        lines, status = self.fetch("--range", "1000-1099", paths=["/files/big.bin"])
        self.assertEqual(lines[0], ("0", "206", "100", md5(self.binary[1000:1100])))
        lines, status = self.fetch("--range", "3145728-", paths=["/files/big.bin"])
        self.assertEqual(lines[0], ("0", "206", "17", md5(self.binary[3145728:])))

    def test_ten_files_over_one_connection(self):
        paths = ["/small/%d.bin" % i for i in range(10)]
        before = len(self.nginx.access_log())
        lines, status = self.fetch(paths=paths)
        self.assertEqual(status, 0)
        for i, line in enumerate(lines):
            self.assertEqual(line, ("0", "200", str(1000 + i), md5(bytes([i]) * (1000 + i))))
        entries = self.nginx.access_log()[before:]
        self.assertEqual([entry[2] for entry in entries], paths)
        self.assertEqual(len({entry[0] for entry in entries}), 1)  # one connection
        self.assertEqual([entry[1] for entry in entries], list(range(1, 11)))


if __name__ == "__main__":
    if not os.access(HTTPFETCH, os.X_OK):
        sys.exit("httpfetch not found; GAME_BIN_DIR must name the build's bin directory")
    unittest.main()
