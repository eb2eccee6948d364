/*
 * Checks which loaded files ResLoadSteps::InflateIfNeeded expands and how it fails. WithBytes
 * builds a record that already looks like a finished load, the function works on that record in
 * place, and TakeBytes then gives the resulting text or "<result N>". Files with other endings
 * must come through unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "load_steps_support.h"

namespace {

using stepstest::Compress;
using stepstest::MemToolBalance;
using stepstest::TakeBytes;

class InflateIfNeededTest : public MemToolBalance {};

// A record for path whose data holds a request buffer with bytes.
ResLoadInfo WithBytes(const std::string& path, const std::string& bytes) {
    ResLoadInfo info = stepstest::Request(path);
    EXPECT_TRUE(MemTool::MallocResLoadInfo(info, int64_t(bytes.size())));
    // memcpy needs valid pointers even for a length of 0, so an empty text skips the copy.
    if (!bytes.empty()) std::memcpy(info.data, bytes.data(), bytes.size());
    info.result = RES_LOAD_SUCCESS;
    return info;
}

TEST_F(InflateIfNeededTest, OnlyXmlAndLayoutAreInflatedWithEitherWrapper) {
    const std::string text = "<ui><button id=\"ok\"/></ui>";
    // A text over 10 KiB takes the path that sizes the output from the input.
    const std::string big(200000, 'x');
    // The ending is compared with its case and at the very end of the path: MAIN.XML and
    // main.xml.bak keep their compressed bytes.
    struct Case {
        const char* path;
        std::string stored;
        std::string expected;
    } cases[] = {
        {"/ui/main.xml", Compress(text), text},
        {"/ui/main.layout", Compress(text, 31), text},
        {"/ui/big.xml", Compress(big), big},
        {"/ui/MAIN.XML", Compress(text), Compress(text)},
        {"/ui/main.Layout", Compress(text), Compress(text)},
        {"/ui/main.xml.bak", Compress(text), Compress(text)},
        {"/ui/icon.png", Compress(text), Compress(text)},
    };
    for (Case& c : cases) {
        ResLoadInfo info = WithBytes(c.path, c.stored);
        // A file that is left as it was also counts as success.
        EXPECT_TRUE(ResLoadSteps::InflateIfNeeded(info)) << c.path;
        EXPECT_EQ(info.result, RES_LOAD_SUCCESS) << c.path;
        EXPECT_EQ(TakeBytes(info), c.expected) << c.path;
    }
}

TEST_F(InflateIfNeededTest, DamagedOrOversizedStreamsFailWithTheirBufferFreed) {
    const std::string whole = Compress(std::string(5000, 'a') + "tail");
    // For these endings the data must be a complete stream: plain text fails, and so does an empty
    // file.
    struct Case {
        const char* name;
        std::string stored;
    } cases[] = {
        {"not compressed", "<ui/>"},
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"empty", ""},
        // Grows past the limit however much memory there is: a zip bomb from the server.
        {"zip bomb", stepstest::CompressedZeros(size_t(ResLoadSteps::kMaxInflatedBytes) + 4096)},
    };
    for (Case& c : cases) {
        packtest::LogCapture log;
        ResLoadInfo info = WithBytes("/ui/main.xml", c.stored);
        EXPECT_FALSE(ResLoadSteps::InflateIfNeeded(info)) << c.name;
        // WithBytes set the result to success, so the function itself must have changed it.
        EXPECT_EQ(info.result, RES_LOAD_FAILED) << c.name;
        EXPECT_EQ(TakeBytes(info), "<result 1>") << c.name;
        EXPECT_EQ(log.Count({"InflateIfNeeded [/ui/main.xml]", "fail"}), 1u) << c.name;
    }
}

}  // namespace
