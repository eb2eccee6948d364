// httpfetch: fetches URLs in order with one HttpRequester (so keep-alive applies)
// and prints one line per URL: "<result> <reply code or ---> <content bytes> <md5>".
// Exits 0 only when every result is 0; 2 on a bad command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "diag/Log.h"
#include "diag/LogModule.h"
#include "http/HttpRequester.h"
#include "util/Md5.h"

namespace {

// Parses the command line into Options, sends the URLs in turn through one requester, and prints
// result, code, size and digest for each on stdout. The request setting holds plain pointers into
// strings owned by Pairs and by the loop, so those strings must stay in place while a request
// runs. BodyDigest hashes a body as the requester delivers it, and main reads the hash after
// Request returns. The requester is destroyed before the output file and the log are closed.
constexpr const char kUsage[] =
    "usage: httpfetch [--timeout-ms N] [--range A-B|A-] [--query k=v]... [--cookie k=v]... [--post k=v]...\n"
    "                 [--out FILE] [--log DIR] [--max-redirects N] [--max-body-bytes N] [--no-md5] [--timing]\n"
    "                 URL...\n"
    "  --out FILE   writes the content of every URL, one after another, into FILE\n"
    "  --log DIR    writes the client log (client.log) into DIR\n"
    "  --no-md5     prints \"-\" for the MD5 (to time the transfer alone)\n"
    "  --timing     writes \"<milliseconds> ms <URL>\" per request on standard error\n";

struct Pairs {
    std::vector<std::string> keys;
    std::vector<std::string> values;

    bool Add(const std::string& pair) {
        // Splits at the first '=': "k=v=w" gives k and v=w, and a bare "k" gets an empty value.
        // "=v" has no key and is refused. The cap keeps Fill from writing more than kMaxPairs
        // entries.
        size_t equals = pair.find('=');
        if (equals == 0 || keys.size() >= RequestSetting::kMaxPairs) return false;
        keys.push_back(pair.substr(0, equals));
        values.push_back(equals == std::string::npos ? "" : pair.substr(equals + 1));
        return true;
    }
    // Hands out pointers into keys and values, so no pair may be added afterwards: a growing
    // vector moves its strings and the pointers would dangle. main therefore calls it only once
    // parsing is complete.
    void Fill(RequestSetting::Pair* out) const {
        for (size_t i = 0; i < keys.size(); ++i) out[i] = {keys[i].c_str(), values[i].c_str()};
    }
};

struct Options {
    RequestSetting setting;
    Pairs query, cookies, form;
    const char* out = nullptr;
    const char* logDir = nullptr;
    bool md5 = true;
    bool timing = false;
    std::vector<std::string> urls;
};

// Accepts a decimal number of 0 or more that fills the whole text. strtoll itself does not reject
// empty text or trailing characters, so both are tested here.
bool ParseNumber(const char* text, long long& out) {
    char* end = nullptr;
    out = strtoll(text, &end, 10);
    return *text != 0 && *end == 0 && out >= 0;
}

bool ParseRange(const std::string& text, RequestSetting& setting) {
    size_t dash = text.find('-');
    // A range needs its start, so a leading dash is refused. "100-199" gives 100 and 199, while
    // "100-" leaves the end at 0.
    if (dash == std::string::npos || dash == 0) return false;
    long long start = 0, end = 0;
    if (!ParseNumber(text.substr(0, dash).c_str(), start)) return false;
    if (dash + 1 < text.size() && !ParseNumber(text.substr(dash + 1).c_str(), end)) return false;
    setting.range_start = start;
    setting.range_end = end;
    return true;
}

bool ParseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        long long number = 0;
        if (arg == "--help") return false;
        if (arg == "--no-md5") {
            options.md5 = false;
            continue;
        }
        if (arg == "--timing") {
            options.timing = true;
            continue;
        }
        // The flags without a value are handled above, so beyond this test a "--" option has
        // another argument and the argv[++i] reads below stay inside the array.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0 && !hasValue) return false;
        if (arg == "--timeout-ms") {
            if (!ParseNumber(argv[++i], number) || number > 0xFFFFFFFFll) return false;
            options.setting.timeout = static_cast<uint32_t>(number);
        } else if (arg == "--range") {
            if (!ParseRange(argv[++i], options.setting)) return false;
        } else if (arg == "--query") {
            if (!options.query.Add(argv[++i])) return false;
        } else if (arg == "--cookie") {
            if (!options.cookies.Add(argv[++i])) return false;
        } else if (arg == "--post") {
            if (!options.form.Add(argv[++i])) return false;
            // The setting is shared by all URLs, so a single --post switches the method for the
            // whole run.
            options.setting.method = 1;
        } else if (arg == "--out") {
            options.out = argv[++i];
        } else if (arg == "--log") {
            options.logDir = argv[++i];
        } else if (arg == "--max-redirects") {
            if (!ParseNumber(argv[++i], number) || number > 1000) return false;
            options.setting.max_redirects = static_cast<int>(number);
        } else if (arg == "--max-body-bytes") {
            if (!ParseNumber(argv[++i], number)) return false;
            options.setting.max_body_bytes = number;
        } else if (arg.compare(0, 2, "--") == 0) {
            return false;
        } else {
            options.urls.push_back(arg);
        }
    }
    return !options.urls.empty();
}

