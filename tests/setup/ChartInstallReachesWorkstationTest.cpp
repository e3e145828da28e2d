// A chart database installed on the setup program's chart page, on a folder that already
// has one, is loaded by the workstation started on the folder afterwards: the setup
// program clicked as the installer clicks it, the real chart store, and the built
// programs (chartdb for the first database, the workstation) as processes.
#include <gtest/gtest.h>

#include <csignal>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include "../support/ModalScript.h"
#include "../support/OwnTemporaryFolder.h"
#include "../support/TempProgramFolder.h"
#include "../support/VisibleClick.h"
#include "../support/WidgetApplication.h"
#include "../support/WorkstationProcess.h"
#include "frame/core/SettingsFile.h"
#include "platform/libs/MessageBox.h"
#include "platform/win/IniFile.h"
#include "setup/SetupManager.h"
#include "setup/TForm1.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

constexpr int kProgramBoundMs = 180000;
// The name our chart store gives the bundled cell's folder when it is installed.
constexpr const char* kCellDatabase = "(S57 US4MD81M)";

TEST(ChartInstallReachesWorkstationTest, ASecondDatabaseInstalledOnTheChartPageIsLoaded) {
    ASSERT_TRUE(testsupport::EnsureWidgetApplication());
    testsupport::OwnTemporaryFolder tmp;
    testsupport::TempProgramFolder folder("chart-install");

    // The installer's first step: a chart database imported with chartdb.
    QProcess chartdb;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZAVIVU_HOME", QString::fromStdString(folder.Path().string()));
    chartdb.setProcessEnvironment(env);
    chartdb.start(QStringLiteral(CHARTDB_PATH), {"import", QStringLiteral(BUNDLED_CELL_PATH), "--name", "NOAA"});
    ASSERT_TRUE(chartdb.waitForFinished(kProgramBoundMs));
    ASSERT_EQ(chartdb.exitCode(), 0) << chartdb.readAllStandardError().toStdString();

    std::vector<std::string> boxes;
    const MessageBoxHandler previous = SetMessageBoxHandler([&boxes](const MessageBoxRequest& r) {
        boxes.push_back(r.caption + ": " + r.text);
        return BoxAnswer::Yes;
    });
    {
        TForm1 form(SetupManager::CreateDefault());
        form.show();
        QTabBar* tabs = form.PageControl1->tabBar();
        ASSERT_TRUE(
            testsupport::ClickVisibleAt(tabs, tabs->tabRect(form.PageControl1->indexOf(form.TabSheet3)).center()));
        ASSERT_TRUE(testsupport::ClickVisible(form.btnInstallMaps));

        // The chart folder chosen in the folder chooser.
        testsupport::ModalScript script;
        script.Then([](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr) << "no folder chooser";
            dialog->setDirectory(QStringLiteral(BUNDLED_CELL_PATH));
            QCoreApplication::processEvents();
            QPushButton* choose = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            ASSERT_NE(choose, nullptr);
            choose->click();
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the chooser stayed open";
                dialog->reject();
            }
        });
        form.DriveSelect->setCurrentIndex(0);
        emit form.DriveSelect->activated(0);
        EXPECT_TRUE(script.Done());
        ASSERT_TRUE(form.radInstall->isChecked());
        ASSERT_TRUE(testsupport::ClickVisible(form.btnDBExecute));
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), "Completed: The chart database has been successfully installed.");

        // Both databases listed and ticked.
        ASSERT_EQ(form.ListInstalledDBs->count(), 2);
        for (int i = 0; i < form.ListInstalledDBs->count(); ++i) {
            EXPECT_EQ(form.ListInstalledDBs->item(i)->checkState(), Qt::Checked)
                << form.ListInstalledDBs->item(i)->text().toStdString();
        }
        form.close();
    }
    SetMessageBoxHandler(previous);
    const platform::IniFile stored(folder.Path() / "Zavivu.ini");
    const std::vector<std::string> selected = SplitChartSetNames(stored.ReadString("MenuSetup", "chartset_names", ""));
    EXPECT_NE(std::find(selected.begin(), selected.end(), kCellDatabase), selected.end());

    // The workstation started on the folder loads both; what it stores at its end is the
    // chart set it had ticked.
    testsupport::WorkstationProcess workstation(DUVIVE3_PATH, folder.Path(), kProgramBoundMs);
    ASSERT_TRUE(workstation.StartAndWaitFor("<TForm1::iTimers1Timer3> Start-up complete"))
        << workstation.errors.toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(workstation.process.processId()), SIGTERM), 0);
    ASSERT_TRUE(workstation.process.waitForFinished(kProgramBoundMs));
    workstation.ReadErrors(0);
    EXPECT_FALSE(workstation.errors.contains("left out")) << workstation.errors.toStdString();
    EXPECT_FALSE(workstation.errors.contains("No chart selected")) << workstation.errors.toStdString();
    const platform::IniFile after(folder.Path() / "Zavivu.ini");
    const std::vector<std::string> loaded = SplitChartSetNames(after.ReadString("MenuSetup", "chartset_names", ""));
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), kCellDatabase), loaded.end()) << workstation.errors.toStdString();
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), "NOAA"), loaded.end()) << workstation.errors.toStdString();
}

}  // namespace
}  // namespace setup
