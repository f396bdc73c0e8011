// How fast the local screen's interpreter takes an ANSI byte stream, beside
// libvterm on the same stream.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "door/door.h"
#include "fake/fake_platform.h"
#include "terminal/screen.h"

#ifdef HAVE_VTERM
#include <vterm.h>
#endif

namespace {

// Coloured text, cursor moves and line ends, as a door's screens have them.
std::string ansi_stream() {
    // The fixed seed gives the same bytes on every run of one build, so timings can be compared
    // between runs.
    std::mt19937 rng(1996);
    std::string out;
    const char* colours[] = {"\x1b[0;1;33m", "\x1b[0;36m", "\x1b[0;1;31m", "\x1b[0;30;47m", "\x1b[1;5;31;44m"};
    // Length is tested only between rounds, so the stream ends a little past 65536 bytes, on a
    // whole escape sequence or line end.
    while (out.size() < 64 * 1024) {
        out += colours[rng() % 5];
        // A round has 3 to 10 words of 2 to 8 letters, each with a space: at most 10 * 9 = 90
        // columns, more than an 80-column row.
        int words = 3 + static_cast<int>(rng() % 8);
        for (int w = 0; w < words; ++w) {
            int len = 2 + static_cast<int>(rng() % 7);
            for (int i = 0; i < len; ++i) out += static_cast<char>('a' + rng() % 26);
            out += ' ';
        }
        switch (rng() % 4) {
            case 0: out += "\r\n"; break;
            case 1: out += "\x1b[" + std::to_string(1 + rng() % 23) + ";" + std::to_string(1 + rng() % 80) + "H"; break;
            case 2: out += "\x1b[3C"; break;
            default: out += "\x1b[K"; break;
        }
    }
    return out;
}

// Built once, on the first call, and shared, so both interpreters take identical bytes.
const std::string& stream() {
    static const std::string s = ansi_stream();
    return s;
}

void BM_Gapputs(benchmark::State& state) {
    fake::reset();
    // Clears what an earlier run left; it must precede the fields set below, which it would wipe.
    door::Door = {};
    door::Door.LocalMode = 1;
    door::Door.GraphMode = 1;
    door::Door.CrLf = "\r\n";
    terminal::scr_view(1, 23);
    for (auto _ : state) {
        door::GAPPUTS(stream());
        benchmark::DoNotOptimize(terminal::screen());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream().size()));
}
BENCHMARK(BM_Gapputs);

#ifdef HAVE_VTERM
void BM_Libvterm(benchmark::State& state) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);
    // Without the screen layer libvterm would parse the stream but keep no cells to compare with
    // the local screen's.
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (auto _ : state) {
        vterm_input_write(vt, stream().data(), stream().size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream().size()));
    vterm_free(vt);
}
BENCHMARK(BM_Libvterm);
#endif

}  // namespace
