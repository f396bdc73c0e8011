// The sysop's chat: both sides type, each in its own colour, with a word
// wrap near the right margin.
#include <algorithm>

#include "door/door.h"
#include "platform/console.h"
#include "platform/serial.h"

namespace door {

namespace {

constexpr int kMargin = 75;
constexpr size_t kWordStore = 90;

struct Chat {
    int column = 0;  // characters on the current chat line
    Cp437 word = Cp437(kWordStore, ' ');
    int word_pos = 0;  // where the next letter goes; 0 = no word recorded
};

Chat chat;

bool chat_key(int16_t key) { return key == 8 || key == 13 || (key >= 32 && key <= 255); }

}  // namespace

void chat_reset() { chat = Chat{}; }

void DOCHAT() {
    Door.ChatActive = 1;
    chat = Chat{};
    TIMCRED(1);
    if (Door.SysopName.empty()) Door.SysopName = "THE SYSOP";
    NAMECASE(Door.SysopName);
    DOORPUTS(Door.CrLf + Door.CrLf + "^[{Chat Mode //* }" + Door.SysopName + " is Online// * {Hit }ESC{ to Exit^]" +
                 Door.CrLf,
             1, 1);
    int16_t key = 0;
    while (key != 27 && key != 24) {
        // A hang-up ends the run at once, whoever was typing.
        if (Door.LocalMode == 0 && platform::COMLOST() != 0) LOSTCARR();
        bool took = false;
        if (platform::KEYPEEK() != 0) {
            took = true;
            COLORPUT("\x1b[0;1;36m");  // the sysop types in bright cyan
            while (platform::KEYPEEK() != 0) {
                key = GETKEY();
                if (key == 27 || key == 24) break;
                if (chat_key(key)) CHATCHAR(key);
            }
        }
        if (Door.LocalMode == 0 && platform::COMREADY() != 0) {
            took = true;
            COLORPUT("\x1b[0;1;37m");  // the caller in bright white
            while (platform::COMREADY() != 0) {
                key = platform::COMGETC();
                if (chat_key(key)) CHATCHAR(key);
            }
        }
        // Nobody typed: sleep until somebody does.
        if (!took) platform::idle_wait(1000);
    }
    Door.ChatActive = 0;
    Door.LastActive = SECSNOW();
    TIMCRED(0);
    COLORPUT("\x1b[0;1;33m");
    chat.word.assign(kWordStore, ' ');
    DOORPUTS(Door.CrLf + Door.CrLf + "^[{Chat Mode //* }" + Door.SysopName + " has Exited.// * ^]" + Door.CrLf, 0, 1);
}

void CHATCHAR(int16_t key) {
    if (key == 32) {
        chat.word.assign(kWordStore, ' ');
        chat.word_pos = 1;
        if (chat.column >= kMargin) {
            // A blank at the margin ends the line.
            key = 13;
            chat.column = 0;
            chat.word_pos = 0;
        }
    } else if (key != 8 && key != 127 && chat.word_pos != 0) {
        if (static_cast<size_t>(chat.word_pos) <= kWordStore)
            chat.word[static_cast<size_t>(chat.word_pos - 1)] = static_cast<char>(key);
        ++chat.word_pos;
    }
    if (key == 8 || key == 127) {
        if (chat.column > 0) {
            BACKSPC(1);
            --chat.column;
            chat.word_pos = std::max(0, chat.word_pos - 1);
        }
        return;
    }
    const char ch = static_cast<char>(key);
    if (chat.column >= kMargin) {
        // A word as long as the line has no blank to break at: it breaks
        // where it stands.
        if (chat.word_pos - 1 >= kMargin - 1) {
            chat.word.assign(kWordStore, ' ');
            chat.word_pos = 0;
        }
        if (chat.word_pos != 0) {
            // The word moves to the next line whole, this letter included.
            BACKSPC(static_cast<int16_t>(chat.word_pos - 2));
            NEWLINES(1);
            Cp437 word = chat.word;
            word.erase(word.find_last_not_of(' ') + 1);
            GAPPUTS(word);
            chat.column = static_cast<int>(word.size());
        } else {
            NEWLINES(1);
            GAPPUTS(std::string_view(&ch, 1));
            chat.column = 1;
        }
    } else {
        GAPPUTS(std::string_view(&ch, 1));
        ++chat.column;
    }
    if (key == 13) {
        GAPPUTS("\n");
        chat.column = 0;
        chat.word_pos = 0;
    }
}

}  // namespace door
