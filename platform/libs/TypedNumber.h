#pragma once
// Numbers as the officer types them: a value is taken in the unit shown or refused with a
// message that names the field, the unit and the range; it is never clipped, rounded or
// dropped without a word. GUI thread only for the box and the message.
#include <optional>
#include <string>
#include <string_view>

#include <QDoubleSpinBox>

struct NumberField {
    std::string name;  // as labelled beside the editor
    std::string unit;  // "m", "kn"; empty for a plain count
    double low = 0.0;
    double high = 0.0;
    int decimals = 0;  // digits after the point the field keeps
};

// The value of a typed text: an optional sign, digits, a point or a comma and at most
// `field.decimals` digits after it, inside the field's range. Blanks around are ignored.
std::optional<double> ParseTypedNumber(std::string_view text, const NumberField& field);

// The range of a field as the message and the marks show it: "1 to 500 m", "1.0 to 50.0 m".
std::string NumberRangeText(const NumberField& field);

// The message of a refused entry: the field, what was typed, the unit and the range.
std::string NumberRefusalText(const NumberField& field, std::string_view typed);

// Shows that message (caption "Value not taken" in English) and traces it.
void RefuseTypedNumber(const NumberField& field, std::string_view typed);
constexpr const char* kNumberRefusalCaption = "Value not taken";

// The words of the range and of the refusal in the language in use; English until set.
// "%1" and "%2" stand for the values each text names.
struct NumberRefusalWords {
    std::string caption = kNumberRefusalCaption;
    std::string notTaken = "%1: \"%2\" is not taken.";  // the field, what was typed
    std::string typeRange = "Type a value from %1";     // the range
    std::string rangeTo = "%1 to %2";                   // the lowest and the highest value
    std::string wholeNumbers = "in whole numbers";
    std::string wholeUnits = "in whole %1";  // the unit
    std::string oneDecimal = "with at most 1 decimal";
    std::string decimals = "with at most %1 decimals";  // the count
    std::string unchanged = "The value is unchanged.";
};
void SetNumberRefusalWords(const NumberRefusalWords& words);
const NumberRefusalWords& NumberRefusalWordsInUse();

// A spin box that takes the typed value or refuses it (on Enter, Tab or leaving the box):
// text that is no number of the field's decimals, or outside its range, brings the
// message and the box keeps its value. The arrows step inside the range. A stored value
// outside the range is shown as stored, marked, and kept until the officer sets another.
class TypedNumberBox : public QDoubleSpinBox {
public:
    TypedNumberBox(NumberField field, QWidget* parent = nullptr);

    // Shows a stored value as it is, also one outside the range, without a change signal.
    void ShowStored(double value);
    // The value shown, in whole units when the field has no decimals.
    int WholeValue() const;
    bool InRange() const;
    const NumberField& Field() const { return field_; }

    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;
    double valueFromText(const QString& text) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void TakeRange();  // the widget's range back to the field's once the value lies in it
    void Mark();
    NumberField field_;
    mutable QString refused_;  // what was typed when the last entry was refused
    bool refusing_ = false;
    bool edited_ = false;  // typed into since the last entry ended
};
