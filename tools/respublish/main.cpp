// respublish: publishes a content folder as the next version of a resource server.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ContentTree.h"
#include "Publish.h"
#include "ServerAnswers.h"
#include "resource/PathTool.h"
#include "resource/pack/PackPathGuard.h"

namespace {

// Printed to stdout for --help and to stderr after a usage error. It repeats values held
// elsewhere, such as the default of PublishOptions::diffKey, the priority range in ParsePriority
// and the ExitCode numbers, so change them together.
const char kUsageText[] =
    "usage: respublish CONTENT_DIR PUBLISHED_DIR [options]\n"
    "\n"
    "Publishes CONTENT_DIR as the next version R of the resource server whose document\n"
    "root is PUBLISHED_DIR (created when missing; R is 1 for an empty one).\n"
    "\n"
    "CONTENT_DIR mirrors the virtual paths: CONTENT_DIR/res/ui/a.png is \"/res/ui/a.png\".\n"
    "Every file must fall under a pack root: bin /scriptspak; default /assets/default,\n"
    "/assets/uidata, /assets/ui, /extensions; media /assets/media, /assets/mediaext, /map;\n"
    "raw_media /platform, /res; version /version/remote (extra lists such as min_demo.wvf).\n"
    "\n"
    "PUBLISHED_DIR gets, for version R:\n"
    "  <virtual path>                  every file changed since the last run, with version R\n"
    "                                  (\"xml\" and \"layout\" files zlib-compressed)\n"
    "  version/remote/<pack>.wvf       each pack's version list, with names\n"
    "  version/remote/version.wvf      the list of the pack lists; lists itself with R\n"
    "  version/remote/R_L.zip          the difference list from every earlier version L\n"
    "  version/remote/R_L_v2.zip       (0 included) to R, layout 1 and layout 2 (with MD5s)\n"
    "  diffname/R_L                    {\"code\":0,\"msg\":\"R_L.zip\"}: the answer to\n"
    "                                  get_diff_name.php?file_diff=R_L\n"
    "  mobile_config.php               the configuration script (MobileTable = {...})\n"
    "  respublish.state                the history the next run starts from\n"
    "When nothing changed no version is made; only mobile_config.php is rewritten.\n"
    "\n"
    "options:\n"
    "  --base-url URL        the server as clients reach it, e.g. http://127.0.0.1:8080/;\n"
    "                        res_root = URL/, diff_cgi = URL, update_cgi_url =\n"
    "                        URL/get_diff_name.php (default: the text @BASE_URL@, to be\n"
    "                        replaced by whoever starts the server)\n"
    "  --diff-key N          the difference-list cipher key (default 0x4B7A1D39)\n"
    "  --priority PREFIX=N   files below the virtual path PREFIX get priority N (0 = needed\n"
    "                        before the game starts, the default; larger = in the background);\n"
    "                        repeatable, the longest prefix wins\n"
    "  --set KEY=VALUE       a MobileTable key to add or override (a whole number is written\n"
    "                        as a number); repeatable\n"
    "  --package DIR         also write the application package's starting packs and version\n"
    "                        lists for version R into DIR\n"
    "  --help                this text\n"
    "\n"
    "Serve PUBLISHED_DIR statically with mobile_config.php as text and\n"
    "get_diff_name.php answered from diffname/$arg_file_diff (tools/respublish/resserver.py\n"
    "starts nginx that way).\n"
    "\n"
    "exit codes: 0 ok, 1 bad input or a write failed, 2 usage\n";

// Returns the exit code so that main can report a mistake and stop in one statement, before
// Publish touches the disk.
int Usage(const std::string& why) {
    std::fprintf(stderr, "respublish: %s\n%s", why.c_str(), kUsageText);
    return respublish::kUsage;
}

// Leaves key as it was on failure. A leading '-' is refused up front because strtoull would accept
// it and wrap the number around to a large unsigned one.
bool ParseKey(const std::string& text, uint32_t& key) {
    if (text.empty() || text[0] == '-') return false;
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose the base, so "0x10" and "16" give the same key. The 64-bit
    // result allows a range check instead of a silent cut to 32 bits: "0x100000000" is refused.
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    // errno reveals overflow, which is why it is cleared first; *end reveals trailing text, as in
    // "12x".
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull) return false;
    key = uint32_t(value);
    return true;
}

bool ParsePriority(const std::string& text, std::pair<std::string, int>& out) {
    // Splits at the last '=', so the prefix may itself contain one: "/res/a=b=3" gives "/res/a=b"
    // and 3.
    size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0) return false;
    // Normalized because it is meant to match virtual paths, which are normalized too.
    std::string prefix = PathTool::NormalizePath(text.substr(0, eq));
    if (prefix.empty() || HasParentComponent(prefix)) return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str() + eq + 1, &end, 10);
    // The size test catches "/res=", where strtol would read nothing, return 0 and leave end at
    // the terminator, passing as priority 0.
    if (eq + 1 == text.size() || errno != 0 || *end != '\0' || value < 0 || value > 65535) return false;
    out = {prefix, int(value)};
    return true;
}

