// Any bytes as KESTREL.INI, with any command line: the start ends with a
// message or goes on, never with undefined behaviour, and the tables hold
// what they promise.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "door/config.h"
#include "door/door.h"
#include "fake/fake_platform.h"
#include "terminal/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/config_fuzz_" + std::to_string(::getpid()) + ".ini";
    fake::reset();
    door::Door = {};
    door::Config = {};
    door::gapputs_reset();
    terminal::scr_view(1, 23);
    door::Door.LocalMode = 1;
    door::Door.CrLf = "\r\n";
    // The first line is the command line, the rest the file.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    size_t lf = bytes.find('\n');
    std::string words = lf == std::string::npos ? std::string() : bytes.substr(0, std::min<size_t>(lf, 200));
    std::string ini = lf == std::string::npos ? bytes : bytes.substr(lf + 1);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << ini;
    fake::set_env("KESTREL", path);
    // INI= and ALT= paths from the fuzzer would name other files: keep them out.
    if (words.find("INI=") == std::string::npos && words.find("ALT=") == std::string::npos &&
        words.find("ini=") == std::string::npos && words.find("alt=") == std::string::npos)
        fake::set_command_line(words);
    try {
        door::read_environment();
        door::find_config();
        door::read_config();
        door::check_bbs_name();
    } catch (const fake::ProgramExit& e) {
        if (e.code != 0) __builtin_trap();
    }
    if (!door::Config.NodeTable.empty() &&
        door::Config.NodeTable.size() != static_cast<size_t>(door::Door.NodeCount) + 1)
        __builtin_trap();
    for (int n = -2; n <= door::Door.NodeCount + 2 && n < 40000; ++n) (void)door::node_settings(n);
    for (int p = -1; p <= 34; ++p) (void)door::port_settings(p);
    Cp437 value;
    door::INIVALUE(ini, "NODE1=", value);
    return 0;
}
