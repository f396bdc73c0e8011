// The command's own options: --help, --version and a word that only looks
// like one. They are answered before the door reads anything.
#include "game/usage.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "plumhall_version.h"

namespace game {

namespace {

constexpr std::string_view kHelp =
    "Usage: plumhall [WORD]...\n"
    "       plumhall check [WORD]...\n"
    "       plumhall spy [N] [INI=path]\n"
    "       plumhall RLOGIN INI=path\n"
    "       plumhall --help | --version\n"
    "\n"
    "The Plumhall, a BBS door: a text adventure for one caller on one node.\n"
    "The board starts it with the node's words; it reads KESTREL.INI and the\n"
    "node's drop file and plays with the caller.\n"
    "\n"
    "Command-line words (whole words, in any case):\n"
    "  NODE=n            the node to run for (default 1)\n"
    "  INI=path          the KESTREL.INI to read, in place of $KESTREL\n"
    "  ALT=path          open this file instead; the directory stays INI='s\n"
    "  DROP=path         the drop file of this run, in place of NODEn=\n"
    "  DEVICE=line       the caller's line of this run, in place of NODEn DEVICE=\n"
    "                    and a DOOR32.SYS handle (STDIO, a path, SOCKET:n,\n"
    "                    TCP:host:port, FD:n)\n"
    "  DATA=PCBOARD.SYS  read PCBOARD.SYS from the drop file's directory\n"
    "  FOSSIL            the port is a FOSSIL port, whatever NODEn FOSSIL= says\n"
    "  OFFLINE           a local game without a drop file\n"
    "  LOCAL             a local game after reading the drop file (99 minutes)\n"
    "  COLOR OFF         plain text in a local game\n"
    "  DETECT            a port test: the port of NODEn COMPORT=, 60 minutes\n"
    "  STATUS            the sysop's start-up screen first\n"
    "  FX=OFF            no animated prompts\n"
    "  RLOGIN            a game server's call: the caller of a listed BOARD\n"
    "                    arrives over rlogin on the connection systemd\n"
    "                    (descriptor 3) or inetd (standard input) hands over\n"
    "\n"
    "Checking a setup (the first thing to run under any board; run it as the\n"
    "board's user):\n"
    "  check WORD...     read what the door would read for these words and\n"
    "                    tell it, one item a line: the configuration, the\n"
    "                    node, the drop file and its caller, the line, the\n"
    "                    console, the game and spy directories, the logs;\n"
    "                    each problem with a mend. Opens no line, writes\n"
    "                    nothing\n"
    "\n"
    "The sysop's spy:\n"
    "  spy               the running nodes: node, caller, minutes left, idle\n"
    "  spy N             node N's local screen on this terminal, this keyboard\n"
    "                    as its local keyboard; Ctrl-] detaches\n"
    "\n"
    "Options:\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "  --                every word after it is the door's, even one that\n"
    "                    begins with a dash\n"
    "\n"
    "Environment:\n"
    "  KESTREL           the full path of KESTREL.INI (INI= wins over it)\n"
    "\n"
    "KESTREL.INI keys (n a node, p a COM port from 1 on):\n"
    "  BBS NAME=         the board's name (needed)\n"
    "  BBS TYPE=         the board's software; LOCAL makes every run local\n"
    "  BBS DATA=         read but unused: NODEn= names the drop file\n"
    "  NODES=            the number of nodes\n"
    "  detect rip/ansi=  OFF: no terminal test at the start\n"
    "  SYSOP SHELL=      ON: the sysop's F5 runs a shell\n"
    "  SPY DIR=          where each node offers its screen to the spy\n"
    "                    (default PLUMHALL-SPY beside KESTREL.INI)\n"
    "  SESSION LOG=      the sysop's session log (off when not set)\n"
    "  INACTIVITY=       minutes a silent caller is given, 1 to 1440 (5)\n"
    "  NODEn=            the node's drop file\n"
    "  NODEn COMPORT=    the node's COM port\n"
    "  NODEn BAUD=       the port's speed, or AUTO\n"
    "  NODEn LOCK=       LOCKED: a fixed speed with RTS/CTS\n"
    "  NODEn FOSSIL=     ON: a FOSSIL port\n"
    "  NODEn CTS/RTS=    ON or OFF: RTS/CTS flow control\n"
    "  NODEn DEVICE=     the caller's line: empty (the COM port's /dev/ttyS),\n"
    "                    STDIO, a path, SOCKET:n, TCP:host:port, FD:n\n"
    "  NODEn TELNET=     OFF: the node's socket lines are raw\n"
    "  NODEn CHARSET=    CP437 (default), UTF8 or AUTO\n"
    "  BOARD TAG=secret  a board whose callers a game server takes (RLOGIN)\n"
    "  RLOGIN MINUTES=   how long a game server's call may last, 1 to 1440 (60)\n"
    "  comportp IRQ=     the port table: the port's interrupt line\n"
    "  comportp BASE=    the port table: the port's address (3F8)\n"
    "\n"
    "Files:\n"
    "  KESTREL.INI              the board's configuration (read)\n"
    "  the node's drop file     DOOR.SYS, DOOR32.SYS, DORINFOn.DEF, SFDOORS.DAT,\n"
    "                           CHAIN.TXT, CALLINFO.BBS, PCBOARD.SYS with\n"
    "                           USERS.SYS (read)\n"
    "  PLUMHALL/                saved games, five a caller (NAME.SA1 to\n"
    "                           NAME.SA5), beside KESTREL.INI; a game\n"
    "                           server's under PLUMHALL/TAG/ for each board\n"
    "  PLUMHALL-SPY/nodeN.sock  the node's screen for the spy (SPY DIR=)\n"
    "  the SESSION LOG= file    one line an event of each call (appended)\n"
    "  ERROR.LOG                start-up and run-time failures, in the\n"
    "                           current directory, else beside KESTREL.INI\n"
    "                           (appended)\n"
    "\n"
    "Exit status: 0 whenever the call ends, 2 for an unknown option, 1 when\n"
    "this help or the version cannot be written.\n"
    "plumhall check: 0 when it found no problem, 1 when it found one, 2 for\n"
    "a word that begins with a dash.\n"
    "plumhall spy: 0 when detached or the call ends, 1 when it cannot attach,\n"
    "2 for a bad command line.\n"
    "\n"
    "The manual page plumhall(6) tells more.\n";

constexpr std::string_view kVersion = "plumhall (The Plumhall) " PLUMHALL_VERSION
                                      "\n"
                                      "Copyright (c) 2026 The Plumhall developers\n"
                                      "MIT License: free to use, change and share; there is NO WARRANTY.\n";

// False when the text did not all go out (a full disk, a closed pipe): a
// --help that was not written is a failure, not a success.
bool put(std::string_view text, std::FILE* to) {
    const bool written = std::fwrite(text.data(), 1, text.size(), to) == text.size();
    return std::fflush(to) == 0 && written && std::ferror(to) == 0;
}

// The answer to --help or --version: 0 when it was written, else 1 with
// one line on standard error.
int answer(std::string_view text) {
    if (put(text, stdout)) return 0;
    put("plumhall: the answer could not be written to standard output\n", stderr);
    return 1;
}

}  // namespace

int command_options(int argc, char** argv) {
    // The arguments are split at blanks as the door splits its words, so an
    // option inside a board's one-argument command line is found too. The
    // first word that looks like an option decides; "--" ends the options.
    for (int i = 1; i < argc; ++i) {
        std::string_view rest = argv[i];
        while (!rest.empty()) {
            size_t end = rest.find(' ');
            std::string_view word = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (word.empty() || word[0] != '-') continue;
            if (word == "--") return -1;
            if (word == "--help") return answer(kHelp);
            if (word == "--version") return answer(kVersion);
            // A door's words never begin with a dash: this is a mistyped
            // option, and the door must not start on it.
            put("plumhall: unknown option '" + std::string(word) + "'; try 'plumhall --help'\n", stderr);
            return 2;
        }
    }
    return -1;
}

}  // namespace game
