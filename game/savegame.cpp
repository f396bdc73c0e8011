// Saved positions, each a small text file named after its caller.
#include "game/savegame.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "door/config.h"
#include "door/door.h"
#include "door/numbers.h"
#include "door/session_log.h"
#include "game/errtrap.h"
#include "game/gamerec.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/run_error.h"
#include "platform/system.h"

namespace game {

Cp437 GameDir;

namespace {

// A caller has five storage areas in the game's directory. Each file holds
// the room names, where every object lies, the exits, and the rooms and
// minute on the last line.
constexpr int kLines = kRooms + (kWords - kFirstObject + 1) + kRooms * kDirections + 1;
static_assert(kLines == 159);

// A room name longer than any the game makes, and longer than a line it
// could show, means the file was not written by the game.
constexpr size_t kNameMax = 255;

// The longest caller's part of a file name; a longer one keeps its start
// and ends with "~" and a hash of the whole.
constexpr size_t kFileNameMax = 64;
constexpr size_t kHashDigits = 16;

// The file of a caller without a name (a local run without a drop file).
// No caller's name can give it: "-" is always written as an escape.
constexpr std::string_view kNameless = "NO-NAME";

// Characters taken out of the name by earlier versions of the game, whose
// files are still read (see old_file_name).
constexpr std::string_view kNotInOldName = " .*?;}{/'~`^<>\\";

[[noreturn]] void damaged(int16_t number, std::string_view what) {
    throw platform::RunError(number, "saved game: " + std::string(what));
}

// The saved game's lines, read one after another. CR LF ends a line; a
// lone LF or CR does too, so a file edited on another system still reads.
struct LineReader {
    std::string_view text;
    size_t pos = 0;
    int number = 0;

