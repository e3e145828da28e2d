// The weather panel's layout in the face it uses, on the two screens it is laid out for
// and in English and in the shipped Norwegian: every visible text of a page is whole, no
// two visible controls of a page lie over each other, and a right-hand page lies beside
// the main page, never over it.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <string>
#include <tuple>
#include <vector>

#include "tests/weather/panel/FakeDownloads.h"
#include "tests/weather/panel/PanelFixture.h"

#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "languages/LanguageSwitch.h"
#include "platform/win/IniFile.h"

using namespace paneltest;

namespace {

constexpr double kNow = 46005.5;        // 14 December 2025 (days since 30 December 1899)
constexpr int kLineEditTextMargin = 2;  // pixels QLineEdit keeps each side of its text

bool IsControl(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QSlider*>(w) ||
           qobject_cast<const QAbstractItemView*>(w);
}

// The controls the officer sees under root: those not inside another control (a combo
// box's own line edit, a grid's header and scroll bars belong to their control).
std::vector<QWidget*> VisibleControls(QWidget* root) {
    std::vector<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !IsControl(w) || w->width() <= 0 || w->height() <= 0) continue;
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p != nullptr && p != root; p = p->parentWidget()) {
            if (IsControl(p)) inner = true;
        }
        if (!inner) out.push_back(w);
    }
    return out;
}

QString Describe(const QWidget* w, const QString& text) {
    return w->objectName() + QStringLiteral(" \"") + text + QStringLiteral("\"");
}

// What is cut: each visible text of the control that needs more width than the control
// gives it, with the room and the width needed.
QStringList CutTexts(QWidget* w) {
    QStringList cut;
    const QFontMetrics fm = w->fontMetrics();
    auto check = [&](const QString& text, int room, int extra = 0) {
        if (text.isEmpty()) return;
        const int needed = fm.horizontalAdvance(text) + extra;
        if (needed > room) {
            cut << Describe(w, text) + QStringLiteral(" needs %1, has %2").arg(needed).arg(room);
        }
    };
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->wordWrap() || l->text().isEmpty()) return cut;
        const int room = l->contentsRect().width() - 2 * l->margin() - std::max(0, l->indent());
        for (const QString& line : l->text().split(QLatin1Char('\n'))) check(line, room);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        const QMargins m = e->textMargins();
        check(e->text(), e->contentsRect().width() - m.left() - m.right(), 2 * kLineEditTextMargin);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        opt.subControls = QStyle::SC_All;
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        for (int i = 0; i < c->count(); ++i) check(c->itemText(i), field.width());
    } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QRect text = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
        check(b->text(), text.width());
    } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(r);
        opt.text = r->text();
        const QRect text = r->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, r);
        check(r->text(), text.width());
    } else if (auto* p = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(p);
        opt.text = p->text();
        const QRect contents = p->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, p);
        const int icon = p->icon().isNull() ? 0 : p->iconSize().width() + 4;
        check(p->text(), contents.width(), icon);
    } else if (auto* t = qobject_cast<QToolButton*>(w)) {
        const int margin = 2 * t->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, t);
        if (t->toolButtonStyle() != Qt::ToolButtonIconOnly) check(t->text(), t->width() - margin);
    } else if (auto* g = qobject_cast<QTableWidget*>(w)) {
        const int margin = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
        for (int col = 0; col < g->columnCount(); ++col) {
            if (g->isColumnHidden(col)) continue;
            const int room = g->columnWidth(col) - margin;
            if (const QTableWidgetItem* h = g->horizontalHeaderItem(col)) {
                const QFontMetrics hfm = g->horizontalHeader()->fontMetrics();
                if (hfm.horizontalAdvance(h->text()) > room) cut << Describe(g, h->text()) + " (header)";
            }
            for (int row = 0; row < g->rowCount(); ++row) {
                if (const QTableWidgetItem* item = g->item(row, col)) check(item->text(), room);
            }
        }
    }
    return cut;
}

QRect InPanel(const QWidget* w, const QWidget* panel) { return QRect(w->mapTo(panel, QPoint(0, 0)), w->size()); }

// Pairs of visible controls under root that lie over each other.
QStringList Overlaps(QWidget* root, const QWidget* panel) {
    QStringList out;
    const std::vector<QWidget*> controls = VisibleControls(root);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const QRect a = InPanel(controls[i], panel), b = InPanel(controls[j], panel);
            if (a.intersects(b)) {
                out << controls[i]->objectName() + QStringLiteral(" / ") + controls[j]->objectName() +
                           QStringLiteral(" (%1)").arg(a.intersected(b).width());
            }
        }
    }
    return out;
}

