#pragma once
// A latitude or longitude typed by the officer, as the position list and the maritime
// calculator take it, and what is told when it cannot be read. Any thread.
#include <cstdint>
#include <string>

#include <QString>

// What a typed text holds: a position, zero (a typed zero, or nothing but blanks and the
// mask's signs), or no position of its kind.
enum class TypedPositionKind { Position, Zero, Bad };

// A typed latitude or longitude as a store position (1/600000 degree): "DD° MM.mmm' N"
// for a latitude, "DDD° MM.mmm' E" for a longitude; blanks, the degree sign, the
// apostrophe, the fraction and the hemisphere letter may be left out (N or E then), a
// comma may stand for the point, the letter may be small. S and W give negative values.
// Zero gives the kind Zero; text that is no position of its kind (minutes of 60 or more,
// beyond 90 or 180 degrees, another letter, other signs) gives Bad.
TypedPositionKind ParseTypedPosition(const QString& text, bool longitude, std::int32_t& value);

// Whether the text holds a digit: a Zero text without one is an empty field.
bool HasDigit(const QString& text);

// Why a typed latitude or longitude is not taken, in the language in use: the text as
// typed and what the field takes.
std::string TypedPositionRefusal(const QString& typed, bool longitude);
