#pragma once
// The message boxes of the workstation: top-most and modal. Every box goes through one
// function so that tests and check scripts can answer it: an installed handler answers
// in-process; the environment variable ZAVIVU_MESSAGEBOX_ANSWER ("ok", "yes" or "no")
// answers without showing anything, writing the box to the trace instead.
#include <functional>
#include <string>

enum class BoxIcon { None, Information, Warning, Error, Question };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    BoxIcon icon = BoxIcon::None;
    BoxButtons buttons = BoxButtons::Ok;
};

BoxAnswer ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon,
                         BoxButtons buttons = BoxButtons::Ok);

using MessageBoxHandler = std::function<BoxAnswer(const MessageBoxRequest&)>;
// Installs a handler that answers every box (an empty one restores the default).
// Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The captions of the Yes and No buttons in the language in use (English until set).
void SetMessageBoxButtonTexts(const std::string& yes, const std::string& no);
