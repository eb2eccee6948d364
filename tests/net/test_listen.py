"""A script that listens: accepted peers are heard by their own ids, and the
socket policy request is answered without closing the connection."""
import os
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlib  # noqa: E402
from netlib import POLICY_ANSWER, POLICY_REQUEST, frame, message  # noqa: E402


def connect_when_listening(port, timeout=20.0):
    deadline = time.monotonic() + timeout
    while True:
        try:
            return netlib.Peer(socket.create_connection(("127.0.0.1", port), timeout=5))
        except ConnectionRefusedError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.02)


class ListenTest(netlib.NetCase):
    def test_listening_accepts_peers_and_answers_the_policy_request(self):
        port = netlib.free_port()
        main = netlib.main_script(start="""
    listener = nm:Listen(%d, 8, "127.0.0.1")
    loginfo("LISTEN", listener, tostring(nm:GetPeerName(listener)))
""" % port, top="""
function on_recv(t, id)
    loginfo("RECV", t, id, tostring(nm:GetPeerName(id)))
    Protocal.WriteBegin(t + 100) Protocal.Send(id)
end
gone = 0
function on_disconnect(id) gone = gone + 1 if gone == 2 then loginfo("DONE") ExitGame() end end
""")
        world = self.world(main)
        import threading
        results = {}

        def peers():
            plain = connect_when_listening(port)
            plain.send(frame(message(1)))
            results["plain"] = plain.recv_frame()
            flash = connect_when_listening(port)
            flash.send(POLICY_REQUEST + frame(message(2)))
            results["policy"] = flash.recv_exact(len(POLICY_ANSWER))
            results["after"] = flash.recv_frame()
            flash.send(frame(message(3)))
            results["later"] = flash.recv_frame()
            plain.close()
            flash.close()

        thread = threading.Thread(target=peers, daemon=True)
        thread.start()
        run = world.run()
        thread.join(10)
        self.assertCleanRun(run)
        self.assertEqual(run.lua("DONE"), [["DONE"]], run.describe())
        (listen,) = run.lua("LISTEN")
        self.assertNotEqual(listen[1], "4294967295")
        self.assertEqual(listen[2], "nil")
        recvs = run.lua("RECV")
        self.assertEqual([r[1] for r in recvs], ["1", "2", "3"])
        self.assertTrue(all(r[3] == "127.0.0.1" for r in recvs), recvs)
        self.assertNotIn(listen[1], [r[2] for r in recvs])
        self.assertNotEqual(recvs[0][2], recvs[1][2])
        self.assertEqual(recvs[1][2], recvs[2][2])
        self.assertEqual(results["plain"], message(101))
        self.assertEqual(results["policy"], POLICY_ANSWER)
        self.assertEqual(len(results["policy"]), 89)
        self.assertEqual(results["after"], message(102))
        self.assertEqual(results["later"], message(103))
        self.assertEqual(sorted(r[1] for r in run.lua("DISCONNECT")), sorted([recvs[0][2], recvs[1][2]]))


if __name__ == "__main__":
    unittest.main()
