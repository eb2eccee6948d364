#!/usr/bin/env python3
"""A small game server for the demo and the tests.

It speaks the client's wire format: each frame is a 4-byte little-endian
payload length followed by the payload, a 4-byte little-endian message type
and a body. It binds 127.0.0.1, serves one client and exits when that client
closes.

Messages:
  client -> server  type 1, body "s32"        login with an account name
  server -> client  type 2, body "i" "s32"    login result (0 = ok) and a greeting
  client -> server  type 3, any body          echoed back as type 4, same body
  server -> client  type 5, body "I"          periodic counter (with --period-ms)

With --scene-type the periodic messages are scene-wrapped: the payload is the
scene type, the scene key (--scene-key), the inner length, then the inner
message. The modes make the server misbehave after login:
  split            every frame is sent one byte at a time
  close-mid-frame  half a frame is sent, then the connection is closed
  oversize         a frame length above 1 MiB is announced
  garbage          random bytes are sent, then the connection is closed

Standard library only: it shares no code with the client's framing.
"""
import argparse
import os
import random
import select
import socket
import struct
import sys
import time

LOGIN, LOGIN_RESULT, ECHO, ECHO_REPLY, TICK = 1, 2, 3, 4, 5


def fixed_string(text, width):
    data = text.encode("utf-8")[:width]
    return data + b"\0" * (width - len(data))


def frame(msg_type, body=b""):
    payload = struct.pack("<I", msg_type) + body
    return struct.pack("<I", len(payload)) + payload


def scene_frame(scene_type, scene_key, msg_type, body=b""):
    inner = struct.pack("<I", msg_type) + body
    payload = struct.pack("<III", scene_type, scene_key, len(inner)) + inner
    return struct.pack("<I", len(payload)) + payload


class Session:
    def __init__(self, conn, args):
        self.conn = conn
        self.args = args
        self.inbox = b""
        self.counter = 0
        self.logged_in = False
        self.record = open(args.record, "ab") if args.record else None

    def send(self, data):
        if self.args.mode == "split":
            for i in range(len(data)):
                self.conn.sendall(data[i:i + 1])
                time.sleep(0.0005)
        else:
            self.conn.sendall(data)

    def frames(self):
        while len(self.inbox) >= 4:
            (length,) = struct.unpack_from("<I", self.inbox)
            if len(self.inbox) < 4 + length:
                return
            payload = self.inbox[4:4 + length]
            self.inbox = self.inbox[4 + length:]
            yield payload

    def handle(self, payload):
        if len(payload) < 4:
            return True
        (msg_type,) = struct.unpack_from("<I", payload)
        body = payload[4:]
        if msg_type == LOGIN:
            account = body[:32].split(b"\0", 1)[0].decode("utf-8", "replace")
            greeting = "Welcome, %s!" % account if account else "Welcome!"
            print("login %s" % account, flush=True)
            self.send(frame(LOGIN_RESULT, struct.pack("<i", 0) + fixed_string(greeting, 32)))
            self.logged_in = True
            return self.misbehave()
        if msg_type == ECHO:
            self.send(frame(ECHO_REPLY, body))
        return True

    def misbehave(self):
        mode = self.args.mode
        if mode == "close-mid-frame":
            whole = frame(ECHO_REPLY, b"x" * 64)
            self.conn.sendall(whole[:len(whole) // 2])
            return False
        if mode == "oversize":
            self.conn.sendall(struct.pack("<I", 1048577))
            return True
        if mode == "garbage":
            rng = random.Random(self.args.seed)
            self.conn.sendall(bytes(rng.randrange(256) for _ in range(4096)))
            return False
        return True

    def tick(self):
        self.counter += 1
        body = struct.pack("<I", self.counter)
        if self.args.scene_type is not None:
            self.send(scene_frame(self.args.scene_type, self.args.scene_key, TICK, body))
        else:
            self.send(frame(TICK, body))

    def run(self):
        period = self.args.period_ms / 1000.0 if self.args.period_ms > 0 else None
        next_tick = time.monotonic() + period if period else None
        while True:
            timeout = None
            if next_tick is not None and self.logged_in:
                timeout = max(0.0, next_tick - time.monotonic())
            readable, _, _ = select.select([self.conn], [], [], timeout)
            if readable:
                try:
                    data = self.conn.recv(65536)
                except ConnectionError:
                    return
                if not data:
                    return
                if self.record:
                    self.record.write(data)
                    self.record.flush()
                self.inbox += data
                for payload in self.frames():
                    if not self.handle(payload):
                        return
            if next_tick is not None and self.logged_in and time.monotonic() >= next_tick:
                self.tick()
                next_tick += period


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0, help="port to bind (0: any free port)")
    parser.add_argument("--port-file", help="file that receives the bound port")
    parser.add_argument("--mode", default="normal", choices=["normal", "split", "close-mid-frame", "oversize", "garbage"])
    parser.add_argument("--period-ms", type=int, default=0, help="send a counter message this often after login")
    parser.add_argument("--scene-type", type=int, default=None, help="wrap periodic messages in this scene type")
    parser.add_argument("--scene-key", type=int, default=7, help="scene key of wrapped messages")
    parser.add_argument("--record", help="append every received byte to this file")
    parser.add_argument("--accept-timeout", type=float, default=60.0, help="give up when no client comes")
    parser.add_argument("--seed", type=int, default=1, help="seed of the garbage mode")
    args = parser.parse_args()

    if not 0 <= args.port <= 65535:
        print("gameserver: --port %d is not a port number (0-65535)" % args.port, file=sys.stderr, flush=True)
        return 2
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        server.bind(("127.0.0.1", args.port))
    except OSError as error:
        server.close()
        print("gameserver: cannot listen on 127.0.0.1:%d: %s" % (args.port, error.strerror or error),
              file=sys.stderr, flush=True)
        return 1
    server.listen(1)
    port = server.getsockname()[1]
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % port)
        os.replace(tmp, args.port_file)
    print("listening 127.0.0.1:%d" % port, flush=True)
    server.settimeout(args.accept_timeout)
    try:
        conn, _ = server.accept()
    except socket.timeout:
        print("no client", flush=True)
        return 1
    server.close()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    try:
        Session(conn, args).run()
    except (BrokenPipeError, ConnectionResetError):
        pass
    finally:
        conn.close()
    print("client closed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
