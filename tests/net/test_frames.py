"""Frames as the script sees them: split and merged reads, the size limits, and
hostile input that must be survived."""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlib  # noqa: E402
from netlib import frame, le32, message  # noqa: E402

CONNECT = """
    id = nm:Connect("127.0.0.1", PORT, 2000)
    loginfo("CONNECTED", id)
"""

FINISH_ON_DISCONNECT = """
function on_disconnect(id) loginfo("DONE") ExitGame() end
"""


def connect_start(port):
    return CONNECT.replace("PORT", str(port))


class FramesTest(netlib.NetCase):
    def test_frames_split_at_every_byte_or_merged_arrive_whole_and_in_order(self):
        server = self.server()
        split = [message(100 + i, bytes(range(i * 3))) for i in range(12)]
        merged = [message(200 + i, le32(i) * (i % 5)) for i in range(500)]

        def peer_fn(peer):
            for payload in split:
                for byte in frame(payload):
                    peer.send(bytes([byte]))
            peer.send(b"".join(frame(p) for p in merged))
            peer.recv_frame()
            peer.close()

        server.serve(peer_fn)
        main = netlib.main_script(start=connect_start(server.port), top=FINISH_ON_DISCONNECT + """
count = 0
function on_recv(t, id)
    count = count + 1
    loginfo("RECV", t, id, Protocal.MsgToHexString())
    if count == 512 then Protocal.WriteBegin(1) Protocal.Send(id) end
end
""")
        run = self.world(main).run()
        self.assertCleanRun(run)
        self.assertServerOk(server)
        self.assertEqual(run.lua("DONE"), [["DONE"]], run.describe())
        conn = run.lua("CONNECTED")[0][1]
        expected = [["RECV", str(struct.unpack("<I", p[:4])[0]), conn, "".join("%02X " % b for b in p[4:])]
                    for p in split + merged]
        self.assertEqual(run.lua("RECV"), expected)

    def test_the_size_limits(self):
        server = self.server()

        def peer_fn(peer):
            peer.send(frame(message(1, b"x" * (131072 - 4))))      # the largest a script sees
            peer.send(frame(message(2, b"y" * (131072 - 3))))      # one more: dropped
            peer.send(frame(b"z" * 1048576))                       # the largest frame: dropped, no close
            peer.send(frame(message(3)))                           # still connected
            peer.send(frame(b"abc") + frame(b""))                  # shorter than a type: dropped
            peer.send(frame(message(4)))
            peer.recv_frame()
            peer.send(le32(1048577) + b"w" * 64)                   # too long: "flash"
            peer.wait_closed()
            peer.close()

        server.serve(peer_fn)
        main = netlib.main_script(start=connect_start(server.port), top=FINISH_ON_DISCONNECT + """
function on_recv(t, id)
    loginfo("RECV", t, id, #Protocal.MsgToHexString() / 3)
    if t == 4 then Protocal.WriteBegin(1) Protocal.Send(id) end
end
""")
        run = self.world(main).run()
        self.assertCleanRun(run)
        self.assertServerOk(server)
        conn = run.lua("CONNECTED")[0][1]
        self.assertEqual(run.lua("RECV"), [["RECV", "1", conn, "131068"], ["RECV", "3", conn, "0"],
                                           ["RECV", "4", conn, "0"]])
        self.assertEqual(run.lua("DISCONNECT"), [["DISCONNECT", conn]])
        errors = run.errors()
        self.assertEqual(len([e for e in errors if "flash" in e]), 1, run.describe())
        self.assertEqual(errors, ["flash"], run.describe())
        texts = [l.text for l in run.log]
        self.assertLess(texts.index("flash"), texts.index("DISCONNECT\t" + conn))

    def test_hostile_input_is_survived(self):
        server = self.server()
        save_dir = None

        def wrapped(key, inner_length, inner):
            return frame(le32(9) + le32(key) + le32(inner_length) + inner)

        def peer_fn(peer):
            inner = message(77, b"ab")
            peer.send(frame(le32(9) + le32(1) + le32(4)))          # scene payload under 16 bytes
            peer.send(wrapped(1, 3, inner))                        # inner length below 4
            peer.send(wrapped(1, 7, inner))                        # inner message past the payload
            peer.send(wrapped(1, 0xFFFFFFFF, inner))
            peer.send(frame(message(5, b"\x01\x02")))              # reads past a short body
            peer.send(frame(message(6, le32(100) + b"abcd")))      # file size past the body
            peer.send(frame(message(6, le32(131072) + b"q" * 131060)))  # file size over the limit
            peer.send(frame(message(7, le32(4) + b"good")))        # a file that fits
            peer.recv_frame()
            peer.send(bytes((i * 37 + 11) % 256 for i in range(3000)))  # garbage, then gone
            peer.close()

        server.serve(peer_fn)
        main = netlib.main_script(start="Protocal.SetFileSavePath(SAVE_DIR)" + connect_start(server.port),
                                  top="""
ConfigTable = { ScriptModule = { scene_protocal = 9 } }
""" + FINISH_ON_DISCONNECT + """
function on_recv(t, id)
    local P = Protocal
    loginfo("RECV", t, id)
    if t == 5 then
        loginfo("SHORT", "[" .. P.ReadString(5) .. "]", P.ReadInt(), P.ReadShort(), "[" .. P.ReadString(1) .. "]")
    elseif t == 6 then
        local name = P.ReadFile()
        local f1, f2 = P.ReadFmt("Fi")
        loginfo("BADFILE", tostring(name), tostring(f1), tostring(f2), P.ReadUint())
    elseif t == 7 then
        local name = P.ReadFile()
        local f = io.open(SAVE_DIR .. "/" .. name, "rb")
        loginfo("GOODFILE", name, f:read("*a"))
        f:close()
        P.WriteBegin(1) P.Send(id)
    end
end
""")
        world = self.world("")
        save_dir = world.path("received")
        world.write("scripts/main.lua", main.replace("SAVE_DIR", netlib.lua_string(save_dir)))
        run = world.run()
        self.assertCleanRun(run)
        self.assertServerOk(server)
        conn = run.lua("CONNECTED")[0][1]
        self.assertEqual([r[1] for r in run.lua("RECV")], ["5", "6", "6", "7"], run.describe())
        self.assertEqual(run.lua("SCENE"), [])
        self.assertEqual(run.lua("SHORT"), [["SHORT", "[]", "0", "513", "[]"]])
        self.assertEqual(run.lua("BADFILE"), [["BADFILE", "nil", "Invalid", "nil", "100"],
                                              ["BADFILE", "nil", "Invalid", "nil", "131072"]])
        (good,) = run.lua("GOODFILE")
        self.assertEqual(good[2], "good")
        self.assertEqual(os.listdir(save_dir), [good[1]])
        self.assertEqual(run.lua("DISCONNECT"), [["DISCONNECT", conn]])
        too_big = "assertion failed:(iLenFile < MAX_MSG_LENGTH) Read FileLen From Msg Error, File Len Too Big"
        self.assertEqual(run.errors(), [too_big, too_big, "flash"], run.describe())


if __name__ == "__main__":
    unittest.main()
