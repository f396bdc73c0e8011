// Any bytes as a drop file, through the reader the first byte picks: no
// undefined behaviour, no read out of bounds, and an answer of 0 or 1.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/config.h"
#include "door/door.h"
#include "door/dropfile.h"
#include "fake/fake_platform.h"
#include "terminal/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        std::string d = "/tmp/dropfile_fuzz_" + std::to_string(::getpid());
        std::filesystem::create_directories(d);
        return d;
    }();
    if (size == 0) return 0;
    fake::reset();
    door::Door = {};
    door::Config = {};
    door::Config.NodeTable.assign(4, door::NodeSettings{});
    door::Config.NodeTable[1].COMPORT = "3";
    terminal::scr_view(1, 23);
    door::Door.LocalMode = 1;
    door::Door.CrLf = "\r\n";
    uint8_t pick = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    door::Door.FossilMode = (pick & 0x10) != 0;
    door::Door.BbsType = (pick & 0x20) != 0 ? "RA" : "GAP";
    door::Door.NodeNum = (pick & 0x40) != 0 ? 0 : 1;
    door::Door.SysopName = "Sam Sysop";
    auto put = [&](const char* name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary | std::ios::trunc) << text;
        return dir + "/" + name;
    };
    int16_t result = 0;
    switch (pick % 7) {
        case 0:
            // The same bytes stand in for EXITINFO.BBS beside it.
            put("EXITINFO.BBS", bytes);
            result = door::RDDOORSY(put("DOOR.SYS", bytes));
            break;
        case 1: result = door::RDSFDOOR(put("SFDOORS.DAT", bytes)); break;
        case 2: result = door::RDCHAIN(put("CHAIN.TXT", bytes)); break;
        case 3: result = door::RDDORINF(put("DORINFO1.DEF", bytes)); break;
        case 4: result = door::RDCALLIN(put("CALLINFO.BBS", bytes)); break;
        case 5:
            put("USERS.SYS", bytes.size() > 128 ? bytes.substr(128) : bytes);
            result = door::RDPCBSYS(put("PCBOARD.SYS", bytes));
            break;
        case 6: result = door::RDDOOR32(put("DOOR32.SYS", bytes)); break;
    }
    if (result != 0) __builtin_trap();  // every file here exists
    if (door::Door.LocalMode != 0 && door::Door.LocalMode != 1) __builtin_trap();
    return 0;
}
