#include "frame/core/TypedPosition.h"

#include <QRegularExpression>

#include "frame/core/LanguageTexts.h"
#include "frame/core/TextPlaces.h"

namespace {

constexpr int kUnitsPerDegree = 600000;
constexpr int kUnitsPerMinute = 10000;

}  // namespace

bool HasDigit(const QString& text) {
    static const QRegularExpression digit(QStringLiteral("\\d"));
    return text.contains(digit);
}

TypedPositionKind ParseTypedPosition(const QString& text, bool longitude, std::int32_t& value) {
    value = 0;
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*(\\d{1,3})\\s*\u00B0?\\s*(\\d{0,2})\\s*(?:[.,]\\s*(\\d{0,3}))?\\s*'?\\s*([A-Za-z]?)\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    // Nothing but blanks and the mask's signs is an empty field, like a zero.
    if (!m.hasMatch()) return HasDigit(text) ? TypedPositionKind::Bad : TypedPositionKind::Zero;
    const int degrees = m.captured(1).toInt();
    const int minutes = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    // Thousandths by position: "5" typed in the first place is .500.
    const QString fraction = m.captured(3).leftJustified(3, QLatin1Char('0'));
    const int thousandths = fraction.toInt();
    const QString letter = m.captured(4).toUpper();
    if (degrees == 0 && minutes == 0 && thousandths == 0) return TypedPositionKind::Zero;
    const int maxDegrees = longitude ? 180 : 90;
    if (minutes >= 60 || degrees > maxDegrees || (degrees == maxDegrees && (minutes > 0 || thousandths > 0)))
        return TypedPositionKind::Bad;
    int sign = 1;
    if (!letter.isEmpty()) {
        const QChar positive = longitude ? QLatin1Char('E') : QLatin1Char('N');
        const QChar negative = longitude ? QLatin1Char('W') : QLatin1Char('S');
        if (letter[0] == negative)
            sign = -1;
        else if (letter[0] != positive)
            return TypedPositionKind::Bad;
    }
    value = sign * (degrees * kUnitsPerDegree + minutes * kUnitsPerMinute + thousandths * 10);
    return TypedPositionKind::Position;
}

std::string TypedPositionRefusal(const QString& typed, bool longitude) {
    const std::string text = typed.trimmed().toStdString();
    if (longitude)
        return TextWithValues(LanguageFileText("ListDlg", "p2",
                                               "Longitude \"%1\" is not taken: type degrees up to 180 and minutes "
                                               "below 60, then E or W."),
                              {text});
    return TextWithValues(LanguageFileText("ListDlg", "p1",
                                           "Latitude \"%1\" is not taken: type degrees up to 90 and minutes "
                                           "below 60, then N or S."),
                          {text});
}
