"""httpfetch against the fault-injecting server: results, time budgets,
connection reuse and the exact request bytes."""
import hashlib
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.environ.get("GAME_SOURCE_DIR", ""), "tools", "httpfetch"))
import faultserver  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host"))
from hostlib import expand_repeats_text  # noqa: E402

HTTPFETCH = os.path.join(os.environ.get("GAME_BIN_DIR", ""), "httpfetch")
SLACK_S = 0.2  # how far past its budget a request may end


def md5(data):
    return hashlib.md5(data).hexdigest()


class FaultTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="httpfetch_faults_")
        self.server = faultserver.FaultServer().start()

    def tearDown(self):
        self.server.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def fetch(self, *args, urls=()):
        """Runs httpfetch; returns ([(result, code, bytes, md5)], exit code, seconds of the last request, log)."""
        log_dir = tempfile.mkdtemp(dir=self.work)
        command = [HTTPFETCH, "--timing", "--log", log_dir] + list(args) + [self.server.url(u) for u in urls]
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.work, timeout=60)
        timings = [line.split() for line in done.stderr.decode().splitlines() if line.split()[1:2] == ["ms"]]
        elapsed = int(timings[-1][0]) / 1000 if timings else None
        lines = []
        for line in done.stdout.decode().splitlines():
            result, code, size, digest = line.split()
            lines.append((int(result), code, int(size), digest))
        self.assertEqual(len(lines), len(urls), done.stderr.decode())
        with open(os.path.join(log_dir, "client.log"), encoding="utf-8") as log:
            text = expand_repeats_text(log.read())
        return lines, done.returncode, elapsed, text

    def results(self, *paths, args=()):
        lines, _, _, _ = self.fetch(*args, urls=paths)
        return [line[0] for line in lines]


class ResultsTest(FaultTest):
    def test_bodies_arrive_whole_in_every_framing(self):
        paths = ["/ok/70000", "/lower/5000", "/lower-chunked/5000", "/chunked/9000", "/close-delimited/12345",
                 "/gzip/200000", "/deflate/200000", "/gzip-chunked/200000", "/ok/0"]
        sizes = [70000, 5000, 5000, 9000, 12345, 200000, 200000, 200000, 0]
        lines, status, _, _ = self.fetch(urls=paths)
        self.assertEqual(status, 0)
        for path, size, line in zip(paths, sizes, lines):
            self.assertEqual(line, (0, "200", size, md5(faultserver.body(size))), path)

    def test_broken_bodies_fail(self):
        paths = ["/cut-length/10000", "/cut-chunked/10000", "/bad-chunk/nothex", "/bad-chunk/overflow",
                 "/bad-chunk/overcap", "/bad-chunk/negative", "/gzip-truncated/100000", "/gzip-corrupt/100000",
                 "/big-header"]
        lines, status, _, _ = self.fetch(urls=paths)
        self.assertEqual(status, 1)
        self.assertEqual([line[0] for line in lines], [-1] * len(paths))

    def test_reply_codes(self):
        self.assertEqual(self.results("/status/404", "/status/500", "/status/403", "/status/204", "/status/302",
                                      "/continue/10", "/unknown"),
                         [-8, -6, -6, 0, -1, 0, -8])

    def test_redirects_chain_up_to_ten(self):
        lines, status, _, log = self.fetch(urls=["/redirect/10", "/relative/3", "/redirect-query"])
        self.assertEqual(status, 0)
        self.assertEqual(lines[0], (0, "200", 6, md5(b"landed")))
        self.assertEqual(lines[1], (0, "200", 6, md5(b"landed")))
        self.assertEqual(lines[2][3], md5(b"/echo-query?a=1&b=x+y"))  # the Location's query as it is
        lines, status, _, log = self.fetch(urls=["/redirect/11", "/loop"])
        self.assertEqual([line[0] for line in lines], [-1, -1])
        self.assertEqual(log.count("HttpRequester::Redirect error, too many redirects, hostname [127.0.0.1]"), 2)


class BudgetTest(FaultTest):
    def assertWithin(self, elapsed, budget_ms):
        self.assertLess(elapsed, budget_ms / 1000 + SLACK_S)
        self.assertGreaterEqual(elapsed, budget_ms / 1000)

    def test_stalls_time_out_within_the_budget(self):
        for path, expected in (("/stall-header", -4), ("/stall-body", -5), ("/redirect-stall", -4)):
            lines, _, elapsed, _ = self.fetch("--timeout-ms", "300", urls=[path])
            self.assertEqual(lines[0][0], expected, path)
            self.assertWithin(elapsed, 300)

    def test_one_budget_for_a_slow_body(self):
        # One byte every 100 ms never trips a per-read time-out; the whole budget runs out.
        lines, _, elapsed, log = self.fetch("--timeout-ms", "1000", urls=["/drip/40"])
        self.assertEqual(lines[0][0], -5)
        self.assertWithin(elapsed, 1000)
        self.assertIn("recv data timeout in parsing chunk, timeout [1000 ms]", log)

    def test_full_backlog_times_out_connecting(self):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(0)
        port = listener.getsockname()[1]
        fillers = []
        try:
            for _ in range(8):  # fill the accept queue; later SYNs are dropped
                filler = socket.socket()
                filler.setblocking(False)
                filler.connect_ex(("127.0.0.1", port))
                fillers.append(filler)
            time.sleep(0.05)
            command = [HTTPFETCH, "--timing", "--timeout-ms", "300", "http://127.0.0.1:%d/x" % port]
            done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
            self.assertEqual(done.stdout.decode().split()[:2], ["-2", "---"])
            self.assertWithin(int(done.stderr.split()[0]) / 1000, 300)
        finally:
            for filler in fillers:
                filler.close()
            listener.close()


