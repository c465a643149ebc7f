/*
 * Both ways fail here, with descriptor -1 and a translated message. A subclass overrides them to
 * give a bound socket.
 */
#include "window/ServePortAccess.h"

namespace ostrel {

namespace {
constexpr const char* HelperMissing =
    QT_TRANSLATE_NOOP("ostrel::ServePortAccess", "The helper ostrel-bind-helper is not available in this build.");
}  // namespace

ServePortAccess::Result ServePortAccess::BindWithHelper(const QString&, int)
{
    return Result{-1, tr(HelperMissing)};
}

ServePortAccess::Result ServePortAccess::BindAsAdministrator(const QString&, int)
{
    return Result{-1, tr(HelperMissing)};
}

}  // namespace ostrel
