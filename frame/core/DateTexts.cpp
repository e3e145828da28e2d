#include "frame/core/DateTexts.h"

QString DateText(const QDate& date) {
    return date.isValid() ? date.toString(QString::fromLatin1(kDateFormat)) : QString();
}

QString TimeText(const QTime& time) {
    return time.isValid() ? time.toString(QString::fromLatin1(kTimeFormat)) : QString();
}

QString ShortTimeText(const QTime& time) {
    return time.isValid() ? time.toString(QString::fromLatin1(kShortTimeFormat)) : QString();
}

QString DateTimeText(const QDateTime& dateTime) {
    if (!dateTime.isValid()) return QString();
    return DateText(dateTime.date()) + QLatin1Char(' ') + ShortTimeText(dateTime.time());
}