// "http://host:port/path" into the base URL the requester is reset to and the path below it.
void SplitUrl(const std::string& url, std::string& origin, std::string& path) {
    size_t hostStart = url.find("://");
    hostStart = hostStart == std::string::npos ? 0 : hostStart + 3;
    size_t slash = url.find('/', hostStart);
    origin = url.substr(0, slash);
    path = slash == std::string::npos ? "" : url.substr(slash);
}

// The MD5 of each body, fed while the body arrives.
class BodyDigest : public HttpContent::Observer {
public:
    // Starting with a fresh Md5 keeps the bytes of an earlier body, such as the previous URL's,
    // out of this digest.
    void OnBodyStart() override { md5_ = Md5(); }
    void OnBodyBytes(const char* data, size_t n) override { md5_.Update(data, n); }
    std::string HexLower() {
        uint8_t digest[16];
        md5_.Final(digest);
        static const char kHex[] = "0123456789abcdef";
        std::string text(32, '0');
        for (int i = 0; i < 16; ++i) {
            // The high half of the byte comes first, so 0x3f becomes "3f".
            text[2 * i] = kHex[digest[i] >> 4];
            text[2 * i + 1] = kHex[digest[i] & 15];
        }
        return text;
    }

private:
    Md5 md5_;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        fputs(kUsage, stderr);
        return 2;
    }
    LogModule log;
    if (options.logDir != nullptr && log.Init()) CCOpenLog(&log, options.logDir);

    FILE* out = nullptr;
    if (options.out != nullptr && (out = fopen(options.out, "wb")) == nullptr) {
        fprintf(stderr, "httpfetch: cannot write %s\n", options.out);
        return 2;
    }
    options.query.Fill(options.setting.query_pairs);
    options.cookies.Fill(options.setting.cookie_pairs);
    options.form.Fill(options.setting.form_pairs);

    auto* requester = static_cast<HttpRequester*>(IHttpRequester::Create());
    BodyDigest digester;
    if (options.md5) requester->SetBodyObserver(&digester);
    bool allOk = true;
    for (const std::string& url : options.urls) {
        std::string origin, path;
        SplitUrl(url, origin, path);
        requester->Reset(origin.c_str());
        // path lives for one pass of the loop only, so the pointer is set again before each
        // request.
        options.setting.path = path.c_str();
        uint64_t started = HttpTimeBudget::NowMs();
        int result = requester->Request(options.setting);
        if (options.timing)
            fprintf(stderr, "%llu ms %s\n", static_cast<unsigned long long>(HttpTimeBudget::NowMs() - started),
                    url.c_str());
        // Built from pointer and length, so a body may contain zero bytes. It is used up before
        // the next pass resets the requester.
        std::string_view content(requester->GetContent(), static_cast<size_t>(requester->GetContentLen()));
        const char* code = requester->GetReplyCode();
        // A request that never reached a body leaves the digest at the empty one, as Md5HexLower("") is.
        std::string digest = options.md5 ? digester.HexLower() : "-";
        printf("%d %s %zu %s\n", result, *code != 0 ? code : "---", content.size(), digest.c_str());
        fflush(stdout);
        if (out != nullptr) fwrite(content.data(), 1, content.size(), out);
        // A failed URL does not end the loop; it only turns the final exit code into 1.
        allOk = allOk && result == 0;
    }
    IHttpRequester::Dettory(requester);
    if (out != nullptr) fclose(out);
    if (options.logDir != nullptr) {
        CCCloseLog();
        log.Release();
    }
    return allOk ? 0 : 1;
}