// A screen size and the language file the panel's texts come from.
using Face = std::tuple<QSize, std::string>;

class WeatherPanelLayout : public PanelTest, public ::testing::WithParamInterface<Face> {
protected:
    WeatherPanelLayout() {
        // The language switch the main window runs when the officer picks a language.
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        const platform::IniFile file(assets / (std::get<1>(GetParam()) + ".lng"));
        languages::ApplyLanguageFile(file, {{"WeatherDlg2", panel.get()}}, languages::SwitchState{});
        unitsCaption = QString::fromStdString(file.ReadString("WeatherDlg", "13", ""));
        downloads.folder = folder.Path() / "Weather";
        downloads.config.Loaded = true;
        WeatherFileInfo f;
        f.FileName = Path("f.prognosis.grb");
        f.StartDate = kNow - 0.25;
        f.SendTime = kNow - 0.25;
        f.Period = 10;
        f.Name = "GFS";
        downloads.forecasts.push_back(f);
        panel->SetDownloads(&downloads);
        panel->SetClock([] { return kNow; });
        host.downloadReady = true;
        host.screen = std::get<0>(GetParam());
    }
    ~WeatherPanelLayout() override {
        for (auto& text : LanguageTexts) text.clear();
    }

    // Every visible text under root whole and no two of its controls over each other.
    void ExpectWholeAndApart(QWidget* root, const char* what) {
        SCOPED_TRACE(what);
        QStringList cut;
        for (QWidget* w : VisibleControls(root)) cut << CutTexts(w);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
        const QStringList overlaps = Overlaps(root, panel.get());
        EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join(QStringLiteral("\n")).toStdString();
    }

    // The open right-hand page lies beside the main page's controls and inside the panel.
    void ExpectBesideMainPage(QWidget* page, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(page->isVisible());
        const QRect pageRect = InPanel(page, panel.get());
        EXPECT_TRUE(panel->rect().contains(pageRect)) << "page reaches out of the panel";
        for (QWidget* w : VisibleControls(panel->TabSheetLeftMain)) {
            EXPECT_FALSE(pageRect.intersects(InPanel(w, panel.get()))) << w->objectName().toStdString();
        }
    }

    void Click(const char* name) {
        auto* b = Find<QAbstractButton>(name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        b->click();
        App().processEvents();
    }

    FakeDownloads downloads;
    QString unitsCaption;  // the language file's caption of the Units button
};

TEST_P(WeatherPanelLayout, EveryPageWholeAndApart) {
    LoadAndShow({"prmsl", "2t", "10u", "10v"}, {{1}, {2}, {3}});
    panel->btnMessageOkClick();
    App().processEvents();
    ASSERT_EQ(panel->PageControlLeft->currentWidget(), panel->TabSheetLeftMain);
    ASSERT_FALSE(unitsCaption.isEmpty());
    ASSERT_EQ(Find("sbtUnits")->text(), unitsCaption) << "the panel shows the language's texts";
    ExpectWholeAndApart(panel->TabSheetLeftMain, "main page, easy layers");

    Click("btnViewMode");
    ExpectWholeAndApart(panel->TabSheetLeftMain, "main page, custom layers");
    Click("btnViewMode");

    Click("sbtUnits");
    ExpectWholeAndApart(panel->TabSheetUnits, "units page");
    ExpectBesideMainPage(panel->TabSheetUnits, "units page");
    ExpectWholeAndApart(panel->TabSheetLeftMain, "main page beside the units page");

    Click("sbtLegend");
    ExpectWholeAndApart(panel->TabSheetLegend, "legend page");
    ExpectBesideMainPage(panel->TabSheetLegend, "legend page");

    Click("sbtAlarms");
    Click("WAsbtAddSet");
    ASSERT_TRUE(panel->WApnlBottom->isVisible()) << "the condition editor strip is open";
    ExpectWholeAndApart(panel->TabSheetAlarms, "alarms page with its editor strip");
    // Each quantity the strip offers, with a threshold typed in.
    QComboBox* quantity = panel->WAcmbCondParam;
    quantity->setFocus();
    ASSERT_EQ(quantity->currentIndex(), -1);
    for (int i = 0; i < quantity->count(); ++i) {
        QTest::keyClick(quantity, Qt::Key_Down);
        App().processEvents();
        ASSERT_EQ(quantity->currentIndex(), i);
        if (panel->WAedtCondValue->isVisible()) {
            panel->WAedtCondValue->clear();
            QTest::keyClicks(panel->WAedtCondValue, QStringLiteral("-1234.567"));
        }
        ExpectWholeAndApart(panel->TabSheetAlarms, quantity->currentText().toUtf8().constData());
    }
    ExpectBesideMainPage(panel->TabSheetAlarms, "alarms page");
    Click("WAsbtAddSet");

    Click("sbtTimeline");
    ExpectWholeAndApart(panel->PanelGraphLeftTop, "timeline source bar");
    ExpectBesideMainPage(panel->TabSheetGraph, "timeline page");

    Click("sbtData");
    ASSERT_EQ(panel->WDLsgrFiles->rowCount(), 1);
    ExpectWholeAndApart(panel->TabSheetData, "forecast files page");
    ExpectBesideMainPage(panel->TabSheetData, "forecast files page");
}

INSTANTIATE_TEST_SUITE_P(Screens, WeatherPanelLayout,
                         ::testing::Combine(::testing::Values(QSize(1920, 1080), QSize(1280, 1024)),
                                            ::testing::Values(std::string("english"), std::string("norsk"))),
                         [](const ::testing::TestParamInfo<Face>& info) {
                             const QSize screen = std::get<0>(info.param);
                             return std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "_" +
                                    std::get<1>(info.param);
                         });

}  // namespace

