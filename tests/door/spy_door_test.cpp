// Where the door and the spy both look for the spy's sockets.
#include "door/spy_door.h"

#include <gtest/gtest.h>

namespace door {
namespace {

TEST(SpyDir, IsTheConfigurationsWhereverTheProgramStarts) {
    struct Case {
        const char* ini;
        const char* setting;
        const char* dir;
    };
    const Case cases[] = {
        {"/bbs/door/KESTREL.INI", "", "/bbs/door/PLUMHALL-SPY"},
        {"C:\\BBS\\KESTREL.INI", "", "C:/BBS/PLUMHALL-SPY"},
        {"KESTREL.INI", "", "PLUMHALL-SPY"},
        {"/bbs/door/KESTREL.INI", "/run/plumhall", "/run/plumhall"},
        {"/bbs/door/KESTREL.INI", "spy", "/bbs/door/spy"},
        {"/bbs/door/KESTREL.INI", "run\\spy", "/bbs/door/run/spy"},
        {"example/KESTREL.INI", "spy", "example/spy"},
    };
    for (const Case& c : cases) EXPECT_EQ(spy_dir_of(c.ini, c.setting), c.dir) << c.ini << " " << c.setting;
}

}  // namespace
}  // namespace door
