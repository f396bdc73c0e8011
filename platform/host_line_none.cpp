// No line: a local run, or a line that did not open. It is never open, so
// nothing is sent on it and its carrier is always present.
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
