#pragma once
// A fresh log module writing into its own temporary directory, with the
// process-wide agents and switches put back after every test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diag/Log.h"
#include "diag/LogModule.h"

inline std::string MakeTempDir() {
    char pattern[] = "/tmp/diag_test_XXXXXX";
    char* made = mkdtemp(pattern);
    return made ? made : "";
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Lines without their line feeds; a last piece without one is kept as it is.
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// What follows "<category> (<Level>): " in a line, or the whole line if that is missing.
inline std::string MessageOf(const std::string& line) {
    size_t mark = line.find("): ");
    return mark == std::string::npos ? line : line.substr(mark + 3);
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeTempDir();
        ASSERT_FALSE(dir_.empty());
        ASSERT_TRUE(module_.Init());
    }

    void TearDown() override {
        CCCloseLog();
        module_.Release();
        LogConfig::g_error_msg_box = 0;
        SetLogMessageBoxHook(nullptr);
        DrainLogMessageBoxes();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void Open() { CCOpenLog(&module_, dir_.c_str()); }

    // Closes the log as the app does at exit and returns what reached the file.
    std::string Finish(const std::string& name = "client.log") {
        CCCloseLog();
        module_.Release();
        return ReadFile(dir_ + "/" + name);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    LogModule module_;
    std::string dir_;
};
