// The door's side of the sysop's spy.
#include "door/spy_door.h"

#include "door/config.h"
#include "door/door.h"
#include "platform/files.h"
#include "platform/spy.h"
#include "platform/system.h"

namespace door {

Cp437 spy_dir_of(const Cp437& ini_path, const Cp437& setting) {
    // A relative SPY DIR= is the configuration's, wherever the door or the
    // spy was started from.
    const std::string dir = platform::host_path(setting);
    if (dir.starts_with('/')) return dir;
    const size_t cut = ini_path.find_last_of("\\/");
    const std::string base = platform::host_path(cut == Cp437::npos ? Cp437() : ini_path.substr(0, cut + 1));
    return base + (dir.empty() ? "PLUMHALL-SPY" : dir);
}

namespace {

terminal::SpyStatus call_status() {
    terminal::SpyStatus s;
    // The name as the status bar shows it.
    s.name = Door.UserName;
    NAMECASE(s.name);
    s.minutes_left = Door.TimeLeft;
    const int32_t idle = SECSNOW() - Door.LastActive;
    s.idle_secs = idle > 0 ? idle : 0;
    s.chat = Door.ChatActive == 1;
    return s;
}

void log_refusal(std::string_view message) { error_log_line(Cp437(message)); }

}  // namespace

void open_spy() {
    const Cp437 dir = spy_dir_of(files_ini(), Config.SpyDir);
    std::string why = platform::spy_listen(dir, Door.NodeNum, platform::SpyHooks{call_status, log_refusal});
    // The call goes on without; the sysop reads why in the log.
    if (!why.empty()) error_log_line("No spy for this node: " + Cp437(why) + ".");
}

}  // namespace door
