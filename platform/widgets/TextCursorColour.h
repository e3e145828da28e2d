#pragma once
// The text cursor of every editable line editor drawn in its palette's text colour. Qt
// draws the cursor by inverting the pixels under it, which on the dark ground of the
// night palette gives a white bar, far too bright on a darkened bridge. Installed once on
// the application; it draws the cursor over the editor's own picture after the editor has
// painted itself, and keeps Qt's inverted bar from showing. GUI thread only.
#include <QObject>

namespace platform {

class TextCursorColour : public QObject {
public:
    explicit TextCursorColour(QObject* parent = nullptr);
    ~TextCursorColour() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool painting_ = false;
};

}  // namespace platform
