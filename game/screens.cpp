// The game's screens, drawn for callers with colour and without.
#include "game/screens.h"

#include <array>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "door/numbers.h"
#include "game/gamerec.h"
#include "game/say.h"
#include "game/world.h"

namespace game {

namespace {

Cp437 repeat(char c, size_t n) { return Cp437(n, c); }
Cp437 blanks(size_t n) { return Cp437(n, ' '); }

Cp437 joined(const std::vector<Cp437>& pieces) {
    Cp437 out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += crlf();
        out += pieces[i];
    }
    return out;
}

bool in_colour() { return door::Door.GraphMode == 1; }

// ---- The room ----

// The torch lights any room; without it the secret passage, the bath
// chamber, the raft and the sitting room are dark.
bool room_is_lit() {
    return Game.Loc[kTorch] == kCarried || Game.Room < kSecretPassage ||
           (Game.Room > kOnTheRaft && Game.Room != kSittingRoom);
}

// ---- The welcome picture ----

// Each fixed screen goes out as one text with one call of the output
// routine; the pictures carry no colour markup, only ANSI.

// A head in profile, looking right towards the title. One letter a cell:
//   # full block  m lower half  w upper half  [ left half  ] right half
//   - + % the light, medium and dark shade, all in brown;
//   N U the lips' lower and upper halves, in red;
//   k K light and medium shade in dark grey; b B the same in blue.
// Column 1 of a string is column 1 of the screen; a blank is left alone.
constexpr std::array<std::string_view, 22> kHead{
    "                 mm%%%%###mmm                              k",
    "             m%%%%%%%%##########mm                        k",
    "          m%%%%%%%%%%################m",
    "        -+%%%%%%%%%%%###################m                   k",
    "       -+%%%%%%%%%%%%#####################",
    "      k-+%%%%%%%%%%%%######################                k",
    "      k-++%%%%%%%%%%%######################]              k",
    "      k-++%%%%%%%%%%%%###############wwww##]               k",
    "     kK-++%%%%%%%%%%%%############w##m [###                 k",
    "     kK-++%%%%%%%%%%%%%#############mmm####m",
    "     kK-++%%%%%%%%%%%%%######################m             k",
    "     kK-++%%%%%%%%%%%%%######################]            k",
    "     kK-++%%%%%%%%%%%%%%#################wwwww             k",
    "     kK-++%%%%%%%%%%%%%%#################m",
    "     kK-++%%%%%%%%%%%%%%###############NNNN                 k",
    "     kK-++%%%%%%%%%%%%%%%##############UUU                 k",
    "     kK-++%%%%%%%%%%%%%%%##############m",
    "      kK-++%%%%%%%%%%%%%%#############ww                  k",
    "     bkK-++%%%%%%%%%%%%%%#########ww                       k",
    "     BbkK-++%%%%%%%%%%%#######                              k",
    "     bBBbkK-+%%%%%%%%%%######",
    "     bBBBBbkK-%%%%%%%%%#######m                            k",
};

// The colours of the picture; the bright ones stay bright until a colour
// that starts with a reset.
enum Paint { kNoPaint, kBrown, kLips, kShadow, kBlue, kTitle, kQuestion };

struct Ink {
    std::string_view code;
    bool bright;
};

constexpr std::array<Ink, 7> kInks{{
    {"", false},
    {"\x1b[0;33m", false},
    {"\x1b[31m", false},
    {"\x1b[1;30m", true},
    {"\x1b[34m", false},
    {"\x1b[1;31m", true},
    {"\x1b[1;35m", true},
}};

struct Cell {
    unsigned char glyph = ' ';
    Paint paint = kNoPaint;  // kNoPaint: nothing is drawn here
};

Cell cell_of(char letter) {
    switch (letter) {
        case '#': return {0xDB, kBrown};
        case 'm': return {0xDC, kBrown};
        case 'w': return {0xDF, kBrown};
        case '[': return {0xDD, kBrown};
        case ']': return {0xDE, kBrown};
        case '-': return {0xB0, kBrown};
        case '+': return {0xB1, kBrown};
        case '%': return {0xB2, kBrown};
        case 'N': return {0xDC, kLips};
        case 'U': return {0xDF, kLips};
        case 'k': return {0xB0, kShadow};
        case 'K': return {0xB1, kShadow};
        case 'b': return {0xB0, kBlue};
        case 'B': return {0xB1, kBlue};
        default: return {};
    }
}

struct Caption {
    int row, col;
    Paint paint;
    std::string_view text;
};

constexpr std::array<Caption, 3> kCaptions{{
    {3, 53, kTitle, "Welcome to Vevode Voru's"},
    {5, 57, kTitle, "P L U M H A L L"},
    {10, 57, kQuestion, "Can You Escape?"},
}};

constexpr int kPictureCols = 80;
constexpr size_t kPieceMax = 222;
// Blanks are cheaper typed than skipped up to this many.
constexpr int kTypedBlanksMax = 4;

using PictureRow = std::array<Cell, kPictureCols + 1>;

// One row of the picture as it is sent: the cursor put at its start, blank
// stretches skipped, a colour only where it changes.
Cp437 encode_row(int row, const PictureRow& cells, Paint& paint, bool& bright) {
    Cp437 out = "\x1b[" + door::num_bare(row) + "H";
    int last = 0;
    for (int c = 1; c <= kPictureCols; ++c)
        if (cells[c].paint != kNoPaint) last = c;
    for (int c = 1; c <= last;) {
        if (cells[c].paint == kNoPaint || cells[c].glyph == ' ') {
            int n = 0;
            while (c + n <= last && (cells[c + n].paint == kNoPaint || cells[c + n].glyph == ' ')) ++n;
            out += n <= kTypedBlanksMax ? blanks(static_cast<size_t>(n)) : "\x1b[" + door::num_bare(n) + "C";
            c += n;
            continue;
        }
        if (cells[c].paint != paint) {
            const Ink& ink = kInks[cells[c].paint];
            // A plain colour after a bright one needs the reset in front.
            if (bright && !ink.bright && !ink.code.starts_with("\x1b[0;"))
                out += "\x1b[0;" + Cp437(ink.code.substr(2));
            else
                out += ink.code;
            paint = cells[c].paint;
            bright = ink.bright;
        }
        out += static_cast<char>(cells[c].glyph);
        ++c;
    }
    return out;
}

// ---- The note in the magazine and the sign ----

// clang-format off
Cp437 magazine_cover() {
    const Cp437 left = "\x1b[44m\x1b[25C\x1b[47m\xB3";
    const Cp437 right = "\xB3\x1b[44m  \x1b[40m";
    const Cp437 plain_row = left + blanks(26) + right;
    return joined({
        "\x1b[40m",
        "\x1b[39m\x1b[40m",
        "\x1b[39m\x1b[25C\x1b[0;1;30;47m\xDA" + repeat('\xC4', 26) + "\xBF\x1b[40m",
        "\x1b[47m\x1b[25C\xB3 \x1b[43m \x1b[37mSmut Magazine \x1b[47m" + blanks(10) +
            "\x1b[30m" + right,
        plain_row,
        left + "   \x1b[0;31;47m* Swimsuit Edition *   \x1b[1;30m" + right,
        plain_row,
        left + " \x1b[0;34;47mSuzy Smut sez:" + blanks(11) + "\x1b[1;30m" + right,
        left + " \x1b[0;30;47mHiya Hot Stuff, Just" + blanks(5) + "\x1b[1m" + right,
        left + " \x1b[0;30;47mwant to tell ya not" + blanks(6) + "\x1b[1m" + right,
        left + " \x1b[0;30;47mall exits are obvious!   \x1b[1m" + right,
        "\x1b[44m\x1b[25C\x1b[47m\xC0" + repeat('\xC4', 26) + "\xD9\x1b[44m  \x1b[40m",
        "\x1b[44m\x1b[27C" + blanks(28) + "\x1b[40m",
        "\x1b[44m\x1b[0m",
    });
}

Cp437 closing_sign() {
    const Cp437 left = "\x1b[17C\x1b[45m \x1b[1;33m";
    const Cp437 right = " \x1b[0m" + repeat('\xB0', 2);
    return joined({
        "\x1b[40m",
        "\x1b[39m\x1b[40m",
        "\x1b[39m\x1b[17C\x1b[45m \x1b[0;1;33;45m\xD6" + repeat('\xC4', 40) + "\xB7 \x1b[40m",
        "\x1b[45m\x1b[17C \xBA" + blanks(40) + "\xBA" + right,
        left + "\xBA  \x1b[36mThe Plumhall Will Close At Midnight!  \x1b[33m\xBA" + right,
        left + "\xBA" + blanks(40) + "\xBA" + right,
        left + "\xBA" + blanks(21) + "\x1b[36m-Vevode Voru" + blanks(7) + "\x1b[33m\xBA" + right,
        left + "\xD3" + repeat('\xC4', 40) + "\xBD" + right,
        "\x1b[20C" + repeat('\xB0', 43),
        "\x1b[0m",
    });
}

// clang-format on

}  // namespace