class ConnectionTest(FaultTest):
    def test_ten_requests_use_one_connection(self):
        self.assertEqual(self.results(*["/ok/%d" % (100 * i) for i in range(1, 11)]), [0] * 10)
        self.assertEqual(self.server.accepts, 1)

    def test_what_closes_a_connection(self):
        for first in ("/conn-close/10", "/http10/10", "/status/404", "/surplus/100", "/close-after/10"):
            self.server.reset()
            lines, status, _, _ = self.fetch(urls=[first, "/ok/77"])
            self.assertEqual(lines[1], (0, "200", 77, md5(faultserver.body(77))), first)
            self.assertEqual(self.server.accepts, 2, first)
            if first != "/status/404":
                self.assertEqual(lines[0][0], 0, first)
                self.assertEqual(lines[0][2], int(first.split("/")[2]), first)  # exactly Content-Length bytes

    def test_another_host_closes_the_connection(self):
        urls = [self.server.url("/ok/5"), "http://localhost:%d/ok/5" % self.server.port]
        done = subprocess.run([HTTPFETCH] + urls, stdout=subprocess.PIPE, timeout=30)
        self.assertEqual(done.returncode, 0)
        self.assertEqual(self.server.accepts, 2)

    def test_redirect_bodies_do_not_spoil_the_connection(self):
        lines, status, _, _ = self.fetch(urls=["/redirect/3", "/ok/77"])
        self.assertEqual(status, 0)
        self.assertEqual(lines[1], (0, "200", 77, md5(faultserver.body(77))))
        self.assertEqual(self.server.accepts, 1)

    def test_a_kept_connection_closed_by_the_server_is_opened_again(self):
        lines, status, _, _ = self.fetch(urls=["/close-next/10", "/ok/20"])
        self.assertEqual(status, 0)
        self.assertEqual(lines[1], (0, "200", 20, md5(faultserver.body(20))))
        self.assertEqual(self.server.accepts, 2)
        targets = [request.split(b" ")[1] for request in self.server.requests]
        self.assertEqual(targets, [b"/close-next/10", b"/ok/20", b"/ok/20"])  # sent again once


class WireTest(FaultTest):
    USER_AGENT = b"Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.2.24) Gecko/20111103 Firefox/3.6.24"

    def expected(self, line, extra=b"", host=None):
        host = host or b"127.0.0.1:%d" % self.server.port
        return (line + b"\r\nHost: " + host + b"\r\nUser-Agent: " + self.USER_AGENT +
                b"\r\nAccept: */*\r\nAccept-Encoding: gzip, deflate\r\nPragma: no-cache\r\nCache-Control: no-cache"
                b"\r\nReferer: " + host + b"\r\nConnection: Keep-Alive\r\nKeep-Alive: 300\r\n" + extra)

    def test_get_with_query_range_and_cookies(self):
        self.fetch("--query", "v1=12 3", "--query", "name=a+b", "--range", "100-199", "--cookie", "sid=x y",
                   "--cookie", "lang=zh", urls=["/echo-query/dir/a file.txt"])
        self.assertEqual(self.server.requests[0], self.expected(
            b"GET /echo-query/dir/a%20file.txt?v1=12+3&name=a%2bb HTTP/1.1",
            b"Range:bytes=100-199\r\nCookie: sid=x+y;lang=zh\r\n\r\n"))

    def test_open_range_and_plain_get(self):
        self.fetch("--range", "4096-", urls=["/ok/1"])
        self.fetch(urls=["/ok/2/"])
        self.assertEqual(self.server.requests[0], self.expected(b"GET /ok/1 HTTP/1.1", b"Range:bytes=4096-\r\n\r\n"))
        self.assertEqual(self.server.requests[1], self.expected(b"GET /ok/2 HTTP/1.1", b"\r\n"))

    def test_post_form(self):
        lines, _, _, _ = self.fetch("--post", "a=1", "--post", "msg=hello world&more", urls=["/ok/3"])
        self.assertEqual(lines[0][0], 0)
        body = b"a=1&msg=hello+world&more"
        self.assertEqual(self.server.requests[0], self.expected(
            b"POST /ok/3 HTTP/1.1",
            b"Content-Length: %d\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n%s" % (len(body), body)))


if __name__ == "__main__":
    if not os.access(HTTPFETCH, os.X_OK):
        sys.exit("httpfetch not found; GAME_BIN_DIR must name the build's bin directory")
    unittest.main()
