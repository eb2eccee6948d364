#!/usr/bin/env python3
"""A fault-injecting HTTP/1.1 server for testing HTTP clients (standard library only).

It listens on 127.0.0.1 with a free port, records the exact bytes of every request
and counts the connections it accepts. What it answers is chosen by the request path:

  /ok/N                200, Content-Length, N bytes of body(N)
  /lower/N             200 with lower-case header names, N bytes
  /lower-chunked/N     200, "transfer-encoding: Chunked" in lower case, N bytes in chunks
  /chunked/N           200 chunked with chunk extensions and trailers
  /close-delimited/N   200 without length, the body ends when the server closes
  /gzip/N /deflate/N   body(N) compressed, with Content-Length; /gzip-chunked/N chunked
  /gzip-truncated/N    a gzip stream cut before its end;   /gzip-corrupt/N  with bad bytes
  /cut-length/N        Content-Length N, half of it sent, then closed
  /cut-chunked/N       chunks of N bytes in all, closed before the last chunk
  /bad-chunk/KIND      chunk size KIND: nothex, overflow, overcap, negative
  /surplus/N           N bytes and then stray bytes after the Content-Length body
  /redirect/N          302 to /redirect/N-1 (with a body); /redirect/0 answers 200 "landed"
  /redirect-query      302 to /echo-query?a=1&b=x+y
  /relative/N          as /redirect/N with a Location of only a path
  /loop                302 to itself
  /redirect-stall      302 to /stall-header
  /stall-header        reads the request and never answers
  /stall-body          header and 10 of 100 bytes, then nothing
  /drip/N              Content-Length N, one byte every 100 ms
  /slow/N              N bytes in two halves 150 ms apart
  /status/CODE         that reply code with a short body (no Location for a 3xx)
  /continue/N          an interim "100 Continue", then 200 with N bytes
  /http10/N            HTTP/1.0 reply without Connection header (the server keeps the socket)
  /conn-close/N        "Connection: close", the server keeps the socket
  /close-after/N       answers, then closes the connection at once
  /close-next/N        answers; the next request on that connection is dropped unanswered
  /big-header          a header of more than 8192 bytes without its end
  /cookies             Set-Cookie lines with attributes
  /echo-query          200 whose body is the request line's target
  /keepalive-timeout/N 200 with "Keep-Alive: timeout=N"

body(N) is N bytes of a fixed pattern (see body()). Run as a program it prints
"port N" and serves until its standard input closes.
"""
import gzip
import os
import socket
import sys
import threading
import time
import zlib


