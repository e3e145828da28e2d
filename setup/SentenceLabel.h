#pragma once
// A line of the received-data panel: shows a whole NMEA sentence in the room the panel
// gives it. Sentences have no blanks, so the label breaks them at any character and grows
// by a line where one line is too short; an empty or short one takes a single line.
#include <QLabel>

namespace setup {

class SentenceLabel : public QLabel {
public:
    explicit SentenceLabel(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The rectangle the whole text takes at `width` pixels of room.
    QRect TextRect(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace setup
