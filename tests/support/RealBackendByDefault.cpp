// Linked into every test program: the real backend is installed before the
// test's main runs, as the application installs it where it starts. Tests
// that simulate install their SimWorld over it for as long as it lives.

#include "platform/real/RealBackend.h"

namespace {

const bool installed = [] {
    ostrel::RealBackend::Install();
    return true;
}();

}  // namespace
