"""resserver.py given what a careless user types: a busy port, a port that is
no port, a folder that is not there. Each ends at once with one line saying
why and a non-zero code, and leaves no work folder behind."""
import os
import socket
import subprocess
import sys
import tempfile
import unittest

import updatelib

RESSERVER = os.path.join(updatelib.SOURCE, "tools", "respublish", "resserver.py")


class ResServerTest(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory(prefix="resserver-test-")
        self.addCleanup(tmp.cleanup)
        # The server's work folders go here, so the test sees every one it leaves.
        self.scratch = os.path.join(tmp.name, "scratch")
        self.published = os.path.join(tmp.name, "published")
        os.makedirs(self.scratch)
        os.makedirs(self.published)
        with open(os.path.join(self.published, "mobile_config.php"), "w") as f:
            f.write("MobileTable = {}\n")

    def run_server(self, *args):
        env = dict(os.environ, TMPDIR=self.scratch)
        return subprocess.run([sys.executable, RESSERVER] + list(args), capture_output=True, text=True, env=env,
                              timeout=30)

    def test_refusals(self):
        busy = socket.socket()
        busy.bind(("127.0.0.1", 0))
        busy.listen(1)
        self.addCleanup(busy.close)
        port = busy.getsockname()[1]
        cases = [
            ([self.published, "--port", str(port)], 1, "resserver: port %d is busy" % port),
            ([self.published, "--port", "99999"], 2, "resserver: --port 99999 is not a port number (0-65535)"),
            ([self.published, "--port", "http"], 2, "resserver: --port http is not a port number (0-65535)"),
            ([self.published + "-missing"], 2, "resserver: %s-missing is not a folder" % self.published),
        ]
        for args, code, line in cases:
            with self.subTest(args=args):
                done = self.run_server(*args)
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertEqual(done.stderr.splitlines(), [line])
                self.assertEqual(done.stdout, "", "no URL for a server that is not there")
                self.assertEqual(os.listdir(self.scratch), [])


if __name__ == "__main__":
    unittest.main()
