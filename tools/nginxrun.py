"""Runs Debian's nginx in the foreground on 127.0.0.1 with a free port, every
file it writes (configuration, pid, logs, temp files) inside one work directory
(standard library only). The servers of the tools build on it: resserver.py and
localnginx.py give it their http block and read their own access logs.
"""
import grp
import os
import pwd
import shutil
import signal
import socket
import subprocess
import time

# What every server shares: in the foreground, as the current user, each file it
# writes inside the work directory; {http} is the server's own part of the http block.
FRAME = """
daemon off;
master_process off;
{user}
pid {work}/nginx.pid;
error_log {work}/error.log warn;
events {{ worker_connections 1024; }}
http {{
    client_body_temp_path {work}/tmp/body;
    proxy_temp_path {work}/tmp/proxy;
    fastcgi_temp_path {work}/tmp/fastcgi;
    uwsgi_temp_path {work}/tmp/uwsgi;
    scgi_temp_path {work}/tmp/scgi;
{http}}}
"""


def nginx_binary():
    """The nginx program, or None when it is not installed."""
    return shutil.which("nginx") or (os.path.exists("/usr/sbin/nginx") and "/usr/sbin/nginx") or None


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def port_free(port):
    """Whether nothing listens on 127.0.0.1:port (nginx binds it the same way)."""
    with socket.socket() as probe:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def _user_directive():
    """The "user" line a root-started nginx needs to run as us; empty otherwise."""
    if os.geteuid() != 0:
        return ""
    return "user %s %s;" % (pwd.getpwuid(os.getuid()).pw_name, grp.getgrgid(os.getgid()).gr_name)


class NginxProcess:
    """One nginx process over the work directory (which gets a tmp/ for nginx)."""

    def __init__(self, work):
        self.work = work
        os.makedirs(os.path.join(work, "tmp"), exist_ok=True)
        self.process = None
        self.port = 0

    def launch(self, http, port=None, attempts=5):
        """Starts nginx with http(port) as its http block, until it listens: on port
        once, or on a free port up to attempts times. Raises RuntimeError with the
        error log when it does not come up."""
        binary = nginx_binary()
        if binary is None:
            raise RuntimeError("nginx is not installed (scripts/setup installs nginx-light)")
        if port is not None and not 1 <= port <= 65535:
            raise RuntimeError("port %s is not a port number (1-65535)" % port)
        if port and not port_free(port):
            # Connecting would find the other listener and take it for ours.
            raise RuntimeError("port %d is busy" % port)
        for _ in range(1 if port else attempts):
            self.port = port or free_port()
            conf = os.path.join(self.work, "nginx.conf")
            with open(conf, "w") as out:
                out.write(FRAME.format(user=_user_directive(), work=self.work, http=http(self.port)))
            self.process = subprocess.Popen([binary, "-p", self.work, "-c", conf, "-e", self.work + "/error.log"],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self._wait_listening():
                return
            self.end(signal.SIGKILL)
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

    def running(self):
        return self.process is not None and self.process.poll() is None

    def log_path(self, name):
        return os.path.join(self.work, name)

    def error_log(self):
        try:
            with open(self.log_path("error.log")) as log:
                return log.read()
        except OSError:
            return ""

    def end(self, sig=signal.SIGTERM):
        """Sends sig (SIGKILL cuts every transfer short) and waits; killed after 5 s."""
        if self.running():
            self.process.send_signal(sig)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None

    def remove(self):
        """Ends nginx and deletes the work directory."""
        self.end()
        shutil.rmtree(self.work, ignore_errors=True)
