// The game's screens, for callers with colour and without.
#include "game_fixture.h"

#include <set>

#include "game/screens.h"

using namespace game;
using namespace gametest;

namespace {

// Cuts at each occurrence of the separator and keeps empty pieces, so there is one piece more than
// there are separators: "a\r\nb\r\n" gives "a", "b" and "". The separator must hold at least one
// character, since an empty one is found at the same place forever.
std::vector<std::string> split(const std::string& text, const std::string& by) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(by, from)) != std::string::npos; from = at + by.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

// The colour markup's characters, which a picture must not hold.
bool holds_markup(const std::string& text) {
    // The slash and the backslash count only when doubled; a single one in a picture passes.
    return text.find_first_of("~`^|{}") != std::string::npos || text.find("//") != std::string::npos ||
           text.find("\\\\") != std::string::npos;
}

// Unsigned, so that a comparison with 0xB0 or above holds where plain char is signed. Rows and
// columns count from 1 here.
unsigned char glyph(int r, int c) { return terminal::scr_cell(r, c).ch; }
// The low four bits are the colour with its bright bit, 0 to 15; the next three are the
// background, 0 to 7, with the top bit masked off. An attribute of 0x5B gives fg 11 and bg 5.
int fg(int r, int c) { return fake::attr_at(r, c) & 0x0F; }
int bg(int r, int c) { return fake::attr_at(r, c) >> 4 & 0x07; }

}  // namespace

TEST(Roomshow, FrontRoomInColour) {
    fresh_game(1);
    ROOMSHOW();
    EXPECT_EQ(fake::sent(),
              "\x1b[0;0m\x1b[2J\x1b[H"
              "\x1b[0;1;33m\r\nYou are in the Front Room."
              "\x1b[0;36m\r\n\r\nVisible Items:\r\n"
              "\x1b[0;1;37m  Watch\r\n"
              "\x1b[0;1;37m  Sign\r\n"
              "\x1b[0;32m\r\nSome Exits are: \x1b[0;1;32mEast West \r\n");
    // Showing a room also records it, and a saved game's last line begins with that number.
    EXPECT_EQ(Game.ShownRoom, kFrontRoom);
}

