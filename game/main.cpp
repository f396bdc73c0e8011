// The program entry: name the door, start it, arm the error trap, play.
#include <exception>
#include <new>

#include "door/door.h"
#include "game/check_command.h"
#include "game/errtrap.h"
#include "game/plumhall.h"
#include "game/spy_command.h"
#include "game/usage.h"
#include "platform/run_error.h"
#include "platform/system.h"

int main(int argc, char** argv) {
    platform::install_signal_handlers();
    if (game::is_spy_command(argc, argv)) return game::spy_command(argc, argv);
    if (game::is_check_command(argc, argv)) return game::check_command(argc, argv);
    if (int code = game::command_options(argc, argv); code >= 0) return code;
    platform::set_command_line(argc, argv);
    door::Door.ProgTitle = "The Plumhall";
    door::Door.ProgDate = "05-05-1996";
    door::Door.CurRoutine = "Main";
    // Every run-time failure from here on, in the set-up as in the game,
    // reaches the error trap once; the run always ends with exit code 0.
    try {
        door::INITDOOR();
        // The set-up keeps no file open: the configuration was read whole.
        game::PLAYGAME();
    } catch (const platform::RunError& failure) {
        game::ERRTRAP(failure);
    } catch (const std::bad_alloc&) {
        game::ERRTRAP(platform::RunError(platform::kOutOfMemory, "out of memory"));
    } catch (const std::exception& fault) {
        // A fault of the program itself is logged like any other failure.
        game::ERRTRAP(platform::RunError(platform::kInternalError, fault.what()));
    }
}
