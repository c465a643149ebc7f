#pragma once
// The figures beside a running transfer's block counter: bytes moved (of how
// many, when known), the rate over the last few seconds and the time left,
// in the user's locale. Fed one sample per poll of the window; nothing is
// done per packet.

#include <QCoreApplication>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <deque>
#include <optional>

namespace ostrel {

class TransferMeter {
    Q_DECLARE_TR_FUNCTIONS(ostrel::TransferMeter)

public:
    // Between the figures of one line.
    static constexpr const char* Separator = " \u00B7 ";
    // The rate is taken over this much of the recent past.
    static constexpr std::int64_t RateWindowMs = 5000;

    // Forgets every sample: a new transfer begins at `nowMs`.
    void Restart(std::int64_t nowMs);
    // The bytes moved so far, at `nowMs`.
    void Sample(std::int64_t nowMs, std::int64_t bytes);
    // Bytes a second over the recent samples; none until two of them lie a
    // moment apart.
    std::optional<double> Rate() const;

    // "12.4 MB of 150 MB · 7.8 MB/s · 0:18 left", leaving out what is not
    // known yet.
    QString Figures(std::optional<std::int64_t> total, const QLocale& locale = QLocale()) const;
    // "150 MB in 0:19 · 7.8 MB/s" for a transfer of `bytes` that took
    // `elapsedMs`.
    static QString Summary(std::int64_t bytes, std::int64_t elapsedMs, const QLocale& locale = QLocale());

    static QString Size(std::int64_t bytes, const QLocale& locale);
    static QString Speed(double bytesPerSecond, const QLocale& locale);
    // m:ss, or h:mm:ss from an hour on.
    static QString Duration(std::int64_t ms);
    // A time that passed: under ten seconds in tenths ("3.4 s"), as the
    // rate beside it is computed; longer, as Duration, to the nearest second.
    static QString Elapsed(std::int64_t ms, const QLocale& locale = QLocale());

private:
    struct Point {
        std::int64_t atMs;
        std::int64_t bytes;
    };
    std::deque<Point> samples_;
};

}  // namespace ostrel
