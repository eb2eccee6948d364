#!/usr/bin/env python3
"""Debian's nginx serving a folder written by respublish on 127.0.0.1 with a free
port (standard library only). Used by scripts/demo, the update tests and the
update benchmark; run it directly to serve a folder by hand:

    resserver.py PUBLISHED_DIR [--port N]

What it serves, from the published folder as document root:
  /mobile_config.php           the configuration script, as text (its query is ignored)
  /get_diff_name.php?file_diff=R_L
                               the file diffname/R_L (JSON); 404 for any other query
  /respublish.state, /diffname/ never served directly (404)
  everything else              the file at that path, as bytes (the "?v1=" query is ignored)
Connections are kept alive; nothing is compressed. Every request is logged as
"<request uri> <status> <body bytes sent>" in <work dir>/access.log.
"""
import argparse
import grp
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

CONFIG = """
daemon off;
master_process off;
{user}
pid {work}/nginx.pid;
error_log {work}/error.log warn;
events {{ worker_connections 1024; }}
http {{
    log_format res '$request_uri $status $body_bytes_sent';
    access_log {work}/access.log res;
    client_body_temp_path {work}/tmp/body;
    proxy_temp_path {work}/tmp/proxy;
    fastcgi_temp_path {work}/tmp/fastcgi;
    uwsgi_temp_path {work}/tmp/uwsgi;
    scgi_temp_path {work}/tmp/scgi;
    types {{ }}
    default_type application/octet-stream;
    sendfile on;
    keepalive_timeout 65;
    keepalive_requests 100000;
    gzip off;
    server {{
        listen 127.0.0.1:{port};
        root {root};
        location = /mobile_config.php {{ default_type text/plain; }}
        location = /get_diff_name.php {{
            default_type application/json;
            if ($arg_file_diff !~ "^[0-9]+_[0-9]+$") {{ return 404; }}
            try_files /diffname/$arg_file_diff =404;
        }}
        location = /respublish.state {{ return 404; }}
        location ^~ /diffname/ {{ return 404; }}
        location / {{ }}
        {slow}
    }}
}}
"""


def nginx_binary():
    """The nginx program, or None when it is not installed."""
    return shutil.which("nginx") or (os.path.exists("/usr/sbin/nginx") and "/usr/sbin/nginx") or None


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class ResServer:
    """nginx over one published folder. rate (bytes/s per connection) slows the
    downloads of the files below slow_prefix, so that a test can stop the server
    in the middle of one, or see files arrive after the game was entered."""

    def __init__(self, root, rate=None, slow_prefix="/res/"):
        self.root = os.path.abspath(root)
        self.rate = rate
        self.slow_prefix = slow_prefix
        self.work = tempfile.mkdtemp(prefix="resserver_")
        os.makedirs(os.path.join(self.work, "tmp"))
        self.process = None
        self.port = 0

    def base_url(self):
        return "http://127.0.0.1:%d/" % self.port

    def start(self, port=None):
        """Starts on port, or on a free one (retried a few times); returns self."""
        binary = nginx_binary()
        if binary is None:
            raise RuntimeError("nginx is not installed (scripts/setup installs nginx-light)")
        user = ""
        if os.geteuid() == 0:
            user = "user %s %s;" % (pwd.getpwuid(os.getuid()).pw_name, grp.getgrgid(os.getgid()).gr_name)
        slow = ""
        if self.rate:
            slow = "location ^~ %s { limit_rate %d; }" % (self.slow_prefix, self.rate)
        for _ in range(1 if port else 5):
            self.port = port or free_port()
            conf = os.path.join(self.work, "nginx.conf")
            with open(conf, "w") as out:
                out.write(CONFIG.format(work=self.work, root=self.root, port=self.port, user=user, slow=slow))
            self.process = subprocess.Popen([binary, "-p", self.work, "-c", conf, "-e", self.work + "/error.log"],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self._wait_listening():
                return self
            self._end(signal.SIGKILL)
        raise RuntimeError("nginx did not start: " + self.error_log())

    def _wait_listening(self):
        deadline = time.time() + 5
        while time.time() < deadline:
            if self.process.poll() is not None:
                return False
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.2):
                    return True
            except OSError:
                time.sleep(0.02)
        return False

    def error_log(self):
        try:
            with open(os.path.join(self.work, "error.log")) as log:
                return log.read()
        except OSError:
            return ""

    def access_log(self):
        """(uri, status, body bytes) per finished request, in the order logged."""
        entries = []
        try:
            with open(os.path.join(self.work, "access.log")) as log:
                for line in log:
                    fields = line.split()
                    if len(fields) == 3:
                        entries.append((fields[0], int(fields[1]), int(fields[2])))
        except OSError:
            pass
        return entries

    def clear_log(self):
        """Forgets the requests so far (nginx keeps appending to the same file)."""
        path = os.path.join(self.work, "access.log")
        if os.path.exists(path):
            with open(path, "r+") as log:
                log.truncate(0)

    def kill(self):
        """Ends nginx at once, cutting every transfer short; the port can be reused."""
        self._end(signal.SIGKILL)

    def _end(self, sig):
        if self.process is not None and self.process.poll() is None:
            self.process.send_signal(sig)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None

    def stop(self):
        self._end(signal.SIGTERM)
        shutil.rmtree(self.work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description="Serve a respublish folder with nginx on 127.0.0.1.")
    parser.add_argument("published")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = ResServer(args.published).start(args.port or None)
    # A plain kill of this script stops nginx too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print(server.base_url(), flush=True)
    try:
        while server.process.poll() is None:
            time.sleep(0.5)
    except KeyboardInterrupt:
        pass
    finally:
        server.stop()


if __name__ == "__main__":
    main()
