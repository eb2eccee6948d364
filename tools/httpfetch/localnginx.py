#!/usr/bin/env python3
"""Debian's nginx on 127.0.0.1 with a free port and a configuration generated
into a temporary directory (standard library only).

It serves <dir>/www as static files (".txt" as text/plain, compressed with gzip;
everything else as application/octet-stream, which nginx does not compress),
keeps connections alive, answers /old with a redirect to /files/a.txt, and logs
"<connection> <request number on it> <uri> <status>" per request into access.log.
It runs in the foreground (daemon off, master_process off) as the current user,
with every path it writes (pid, logs, temp files) inside the directory.
"""
import os
import sys
import tempfile

sys.path.append(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import nginxrun  # noqa: E402
from nginxrun import nginx_binary  # noqa: E402,F401  (the callers' check for nginx)

# The http block of the configuration (nginxrun gives the rest).
HTTP = """\
    log_format conn '$connection $connection_requests $request_uri $status';
    access_log {dir}/access.log conn;
    types {{ text/plain txt; application/octet-stream bin; }}
    default_type application/octet-stream;
    sendfile on;
    tcp_nopush on;
    keepalive_timeout 65;
    keepalive_requests 100000;
    gzip on;
    gzip_types text/plain;
    gzip_min_length 0;
    server {{
        listen 127.0.0.1:{port};
        root {dir}/www;
        location = /old {{ return 301 /files/a.txt; }}
    }}
"""


class LocalNginx(nginxrun.NginxProcess):
    def __init__(self):
        super().__init__(tempfile.mkdtemp(prefix="localnginx_"))
        self.www = os.path.join(self.work, "www")
        os.makedirs(self.www)

    def add_file(self, relative, data):
        path = os.path.join(self.www, relative.lstrip("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def start(self):
        self.launch(lambda port: HTTP.format(dir=self.work, port=port))
        return self

    def access_log(self):
        """(connection, request number, uri, status) per logged request."""
        entries = []
        with open(self.log_path("access.log")) as log:
            for line in log:
                fields = line.split()
                if len(fields) == 4:
                    entries.append((int(fields[0]), int(fields[1]), fields[2], int(fields[3])))
        return entries

    def stop(self):
        self.remove()
