#pragma once
// The officer's ways to a tool page, a language and a palette: the Tools button and the page's tab
// clicked where they are seen; day, dusk or night stepped with the keypad's darker key
// until the Daylight box shows it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TForm1.h"
#include "tests/support/KeyboardChoice.h"
#include "tests/support/VisibleClick.h"

inline void OpenToolPage(TForm1& form, int page) {
    // The officer's hand waits for the window: it shows with its first chart picture.
    if (!MainWindowOnScreen(form)) ASSERT_TRUE(WaitUntilMainWindowShown(form)) << "the main window never showed";
    if (!form.ToolDlg->isVisible()) {
        ASSERT_TRUE(testsupport::ClickVisible(form.ToolButton(QStringLiteral("ToolBtn"))));
    }
    QTabBar* pages = form.ToolDlg->tabBar();
    ASSERT_TRUE(testsupport::ClickVisibleAt(pages, pages->tabRect(page).center()));
    ASSERT_EQ(form.ToolDlg->currentIndex(), page);
}

// Day (0), dusk (1) or night (2) by the Daylight box's keys ("/" darker, ">" brighter);
// returns once the palette is in use.
inline void ChooseDaylightByKeys(TForm1& form, int entry) {
    QComboBox* daylight = form.Daylight;
    if (daylight->currentIndex() == entry) return;
    daylight->setFocus();
    for (int i = 0; i < 3 && daylight->currentIndex() < entry; ++i)
        QTest::keyClick(daylight, Qt::Key_Slash, Qt::KeypadModifier);
    // Brighter with the box's ">" key.
    for (int i = 0; i < 3 && daylight->currentIndex() > entry; ++i) QTest::keyClick(daylight, '>');
    ASSERT_EQ(daylight->currentIndex(), entry);
    ASSERT_TRUE(WaitFor([&] {
        form.iTimers1Timer1();
        return DayMode == entry && !form.PaletteRefreshPending;
    }));
}

// A language chosen in the Setup page's language box with its keys.
inline void ChooseLanguage(TForm1& form, const char* name) {
    ASSERT_NO_FATAL_FAILURE(OpenToolPage(form, TForm1::kPageSetup));
    ASSERT_TRUE(testsupport::ChooseByKeys(form.cmbLanguage, QString::fromLatin1(name)));
}
