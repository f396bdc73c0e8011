// The caller on standard input and output: a terminal made raw for the
// run, or a pair of pipes.
#include <fcntl.h>
#include <unistd.h>

#include "platform/host_line.h"

namespace platform {

namespace {

class StdioLine final : public LineKind {
public:
    StdioLine() {
        in_ = 0;
        out_ = 1;
        saved_in_flags_ = ::fcntl(0, F_GETFL);
        if (::isatty(0)) terminal_make_raw(0, 0, 0, false);
    }

    std::string ident() const override { return "standard input and output"; }

    void close() override {
        terminal_put_back();
        if (saved_in_flags_ >= 0) ::fcntl(0, F_SETFL, saved_in_flags_);
        in_ = out_ = -1;
    }

private:
    int saved_in_flags_ = -1;  // standard input's file flags, put back
};

}  // namespace

std::unique_ptr<LineKind> open_stdio() { return std::make_unique<StdioLine>(); }

}  // namespace platform
