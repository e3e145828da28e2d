#pragma once
// The width of a date picker's calendar for the names its locale gives the weekdays.
class QCalendarWidget;

// Makes `calendar` at least as wide as its widest weekday header and day number need
// with the margins the cells draw with, so that no header is cut ("m..." for "man.").
// Qt's own size hint leaves the cells too narrow for some locales' short day names. The
// calendar is fitted now and again each time it is shown.
void FitCalendarColumns(QCalendarWidget* calendar);