def body(n):
    """n bytes of a pattern that does not compress to nothing."""
    pattern = bytes((i * 7 + (i >> 8) * 13) & 0xFF for i in range(4096))
    out = pattern * (n // len(pattern) + 1)
    return out[:n]


def chunked(data, sizes, extensions=False, trailers=False):
    out = b""
    at = 0
    index = 0
    while at < len(data):
        size = sizes[index % len(sizes)]
        piece = data[at:at + size]
        ext = b";name=value;x" if extensions else b""
        out += b"%x%s\r\n%s\r\n" % (len(piece), ext, piece)
        at += size
        index += 1
    out += b"0;last=1\r\n" if extensions else b"0\r\n"
    if trailers:
        out += b"X-Trailer: one\r\nX-Other: two\r\n"
    return out + b"\r\n"


def response(code, headers, payload=b"", reason=b"OK", version=b"HTTP/1.1"):
    head = b"%s %d %s\r\n" % (version, code, reason)
    for name, value in headers:
        head += name + b": " + value + b"\r\n"
    return head + b"\r\n" + payload


def plain(payload, extra=()):
    return response(200, [(b"Content-Length", b"%d" % len(payload)), (b"Connection", b"keep-alive")] + list(extra),
                    payload)


class FaultServer:
    """The server; start() picks a free port, stop() closes every socket."""

    def __init__(self, backlog=64):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(backlog)
        self.port = self.listener.getsockname()[1]
        self.lock = threading.Lock()
        self.accepts = 0
        self.requests = []  # raw bytes of every request, in arrival order
        self.connections = []
        self.stopping = False
        self.thread = threading.Thread(target=self._accept_loop, daemon=True)

    def start(self):
        self.thread.start()
        return self

    def stop(self):
        self.stopping = True
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.listener.close()
        with self.lock:
            for conn in self.connections:
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                conn.close()
        self.thread.join(2)

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def reset(self):
        with self.lock:
            self.accepts = 0
            self.requests = []

    def _accept_loop(self):
        while not self.stopping:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            with self.lock:
                self.accepts += 1
                self.connections.append(conn)
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _read_request(self, conn, buffered):
        data = buffered
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(65536)
            if not chunk:
                return None, b""
            data += chunk
        end = data.index(b"\r\n\r\n") + 4
        head = data[:end]
        length = 0
        for line in head.split(b"\r\n")[1:]:
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":", 1)[1])
        while len(data) < end + length:
            chunk = conn.recv(65536)
            if not chunk:
                break
            data += chunk
        request = data[:end + length]
        with self.lock:
            self.requests.append(request)
        return request, data[end + length:]

    def _serve(self, conn):
        buffered = b""
        drop_next = False
        try:
            while not self.stopping:
                request, buffered = self._read_request(conn, buffered)
                if request is None:
                    break
                if drop_next:
                    break
                target = request.split(b" ")[1].decode()
                keep, drop_next = self._answer(conn, target)
                if not keep:
                    break
        except OSError:
            pass
        finally:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()

    def _hold(self, conn):
        """Keeps the connection open without answering until the client goes."""
        conn.settimeout(0.05)
        while not self.stopping:
            try:
                if not conn.recv(65536):
                    return
            except socket.timeout:
                continue

    def _answer(self, conn, target):
        """Writes the answer; returns (keep the connection, drop the next request)."""
        path = target.split("?")[0]
        parts = path.strip("/").split("/")
        kind = parts[0]
        arg = parts[1] if len(parts) > 1 else ""
        n = int(arg) if arg.isdigit() else 0
        send = conn.sendall
        if kind == "ok":
            send(plain(body(n)))
        elif kind == "lower":
            send(b"HTTP/1.1 200 OK\r\ncontent-length: %d\r\nconnection: keep-alive\r\n\r\n" % n + body(n))
        elif kind == "lower-chunked":
            send(b"HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n" + chunked(body(n), [1000]))
        elif kind == "chunked":
            send(response(200, [(b"Transfer-Encoding", b"chunked")],
                          chunked(body(n), [1, 17, 4096, 333], extensions=True, trailers=True)))
        elif kind == "close-delimited":
            send(response(200, [(b"Content-Type", b"application/octet-stream")], body(n)))
            return False, False
        elif kind in ("gzip", "deflate", "gzip-chunked", "gzip-truncated", "gzip-corrupt"):
            data = zlib.compress(body(n)) if kind == "deflate" else gzip.compress(body(n))
            if kind == "gzip-truncated":
                data = data[:len(data) * 2 // 3]
            if kind == "gzip-corrupt":
                data = data[:20] + bytes(b ^ 0x5A for b in data[20:40]) + data[40:]
            encoding = b"deflate" if kind == "deflate" else b"gzip"
            if kind == "gzip-chunked":
                send(response(200, [(b"Content-Encoding", encoding), (b"Transfer-Encoding", b"chunked")],
                              chunked(data, [100, 7000])))
            else:
                send(response(200, [(b"Content-Encoding", encoding), (b"Content-Length", b"%d" % len(data))], data))
        elif kind == "cut-length":
            send(response(200, [(b"Content-Length", b"%d" % n)], body(n)[:n // 2]))
            return False, False
        elif kind == "cut-chunked":
            send(response(200, [(b"Transfer-Encoding", b"chunked")], chunked(body(n), [100])[:-5]))
            return False, False
        elif kind == "bad-chunk":
            size = {"nothex": b"zz", "overflow": b"1" + b"0" * 20, "overcap": b"10000001",
                    "negative": b"-5"}[arg]
            send(response(200, [(b"Transfer-Encoding", b"chunked")], b"5\r\nhello\r\n" + size + b"\r\nabc"))
            time.sleep(0.05)
            return False, False
        elif kind == "surplus":
            send(plain(body(n)) + b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nSTALE")
        elif kind in ("redirect", "relative"):
            if n == 0:
                send(plain(b"landed"))
            else:
                where = "/%s/%d" % (kind, n - 1)
                location = where if kind == "relative" else "http://127.0.0.1:%d%s" % (self.port, where)
                note = b"moved along, this body must not reach the next response"
                send(response(302, [(b"Location", location.encode()), (b"Content-Length", b"%d" % len(note))], note,
                              b"Found"))
        elif kind == "redirect-query":
            send(response(302, [(b"Location", b"/echo-query?a=1&b=x+y"), (b"Content-Length", b"0")], b"", b"Found"))
        elif kind == "loop":
            send(response(302, [(b"Location", self.url("/loop").encode()), (b"Content-Length", b"0")], b"", b"Found"))
        elif kind == "redirect-stall":
            send(response(302, [(b"Location", b"/stall-header"), (b"Content-Length", b"0")], b"", b"Found"))
        elif kind == "stall-header":
            self._hold(conn)
            return False, False
        elif kind == "stall-body":
            send(response(200, [(b"Content-Length", b"100")], body(10)))
            self._hold(conn)
            return False, False
        elif kind == "drip":
            send(response(200, [(b"Content-Length", b"%d" % n)]))
            for byte in body(n):
                time.sleep(0.1)
                send(bytes([byte]))
        elif kind == "slow":
            data = body(n)
            send(response(200, [(b"Content-Length", b"%d" % n)], data[:n // 2]))
            time.sleep(0.15)
            send(data[n // 2:])
        elif kind == "status":
            note = b"status %d" % n
            send(response(n, [(b"Content-Length", b"%d" % len(note))], note, b"Status"))
        elif kind == "continue":
            send(b"HTTP/1.1 100 Continue\r\n\r\n" + plain(body(n)))
        elif kind == "http10":
            send(response(200, [(b"Content-Length", b"%d" % n)], body(n), version=b"HTTP/1.0"))
        elif kind == "conn-close":
            send(response(200, [(b"Content-Length", b"%d" % n), (b"Connection", b"close")], body(n)))
        elif kind == "close-after":
            send(plain(body(n)))
            return False, False
        elif kind == "close-next":
            send(plain(body(n)))
            return True, True
        elif kind == "big-header":
            send(b"HTTP/1.1 200 OK\r\n" + b"X-Filler: " + b"f" * 9000 + b"\r\n")
            self._hold(conn)
            return False, False
        elif kind == "cookies":
            send(response(200, [(b"Set-Cookie", b"sid=abc123; Path=/game; Max-Age=60; HttpOnly"),
                                (b"set-cookie", b"lang=zh; domain=example.org; expires=Wed, 01 Jan 2031 00:00:00 GMT;"
                                                b" Secure"),
                                (b"Content-Length", b"2")], b"ok"))
        elif kind == "echo-query":
            send(plain(target.encode()))
        elif kind == "keepalive-timeout":
            send(plain(b"kept", [(b"Keep-Alive", b"timeout=%d, max=100" % n)]))
        else:
            send(response(404, [(b"Content-Length", b"0")], b"", b"Not Found"))
        return True, False


def main():
    server = FaultServer().start()
    print("port %d" % server.port, flush=True)
    try:
        sys.stdin.read()
    finally:
        server.stop()
    os._exit(0)


if __name__ == "__main__":
    main()
