"""Sends never block and always complete; a backlog beyond the job queue loses nothing."""
import os
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlib  # noqa: E402
from netlib import frame, le32, message  # noqa: E402

CONNECT = """
    id = nm:Connect("127.0.0.1", PORT, 2000)
"""


class SendingTest(netlib.NetCase):
    def test_sends_to_a_peer_that_reads_nothing_return_at_once_and_arrive_whole(self):
        server = self.server()
        got = {}

        def peer_fn(peer):
            peer.send(frame(message(1)))
            time.sleep(2.0)                       # reads nothing for two seconds
            expected = b"".join(frame(message(1000 + i, struct.pack("<I", i) + b"k" * 1016)) for i in range(1000))
            expected += frame(message(2000, b"B" * 131072))
            got["ok"] = peer.recv_exact(len(expected), timeout=20) == expected
            peer.send(frame(message(3)))
            peer.recv_frame()
            peer.close()

        server.serve(peer_fn)
        main = netlib.main_script(start=CONNECT.replace("PORT", str(server.port)), top="""
updates_after = nil
function on_recv(t, id)
    local P = Protocal
    if t == 1 then
        local filler = string.rep("k", 1016)
        local started = os.clock()
        for i = 0, 999 do
            P.WriteBegin(1000 + i) P.WriteUint(i) P.WriteString(filler, 1016) P.Send(id)
        end
        P.WriteBegin(2000) P.WriteString(string.rep("B", 131072), 131072) P.Send(id)
        loginfo("SENT", P.MsgToHexString() == "", num(os.clock() - started))
        updates_after = 0
    elseif t == 3 then
        loginfo("UPDATES_WHILE_PEER_SLEPT", updates_after)
        P.WriteBegin(4) P.Send(id)
    end
end
function on_disconnect() loginfo("DONE") ExitGame() end
""", update="if updates_after then updates_after = updates_after + 1 end")
        run = self.world(main).run(frames=200000)
        self.assertCleanRun(run)
        self.assertServerOk(server)
        self.assertTrue(got.get("ok"), run.describe())
        (sent,) = run.lua("SENT")
        self.assertLess(float(sent[2]), 0.5, "the sends took CPU time, they did not wait")
        (updates,) = run.lua("UPDATES_WHILE_PEER_SLEPT")
        self.assertGreater(int(updates[1]), 50, "Update went on while the peer did not read")

    def test_a_backlog_beyond_the_job_queue_loses_nothing(self):
        server = self.server()
        world = self.world("")
        marker = world.path("resume")
        count = 5000

        def peer_fn(peer):
            peer.send(frame(message(1)))
            assert peer.recv_frame() == message(2)      # the script has stopped updating
            peer.send(b"".join(frame(message(10, le32(i))) for i in range(count)))
            time.sleep(1.0)
            with open(marker, "w") as f:
                f.write("go")
            assert peer.recv_frame() == message(3)
            peer.close()

        server.serve(peer_fn)
        main = netlib.main_script(start=CONNECT.replace("PORT", str(server.port)), top="""
MARKER = %s
expected = 0
bad = 0
function on_recv(t, id)
    local P = Protocal
    if t == 1 then
        skip_network = true
        P.WriteBegin(2) P.Send(id)
    elseif t == 10 then
        if P.ReadUint() ~= expected then bad = bad + 1 end
        expected = expected + 1
        if expected == %d then
            loginfo("BURST", expected, bad, frame - resumed_at)
            P.WriteBegin(3) P.Send(id)
        end
    end
end
function on_disconnect() loginfo("DONE") ExitGame() end
""" % (netlib.lua_string(marker), count), update="""
    if skip_network then
        local f = io.open(MARKER)
        if f then f:close() skip_network = false resumed_at = frame end
    end
""")
        world.write("scripts/main.lua", main)
        run = world.run(frames=500000)
        self.assertCleanRun(run)
        self.assertServerOk(server)
        (burst,) = run.lua("BURST")
        self.assertEqual(burst[1:3], [str(count), "0"], run.describe())
        self.assertGreater(int(burst[3]), 1, "delivered over the following updates")


if __name__ == "__main__":
    unittest.main()
