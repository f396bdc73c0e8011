// The sysop's start-up screen (the STATUS word): the door, the board, the
// node, the line and its port, the multitaskers, and ENTER to go on.
#include "door/startup_screen.h"

#include <cstdio>

#include "door/config.h"
#include "door/door.h"
#include "door/numbers.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "platform/system.h"
#include "terminal/screen.h"

namespace door {

namespace {

// A number as the start-up screen prints it: a blank (or minus) before, a
// blank after.
Cp437 printed(int32_t value) { return num_text(value) + " "; }

Cp437 hex_text(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value) & 0xFFFFu);
    return text;
}

void startup_line(const Cp437& text) { terminal::scr_write(text + "\n"); }

}  // namespace

void startup_screen(const StartupFacts& start) {
    const NodeSettings& node = start.node;
    terminal::CLRTOP();
    platform::beep();
    terminal::scr_color(14, 0);
    if (!Door.ProgTitle.empty()) startup_line("Door              : " + Door.ProgTitle);
    startup_line("Kestrel Directory : " + Door.HomeDir);
    startup_line("Intialization INI : " + Config.OpenPath);
    startup_line("BBS Drop File     : " + start.DropPath);
    startup_line("BBS Type          : " + Door.BbsType);
    startup_line("BBS Name          : " + Door.BbsName);
    if (!Door.ProgDate.empty()) startup_line("Version Date      : " + Door.ProgDate);
    startup_line("");
    startup_line("There are" + printed(Door.NodeCount) + "nodes in the system. This is node" + num_text(Door.NodeNum) +
                 ".");
    Cp437 running = "This door is running ";
    if (Door.LocalMode == 1) {
        startup_line(running + "in LOCAL mode.");
    } else {
        running += Door.FossilMode == 1 ? "on FOSSIL port" : "on com port";
        running += printed(static_cast<int32_t>(start.SavedPort));
        if (command_has("DETECT") || node.BAUD == "AUTO")
            running += " (Auto Baud Detect)";
        else
            running += "at" + printed(Door.PortBps) + "baud.";
        if (node.LockText == "LOCKED") running += " (Comport LOCKED)";
        startup_line(running);
        startup_line("CTS\\RTS Hardware flow control is " + node.CTSRTS);
        startup_line("");
        startup_line("Remote modem is connected at" + printed(Door.ConnectBps) + "baud.");
        if (Door.PortIrq == 0) Door.IrqText = "(AUTO DETECT)";
        if (Door.FossilMode == 0)
            startup_line("Port IRQ " + Door.IrqText + ", Port base address 0" + hex_text(Door.PortBase));
    }
    startup_line(Cp437("Color mode is ") + (Door.GraphMode != 0 ? "on." : "off."));
    if (!Door.TaskTags.empty()) {
        Cp437 under = "This program is running under ";
        if (start.DVMajor + start.DVMinor > 0) {
            startup_line(under + "Desqview" + num_text(start.DVMajor) + "." + num_bare(start.DVMinor));
            under.clear();
        }
        if (start.WinMajor + start.WinMinor > 0) {
            startup_line(under + "Windows" + num_text(start.WinMajor) + "." + num_bare(start.WinMinor));
            under.clear();
        }
        if (!under.empty()) startup_line(under + "OS/2.");  // an OS/2 DOS box alone
    }
    if (!Door.RipActive.empty()) startup_line("Remote Graphics : " + Door.RipActive);
    startup_line("Available Program Memory KBytes :" + printed(static_cast<int32_t>(platform::free_memory() / 1024)));
    startup_line("");
    startup_line(Door.ProgTitle);
    startup_line(platform::COMIDENT());
    startup_line("");
    terminal::scr_write("Press [ENTER] To Continue  : ");
    // A line typed at the local keyboard, thrown away. A run without a
    // console has no keyboard to wait for.
    while (platform::console_present()) {
        // A caller who hangs up meanwhile is found by the carrier test after it.
        if (Door.LocalMode == 0 && platform::COMLOST() != 0) break;
        terminal::LocalKey key = platform::local_key();
        if (key.kind == terminal::LocalKey::kNone) {
            platform::idle_wait(1000);
            continue;
        }
        if (key.kind == terminal::LocalKey::kChar && key.ch == 13) break;
        if (key.kind == terminal::LocalKey::kChar && key.ch >= 32) terminal::scr_put(key.ch);
    }
    terminal::scr_write("\n");
}

}  // namespace door