// A dark room without the torch stops after its name and the warning, with neither items nor
// exits. With the torch it reads like any other: the Secret Passage's exits 11, 8, 0, 19 become
// "North South West ". A room with no exits still gets the heading.
TEST(Roomshow, ItemsExitsAndTheDark) {
    struct {
        int16_t room;
        bool torch;
        std::string shown;
    } cases[] = {
        {kSauna, false, "\f\r\nYou are in the Sauna.\r\n\r\nVisible Items:\r\n  Curtain\r\n\r\nSome Exits are: \r\n"},
        // "Up " brings its own blank.
        {kHiddenCorridor, false,
         "\f\r\nYou are in the Hidden Corridor.\r\n\r\nVisible Items:\r\n  Leather Whip\r\n\r\n"
         "Some Exits are: North Up  \r\n"},
        {kSecretPassage, false, "\f\r\nYou are in the Secret Passage.Yipes! It's Dark! You can't see!\r\n"},
        {kTurkishBath, false, "\f\r\nYou are in the Turkish Bath Chamber.Yipes! It's Dark! You can't see!\r\n"},
        {kOnTheRaft, false, "\f\r\nYou are in the Raft.Yipes! It's Dark! You can't see!\r\n"},
        {kSittingRoom, false, "\f\r\nYou are in the Sitting Room.Yipes! It's Dark! You can't see!\r\n"},
        {kSecretPassage, true,
         "\f\r\nYou are in the Secret Passage.\r\n\r\nVisible Items:\r\nNothing interesting.\r\n\r\n"
         "Some Exits are: North South West \r\n"},
        {kSittingRoom, true,
         "\f\r\nYou are in the Sitting Room.\r\n\r\nVisible Items:\r\n  Bedroom Door\r\n\r\n"
         "Some Exits are: South \r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Each row compares everything sent, so it needs a fresh start with nothing left from the
        // row before.
        fresh_game();
        Game.Room = c.room;
        // Carrying is a location like any other, and this alone lights the room: Game.Carried is
        // not touched.
        if (c.torch) Game.Loc[kTorch] = kCarried;
        ROOMSHOW();
        EXPECT_EQ(fake::sent(), c.shown);
    }
}

TEST(Screens, PlainFormsHaveNoEscapes) {
    struct {
        const char* what;
        void (*show)();
        std::string_view last_name;
        std::string sent;
    } cases[] = {
        {"welcome", WELCOME, "Lee", "\r\nVevode Voru Welcomes Anna Lee to The Plumhall Adventure!\r\n\r\n"},
        {"welcome, no last name", WELCOME, "", "\r\nVevode Voru Welcomes Anna  to The Plumhall Adventure!\r\n\r\n"},
        {"note", SHOWNOTE, "Lee",
         "\r\nA note stuck in the Dirty Magazine reads:\r\n  = Not All Exits Are Obvious =\r\n"},
        {"sign", SHOWSIGN, "Lee", "\r\n< The Plumhall Closes At Midnight! >\r\n             -Vevode Voru\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_game(0);
        // Only the last name varies. Left empty, the blanks on both sides of it remain, hence the
        // two after "Anna".
        door::Door.LastName = c.last_name;
        c.show();
        EXPECT_EQ(fake::sent(), c.sent);
    }
}

TEST(Screens, InstructionsLoseTheirMarkupWithoutColour) {
    fresh_game(0);
    // The empty line answers the [ENTER] prompt, so it has to be waiting before the help is shown.
    caller_lines({""});
    SHOWHELP();
    const std::string& sent = fake::sent();
    EXPECT_EQ(sent.find('\x1b'), std::string::npos);
    EXPECT_TRUE(sent.starts_with("\fThe Plumhall has a concealed goal. You can learn that secret goal\r\n"));
    for (std::string_view line : {
             "\r\nFor example: READ THE SIGN\r\n\r\nThe game has a limited vocabulary of about 70 words.\r\n",
             "S, U and D for GO EAST, GO WEST, L=LOOK, I=Inventory, H=Help,\r\n",
             "only looks at the first 3 letters of each word.\r\n\r\n"
             "                              --- GOOD LUCK! ---\r\n\r\nPress [ENTER] to Continue : \r\n",
         }) {
        SCOPED_TRACE(line);
        EXPECT_NE(sent.find(line), std::string::npos);
    }
    // 24 pieces mean 23 line ends, so a line gained or lost anywhere on the screen fails here.
    EXPECT_EQ(split(sent, "\r\n").size(), 24u);
}

TEST(Screens, InstructionsInColour) {
    fresh_game(1);
    caller_lines({""});
    SHOWHELP();
    // Each colour change opens with 0, which drops what was set before; that is also how the
    // blinking of GOOD LUCK! stops before the closing dashes.
    EXPECT_NE(fake::sent().find("\x1b[0;1;37mThe Plumhall\x1b[0;1;33m has a concealed goal."), std::string::npos);
    EXPECT_NE(fake::sent().find(std::string(30, ' ') + "\x1b[0;1;32m--- \x1b[0;1;37m\x1b[5mGOOD LUCK!"
                                                       "\x1b[0;1;32m ---\r\n"),
              std::string::npos);
}

TEST(Welcome, ThePictureKeepsToItsFrame) {
    fresh_game(1);
    WELCOME();
    const std::string picture = welcome_picture();
    // Sent as it is, in one piece, with its line end; its clear-screen
    // clears the sysop's screen too, and that sends one of its own first.
    EXPECT_EQ(fake::sent(), "\x1b[0;0m\x1b[2J\x1b[H" + picture + "\r\n");
    EXPECT_FALSE(holds_markup(picture));

    std::vector<std::string> pieces = split(picture, "\r\n");
    ASSERT_EQ(pieces.size(), 8u);
    // Five characters set the black background and four clear the screen, in that order.
    EXPECT_EQ(pieces.front().substr(0, 9), "\x1b[40m\x1b[2J");
    EXPECT_TRUE(pieces.back().ends_with("\x1b[0m"));
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(pieces[i].size(), 222u);
        // Each piece but the last saves the cursor and each but the first restores it, so the CR
        // LF between them does not move the drawing.
        EXPECT_EQ(pieces[i].starts_with("\x1b[u"), i > 0);
        EXPECT_EQ(pieces[i].ends_with("\x1b[s"), i + 1 < pieces.size());
    }
}

TEST(Welcome, ThePictureOnTheSysopsScreen) {
    fresh_local_game(1);
    // Text for the picture to clear: letters surviving in columns 1 to 5 would fail the scan
    // below.
    terminal::scr_write("left over");
    WELCOME();
    struct {
        int row, col;
        std::string text;
        int colour;
    } captions[] = {
        {3, 53, "Welcome to Vevode Voru's", 12},
        {5, 57, "P L U M H A L L", 12},
        {10, 57, "Can You Escape?", 13},
    };
    for (auto& c : captions) {
        SCOPED_TRACE(c.text);
        // Columns count from 1 and the string from 0, so column 53 is index 52. The rest of the
        // row is compared, so nothing may follow a caption.
        EXPECT_EQ(fake::row(c.row).substr(static_cast<size_t>(c.col - 1)), c.text);
        EXPECT_EQ(fg(c.row, c.col), c.colour);
    }
    // The head keeps to columns 6 to 46 of rows 1 to 22, in brown, with red
    // lips, dark grey and blue shading; a few grey dots stand near column 60.
    std::set<int> colours;
    int dots = 0;
    for (int r = 1; r <= 22; ++r) {
        // The scan runs past column 46 to catch strays, but stops short of the captions, which
        // start at 53.
        for (int c = 1; c <= 50; ++c) {
            // A blank shows no foreground, so its colour must not get into the set.
            if (glyph(r, c) == ' ') continue;
            EXPECT_TRUE(c >= 6 && c <= 46) << r << "," << c;
            colours.insert(fg(r, c));
        }
        for (int c = 58; c <= 62; ++c) dots += glyph(r, c) == 0xB0 && fg(r, c) == 8;
    }
    // Equality fails on a missing colour as well as on an extra one.
    EXPECT_EQ(colours, (std::set<int>{1, 4, 6, 8}));
    EXPECT_GE(dots, 10);
    EXPECT_EQ(fake::row(23), "");
    EXPECT_EQ(glyph(12, 46), 0xDE);  // the tip of the nose
    EXPECT_EQ(fg(15, 40), 4);        // the lips
}

TEST(Screens, TheMagazineCoverAndTheSign) {
    // The magazine: a white box from column 26, 28 wide, its shadow blue.
    fresh_local_game(1);
    SHOWNOTE();
    EXPECT_EQ(glyph(3, 26), 0xDA);
    // 28 wide from column 26 puts the right edge at 26 + 28 - 1 = 53.
    EXPECT_EQ(glyph(3, 53), 0xBF);
    EXPECT_EQ(fake::row(4).substr(28, 13), "Smut Magazine");
    EXPECT_EQ(fake::row(6).substr(29, 20), "* Swimsuit Edition *");
    EXPECT_EQ(fake::row(11).substr(27, 22), "all exits are obvious!");
    EXPECT_EQ(glyph(12, 26), 0xC0);
    EXPECT_EQ(glyph(12, 53), 0xD9);
    EXPECT_EQ(bg(8, 40), 7);
    // The shadow lies right of the frame, in columns 54 and 55, and under it on row 13, where it
    // starts two columns in: 27 is still black, 28 is blue.
    EXPECT_EQ(bg(8, 54), 1);
    EXPECT_EQ(bg(13, 27), 0);
    EXPECT_EQ(bg(13, 28), 1);
    EXPECT_EQ(bg(13, 55), 1);

    // The sign: a magenta panel, its double frame from column 19, 42 wide.
    fresh_local_game(1);
    SHOWSIGN();
    EXPECT_EQ(glyph(3, 19), 0xD6);
    EXPECT_EQ(glyph(3, 60), 0xB7);
    EXPECT_EQ(fake::row(5).substr(21, 36), "The Plumhall Will Close At Midnight!");
    EXPECT_EQ(fg(5, 22), 11);
    EXPECT_EQ(bg(5, 22), 5);
    EXPECT_EQ(fake::row(7).substr(40, 12), "-Vevode Voru");
    EXPECT_EQ(glyph(8, 19), 0xD3);
    EXPECT_EQ(glyph(8, 60), 0xBD);
    EXPECT_EQ(fg(8, 19), 14);
    // This shadow is drawn with a shading character, not a background colour. Under the frame it
    // starts two columns in, at 21, and its 43 characters end at 63, three past the right edge at
    // 60.
    EXPECT_EQ(glyph(8, 62), 0xB0);
    EXPECT_EQ(fake::row(9), std::string(20, ' ') + std::string(43, '\xB0'));
}
