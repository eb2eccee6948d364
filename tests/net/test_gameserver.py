"""The demo game server (tools/gameserver) against the client: login, greeting,
echo, periodic scene-wrapped messages, and each of its misbehaving modes."""
import os
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlib  # noqa: E402

LOGIN = """
    local f = io.open(PORT_FILE)
    local port = tonumber(f:read("*l"))
    f:close()
    id = nm:Connect("127.0.0.1", port, 2000)
    Protocal.WriteBegin(1) Protocal.WriteString("tester", 32) Protocal.Send(id)
"""

HANDLERS = """
ConfigTable = { ScriptModule = { scene_protocal = 9 } }
ticks = 0
function on_recv(t, id)
    local P = Protocal
    if t == 2 then
        loginfo("LOGIN", P.ReadInt(), P.ReadString(32))
        P.WriteBegin(3) P.WriteString("ping", 4) P.Send(id)
    elseif t == 4 then
        loginfo("ECHO", P.ReadString(4))
    elseif t == 5 then
        ticks = ticks + 1
        loginfo("TICK", P.ReadUint(), scene)
        if ticks == 3 then nm:Disconnect(id) end
    else
        loginfo("OTHER", t)
    end
end
function on_disconnect(id) loginfo("DONE") ExitGame() end
"""


class GameServerTest(netlib.NetCase):
    def start_server(self, world, *args):
        port_file = world.path("gameserver.port")
        server = subprocess.Popen([sys.executable, netlib.GAMESERVER, "--port-file", port_file] + list(args),
                                  stdout=subprocess.PIPE, text=True)
        self.addCleanup(netlib.stop_process, server)
        listening = server.stdout.readline().strip()
        with open(port_file) as f:
            port = f.read().strip()
        self.assertEqual(listening, "listening 127.0.0.1:%s" % port)
        return server, port_file

    def run_against(self, *args):
        world = self.world("")
        server, port_file = self.start_server(world, *args)
        world.write("scripts/main.lua", netlib.main_script(
            start=LOGIN.replace("PORT_FILE", netlib.lua_string(port_file)), top=HANDLERS))
        run = world.run()
        self.assertCleanRun(run)
        self.assertEqual(run.lua("DONE"), [["DONE"]], run.describe())
        self.assertEqual(server.wait(10), 0, "the server ends when its client closes")
        return run

    def test_login_greeting_echo_and_scene_wrapped_ticks(self):
        run = self.run_against("--period-ms", "20", "--scene-type", "9", "--scene-key", "7")
        self.assertEqual(run.lua("LOGIN"), [["LOGIN", "0", "Welcome, tester!"]])
        self.assertEqual(run.lua("ECHO"), [["ECHO", "ping"]])
        self.assertEqual(run.lua("TICK"), [["TICK", "1", "7"], ["TICK", "2", "7"], ["TICK", "3", "7"]])
        self.assertEqual([r[1] for r in run.lua("SCENE")], ["7", "0"] * 3)
        self.assertEqual(run.errors(), [], "a local disconnect reports nothing")

    def test_a_busy_port_is_one_line_and_exit_1(self):
        busy = socket.socket()
        busy.bind(("127.0.0.1", 0))
        busy.listen(1)
        self.addCleanup(busy.close)
        port = busy.getsockname()[1]
        done = subprocess.run([sys.executable, netlib.GAMESERVER, "--port", str(port)], capture_output=True,
                              text=True, timeout=30)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.splitlines(), ["gameserver: cannot listen on 127.0.0.1:%d: Address already in use"
                                                    % port])
        self.assertNotIn("listening", done.stdout)

    def test_misbehaving_modes(self):
        cases = {
            "split": (["LOGIN", "ECHO"], None),
            "close-mid-frame": (["LOGIN"], "Recv ret  [0] Errno[0]"),
            "oversize": (["LOGIN"], "flash"),
            "garbage": (["LOGIN"], None),
        }
        for mode, (tags, error) in cases.items():
            with self.subTest(mode=mode):
                run = self.run_against("--mode", mode, "--period-ms", "5" if mode == "split" else "0")
                seen = [r[0] for r in run.lua() if r[0] in ("LOGIN", "ECHO", "OTHER")]
                self.assertEqual(seen[:len(tags)], tags, run.describe())
                self.assertEqual(run.lua("LOGIN")[0][1:], ["0", "Welcome, tester!"])
                self.assertEqual(len(run.lua("DISCONNECT")), 1)
                if error is not None:
                    self.assertEqual(run.errors(), [error], run.describe())
                else:
                    self.assertLessEqual(len(run.errors()), 1, run.describe())


if __name__ == "__main__":
    unittest.main()
