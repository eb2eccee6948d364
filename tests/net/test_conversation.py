"""A whole conversation through gamehost and a Lua script over loopback TCP:
synchronous and asynchronous connects, every field kind read back exactly,
the answer byte-exact at the server, scene-wrapped messages and the server's close."""
import os
import struct
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlib  # noqa: E402
from netlib import frame, le32, message, scene_message  # noqa: E402

FIELDS = (-5, 250, -30000, 65000, -2000000000, 4000000000, -(2 ** 53), 2 ** 53, 1.5, -1234.5678, b"hello")
FIELD_FORMAT = "<bBhHiIqQfd16s"
SCENE_TYPE = 9

SCRIPT_TOP = """
ConfigTable = ConfigTable or {}
ConfigTable.ScriptModule = ConfigTable.ScriptModule or {}
ConfigTable.ScriptModule.scene_protocal = %d
closed = 0
""" % SCENE_TYPE

START = """
    sync_id = nm:Connect("127.0.0.1", PORT, 2000)
    seq = nm:ConnectAsyn(2130706433, PORT, 2000)
    loginfo("CONNECTED", sync_id, seq)
"""

HANDLERS = """
function on_recv(t, id)
    local P = Protocal
    loginfo("RECV", t, id)
    if t == 10 then
        local single = { P.ReadChar(), P.ReadUchar(), P.ReadShort(), P.ReadUshort(), P.ReadInt(), P.ReadUint(),
                         P.ReadLL(), P.ReadULL(), P.ReadFloat(), P.ReadDouble(), P.ReadString(16) }
        local fmt = { P.ReadFmt("cChHiIlLfds16") }
        local text = {}
        for i = 1, 10 do text[i] = num(single[i]) end
        text[11] = single[11]
        loginfo("SINGLE", unpack(text))
        for i = 1, 10 do text[i] = num(fmt[i]) end
        text[11] = fmt[11]
        loginfo("FMT", unpack(text))
        loginfo("PAST_END", P.ReadInt(), "[" .. P.ReadString(4) .. "]")
        P.WriteBegin(11)
        P.WriteChar(single[1]) P.WriteUchar(single[2]) P.WriteShort(single[3]) P.WriteUshort(single[4])
        P.WriteInt(single[5]) P.WriteUint(single[6]) P.WriteLL(single[7]) P.WriteULL(single[8])
        P.WriteFloat(single[9]) P.WriteDouble(single[10]) P.WriteString(single[11], 16)
        P.WriteFmt("cChHiIlLfds16", unpack(fmt))
        P.Send(id)
    elseif t == 12 then
        loginfo("INNER", P.ReadUint(), scene)
        P.WriteBegin(14) P.Send(id)
    elseif t == 13 then
        loginfo("ASYNC_HELLO", id, P.ReadString(16))
        P.WriteBegin(15) P.WriteString("thanks", 8) P.Send(id)
    end
end
function on_disconnect(id)
    closed = closed + 1
    if closed == 2 then loginfo("DONE") ExitGame() end
end
"""


def fields_body():
    return struct.pack(FIELD_FORMAT, *FIELDS)


class ConversationTest(netlib.NetCase):
    def test_a_whole_conversation(self):
        server = self.server()
        got = {}
        # Both connections stay open until each has had its answer, so the client
        # holds them at once (a closed connection's id may be given out again).
        async_answered = threading.Event()

        def sync_peer(peer):
            peer.send(frame(message(10, fields_body() + fields_body())))
            got["answer"] = peer.recv_frame()
            peer.send(frame(scene_message(SCENE_TYPE, 42, 12, le32(7))))
            got["ack"] = peer.recv_frame()
            async_answered.wait(20)
            peer.close()

        def async_peer(peer):
            peer.send(frame(message(13, b"async hello".ljust(16, b"\0"))))
            got["async"] = peer.recv_frame()
            async_answered.set()
            peer.close()

        server.serve(sync_peer, async_peer)
        main = netlib.main_script(start=START.replace("PORT", str(server.port)), top=SCRIPT_TOP + HANDLERS)
        run = self.world(main).run()
        self.assertCleanRun(run)
        self.assertServerOk(server)
        self.assertEqual(run.lua("DONE"), [["DONE"]], run.describe())

        (sync_id, seq), = [(r[1], r[2]) for r in run.lua("CONNECTED")]
        self.assertNotEqual(sync_id, "4294967295")
        asyncs = run.lua("ASYNC")
        self.assertEqual(len(asyncs), 1, run.describe())
        self.assertEqual(asyncs[0][:3], ["ASYNC", "true", seq])
        async_id = asyncs[0][3]
        self.assertNotEqual(async_id, sync_id)

        expected = ["%.17g" % v for v in FIELDS[:10]] + ["hello"]
        self.assertEqual(run.lua("SINGLE"), [["SINGLE"] + expected])
        self.assertEqual(run.lua("FMT"), [["FMT"] + expected])
        self.assertEqual(run.lua("PAST_END"), [["PAST_END", "0", "[]"]])

        # The answer, byte-exact: "c" of WriteFmt stores the value taken unsigned, so -5 becomes 0.
        fmt_copy = struct.pack(FIELD_FORMAT, 0, *FIELDS[1:])
        self.assertEqual(got["answer"], message(11, fields_body() + fmt_copy))
        self.assertEqual(got["ack"], message(14))
        self.assertEqual(got["async"], message(15, b"thanks\0\0"))

        order = [r for r in run.lua() if r[0] in ("SCENE", "RECV", "INNER", "ASYNC", "ASYNC_HELLO", "DISCONNECT")]
        self.assertIn(["ASYNC", "true", seq, async_id], order)
        self.assertLess(order.index(["ASYNC", "true", seq, async_id]), order.index(["RECV", "13", async_id]))
        scene_part = [r for r in order if r[0] in ("SCENE", "INNER") or r[:2] == ["RECV", "12"]]
        self.assertEqual(scene_part, [["SCENE", "42"], ["RECV", "12", sync_id], ["INNER", "7", "42"], ["SCENE", "0"]])
        self.assertEqual(sorted(r[1] for r in run.lua("DISCONNECT")), sorted([sync_id, async_id]))
        self.assertEqual(run.errors(), ["Recv ret  [0] Errno[0]"] * 2, run.describe())


if __name__ == "__main__":
    unittest.main()
