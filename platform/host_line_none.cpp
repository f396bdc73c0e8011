// No line: a local run, or a line that did not open. Nothing is sent and
// the carrier is present; the line's own state says so while it is closed.
#include "platform/host_line.h"

namespace platform {

namespace {

class NoLine final : public LineKind {
public:
    std::string ident() const override { return "no line (local)"; }
    void close() override {}
};

}  // namespace

std::unique_ptr<LineKind> no_line() { return std::make_unique<NoLine>(); }

}  // namespace platform
