// The tool pages ToolDlg: the page control in the side panel and what the pages share
// (start values, the supervision's count-downs, the layout under the mini map). Each
// page's controls and handlers live in its own file.
#include <QFont>
#include <QTabBar>
#include <QTabWidget>

#include "frame/app/TForm1.h"

#include <algorithm>

#include <QLabel>
#include <QProxyStyle>
#include <QToolButton>

namespace {
// Tabs with little space beside their captions, so that the eight captions fit across the
// side panel. (A style sheet would do it too, but it takes the palette's colours away from
// the pages' lists and boxes.)
class NarrowTabsStyle : public QProxyStyle {
public:
    explicit NarrowTabsStyle(QObject* owner) { setParent(owner); }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return 4;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Height of the page control under the mini map; the mini map takes what is left.
constexpr int kToolPagesHeight = 330;
// The smallest face the captions are set in to fit across the side panel.
constexpr double kSmallestTabPoints = 6.0;

// A caption bar whose captions are all seen whole: when the shown captions (a language
// with longer words, the 2D/3D page shown) do not fit across the page control, they are
// set in a smaller face, and back in the larger one when they fit again.
class FittingTabBar : public QTabBar {
public:
    explicit FittingTabBar(double largestPoints) : largestPoints_(largestPoints) {}

protected:
    void tabLayoutChange() override {
        QTabBar::tabLayoutChange();
        FitCaptions();
    }

private:
    // Width of the shown captions' tabs in `face`: each tab's room beside its caption
    // stays as the style gives it now.
    int TabsWidth(const QFont& face) const {
        const QFontMetrics now(font());
        const QFontMetrics then(face);
        int width = 0;
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i)) continue;
            const QString caption = tabText(i);
            width += tabSizeHint(i).width() - now.horizontalAdvance(caption) + then.horizontalAdvance(caption);
        }
        return width;
    }

    void FitCaptions() {
        if (fitting_ || parentWidget() == nullptr) return;
        fitting_ = true;
        const int room = parentWidget()->width();
        QFont face = font();
        double points = largestPoints_;
        for (; points > kSmallestTabPoints; points -= 0.5) {
            face.setPointSizeF(points);
            if (TabsWidth(face) <= room) break;
        }
        face.setPointSizeF(points);
        if (face.pointSizeF() != font().pointSizeF()) {
            setFont(face);
            // The page control places the bar by its new size.
            updateGeometry();
        }
        fitting_ = false;
    }

    double largestPoints_;
    bool fitting_ = false;
};

class ToolPageControl : public QTabWidget {
public:
    ToolPageControl(QWidget* parent, double largestPoints) : QTabWidget(parent) {
        setTabBar(new FittingTabBar(largestPoints));
    }
};
}  // namespace

void TForm1::BuildToolPages() {
    ToolDlg = new ToolPageControl(MainPanel, std::min(MainPanel->font().pointSizeF(), 8.0));
    ToolDlg->setObjectName(QStringLiteral("ToolDlg"));
    ToolDlg->setUsesScrollButtons(false);
    ToolDlg->setDocumentMode(true);
    // Without a pane of its own (document mode) the pages would let the side panel's
    // controls they lie over show through where the narrow screens bring them over those.
    ToolDlg->setAutoFillBackground(true);
    ToolDlg->resize(MainPanel->width() - 2, kToolPagesHeight);
    // Eight captions across the side panel's width.
    ToolDlg->tabBar()->setExpanding(false);
    ToolDlg->tabBar()->setStyle(new NarrowTabsStyle(ToolDlg->tabBar()));
    struct Page {
        QWidget** page;
        const char* name;
        const char* caption;
    };
    // In page order: the handlers name the pages by index.
    const Page pages[] = {
        {&TabSetup, "TabSetup", "Setup"},  {&TabChart, "TabChart", "Chart"}, {&TabBoat, "TabBoat", "Boat"},
        {&TabSafety, "TabSafety", "Safe"}, {&TabAis, "TabAis", "Ais"},       {&TabData, "TabData", "Data"},
        {&Tab3D, "Tab3D", "2D/3D"},        {&TabLog, "TabLog", "Log"},
    };
    for (const Page& p : pages) {
        *p.page = new QWidget();
        (*p.page)->setObjectName(QString::fromUtf8(p.name));
        ToolDlg->addTab(*p.page, QString::fromUtf8(p.caption));
    }
    ToolDlg->setCurrentIndex(kPageChart);
    connect(ToolDlg, &QTabWidget::currentChanged, this, [this] { ToolDlgChange(); });
    ToolDlg->hide();

    BuildSetupPage();
    BuildChartPage();
    BuildSafetyPages();
    BuildDataPage();
    BuildLogPage();
    Build3DPage();
}

void TForm1::ApplyToolPageStartValues() {
    // A screen 1280 pixels wide keeps the pages in the side panel; a narrower one shows
    // them with the Tools button.
    const QToolButton* toolBtn = ToolButton(QStringLiteral("ToolBtn"));
    ToolDlg->setVisible(ScreenW() >= 1280 || (toolBtn != nullptr && toolBtn->isChecked()));
    PanelsChanged = true;
    ApplySetupPageStartValues();
    ApplyChartPageStartValues();
    ApplySafetyPagesStartValues();
    ApplyDataPageStartValues();
    ApplyLogPageStartValues();
    Apply3DPageStartValues();
}

void TForm1::ToolPagesSupervision() {
    DisplaySettingsSupervision();
    Link3DSupervision();
}

void TForm1::LayOutToolPages() {
    // The mini map sits under the readouts, the cursor panel and the clock; the tool pages
    // close the side panel at the bottom, ending on the way-point panel or the alarm banner.
    const int panelTop = MainPanel->y();
    const QWidget* cursor = CursPanel->isVisibleTo(MainPanel) ? CursPanel : CursPanelX;
    TimeLabel->move(TimeLabel->x(), cursor->y() + cursor->height() + 2);
    const int top = TimeLabel->y() + TimeLabel->height() + 2;
    const bool wpShown = WpPanel->isVisible();
    const bool noticeShown = Notice->isVisible();
    const int noticeLimit = Notice->y() - 2 - panelTop + (noticeShown ? 0 : Notice->height());
    int limit;
    if (ToolDlg->isVisibleTo(MainPanel)) {
        const int end = (wpShown && ScreenH() > 600) ? WpPanel->y() - panelTop : noticeLimit;
        ToolDlg->setGeometry(1, end - ToolDlg->height(), MainPanel->width() - 2, ToolDlg->height());
        limit = ToolDlg->y();
    } else {
        limit = wpShown ? WpPanel->y() - panelTop : Notice->y() - 2 - panelTop;
        if (!noticeShown && !wpShown) limit += Notice->height();
    }
    const int height = std::max(0, limit - top);
    MiniPanel->setGeometry(1, top, MainPanel->width() - 2, height);
    MiniBox->setGeometry(0, 0, MiniPanel->width(), height);
}
