/*
 * Caches the host's system version in state shared by the whole namespace. Init runs the query
 * once, through the test seam gQuery when one is set and otherwise through QueryHostVersion.
 * MacOSVersion calls Init before it reads the cache. SetVersionQueryForTests clears the cache, so
 * the next Init queries again.
 */
#include "app/M_AppStore.h"

#include <QtGlobal>

#ifdef Q_OS_MACOS
#include <QOperatingSystemVersion>
#else
#include <sys/utsname.h>
#endif

#include <algorithm>
#include <utility>

namespace ostrel::M_AppStore {

std::string AppBundleIdentifier;

namespace {

// This flag is set even when the query fails, so a failure leaves UnknownVersion and is not
// retried until SetVersionQueryForTests clears it.
bool zInited = false;
std::int32_t zMacOSVersion = UnknownVersion;
VersionQuery gQuery;

#ifdef Q_OS_MACOS
constexpr int MaxTwoDigits = 99;
constexpr int MaxDigit = 9;
constexpr int DecimalBase = 10;
constexpr int NibbleBits = 4;

// 14 becomes 0x14; the query's form has two digits for the major number and
// one each for the minor and the bug-fix number.
std::int32_t TwoDigitsBCD(int value)
{
    // Example: 14 gives (1 << 4) | 4 = 0x14; anything above 99 clamps to 0x99.
    value = std::clamp(value, 0, MaxTwoDigits);
    return ((value / DecimalBase) << NibbleBits) | (value % DecimalBase);
}

std::int32_t DigitBCD(int value)
{
    return std::clamp(value, 0, MaxDigit);
}
#endif

}  // namespace

std::optional<std::int32_t> QueryHostVersion()
{
#ifdef Q_OS_MACOS
    const QOperatingSystemVersion host = QOperatingSystemVersion::current();
    // A major number of zero or less counts as a failed query.
    if (host.majorVersion() <= 0)
        return std::nullopt;
    constexpr int MajorShift = 8;
    constexpr int MinorShift = 4;
    // Example: 14.2.1 gives 0x1400 | 0x20 | 0x1 = 0x1421; a minor of 12 clamps to 9.
    return (TwoDigitsBCD(host.majorVersion()) << MajorShift) |
        (DigitBCD(std::max(host.minorVersion(), 0)) << MinorShift) | DigitBCD(std::max(host.microVersion(), 0));
#else
    utsname host{};
    if (uname(&host) != 0)
        return std::nullopt;
    // Only uname's success matters here; what it fills in is not read.
    return FirstSupportedVersion;
#endif
}

void Init(const std::string& bundleIdentifier)
{
    // The identifier is stored on every call, even after the version is cached.
    if (!bundleIdentifier.empty())
        AppBundleIdentifier = bundleIdentifier;
    if (zInited)
        return;
    // An empty gQuery, the default or one reset by an empty function, falls back to the host's own
    // query.
    const std::optional<std::int32_t> answer = gQuery ? gQuery() : QueryHostVersion();
    if (answer)
        zMacOSVersion = *answer;
    zInited = true;
}

std::int32_t MacOSVersion()
{
    Init(std::string());
    return zMacOSVersion;
}

VersionQuery SetVersionQueryForTests(VersionQuery query)
{
    zInited = false;
    zMacOSVersion = UnknownVersion;
    return std::exchange(gQuery, std::move(query));
}

}  // namespace ostrel::M_AppStore