    std::string_view next() {
        if (pos >= text.size()) damaged(platform::kInputPastEnd, "short file");
        ++number;
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
        return line;
    }
};

// A whole decimal integer, blanks around it allowed; anything else in the
// field, or a value outside lowest..highest, is a type mismatch.
int16_t whole_number(std::string_view field, int lowest, int highest) {
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || ec != std::errc() || end != field.data() + field.size())
        damaged(platform::kTypeMismatch, "not a number: " + std::string(field.substr(0, 40)));
    if (value < lowest || value > highest) damaged(platform::kTypeMismatch, "out of range: " + std::string(field));
    return static_cast<int16_t>(value);
}

int16_t location(std::string_view field) {
    int16_t loc = whole_number(field, 0, kOutOfPlay);
    if (loc > kRooms && loc != kOutOfPlay) damaged(platform::kTypeMismatch, "no such place: " + std::string(field));
    return loc;
}

// One byte of a name as it stands in a file name: a letter in capitals or a
// digit as it is, a blank as "_", anything else as "%" and two hex digits.
// No piece is a prefix of another, so the pieces of two different names
// never join to the same text.
Cp437 name_piece(unsigned char c) {
    if (c >= 'a' && c <= 'z') return Cp437(1, static_cast<char>(c - 'a' + 'A'));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return Cp437(1, static_cast<char>(c));
    if (c == ' ') return "_";
    constexpr std::string_view hex = "0123456789ABCDEF";
    return Cp437{'%', hex[c >> 4], hex[c & 15]};
}

// FNV-1a, 64 bits: short, and enough to keep apart the long names of one
// board's callers.
uint64_t name_hash(std::string_view text) {
    uint64_t h = 14695981039346656037ULL;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

// The name earlier versions gave a caller's areas: five letters of the
// last name, the first name's initial and its length ("LEEA4"). Callers
// shared it, so it is only ever read.
Cp437 old_file_name(std::string_view first_name, std::string_view last_name, std::string_view area) {
    Cp437 raw(last_name.substr(0, 5));
    raw += first_name.substr(0, 1);
    Cp437 p;
    for (char c : raw)
        if (c != '\0' && kNotInOldName.find(c) == std::string_view::npos) p += c;
    return door::upper(p + door::num_bare(static_cast<int32_t>(first_name.size())) + ".SA" + Cp437(area));
}

// Why a saved game could not be read, as the trap reports it: something
// that is no file at all cannot be opened as one, a file far longer than
// any the game writes was not written by it.
[[noreturn]] void unreadable(int err, const std::string& path) {
    switch (err) {
        case EINVAL: throw platform::RunError(platform::kPathFileAccessError, "not a file: " + path);
        case EFBIG: damaged(platform::kTypeMismatch, "over 1 MiB: " + path);
        default: platform::throw_errno(err, "read " + path);
    }
}

}  // namespace

Cp437 game_dir_path() {
    // The directory that holds KESTREL.INI, separator and case kept; the
    // game's own folder is made inside it. A door started with INI= alone
    // takes that file's directory. The door's HomeDir is the configuration's
    // to write and is left as it read it.
    const Cp437 dir = door::game_root();
    // A server's callers keep their games in their board's own folder, so
    // callers of one name on two boards never share one. The tag is letters,
    // digits, '-' and '_' only.
    return door::Config.RloginBoard.empty() ? dir : dir + "/" + door::Config.RloginBoard;
}

void set_game_dir() {
    // A failure here is the program entry's.
    door::Door.CurRoutine = "Main";
    GameDir = game_dir_path();
    if (!door::Config.RloginBoard.empty()) {
        const Cp437 all = GameDir.substr(0, GameDir.find_last_of('/'));
        if (!platform::dir_exists(all)) platform::make_dir(all);
    }
    if (!platform::dir_exists(GameDir)) platform::make_dir(GameDir);
    // A directory the board's user cannot write is found now, not when the
    // caller's first save fails.
    if (const std::string why = platform::dir_unwritable(GameDir); !why.empty()) {
        const Cp437 note = "The game directory " + GameDir + " cannot be written (" + why + "): saves will fail.";
        door::error_log_line(note);
        platform::stderr_note(note);
    }
}

Cp437 caller_file_name(std::string_view first_name, std::string_view last_name) {
    // The whole name as the board writes it: first and last, one blank between.
    Cp437 whole(first_name);
    if (!first_name.empty() && !last_name.empty()) whole += ' ';
    whole += last_name;
    if (whole.empty()) return Cp437(kNameless);

    Cp437 name;
    for (char c : whole) name += name_piece(static_cast<unsigned char>(c));
    if (name.size() <= kFileNameMax) return name;

    // Whole pieces up to the room left for the hash: an escape is never cut.
    Cp437 kept;
    for (char c : whole) {
        Cp437 piece = name_piece(static_cast<unsigned char>(c));
        if (kept.size() + piece.size() > kFileNameMax - 1 - kHashDigits) break;
        kept += piece;
    }
    char digits[kHashDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(name_hash(name)));
    return kept + "~" + digits;
}

Cp437 save_file_name(std::string_view first_name, std::string_view last_name, std::string_view area) {
    return caller_file_name(first_name, last_name) + ".SA" + Cp437(area);
}

SaveSlot UserDirName() {
    // It stays the routine on record after it ends: a later failure is
    // reported under this name.
    door::Door.CurRoutine = "UserDirName";
    Cp437 area;
    for (;;) {
        door::DOORPUTS("``@Enter Game Storage Area }[1-5]@ :} ", 0, 0);
        area = " ";  // one character at most
        door::DOORGETS(area);
        // A letter or an empty answer reads as 0 and is asked again.
        double whole = std::fabs(std::trunc(door::text_value(area)));
        if (whole >= 1 && whole <= 5) break;
    }
    // The directory keeps the case it was given; only the name is in capitals.
    Cp437 dir = GameDir;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    const door::DOORREC& d = door::Door;
    return {area, dir + save_file_name(d.FirstName, d.LastName, area),
            dir + old_file_name(d.FirstName, d.LastName, area)};
}

Cp437 saved_game_text() {
    const Cp437 crlf = "\r\n";
    Cp437 text;
    for (int room = 1; room <= kRooms; ++room) text += Game.RoomName[room] + crlf;
    for (int obj = kFirstObject; obj <= kWords; ++obj) text += door::num_bare(Game.Loc[obj]) + crlf;
    for (int room = 1; room <= kRooms; ++room)
        for (int dir = 1; dir <= kDirections; ++dir) text += door::num_bare(Game.Exit[room][dir]) + crlf;
    text += door::num_bare(Game.ShownRoom) + "," + door::num_bare(Game.Minute) + "," + door::num_bare(Game.Room) + crlf;
    return text;
}

void read_saved_game(std::string_view text) {
    // Everything is read and checked into a copy first: a damaged file
    // reaches the error trap with the game in progress untouched, and no
    // value read can index past a table.
    GAMEREC saved = Game;
    LineReader lines{text};
    for (int room = 1; room <= kRooms; ++room) {
        std::string_view name = lines.next();
        if (name.size() > kNameMax) damaged(platform::kTypeMismatch, "room name too long");
        saved.RoomName[room] = Cp437(name);
    }
    for (int obj = kFirstObject; obj <= kWords; ++obj) saved.Loc[obj] = location(lines.next());
    for (int room = 1; room <= kRooms; ++room)
        for (int dir = 1; dir <= kDirections; ++dir) saved.Exit[room][dir] = whole_number(lines.next(), 0, kRooms);

    std::string_view last = lines.next();
    std::string_view fields[3];
    for (int i = 0; i < 3; ++i) {
        size_t comma = last.find(',');
        if ((i < 2) != (comma != std::string_view::npos))
            damaged(platform::kTypeMismatch, "last line is not three numbers");
        fields[i] = last.substr(0, comma);
        last = comma == std::string_view::npos ? std::string_view() : last.substr(comma + 1);
    }
    saved.ShownRoom = whole_number(fields[0], 1, kRooms);
    saved.Minute = whole_number(fields[1], 0, 59);
    saved.Room = whole_number(fields[2], 1, kRooms);

    // Only what the file holds is taken; the hour, the raft, the carried
    // count, the puzzles, the object names and the words stay as they are.
    Game.RoomName = saved.RoomName;
    Game.Loc = saved.Loc;
    Game.Exit = saved.Exit;
    Game.ShownRoom = saved.ShownRoom;
    Game.Minute = saved.Minute;
    Game.Room = saved.Room;
}

namespace {

void write_saved_game(const SaveSlot& slot) {
    // A missing directory is a missing path, not a missing file.
    Cp437 dir = GameDir.empty() ? Cp437(".") : GameDir;
    if (!platform::dir_exists(dir)) throw platform::RunError(platform::kPathNotFound, "no " + dir);
    // The new file replaces the old one only once it is wholly written, so a
    // full disk or a dropped line never destroys a position saved before.
    platform::replace_file(slot.path, saved_game_text());
    door::session_event("Game saved in area " + slot.area + ".");
}

// True when the area held a game, which is now the game in progress.
bool read_saved_area(const SaveSlot& slot) {
    int err = 0;
    std::string path = slot.path;
    std::optional<std::string> text = platform::read_file(path, &err);
    // An area saved by an earlier version, under the name it gave, is read
    // until the caller saves that area again; it is never removed.
    if (!text && err == ENOENT) {
        path = slot.old_path;
        text = platform::read_file(path, &err);
    }
    if (!text && err == ENOENT) return false;
    if (!text) unreadable(err, path);
    read_saved_game(*text);
    door::session_event("Game loaded from area " + slot.area + ".");
    return true;
}

// A save that fails costs the caller nothing but the save: he reads one
// line while the sysop has the record and the box, and the game goes on
// with an earlier save of the area as it was.
void not_done(const platform::RunError& failure, const Cp437& line) {
    door::DOORPUTS("``^" + line, 1, 1);
    ERRNOTE(failure);
}

}  // namespace

void SAVEGAME() {
    SaveSlot slot = UserDirName();
    try {
        write_saved_game(slot);
    } catch (const platform::RunError& failure) {
        not_done(failure, "[ Sorry! The Game Could Not Be Saved In Area " + slot.area + " ]");
    }
}

void LOADGAME() {
    SaveSlot slot = UserDirName();
    bool found = false;
    try {
        found = read_saved_area(slot);
    } catch (const platform::RunError& failure) {
        not_done(failure, "[ Sorry! The Game In Area " + slot.area + " Could Not Be Loaded ]");
        return;
    }
    if (!found) {
        door::DOORPUTS("``^[ Sorry! No Game Stored In Area " + slot.area + " ]", 1, 1);
        door::WAITSECS(3);
        return;
    }
    door::DOORPUTS("``@[ Game Restored From Area }" + slot.area + "@ ]", 0, 0);
    door::WAITSECS(2);
}

}  // namespace game
