// How the backend addresses are formed from their settings.
#include "http/Endpoints.h"

#include <gtest/gtest.h>

// Slashes on both sides of the seam collapse into one and a missing one is added. An empty path
// leaves the base as it is, while an empty base wins over any path.
TEST(Endpoints, JoinPutsExactlyOneSlashBetween) {
    struct Case {
        const char* base;
        const char* path;
        const char* joined;
    };
    const Case cases[] = {
        {"http://h/cfg/", "mobile_config.php", "http://h/cfg/mobile_config.php"},
        {"http://h/cfg", "mobile_config.php", "http://h/cfg/mobile_config.php"},
        {"http://h/cfg//", "//a/b", "http://h/cfg/a/b"},
        {"http://h", "/res/ui/a.png", "http://h/res/ui/a.png"},
        {"http://h/", "", "http://h/"},
        {"", "/res/a.png", ""},  // an unset base gives no address at all
    };
    for (const Case& c : cases) EXPECT_EQ(JoinUrl(c.base, c.path), c.joined) << c.base << " + " << c.path;
}

// Some settings are roots that get a path or file name joined on, while updateCgiUrl is already a
// whole address and is returned unchanged. A query starts with '?' unless the address already has
// one, in which case '&' continues it.
TEST(Endpoints, AddressesFromTheirSettings) {
    BackendEndpoints e;
    e.configUrl = "http://127.0.0.1:8000/config/";
    e.diffCgi = "http://127.0.0.1:8000/diff";
    e.updateCgiUrl = "http://127.0.0.1:8000/update.php";
    e.resRoot = "http://127.0.0.1:8000/cdn/";
    e.platUrl = "http://127.0.0.1:8000/plat/";
    e.ticketUrlRoot = "/ticket";
    e.attributionHost = "http://127.0.0.1:8001";

    EXPECT_EQ(ConfigurationAddress(e), "http://127.0.0.1:8000/config/mobile_config.php");
    EXPECT_EQ(VersionListAddress(e, "/res/version.wvf"), "http://127.0.0.1:8000/diff/res/version.wvf");
    EXPECT_EQ(DifferenceNameAddress(e), "http://127.0.0.1:8000/update.php");
    EXPECT_EQ(ResourceAddress(e, "/res/ui/a.png", "12"), "http://127.0.0.1:8000/cdn/res/ui/a.png?v1=12");
    EXPECT_EQ(GameTokenAddress(e, "apple"), "http://127.0.0.1:8000/plat/ticket/apple.php");
    EXPECT_EQ(AttributionAddress(e), "http://127.0.0.1:8001/gameapi/ads_callback.php");
    EXPECT_EQ(AppendQuery("http://h/a?x=1", "v1", "2"), "http://h/a?x=1&v1=2");
}

// An unset root must give an empty string, not a bare path that looks usable. The first errorUrl
// check relies on no earlier test having left settings behind.
TEST(Endpoints, NothingIsBuiltIn) {
    BackendEndpoints unset;
    EXPECT_EQ(ConfigurationAddress(unset), "");
    EXPECT_EQ(ResourceAddress(unset, "/res/a.png", "1"), "");
    EXPECT_EQ(GameTokenAddress(unset, "apple"), "");
    EXPECT_EQ(AttributionAddress(unset), "");
    EXPECT_EQ(GetBackendEndpoints().errorUrl, "");

    BackendEndpoints configured;
    configured.errorUrl = "http://127.0.0.1:8000/err.php";
    SetBackendEndpoints(configured);
    EXPECT_EQ(GetBackendEndpoints().errorUrl, "http://127.0.0.1:8000/err.php");
    // The settings are shared by the whole process, so they go back to empty for whatever runs
    // next.
    SetBackendEndpoints(BackendEndpoints{});
}