Cp437 welcome_picture() {
    std::array<PictureRow, kHead.size() + 1> cells{};
    for (size_t r = 0; r < kHead.size(); ++r)
        for (size_t c = 0; c < kHead[r].size() && c < kPictureCols; ++c) cells[r + 1][c + 1] = cell_of(kHead[r][c]);
    for (const Caption& caption : kCaptions)
        for (size_t i = 0; i < caption.text.size(); ++i)
            cells[caption.row][caption.col + i] = {static_cast<unsigned char>(caption.text[i]), caption.paint};

    // Whole rows go into pieces of at most 222 characters; the cursor is
    // saved at the end of one and restored at the start of the next, so the
    // line breaks between them leave it where it was.
    const std::string_view first = "\x1b[40m\x1b[2J";
    const std::string_view save = "\x1b[s";
    const std::string_view restore = "\x1b[u";
    const std::string_view last = "\x1b[0m";
    std::vector<Cp437> pieces;
    Cp437 piece(first);
    Paint paint = kNoPaint;
    bool bright = false;
    for (int r = 1; r <= static_cast<int>(kHead.size()); ++r) {
        Cp437 row = encode_row(r, cells[r], paint, bright);
        if (piece.size() + row.size() + last.size() > kPieceMax && piece.size() > restore.size()) {
            pieces.push_back(piece + Cp437(save));
            piece = restore;
        }
        piece += row;
    }
    pieces.push_back(piece + Cp437(last));
    return joined(pieces);
}

