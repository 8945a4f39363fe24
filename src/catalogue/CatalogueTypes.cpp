/*
 * Converts between EXIF date-time text and seconds on a zoneless clock counted from 1970-01-01.
 * QDate's Julian days handle the calendar and plain arithmetic the time of day. ParseExifDateTime
 * and ClockDateTimeText undo each other for a valid time. LocalClockSeconds moves a UTC moment
 * onto the local clock in the same scale.
 */
#include "catalogue/CatalogueTypes.h"

#include <QDate>
#include <QDateTime>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// QDate's Julian day of 1970-01-01.
constexpr qint64 kEpochJulianDay = 2440588;

// The number of the digits at text[at, at + count), or -1 when they are not all ASCII digits.
int DigitsAt(QStringView text, qsizetype at, qsizetype count) {
    // A range past the end gives -1, so text that is too short fails rather than reading past it.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Floor division, for moments before the epoch.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // For example, FloorDiv(-1, 86400): -1 / 86400 is 0 and the remainder -1 has the other sign,
    // so the result is -1. One second before the epoch is therefore day -1 at 23:59:59.
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

std::optional<std::int64_t> ParseExifDateTime(QStringView text) {
    // Surrounding blanks are accepted; all-blank text becomes empty and fails at the first
    // DigitsAt.
    text = text.trimmed();
    const auto separator = [&](qsizetype at, std::initializer_list<char16_t> allowed) {
        if (at >= text.size())
            return false;
        for (char16_t c : allowed)
            if (text[at].unicode() == c)
                return true;
        return false;
    };
    const int year = DigitsAt(text, 0, 4);
    const int month = DigitsAt(text, 5, 2);
    const int day = DigitsAt(text, 8, 2);
    // Each separator is checked on its own, so "2021:03-04" passes as well as "2021:03:04" and
    // "2021-03-04".
    if (year < 0 || month < 0 || day < 0 || !separator(4, {u':', u'-'}) || !separator(7, {u':', u'-'}))
        return std::nullopt;
    const QDate date(year, month, day);
    // Year 0 ("0000:00:00") is refused outright; a month 0 or a 31 April fails isValid.
    if (year == 0 || !date.isValid())
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    // Text of exactly ten characters is a date alone, taken at 00:00:00.
    if (text.size() > 10) {
        if (!separator(10, {u' ', u'T'}))
            return std::nullopt;
        hour = DigitsAt(text, 11, 2);
        minute = DigitsAt(text, 14, 2);
        if (hour < 0 || minute < 0 || !separator(13, {u':'}))
            return std::nullopt;
        // Seconds are optional: "2021:03:04 12:30" gives second 0. Anything after the seconds is
        // not examined.
        if (text.size() > 16 && separator(16, {u':'})) {
            second = DigitsAt(text, 17, 2);
            if (second < 0)
                return std::nullopt;
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }
    // For example, "1970:01:02 00:00:01" gives (2440589 - 2440588) * 86400 + 1 = 86401.
    return (date.toJulianDay() - kEpochJulianDay) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

QString ClockDateTimeText(std::int64_t seconds) {
    const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    // Floor division keeps inDay within 0..86399 even for negative seconds.
    const std::int64_t inDay = seconds - days * kSecondsPerDay;
    const QDate date = QDate::fromJulianDay(days + kEpochJulianDay);
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(inDay / 3600, 2, 10, QLatin1Char('0'))
        .arg(inDay / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(inDay % 60, 2, 10, QLatin1Char('0'));
}

std::int64_t LocalClockSeconds(std::int64_t utcSeconds) {
    // The offset is taken at that moment itself, so daylight saving in force on that date applies.
    return utcSeconds + QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::LocalTime).offsetFromUtc();
}

QString TThumbSize::Description() const {
    return QStringLiteral("%1 x %2").arg(fWidth).arg(fHeight);
}
