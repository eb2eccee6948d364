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
import grp
import os
import pwd
import shutil
import socket
import subprocess
import tempfile
import time

CONFIG = """
daemon off;
master_process off;
{user}
pid {dir}/nginx.pid;
error_log {dir}/error.log warn;
events {{ worker_connections 1024; }}
http {{
    log_format conn '$connection $connection_requests $request_uri $status';
    access_log {dir}/access.log conn;
    client_body_temp_path {dir}/tmp/body;
    proxy_temp_path {dir}/tmp/proxy;
    fastcgi_temp_path {dir}/tmp/fastcgi;
    uwsgi_temp_path {dir}/tmp/uwsgi;
    scgi_temp_path {dir}/tmp/scgi;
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
}}
"""


def nginx_binary():
    """The nginx program, or None when it is not installed."""
    return shutil.which("nginx") or (os.path.exists("/usr/sbin/nginx") and "/usr/sbin/nginx") or None


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class LocalNginx:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="localnginx_")
        self.www = os.path.join(self.dir, "www")
        os.makedirs(self.www)
        os.makedirs(os.path.join(self.dir, "tmp"))
        self.process = None
        self.port = 0

    def add_file(self, relative, data):
        path = os.path.join(self.www, relative.lstrip("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def start(self):
        binary = nginx_binary()
        if binary is None:
            raise RuntimeError("nginx is not installed (scripts/setup installs nginx-light)")
        user = ""
        if os.geteuid() == 0:
            user = "user %s %s;" % (pwd.getpwuid(os.getuid()).pw_name, grp.getgrgid(os.getgid()).gr_name)
        for _ in range(5):
            self.port = free_port()
            conf = os.path.join(self.dir, "nginx.conf")
            with open(conf, "w") as out:
                out.write(CONFIG.format(dir=self.dir, port=self.port, user=user))
            self.process = subprocess.Popen([binary, "-p", self.dir, "-c", conf, "-e", self.dir + "/error.log"],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            if self._wait_listening():
                return self
            self.process.kill()
            self.process.wait()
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
            with open(os.path.join(self.dir, "error.log")) as log:
                return log.read()
        except OSError:
            return ""

    def access_log(self):
        """(connection, request number, uri, status) per logged request."""
        entries = []
        with open(os.path.join(self.dir, "access.log")) as log:
            for line in log:
                fields = line.split()
                if len(fields) == 4:
                    entries.append((int(fields[0]), int(fields[1]), fields[2], int(fields[3])))
        return entries

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process is not None and self.process.stderr is not None:
            self.process.stderr.close()
        shutil.rmtree(self.dir, ignore_errors=True)
