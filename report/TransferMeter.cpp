/*
 * Keeps a short history of (time, bytes) samples for one transfer and turns it into the figures
 * shown beside it, along with static formatters for sizes, speeds and durations. Restart seeds the
 * history with a zero-byte point at the start time. Each Sample appends a point and drops points
 * that lie before the rate window. Rate reads the byte and time differences between the oldest and
 * newest kept points. Figures and Summary build their text from Size, Speed, Duration and Elapsed,
 * which keep no state.
 */
#include "report/TransferMeter.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

constexpr std::int64_t MsPerSecond = 1000;
constexpr std::int64_t SecondsPerMinute = 60;
constexpr std::int64_t SecondsPerHour = 3600;
constexpr int SizeDecimals = 1;

// Pads to two digits with a leading zero, so 7 becomes "07" in m:ss and h:mm:ss.
QString TwoDigits(std::int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

void TransferMeter::Restart(std::int64_t nowMs)
{
    samples_.clear();
    samples_.push_back({nowMs, 0});
}

void TransferMeter::Sample(std::int64_t nowMs, std::int64_t bytes)
{
    samples_.push_back({nowMs, bytes});
    // One sample at or beyond the window's start is kept, so that the rate
    // always spans the whole window once the transfer is that old.
    while (samples_.size() > 2 && nowMs - samples_[1].atMs >= RateWindowMs) {
        // For example, with points at 0, 3000 and 6000 and now 8000: 8000 - 3000 reaches the 5000
        // ms window, so the 0 point goes and the 3000 point stays first.
        samples_.pop_front();
    }
}

std::optional<double> TransferMeter::Rate() const
{
    if (samples_.size() < 2) {
        return std::nullopt;
    }
    const Point& first = samples_.front();
    const Point& last = samples_.back();
    const std::int64_t spanMs = last.atMs - first.atMs;
    // A zero span happens when Restart and the first Sample share a timestamp; returning none here
    // avoids dividing by zero.
    if (spanMs <= 0) {
        return std::nullopt;
    }
    // For example, 2,000,000 bytes over 4000 ms gives 500,000 bytes a second.
    return static_cast<double>(last.bytes - first.bytes) * MsPerSecond / static_cast<double>(spanMs);
}

QString TransferMeter::Figures(std::optional<std::int64_t> total, const QLocale& locale) const
{
    // Before any Restart there are no samples, so the bytes read as 0.
    const std::int64_t bytes = samples_.empty() ? 0 : samples_.back().bytes;
    QString text =
        total ? TransferMeter::tr("%1 of %2").arg(Size(bytes, locale), Size(*total, locale)) : Size(bytes, locale);
    const std::optional<double> rate = Rate();
    if (!rate) {
        return text;
    }
    text += QString::fromUtf8(Separator) + Speed(*rate, locale);
    // Time left needs a positive rate and a total not yet passed, so it is never negative.
    if (total && *rate > 0 && *total >= bytes) {
        // Whole seconds are rounded up before conversion: 1,000,000 bytes left at 300,000 a second
        // is 3.33 s, which gives 4000 ms and "0:04".
        const auto leftMs =
            static_cast<std::int64_t>(std::ceil(static_cast<double>(*total - bytes) / *rate)) * MsPerSecond;
        text += QString::fromUtf8(Separator) + TransferMeter::tr("%1 left").arg(Duration(leftMs));
    }
    return text;
}

QString TransferMeter::Summary(std::int64_t bytes, std::int64_t elapsedMs, const QLocale& locale)
{
    QString text = TransferMeter::tr("%1 in %2").arg(Size(bytes, locale), Elapsed(elapsedMs, locale));
    // A zero elapsed time shows no speed instead of dividing by zero.
    if (elapsedMs > 0) {
        const double rate = static_cast<double>(bytes) * MsPerSecond / static_cast<double>(elapsedMs);
        text += QString::fromUtf8(Separator) + Speed(rate, locale);
    }
    return text;
}

QString TransferMeter::Size(std::int64_t bytes, const QLocale& locale)
{
    // Decimal units, as network people count rates and as file managers on
    // Linux show sizes.
    return locale.formattedDataSize(bytes, SizeDecimals, QLocale::DataSizeSIFormat);
}

QString TransferMeter::Speed(double bytesPerSecond, const QLocale& locale)
{
    // Rounded to whole bytes because Size takes an integer.
    return TransferMeter::tr("%1/s").arg(Size(static_cast<std::int64_t>(std::llround(bytesPerSecond)), locale));
}

QString TransferMeter::Duration(std::int64_t ms)
{
    // Rounded up: "0:00 left" only when nothing is.
    const std::int64_t seconds = (std::max<std::int64_t>(ms, 0) + MsPerSecond - 1) / MsPerSecond;
    // For example, 3725 s gives 1 hour, 2 minutes and "05", shown as "1:02:05". A negative ms was
    // clamped to 0 above.
    const std::int64_t hours = seconds / SecondsPerHour;
    const std::int64_t minutes = seconds % SecondsPerHour / SecondsPerMinute;
    const QString secondsText = TwoDigits(seconds % SecondsPerMinute);
    if (hours > 0) {
        return QStringLiteral("%1:%2:%3").arg(hours).arg(TwoDigits(minutes), secondsText);
    }
    return QStringLiteral("%1:%2").arg(minutes).arg(secondsText);
}

QString TransferMeter::Elapsed(std::int64_t ms, const QLocale& locale)
{
    constexpr std::int64_t TenthsBelowMs = 10 * MsPerSecond;
    if (ms < TenthsBelowMs) {
        return TransferMeter::tr("%1 s").arg(
            locale.toString(static_cast<double>(std::max<std::int64_t>(ms, 0)) / MsPerSecond, 'f', 1));
    }
    // Rounds half up to the nearest second first, so Duration's rounding up adds nothing: 12,500
    // ms becomes 13,000 ms and "0:13".
    return Duration(ms - ms % MsPerSecond + (ms % MsPerSecond >= MsPerSecond / 2 ? MsPerSecond : 0));
}

}  // namespace ostrel
