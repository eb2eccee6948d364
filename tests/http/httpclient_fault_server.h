/*
 * Starts the Python server with pipes on its standard input and output, and reads the port from
 * the line it prints. The constructor blocks until that line arrives or the output ends. The
 * object keeps the write end of the input pipe for its whole life, and the destructor closes it to
 * make the server stop.
 */
#pragma once
// Runs tools/httpfetch/faultserver.py as a child process for the requester tests:
// it prints its port and serves until its standard input closes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

class HttpFaultServer {
public:
    // Starts the server; Port() is 0 when it could not start.
    HttpFaultServer() {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // If the child kept this write end, its input would never reach end of file and the
        // destructor would wait forever.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string script = std::string(TEST_SOURCE_DIR) + "/tools/httpfetch/faultserver.py";
        char* argv[] = {const_cast<char*>("python3"), script.data(), nullptr};
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        // With this end still open here, a child that died before printing would leave the read
        // below blocked.
        close(out[1]);
        stdin_ = in[1];
        FILE* reader = fdopen(out[0], "r");
        if (reader != nullptr && pid_ > 0 && fscanf(reader, "port %d", &port_) != 1) port_ = 0;
        if (reader != nullptr) fclose(reader);
    }
    ~HttpFaultServer() {
        // Closing has to come before waitpid, because the end of input is what makes the child
        // exit.
        if (stdin_ >= 0) close(stdin_);
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    HttpFaultServer(const HttpFaultServer&) = delete;
    HttpFaultServer& operator=(const HttpFaultServer&) = delete;

    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};