// "scheme://rest": the client joins paths to it, so it must be a whole URL.
bool HasScheme(const std::string& url) {
    const size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0 || colon + 3 == url.size()) return false;
    // The cast is needed because isalpha is undefined for negative char values other than EOF.
    for (size_t i = 0; i < colon; ++i)
        if (!std::isalpha(static_cast<unsigned char>(url[i]))) return false;
    return true;
}

// Whether inner is outer or lies below it (both as they resolve on disk).
bool IsInside(const std::string& inner, const std::string& outer) {
    std::error_code ignored;
    // weakly_canonical resolves links and dot components yet accepts paths that don't exist, as
    // PUBLISHED_DIR may not before the first run.
    const std::filesystem::path in = std::filesystem::weakly_canonical(inner, ignored);
    const std::filesystem::path out = std::filesystem::weakly_canonical(outer, ignored);
    auto o = out.begin(), i = in.begin();
    // Compares whole components, so "/data/pub2" is not inside "/data/pub", as a plain string
    // prefix test would claim. An empty component, which a trailing slash can leave, ends the
    // comparison. Equal paths count as inside.
    for (; o != out.end() && !o->empty(); ++o, ++i)
        if (i == in.end() || *i != *o) return false;
    return true;
}

bool ParseSetting(const std::string& text, std::pair<std::string, std::string>& out) {
    // Splits at the first '=', unlike ParsePriority, since here the value may contain more:
    // "a=b=c" sets a to "b=c". An empty value is allowed. out is filled before the key is checked,
    // so use it only on true.
    size_t eq = text.find('=');
    if (eq == std::string::npos) return false;
    out = {text.substr(0, eq), text.substr(eq + 1)};
    return respublish::ValidSettingKey(out.first);
}

}  // namespace

int main(int argc, char** argv) {
    packtool::g_programName = "respublish";
    respublish::PublishOptions options;
    bool baseUrlGiven = false;
    std::vector<std::string> positional;
    // A separate pass ahead of the parsing, so --help works anywhere on the line, even beside
    // arguments that would be refused.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsageText, stdout);
            return respublish::kOk;
        }
    }
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Anything without a leading "--" is positional, including "-x", and counts towards the
        // two directories checked below.
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            positional.push_back(arg);
            continue;
        }
        std::string value;
        // Accepts both "--set=K=V" and "--set K=V". Cutting at the first '=' leaves "K=V" whole
        // for ParseSetting.
        size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        } else if (i + 1 < argc) {
            // Takes the next argument whatever it looks like, and the increment keeps the loop
            // from reading it again.
            value = argv[++i];
        } else {
            return Usage("option " + arg + " needs a value");
        }
        if (arg == "--base-url") {
            if (value.empty()) return Usage("--base-url needs a URL");
            if (!HasScheme(value)) return Usage("--base-url " + value + " has no scheme (e.g. http://127.0.0.1:8080/)");
            options.baseUrl = value;
            baseUrlGiven = true;
        } else if (arg == "--diff-key") {
            if (!ParseKey(value, options.diffKey)) return Usage("--diff-key needs a 32-bit number (0x... or decimal)");
        } else if (arg == "--priority") {
            std::pair<std::string, int> priority;
            if (!ParsePriority(value, priority)) return Usage("--priority needs /VPATH=N with N in 0..65535");
            // Priorities and settings accumulate in command-line order, while a repeated
            // --base-url, --diff-key or --package replaces the earlier value.
            options.priorities.push_back(priority);
        } else if (arg == "--set") {
            std::pair<std::string, std::string> setting;
            if (!ParseSetting(value, setting)) return Usage("--set needs KEY=VALUE with KEY an identifier");
            options.settings.push_back(setting);
        } else if (arg == "--package") {
            if (value.empty()) return Usage("--package needs a directory");
            options.packageDir = value;
        } else {
            return Usage("unknown option " + arg);
        }
    }
    if (positional.size() != 2) return Usage("expected CONTENT_DIR and PUBLISHED_DIR");
    options.content = positional[0];
    // Publish appends paths that start with '/', so trailing slashes are dropped next; a lone "/"
    // is kept.
    options.published = positional[1];
    while (options.published.size() > 1 && options.published.back() == '/') options.published.pop_back();
    // Published files inside the content would be published again as content.
    if (IsInside(options.published, options.content))
        return Usage("PUBLISHED_DIR " + options.published + " is inside CONTENT_DIR " + options.content);
    // Only a warning: the run goes on with the default text in baseUrl. It goes to stderr, apart
    // from the results Publish prints on stdout.
    if (!baseUrlGiven)
        std::fprintf(stderr,
                     "respublish: warning: no --base-url; mobile_config.php names the server as @BASE_URL@ "
                     "until that text is replaced\n");
    return respublish::Publish(options);
}