void ROOMSHOW() {
    door::CLEARSCR();
    colour(kBrightYellow);
    print(crlf() + "You are in the " + Game.RoomName[Game.Room] + ".");
    Game.ShownRoom = Game.Room;
    if (!room_is_lit()) {
        colour(kGrey);
        say("Yipes! It's Dark! You can't see!");
        return;
    }
    colour(kCyan);
    say(crlf() + crlf() + "Visible Items:");
    bool any = false;
    for (int16_t obj = kFirstObject; obj <= kWords; ++obj) {
        if (Game.Loc[obj] != Game.ShownRoom) continue;
        colour(kBrightWhite);
        say("  " + Game.ObjName[obj]);
        any = true;
    }
    if (!any) say("Nothing interesting.");
    colour(kGreen);
    print(crlf() + "Some Exits are: ");
    colour(kBrightGreen);
    for (int16_t dir = 1; dir <= kDirections; ++dir)
        if (Game.Exit[Game.Room][dir] > 0) print(Game.ObjName[dir] + " ");
    door::NEWLINES(1);
}

void WELCOME() {
    if (in_colour()) {
        say(welcome_picture());
    } else {
        const door::DOORREC& d = door::Door;
        say(crlf() + "Vevode Voru Welcomes " + d.FirstName + " " + d.LastName + " to The Plumhall Adventure!" + crlf());
    }
    door::STATUS(0);
}

void SHOWHELP() {
    door::CLEARSCR();
    const std::array<Cp437, 15> lines{
        "}The Plumhall{ has a concealed goal. You can learn that secret goal",
        "by exploring your surroundings.  During the adventure, I will act",
        "as your eyes and hands.  I accept short phrases as commands and",
        "assume the first word is the verb and the last word is the object.",
        crlf() + "For example: }READ THE SIGN{" + crlf() + crlf() +
            "The game has a limited vocabulary of about 70 words.",
        "Some of the more important words you should know before",
        "you start playing are: }GET{ <object>, }DROP{ <object>, }LOOK{ <object>",
        "or just }LOOK, GO{ <direction> or <place>, and }INVENTORY{ (tells what",
        "you are carrying).  The game knows the abbreviations: }E, W, N,{",
        "}S, U {and} D for GO EAST, GO WEST, }L{=LOOK, }I{=Inventory, }H{=Help,",
        "}SAVE{=Save Current position in the game, and }LOAD{=Restore saved position.",
        crlf() + "The game's vocabulary is good, but limited.  If you are having",
        "trouble doing something, try re-phrasing the command or you may",
        "need some object to accomplish the task.  By the way, the game",
        "only looks at the first 3 letters of each word.",
    };
    for (const Cp437& line : lines) say(line);
    door::NEWLINES(1);
    say(blanks(30) + "`--- %}GOOD LUCK!` ---");
    door::NEWLINES(1);
    door::PAUSEKEY();
}

void SHOWNOTE() {
    if (in_colour())
        say(magazine_cover());
    else
        say(crlf() + "A note stuck in the Dirty Magazine reads:" + crlf() + "  = Not All Exits Are Obvious =");
    door::STATUS(0);
}

void SHOWSIGN() {
    if (in_colour())
        say(closing_sign());
    else
        say(crlf() + "< The Plumhall Closes At Midnight! >" + crlf() + "             -Vevode Voru");
    door::STATUS(0);
}

}  // namespace game
