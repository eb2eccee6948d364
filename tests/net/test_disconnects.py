"""Exactly one OnNetDisconnect per connection for every cause; failures are
reported before it, a local Disconnect is not; connection failures do not hang."""
import os
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlib  # noqa: E402
from netlib import frame, le32, message  # noqa: E402


class DisconnectsTest(netlib.NetCase):
    def test_one_disconnect_per_cause(self):
        server = self.server()

        def closes(peer):
            peer.recv_frame()
            peer.close()

        def resets(peer):
            peer.recv_frame()
            peer.reset()

        def oversize(peer):
            peer.recv_frame()
            peer.send(le32(0x80000000))
            peer.wait_closed()
            peer.close()

        def stays(peer):
            peer.recv_frame()
            peer.send(frame(message(9)))
            peer.wait_closed()
            peer.close()

        server.serve(closes, resets, oversize, stays)
        main = netlib.main_script(start="""
    ids = {}
    for k = 1, 4 do
        ids[k] = nm:Connect("127.0.0.1", %d, 2000)
        loginfo("CONNECTED", k, ids[k])
        Protocal.WriteBegin(1) Protocal.Send(ids[k])
    end
""" % server.port, top="""
gone = 0
function on_recv(t, id)
    if t == 9 then nm:Disconnect(id) end
end
function on_disconnect(id)
    gone = gone + 1
    nm:Disconnect(id)
    if gone == 4 then finish_at = frame + 30 end
end
""", update="if finish_at and frame == finish_at then loginfo('DONE') ExitGame() end")
        run = self.world(main).run()
        self.assertCleanRun(run)
        self.assertServerOk(server)
        self.assertEqual(run.lua("DONE"), [["DONE"]], run.describe())
        ids = {r[1]: r[2] for r in run.lua("CONNECTED")}
        self.assertEqual(sorted(r[1] for r in run.lua("DISCONNECT")), sorted(ids.values()), run.describe())
        texts = [l.text for l in run.log]
        expected_errors = {"1": "Recv ret  [0] Errno[0]", "2": "Recv ret  [-1] Errno[104]", "3": "flash"}
        self.assertEqual(sorted(run.errors()), sorted(expected_errors.values()), run.describe())
        for k, error in expected_errors.items():
            self.assertEqual(texts.index("DISCONNECT\t" + ids[k]) - 1, texts.index(error),
                             "the error of connection %s comes right before its disconnect" % k)

    def test_connection_failures_are_reported_not_hung(self):
        refused = netlib.free_port()
        full = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(full.close)
        full.bind(("127.0.0.1", 0))
        full.listen(0)
        fillers = []
        for _ in range(6):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setblocking(False)
            s.connect_ex(full.getsockname())
            fillers.append(s)
            self.addCleanup(s.close)
        time.sleep(0.05)
        main = netlib.main_script(start="""
    loginfo("REFUSED", nm:Connect("127.0.0.1", %(refused)d, 3000), nm:Connect(2130706433, %(refused)d, 3000))
    loginfo("FULL", nm:Connect("127.0.0.1", %(full)d, 300))
    loginfo("SEQ", nm:ConnectAsyn("127.0.0.1", %(refused)d, 3000), nm:ConnectAsyn(2130706433, %(full)d, 300))
""" % {"refused": refused, "full": full.getsockname()[1]}, top="""
answers = 0
function on_async() answers = answers + 1 if answers == 2 then loginfo("DONE") ExitGame() end end
""")
        started = time.monotonic()
        run = self.world(main).run()
        elapsed = time.monotonic() - started
        self.assertCleanRun(run)
        self.assertEqual(run.lua("REFUSED"), [["REFUSED", "4294967295", "4294967295"]])
        self.assertEqual(run.lua("FULL"), [["FULL", "4294967295"]])
        (seqs,) = run.lua("SEQ")
        self.assertEqual(sorted(run.lua("ASYNC")), sorted([["ASYNC", "false", seqs[1], "4294967295"],
                                                           ["ASYNC", "false", seqs[2], "4294967295"]]))
        # Two refusals, one 300 ms time-out on the main thread and one on a connect thread.
        self.assertLess(elapsed, 6.0, run.describe())

    def test_a_killed_server_is_a_disconnect_with_its_error(self):
        world = self.world("")
        port_file = world.path("gameserver.port")
        server = subprocess.Popen([sys.executable, netlib.GAMESERVER, "--port-file", port_file],
                                  stdout=subprocess.PIPE, text=True)
        self.addCleanup(netlib.stop_process, server)
        first = server.stdout.readline()
        self.assertTrue(first.startswith("listening 127.0.0.1:"), first)

        def kill_after_login():
            for line in server.stdout:
                if line.startswith("login"):
                    server.send_signal(signal.SIGKILL)
                    return
        killer = threading.Thread(target=kill_after_login, daemon=True)
        killer.start()
        main = netlib.main_script(start="""
    local f = io.open(%s)
    local port = tonumber(f:read("*l"))
    f:close()
    id = nm:Connect("127.0.0.1", port, 2000)
    Protocal.WriteBegin(1) Protocal.WriteString("killer", 32) Protocal.Send(id)
""" % netlib.lua_string(port_file), top="""
function on_recv(t, id)
    loginfo("RECV", t, id, Protocal.ReadInt(), Protocal.ReadString(32))
end
function on_disconnect(id) loginfo("DONE") ExitGame() end
""")
        world.write("scripts/main.lua", main)
        run = world.run()
        killer.join(10)
        self.assertCleanRun(run)
        self.assertEqual(run.lua("DONE"), [["DONE"]], run.describe())
        errors = run.errors()
        self.assertEqual(len(errors), 1, run.describe())
        self.assertTrue(errors[0].startswith("Recv ret  ["), errors)
        texts = [l.text for l in run.log]
        self.assertLess(texts.index(errors[0]), [i for i, t in enumerate(texts) if t.startswith("DISCONNECT")][0])


if __name__ == "__main__":
    unittest.main()
