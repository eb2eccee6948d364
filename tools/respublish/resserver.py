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
import os
import signal
import sys
import tempfile
import time

sys.path.append(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import nginxrun  # noqa: E402
from nginxrun import nginx_binary  # noqa: E402,F401  (the callers' check for nginx)

# The http block of the configuration (nginxrun gives the rest).
HTTP = """\
    log_format res '$request_uri $status $body_bytes_sent';
    access_log {work}/access.log res;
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
"""


class ResServer(nginxrun.NginxProcess):
    """nginx over one published folder. rate (bytes/s per connection) slows the
    downloads of the files below slow_prefix, so that a test can stop the server
    in the middle of one, or see files arrive after the game was entered."""

    def __init__(self, root, rate=None, slow_prefix="/res/"):
        super().__init__(tempfile.mkdtemp(prefix="resserver_"))
        self.root = os.path.abspath(root)
        self.rate = rate
        self.slow_prefix = slow_prefix

    def base_url(self):
        return "http://127.0.0.1:%d/" % self.port

    def start(self, port=None):
        """Starts on port, or on a free one (retried a few times); returns self."""
        slow = ""
        if self.rate:
            slow = "location ^~ %s { limit_rate %d; }" % (self.slow_prefix, self.rate)
        self.launch(lambda port: HTTP.format(work=self.work, root=self.root, port=port, slow=slow), port)
        return self

    def access_log(self):
        """(uri, status, body bytes) per finished request, in the order logged."""
        entries = []
        try:
            with open(self.log_path("access.log")) as log:
                for line in log:
                    fields = line.split()
                    if len(fields) == 3:
                        entries.append((fields[0], int(fields[1]), int(fields[2])))
        except OSError:
            pass
        return entries

    def clear_log(self):
        """Forgets the requests so far (nginx keeps appending to the same file)."""
        path = self.log_path("access.log")
        if os.path.exists(path):
            with open(path, "r+") as log:
                log.truncate(0)

    def kill(self):
        """Ends nginx at once, cutting every transfer short; the port can be reused."""
        self.end(signal.SIGKILL)

    def stop(self):
        self.remove()


def fail(why, code=1):
    print("resserver: %s" % why, file=sys.stderr, flush=True)
    sys.exit(code)


def main():
    parser = argparse.ArgumentParser(description="Serve a respublish folder with nginx on 127.0.0.1.")
    parser.add_argument("published")
    parser.add_argument("--port", default="0", help="the port to listen on (default 0: a free one)")
    args = parser.parse_args()
    port = int(args.port) if args.port.isdigit() else -1
    if not 0 <= port <= 65535:
        fail("--port %s is not a port number (0-65535)" % args.port, 2)
    if not os.path.isdir(args.published):
        fail("%s is not a folder" % args.published, 2)
    server = ResServer(args.published)
    try:
        server.start(port or None)
    except RuntimeError as error:
        server.stop()
        fail(str(error).splitlines()[0])
    # A plain kill of this script stops nginx too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print(server.base_url(), flush=True)
    asked_to_stop = False
    try:
        while server.running():
            time.sleep(0.5)
    except (KeyboardInterrupt, SystemExit):
        asked_to_stop = True
    log = server.error_log().strip().splitlines()
    server.stop()
    if not asked_to_stop:
        # nginx ended by itself: say why.
        fail("nginx stopped: %s" % (log[-1] if log else "no reason given"))


if __name__ == "__main__":
    main()
