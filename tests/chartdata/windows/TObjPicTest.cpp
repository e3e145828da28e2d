// The object picture window: its size from the picture's proportions at the bottom left
// of the screen, the "+" and "-" steps with their limits, and a window without picture.
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include "chartdata/windows/TObjPic.h"

namespace {

void EnsureWidgetApplication() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "chartdata_windows_tests";
        static char* argv[] = {name, nullptr};
        // Never destroyed: tearing Qt's GUI down among the exit handlers crashes.
        new QApplication(argc, argv);
    }
}

class TObjPicTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureWidgetApplication();
        ASSERT_TRUE(dir_.isValid());
        window_ = std::make_unique<TObjPic>();
    }

    // A picture file of the given size in the test's folder.
    QString PictureFile(int width, int height, const QString& name = QStringLiteral("mark.png")) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString file = dir_.filePath(name);
        EXPECT_TRUE(picture.save(file));
        return file;
    }
    int ScreenBottom() const {
        const QRect area = window_->screen()->geometry();
        return area.top() + area.height();
    }
    // The whole window's size, frame included, as the window's sizes are given.
    QSize WindowSize() const { return window_->frameGeometry().size(); }
    void SetWindowSize(QSize outer) const {
        window_->resize(outer - (window_->frameGeometry().size() - window_->size()));
    }

    QTemporaryDir dir_;
    std::unique_ptr<TObjPic> window_;
};

TEST_F(TObjPicTest, OpensFromThePictureProportionsAtTheBottomLeft) {
    const QString file = PictureFile(800, 400);
    ASSERT_TRUE(window_->ShowPicture(file));
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(WindowSize(), QSize(1012, 537));
    EXPECT_EQ(window_->windowTitle(), file);
    EXPECT_EQ(window_->x(), window_->screen()->geometry().left());
    EXPECT_EQ(window_->frameGeometry().bottom() + 1, ScreenBottom());
    const int bottom = window_->height();
    EXPECT_EQ(window_->Image1->geometry(), window_->rect());
    EXPECT_EQ(window_->Button1->geometry(), QRect(0, bottom - 18, 18, 18));
    EXPECT_EQ(window_->Button2->geometry(), QRect(18, bottom - 18, 18, 18));
}

TEST_F(TObjPicTest, WithoutAPictureTheWindowKeepsItsDesignSize) {
    struct Case {
        const char* name;
        bool showMissingFile;
    } cases[] = {{"shown without a picture", false}, {"a file that is no picture", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_ = std::make_unique<TObjPic>();
        if (c.showMissingFile) {
            EXPECT_FALSE(window_->ShowPicture(dir_.filePath(QStringLiteral("missing.jpg"))));
        } else {
            window_->show();
        }
        EXPECT_TRUE(window_->Picture().isNull());
        EXPECT_EQ(window_->size(), QSize(128, 115));
        EXPECT_EQ(window_->frameGeometry().bottom() + 1, ScreenBottom());
    }
}

TEST_F(TObjPicTest, PlusAndMinusStepsAndTheirLimits) {
    // The steps scale the picture area (the client, 4 x 4 less than the window on the
    // test platform) and add 12 x 37 for the frame; the limits are on the whole window.
    struct Case {
        const char* name;
        QSize before;
        bool plus;
        QSize after;
    } cases[] = {
        {"plus from the opening size", {1012, 537}, true, {1221, 676}},
        {"minus from the opening size", {1012, 537}, false, {852, 481}},
        {"plus at 900 high still grows", {300, 900}, true, {367, 1112}},
        {"plus above 900 does nothing", {300, 901}, true, {300, 901}},
        {"minus at 200 high still shrinks", {300, 200}, false, {258, 200}},
        {"minus below 200 does nothing", {300, 199}, false, {300, 199}},
    };
    ASSERT_TRUE(window_->ShowPicture(PictureFile(800, 400)));
    ASSERT_EQ(WindowSize() - window_->size(), QSize(4, 4)) << "the frame the cases assume";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowSize(c.before);
        ASSERT_EQ(WindowSize(), c.before);
        (c.plus ? window_->Button1 : window_->Button2)->click();
        EXPECT_EQ(WindowSize(), c.after);
        if (c.after != c.before) {
            EXPECT_EQ(window_->x(), window_->screen()->geometry().left());
            EXPECT_EQ(window_->frameGeometry().bottom() + 1, ScreenBottom());
        }
    }
}

TEST_F(TObjPicTest, CaptionShowsTheFileNameAsItIs) {
    const QString file = PictureFile(40, 30, QStringLiteral("<b>buoy[*].png"));
    ASSERT_TRUE(window_->ShowPicture(file));
    ASSERT_NE(window_->windowHandle(), nullptr);
    EXPECT_EQ(window_->windowHandle()->title().toStdString(), file.toStdString());
}

}  // namespace
