/*
 * Turns typed text into a number of a field's range and decimals, or refuses it with a message.
 * ParseTypedNumber decides what counts as a value, and the spin box's validate and valueFromText
 * both rely on it. Refused text goes from fixup into refused_, and the editingFinished handler
 * made in the constructor then shows the message while Qt puts the previous value back. ShowStored
 * widens the widget's range for a stored value outside field_, and TakeRange narrows it once the
 * value lies inside.
 */
#include "platform/libs/TypedNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>

#include "platform/libs/MessageBox.h"

namespace {

// A stored value counts as inside the range up to this (values are kept to at most a few
// decimals).
constexpr double kRangeSlack = 1e-9;
// ParseTypedNumber refuses longer text, and validate calls it Invalid, so the editor does not let
// an entry grow past this.
constexpr int kLongestTypedText = 24;

std::string Fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

bool Inside(double value, const NumberField& field) {
    return value >= field.low - kRangeSlack && value <= field.high + kRangeSlack;
}

// One set of words for the whole process, built in English on first use. Tooltips already made
// keep the old words until Mark runs again.
NumberRefusalWords& Words() {
    static NumberRefusalWords words;
    return words;
}

// `text` with "%1" and "%2" replaced by `first` and `second`.
std::string Filled(const std::string& text, const std::string& first, const std::string& second = {}) {
    // A single pass over the template: inserted text is not scanned again, so a typed "%1" appears
    // in the message as typed.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            out += text[i + 1] == '1' ? first : second;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::optional<double> ParseTypedNumber(std::string_view text, const NumberField& field) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty() || text.size() > static_cast<std::size_t>(kLongestTypedText)) return std::nullopt;
    std::string plain;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-') plain += text[i++];
    int before = 0, after = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            plain += c;
            (point ? after : before) += 1;
        } else if ((c == '.' || c == ',') && !point) {
            // A comma counts as the decimal point, not as a thousands separator: "1,234.5" is
            // refused at its second mark.
            point = true;
            plain += '.';
        } else {
            return std::nullopt;
        }
    }
    // A lone sign or point has no digit and is refused, while ".5" and "5." pass this check.
    if (before + after == 0) return std::nullopt;
    // The surplus digits are the tail of `plain`: "4.55" with one decimal has after = 2, so k
    // starts at 4 - 1 = 3, finds a 5 and refuses.
    if (after > field.decimals) {
        // "4.50" in a box of one decimal is 4.5; "4.55" is not.
        for (std::size_t k = plain.size() - static_cast<std::size_t>(after - field.decimals); k < plain.size(); ++k) {
            if (plain[k] != '0') return std::nullopt;
        }
    }
    const double value = std::strtod(plain.c_str(), nullptr);
    if (!std::isfinite(value) || !Inside(value, field)) return std::nullopt;
    return value;
}

void SetNumberRefusalWords(const NumberRefusalWords& words) { Words() = words; }

const NumberRefusalWords& NumberRefusalWordsInUse() { return Words(); }

std::string NumberRangeText(const NumberField& field) {
    std::string text = Filled(Words().rangeTo, Fixed(field.low, field.decimals), Fixed(field.high, field.decimals));
    if (!field.unit.empty()) text += " " + field.unit;
    return text;
}

// For a field "Range" of 1 to 500 m without decimals, a typed 600 gives three lines: 'Range: "600"
// is not taken.', 'Type a value from 1 to 500 m, in whole m.' and 'The value is unchanged.'
std::string NumberRefusalText(const NumberField& field, std::string_view typed) {
    const NumberRefusalWords& w = Words();
    std::string text =
        Filled(w.notTaken, field.name, std::string(typed)) + "\n" + Filled(w.typeRange, NumberRangeText(field)) + ", ";
    if (field.decimals == 0) {
        text += field.unit.empty() ? w.wholeNumbers : Filled(w.wholeUnits, field.unit);
    } else {
        text += field.decimals == 1 ? w.oneDecimal : Filled(w.decimals, std::to_string(field.decimals));
    }
    return text + ".\n" + w.unchanged;
}

void RefuseTypedNumber(const NumberField& field, std::string_view typed) {
    ShowMessageBox(NumberRefusalText(field, typed), Words().caption, BoxIcon::Warning);
}

TypedNumberBox::TypedNumberBox(NumberField field, QWidget* parent) : QDoubleSpinBox(parent), field_(std::move(field)) {
    // Keeps the point as decimal mark whatever the system's language, as the range text is
    // written.
    setLocale(QLocale::c());
    setDecimals(field_.decimals);
    // One step is one unit of the last digit kept: 0.1 for one decimal, 1 for none.
    setSingleStep(std::pow(10.0, -field_.decimals));
    setRange(field_.low, field_.high);
    // Without this, valueChanged would already report the 5 while 50 is being typed.
    setKeyboardTracking(false);
    // This is what keeps the value after a refusal: correcting to the nearest value could clip it
    // to the range instead.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setToolTip(QString::fromStdString(field_.name + ": " + NumberRangeText(field_)));
    // One message per entry: the box and its line edit may both end it (Tab, focus out).
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (refused_.isEmpty() || refusing_) return;
        // Emptied before the message opens, so a second editingFinished of the same entry finds
        // nothing to report.
        const QString refused = std::exchange(refused_, QString());
        // A stored value outside the range, left as it is, is no entry.
        if (!edited_ || refused == textFromValue(value())) return;
        const std::string typed = refused.toStdString();
        edited_ = false;
        // The message can take the focus and end the entry again; the flag makes that nested call
        // return at once.
        refusing_ = true;
        RefuseTypedNumber(field_, typed);
        refusing_ = false;
    });
    connect(this, &QDoubleSpinBox::valueChanged, this, [this] {
        TakeRange();
        Mark();
    });
}