namespace {

class WeatherPanelLanguage : public PanelTest {
protected:
    ~WeatherPanelLanguage() override {
        for (auto& text : LanguageTexts) text.clear();
    }
    // The switch the main window runs, with the language file of `entry`; its key `key`
    // of the panel's section.
    QString Switch(const char* entry, const char* key) {
        const platform::IniFile file(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / (std::string(entry) + ".lng"));
        languages::ApplyLanguageFile(file, {{"WeatherDlg2", panel.get()}}, languages::SwitchState{});
        App().processEvents();
        return QString::fromStdString(file.ReadString("WeatherDlg", key, ""));
    }
};

// The view-mode button of the open panel follows a language switch at once, on either
// page, and still names the page it leads to.
TEST_F(WeatherPanelLanguage, ViewModeButtonTakesTheNewLanguageWhileOpen) {
    Switch("english", "10c");
    LoadAndShow({"prmsl", "10u", "10v"}, {{1}, {2}});
    panel->btnMessageOkClick();
    App().processEvents();
    auto* mode = Find<QPushButton>("btnViewMode");
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->text(), QStringLiteral("Custom"));

    const QString custom = Switch("norsk", "10c");
    ASSERT_FALSE(custom.isEmpty());
    EXPECT_EQ(mode->text(), custom) << "easy page shown";
    QTest::mouseClick(mode, Qt::LeftButton);
    App().processEvents();
    ASSERT_EQ(panel->PageControlVisibility->currentWidget(), panel->TabSheetVisCustom);
    const QString easy =
        QString::fromStdString(platform::IniFile(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "norsk.lng")
                                   .ReadString("WeatherDlg", "10e", ""));
    EXPECT_EQ(mode->text(), easy) << "custom page shown";

    const QString englishEasy = Switch("english", "10e");
    EXPECT_EQ(mode->text(), englishEasy) << "back to English on the custom page";
}

// A failed load is said wholly in the language in use: the weather engine's reason too,
// not only the words around it.
TEST_F(WeatherPanelLanguage, ALoadErrorIsSaidInTheLanguageInUse) {
    for (const char* language : {"norsk", "english"}) {
        SCOPED_TRACE(language);
        // The main window's switch also makes the file the one texts are read from.
        SetAlarmTextFile(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / (std::string(language) + ".lng"));
        const QString reason = Switch(language, "le1");  // the file is not found
        const QString words = Switch(language, "m3a");
        ASSERT_FALSE(reason.isEmpty());
        manager->LoadGribFile(Path("missing.grb"));
        ASSERT_FALSE(manager->HasData());
        panel->show();
        EXPECT_TRUE(panel->StaticTextMessage->text().contains(QString(words).replace(QStringLiteral("%1"), reason)))
            << panel->StaticTextMessage->text().toStdString();
        panel->hide();
    }
    SetAlarmTextFile({});
}

}  // namespace
