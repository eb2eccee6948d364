"""Stop() then Start(): connections opened after the restart deliver as before;
Start() twice delivers each event once."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlib  # noqa: E402
from netlib import frame, message  # noqa: E402


class RestartTest(netlib.NetCase):
    def test_restart_and_double_start(self):
        server = self.server()

        def first(peer):
            peer.send(frame(message(1)))
            peer.recv_frame()
            peer.wait_closed()
            peer.close()

        def second(peer):
            peer.send(frame(message(2)))
            peer.recv_frame()
            peer.close()

        server.serve(first, second)
        main = netlib.main_script(start="""
    nm:Start()
    first = nm:Connect("127.0.0.1", %(port)d, 2000)
""" % {"port": server.port}, top="""
function on_recv(t, id)
    loginfo("RECV", t, id)
    if t == 1 then
        nm:Stop()
        nm:Start()
        second = nm:Connect("127.0.0.1", %(port)d, 2000)
        loginfo("SECOND", second)
        Protocal.WriteBegin(5) Protocal.Send(first)
    elseif t == 2 then
        Protocal.WriteBegin(6) Protocal.Send(id)
    end
end
function on_disconnect(id)
    if id == second then
        nm:Disconnect(first)
    else
        done_at = frame + 30
    end
end
""" % {"port": server.port}, update="if done_at and frame == done_at then loginfo('DONE') ExitGame() end")
        run = self.world(main).run()
        self.assertCleanRun(run)
        self.assertServerOk(server)
        self.assertEqual(run.lua("DONE"), [["DONE"]], run.describe())
        (second,) = [r[1] for r in run.lua("SECOND")]
        recvs = run.lua("RECV")
        self.assertEqual([r[1] for r in recvs], ["1", "2"], run.describe())
        self.assertEqual(recvs[1][2], second)
        self.assertEqual([r[1] for r in run.lua("DISCONNECT")], [second, recvs[0][2]])


if __name__ == "__main__":
    unittest.main()
