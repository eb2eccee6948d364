// The "Protocal" module as scripts use it: every field kind written and read,
// bounds, formatted runs, files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "NetScriptSupport.h"
#include "net/MessageBuffers.h"
#include "net/NetWorkScriptExporter.h"

namespace {

using namespace nettest;

class Protocal : public NetScriptTest {
protected:
    void SetUp() override {
        NetScriptTest::SetUp();
        NetWorkScriptExporter::Init(L);
    }
    // The body written so far, as bytes.
    std::string Written() const { return std::string(g_write_msg, static_cast<size_t>(g_cur_write_length)); }
    void Receive(const std::string& body, uint32_t type = 1) {
        SetReadMessage(type, body.data(), static_cast<int32_t>(body.size()));
    }
    std::string Hex(const std::string& bytes) const {
        std::string out;
        char digits[4];
        for (unsigned char byte : bytes) {
            snprintf(digits, sizeof digits, "%02X", byte);
            out += digits;
        }
        return out;
    }
};

TEST_F(Protocal, WritesEncodeEveryFieldKind) {
    struct Case {
        const char* call;
        const char* hex;
    } cases[] = {
        {"WriteChar(-1)", "FF"},
        {"WriteChar(300.9)", "2C"},
        {"WriteUchar(-1)", "00"},
        {"WriteUchar(255)", "FF"},
        {"WriteShort(-2)", "FEFF"},
        {"WriteUshort(70000)", "7011"},
        {"WriteInt(-2)", "FEFFFFFF"},
        {"WriteInt(-3.9)", "FDFFFFFF"},
        {"WriteInt(0/0)", "00000000"},
        {"WriteInt('7')", "00000000"},
        {"WriteInt()", "00000000"},
        {"WriteUint(-5)", "00000000"},
        {"WriteUint(4294967295)", "FFFFFFFF"},
        {"WriteLL(-2)", "FEFFFFFFFFFFFFFF"},
        {"WriteLL(1e300)", "FFFFFFFFFFFFFF7F"},
        {"WriteLL(-1/0)", "0000000000000080"},
        {"WriteULL(-1)", "0000000000000000"},
        {"WriteULL(2^53)", "0000000000002000"},
        {"WriteFloat(1.5)", "0000C03F"},
        {"WriteFloat(1e300)", "0000807F"},
        {"WriteDouble(-0.5)", "000000000000E0BF"},
        {"WriteString('abc', 5)", "6162630000"},
        {"WriteString('abcdef', 3)", "616263"},
        {"WriteString('a\\0b', 3)", "610000"},
        {"WriteString('abc', 0)", ""},
        {"WriteString('abc', -1)", ""},
        {"WriteString(5, 5)", ""},
        {"WriteString('abc')", ""},
    };
    for (const Case& c : cases) {
        Run(std::string("Protocal.WriteBegin(1) Protocal.") + c.call);
        EXPECT_EQ(c.hex, Hex(Written())) << c.call;
    }
}

TEST_F(Protocal, ReadsGiveBackEveryFieldAsWritten) {
    Run(R"(
        local P = Protocal
        P.WriteBegin(3)
        P.WriteChar(-128) P.WriteUchar(200) P.WriteShort(-30000) P.WriteUshort(65535)
        P.WriteInt(-2147483648) P.WriteUint(4294967295)
        P.WriteLL(-9007199254740992) P.WriteULL(9007199254740992)
        P.WriteFloat(0.25) P.WriteDouble(math.pi) P.WriteString("name", 8)
    )");
    Receive(Written());
    Run(R"(
        local P = Protocal
        values = { P.ReadChar(), P.ReadUchar(), P.ReadShort(), P.ReadUshort(), P.ReadInt(), P.ReadUint(),
                   P.ReadLL(), P.ReadULL(), P.ReadFloat(), P.ReadDouble(), P.ReadString(8), P.ReadInt() }
        ok = values[1] == -128 and values[2] == 200 and values[3] == -30000 and values[4] == 65535 and
             values[5] == -2147483648 and values[6] == 4294967295 and values[7] == -9007199254740992 and
             values[8] == 9007199254740992 and values[9] == 0.25 and values[10] == math.pi and
             values[11] == "name" and values[12] == 0
    )");
    EXPECT_EQ("true", Eval("ok"));
}

TEST_F(Protocal, ReadsPastTheEndYieldNothingAndKeepThePosition) {
    Receive(std::string("\x01\x02", 2));
    EXPECT_EQ("0", Eval("Protocal.ReadInt()"));
    EXPECT_EQ("", Eval("Protocal.ReadString(5)"));
    EXPECT_EQ("", Eval("Protocal.ReadString(2^31)"));
    EXPECT_EQ("", Eval("Protocal.ReadString(1e300)"));
    EXPECT_EQ("", Eval("Protocal.ReadString(-1)"));
    EXPECT_EQ("", Eval("Protocal.ReadString(0)"));
    EXPECT_EQ("", Eval("Protocal.ReadString('x')"));
    EXPECT_EQ("513", Eval("Protocal.ReadShort()"));
    EXPECT_EQ("0", Eval("Protocal.ReadChar()"));
    // A string without a zero byte is taken whole.
    Receive("abcdef");
    EXPECT_EQ("abc", Eval("Protocal.ReadString(3)"));
    EXPECT_EQ("def", Eval("Protocal.ReadString(3)"));
}

TEST_F(Protocal, ReadFmtReturnsOneValuePerItemUntilItStops) {
    struct Case {
        const char* format;
        const char* values;
    } cases[] = {
        {"iHs8", "3:-2,65535,abc"},
        {"i?h", "1:-2"},
        {"is", "0:"},
        {"cChH", "4:-2,255,-1,65535"},
        {"s0i", "2:,-2"},
        {"", "0:"},
    };
    std::string body = std::string("\xFE\xFF\xFF\xFF\xFF\xFF", 6) + std::string("abc\0\0\0\0\0", 8);
    for (const Case& c : cases) {
        Receive(body);
        Run(std::string("local t = { Protocal.ReadFmt('") + c.format + R"(') }
            local parts = {}
            for i = 1, #t do parts[i] = tostring(t[i]) end
            result = #t .. ':' .. table.concat(parts, ','))");
        EXPECT_EQ(c.values, Eval("result")) << c.format;
    }
    EXPECT_EQ("0", Eval("select('#', Protocal.ReadFmt(5))"));
}

TEST_F(Protocal, ReadFmtOfMoreItemsThanTheStackHoldsStopsWithoutAnError) {
    std::string body(40000, '\x01');
    Receive(body);
    Run("count = select('#', Protocal.ReadFmt(string.rep('i', 10000)))");
    int count = std::stoi(Eval("count"));
    EXPECT_GT(count, 1000);
    EXPECT_LE(count, 10000);
    EXPECT_EQ(count * 4, g_cur_read_length);
}

TEST_F(Protocal, WriteFmtWritesItemsUntilValuesOrFormatRunOutOrAnItemFails) {
    struct Case {
        const char* call;
        const char* hex;
    } cases[] = {
        {"WriteFmt('iii', 1, 2)", "0100000002000000"},
        {"WriteFmt('i', 1, 2, 3)", "01000000"},
        {"WriteFmt('cC', -1, 300)", "002C"},
        {"WriteFmt('hHlL', -1, 70000, -1, -1)", "FFFF7011FFFFFFFFFFFFFFFF0000000000000000"},
        {"WriteFmt('fd', 1.5, 2)", "0000C03F0000000000000040"},
        {"WriteFmt('s4i', 'ab', 9)", "6162000009000000"},
        {"WriteFmt('s4i', 12, 9)", ""},
        {"WriteFmt('si', 'ab', 9)", ""},
        {"WriteFmt('s0i', 'ab', 9)", ""},
        {"WriteFmt('i?i', 1, 2, 3)", "01000000"},
        {"WriteFmt('ii', 'x', 5)", "0000000005000000"},
        {"WriteFmt(5, 1)", ""},
    };
    for (const Case& c : cases) {
        Run(std::string("Protocal.WriteBegin(1) Protocal.") + c.call);
        EXPECT_EQ(c.hex, Hex(Written())) << c.call;
    }
}

TEST_F(Protocal, TheBodyHoldsExactly131072Bytes) {
    Run("Protocal.WriteBegin(1) for i = 1, 131072 do Protocal.WriteChar(i) end");
    EXPECT_EQ(131072, g_cur_write_length);
    Run("Protocal.WriteChar(1) Protocal.WriteInt(1) Protocal.WriteString('a', 1) Protocal.WriteFmt('c', 1)");
    EXPECT_EQ(131072, g_cur_write_length);
    Run("Protocal.WriteBegin(2) Protocal.WriteString('x', 131072)");
    EXPECT_EQ(131072, g_cur_write_length);
    Run("Protocal.WriteBegin(2) Protocal.WriteString('x', 131073)");
    EXPECT_EQ(0, g_cur_write_length);
}

TEST_F(Protocal, WriteBeginWithoutANumberKeepsTheMessage) {
    Run("Protocal.WriteBegin(9) Protocal.WriteInt(5) Protocal.WriteBegin('x') Protocal.WriteBegin()");
    EXPECT_EQ(9, g_write_msg_type);
    EXPECT_EQ(4, g_cur_write_length);
}

TEST_F(Protocal, MsgToHexStringShowsTheReceivedBody) {
    Receive(std::string("\x01\xAB", 2));
    EXPECT_EQ("01 AB ", Eval("Protocal.MsgToHexString()"));
    Receive("");
    EXPECT_EQ("", Eval("Protocal.MsgToHexString()"));
    Receive(std::string(131068, '\xFF'));
    EXPECT_EQ("393204", Eval("#Protocal.MsgToHexString()"));
}

TEST_F(Protocal, SettersReturnTheirArgumentOnlyWhenItIsAString) {
    EXPECT_EQ("tmpname", Eval("Protocal.SetNextFileName('tmpname')"));
    EXPECT_EQ("nil", Eval("Protocal.SetNextFileName(5)"));
    Run("Protocal.SetNextFileName(string.rep('n', 40))");
    EXPECT_EQ(std::string(31, 'n'), GetNextFileName());
    EXPECT_EQ("bin", Eval("Protocal.SetFileSaveFormate('bin')"));
    EXPECT_EQ("nil", Eval("Protocal.SetFileSaveFormate()"));
    std::string dir = root_ + "/a/b/c";
    EXPECT_EQ(dir, Eval("Protocal.SetFileSavePath('" + dir + "')"));
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ("nil", Eval("Protocal.SetFileSavePath({})"));
}

class ProtocalFiles : public Protocal {
protected:
    void SetUp() override {
        Protocal::SetUp();
        saveDir_ = root_ + "/received";
        Run("Protocal.SetFileSavePath('" + saveDir_ + "')");
    }
    std::vector<std::string> SavedFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(saveDir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string saveDir_;
};

TEST_F(ProtocalFiles, AFileTravelsInAMessageAndIsStoredUnderAFreshName) {
    WriteTextFile(root_ + "/cache/avatar.png", "PNG-BYTES");
    WriteTextFile(root_ + "/cache/empty.txt", "");
    EXPECT_EQ("avatar.png", Eval("(function() Protocal.WriteBegin(1) return Protocal.WriteFile('avatar.png') end)()"));
    EXPECT_EQ("empty.txt", Eval("Protocal.WriteFile('empty.txt')"));
    Run("Protocal.WriteFmt('FFi', 'avatar.png', 'empty.txt', 77)");
    EXPECT_EQ("nil", Eval("Protocal.WriteFile('missing.bin')"));
    EXPECT_EQ(Hex(std::string("\x09\0\0\0", 4) + "PNG-BYTES" + std::string(4, '\0') +
                  std::string("\x09\0\0\0", 4) + "PNG-BYTES" + std::string(4, '\0') + "\x4D" + std::string(3, '\0')),
              Hex(Written()));

    Receive(Written());
    Run("a = Protocal.ReadFile() b = Protocal.ReadFile() c, d, e = Protocal.ReadFmt('FFi')");
    std::vector<std::string> names = {Eval("a"), Eval("b"), Eval("c"), Eval("d")};
    for (const std::string& name : names) EXPECT_EQ(0u, name.rfind("file_", 0)) << name;
    EXPECT_EQ("77", Eval("e"));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(SavedFiles(), names);
    EXPECT_EQ(4u, std::set<std::string>(names.begin(), names.end()).size());
    EXPECT_EQ("PNG-BYTES", ReadWholeFile(saveDir_ + "/" + Eval("a")));
    EXPECT_EQ("", ReadWholeFile(saveDir_ + "/" + Eval("b")));
    EXPECT_NE(std::string::npos, Eval("a").find(".tmp"));
}

TEST_F(ProtocalFiles, AFileTooBigToSendWritesNothingAndLogsWhy) {
    WriteTextFile(root_ + "/cache/big.bin", std::string(49152, 'b'));
    WriteTextFile(root_ + "/cache/fits.bin", std::string(49151, 'f'));
    Run("Protocal.WriteBegin(1)");
    EXPECT_EQ("nil", Eval("Protocal.WriteFile('big.bin')"));
    EXPECT_EQ(0, g_cur_write_length);
    EXPECT_EQ("fits.bin", Eval("Protocal.WriteFile('fits.bin')"));
    EXPECT_EQ(49155, g_cur_write_length);
    // Three more do not fit in the body: the third leaves it as it was.
    Run("Protocal.WriteFile('fits.bin') Protocal.WriteFile('fits.bin')");
    EXPECT_EQ(49155 * 2, g_cur_write_length);
    EXPECT_EQ("nil", Eval("Protocal.WriteFile('fits.bin')"));
    EXPECT_EQ(49155 * 2, g_cur_write_length);
}

TEST_F(ProtocalFiles, AFileFieldThatDoesNotFitTheBodyCreatesNothing) {
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"size field cut", std::string("\x05\0\0", 3)},
        {"bytes cut", std::string("\x05\0\0\0abcd", 8)},
        {"size over the limit", std::string("\x00\x00\x02\x00", 4) + std::string(131072 - 4, 'x')},
        {"size near 2^32", std::string("\xFC\xFF\xFF\xFF", 4) + "abcd"},
    };
    for (const Case& c : cases) {
        Receive(c.body);
        EXPECT_EQ("nil", Eval("Protocal.ReadFile()")) << c.name;
        EXPECT_EQ(0, g_cur_read_length) << c.name;
        Run("only, extra = Protocal.ReadFmt('Fi')");
        EXPECT_EQ("Invalid", Eval("only")) << c.name;
        EXPECT_EQ("nil", Eval("extra")) << c.name;
        EXPECT_EQ(0, g_cur_read_length) << c.name;
        EXPECT_TRUE(SavedFiles().empty()) << c.name;
    }
}

TEST_F(ProtocalFiles, AFileThatCannotBeWrittenReturnsNothing) {
    Run("Protocal.SetFileSavePath('" + root_ + "/no/such/dir/" + "')");
    std::filesystem::remove_all(root_ + "/no");
    Receive(std::string("\x02\0\0\0hi", 6));
    EXPECT_EQ("nil", Eval("Protocal.ReadFile()"));
    EXPECT_EQ(0, g_cur_read_length);
}

TEST_F(Protocal, SendBeforeTheNetworkExistsSendsNothing) {
    testing::internal::CaptureStdout();
    Run("Protocal.WriteBegin(1) Protocal.Send(0)");
    EXPECT_EQ("not init yet\n", testing::internal::GetCapturedStdout());
}

}  // namespace