// The range is widened first because setValue clips to it: a stored 600 in a field of 1 to 500
// gets the range 1 to 600. Blocked signals also silence the valueChanged handler, hence the direct
// call to Mark.
void TypedNumberBox::ShowStored(double value) {
    const QSignalBlocker quiet(this);
    setRange(std::min(field_.low, value), std::max(field_.high, value));
    setValue(value);
    Mark();
}

int TypedNumberBox::WholeValue() const { return static_cast<int>(std::lround(value())); }

bool TypedNumberBox::InRange() const { return Inside(value(), field_); }

// Judges by field_, not by the widened range, so a stored 600 shown in a field of 1 to 500 is
// Intermediate. Leaving it untouched runs through fixup, and the editingFinished handler drops it
// silently because the text equals the value shown.
QValidator::State TypedNumberBox::validate(QString& text, int& /*pos*/) const {
    QString typed = text;
    if (!suffix().isEmpty() && typed.endsWith(suffix())) typed.chop(suffix().size());
    if (!prefix().isEmpty() && typed.startsWith(prefix())) typed.remove(0, prefix().size());
    if (ParseTypedNumber(typed.toStdString(), field_)) return QValidator::Acceptable;
    // Anything else stays as typed until the entry ends, then it is refused aloud.
    return typed.size() <= kLongestTypedText ? QValidator::Intermediate : QValidator::Invalid;
}

// Leaves `input` unchanged, so the box falls back on its correction mode and restores the previous
// value.
void TypedNumberBox::fixup(QString& input) const {
    // Called as the entry ends with text that is no value: remembered for the message.
    QString typed = input;
    if (!suffix().isEmpty() && typed.endsWith(suffix())) typed.chop(suffix().size());
    // The first text of an entry counts: the box may fix up its restored text afterwards.
    if (refused_.isEmpty()) refused_ = typed.trimmed().isEmpty() ? QStringLiteral("(empty)") : typed.trimmed();
}

void TypedNumberBox::keyPressEvent(QKeyEvent* event) {
    // Set before the base class sees the key, since Enter ends the entry there and the
    // editingFinished handler reads edited_.
    if (!event->text().isEmpty() || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) edited_ = true;
    QDoubleSpinBox::keyPressEvent(event);
}

void TypedNumberBox::focusOutEvent(QFocusEvent* event) {
    // Leaving the box may drop a typed text that is no value without interpreting it:
    // remembered here, so that the entry is refused aloud.
    QString text = lineEdit()->text();
    int pos = 0;
    // Must come before the base handler, which emits editingFinished: refused_ has to be filled by
    // then.
    if (edited_ && validate(text, pos) != QValidator::Acceptable) fixup(text);
    QDoubleSpinBox::focusOutEvent(event);
}

void TypedNumberBox::stepBy(int steps) {
    edited_ = false;
    // Clamps to the field's range, not the widened one: a step up from a stored 600 in 1 to 500
    // lands on 500. std::clamp needs low <= high.
    const double next = std::clamp(value() + steps * singleStep(), field_.low, field_.high);
    setValue(next);
    selectAll();
}

double TypedNumberBox::valueFromText(const QString& text) const {
    QString typed = text;
    if (!suffix().isEmpty() && typed.endsWith(suffix())) typed.chop(suffix().size());
    if (!prefix().isEmpty() && typed.startsWith(prefix())) typed.remove(0, prefix().size());
    return ParseTypedNumber(typed.toStdString(), field_).value_or(value());
}

void TypedNumberBox::TakeRange() {
    // Narrowing while the value still lies outside would make setRange clip it, so the value is
    // checked first.
    if (InRange() && (minimum() < field_.low || maximum() > field_.high)) {
        const QSignalBlocker quiet(this);
        setRange(field_.low, field_.high);
    }
}

void TypedNumberBox::Mark() {
    if (InRange()) {
        setStyleSheet(QString());
        setToolTip(QString::fromStdString(field_.name + ": " + NumberRangeText(field_)));
    } else {
        setStyleSheet(QStringLiteral("QDoubleSpinBox { background: #ffd24d; }"));
        setToolTip(QString::fromStdString(field_.name + ": the stored value lies outside " + NumberRangeText(field_) +
                                          "; it is kept until changed"));
    }
}
