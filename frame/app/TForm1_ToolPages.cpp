// The tool pages ToolDlg: the page control in the side panel and what the pages share
// (start values, the supervision's count-downs, the layout under the mini map). Each
// page's controls and handlers live in its own file.
#include <QTabBar>
#include <QTabWidget>

#include "frame/app/TForm1.h"

void TForm1::BuildToolPages() {
    ToolDlg = new QTabWidget(MainPanel);
    ToolDlg->setObjectName(QStringLiteral("ToolDlg"));
    ToolDlg->setUsesScrollButtons(false);
    ToolDlg->setDocumentMode(true);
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

void TForm1::LayOutToolPages() {}
