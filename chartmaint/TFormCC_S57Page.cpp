// The chart library's S-57 page: the source folder tree, the target, Start/Stop, the
// progress memo with its log views, and the error report and new-name windows laid over
// the right-hand pages. The import itself runs on the importer's worker.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextStream>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <functional>

#include "chartmaint/MUDialogs.h"
#include "chartmaint/TFormCC.h"
#include "chartmaint/TFormCCErrorReport.h"
#include "chartmaint/TFormCCNewDBName.h"

using namespace chartmaint;

namespace {

// A folder of the tree, with a placeholder child until it is opened.
QTreeWidgetItem* NewFolderItem(const QString& text, const QString& path) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setData(0, Qt::UserRole, path);
    item->addChild(new QTreeWidgetItem());
    return item;
}

bool HasPlaceholder(const QTreeWidgetItem* item) {
    return item->childCount() == 1 && item->child(0)->data(0, Qt::UserRole).isNull();
}

// Brings an opened folder's subfolders in line with the disc: folders made since it was
// read come in at their place, removed ones go, the others keep their state.
void SyncFolderItem(QTreeWidgetItem* item) {
    if (HasPlaceholder(item)) return;
    const QDir dir(item->data(0, Qt::UserRole).toString());
    const QFileInfoList folders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    for (const QFileInfo& folder : folders) paths << folder.absoluteFilePath();
    for (int i = item->childCount() - 1; i >= 0; --i) {
        if (!paths.contains(item->child(i)->data(0, Qt::UserRole).toString())) delete item->takeChild(i);
    }
    // Both lists are in the same order, so what is not at its place is new.
    for (int i = 0; i < folders.size(); ++i) {
        if (i < item->childCount() && item->child(i)->data(0, Qt::UserRole).toString() == paths[i]) continue;
        item->insertChild(i, NewFolderItem(folders[i].fileName(), paths[i]));
    }
}

void FillFolderItem(QTreeWidgetItem* item) {
    if (HasPlaceholder(item)) delete item->takeChild(0);
    SyncFolderItem(item);
}

// The folder and every opened folder below it read again, parents first (a parent's
// read may remove a child).
void SyncFolderBranch(QTreeWidgetItem* item) {
    SyncFolderItem(item);
    for (int i = 0; i < item->childCount(); ++i) SyncFolderBranch(item->child(i));
}

QTreeWidgetItem* FolderItemOf(QTreeWidget* tree, const QString& path) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == path) return *it;
    }
    return nullptr;
}

// Runs `change` on the tree's folders without moving the rows the officer looks at: the
// row under the pointer (else the top row) stays where it was seen, so that a folder
// made or removed above it elsewhere never slides another row under a click.
void KeepRowsInPlace(QTreeWidget* tree, const std::function<void()>& change) {
    QWidget* viewport = tree->viewport();
    const QPoint pointer = QCursor::pos();
    QTreeWidgetItem* anchor = nullptr;
    if (tree->isVisible() && QApplication::widgetAt(pointer) == viewport)
        anchor = tree->itemAt(viewport->mapFromGlobal(pointer));
    if (anchor == nullptr) anchor = tree->itemAt(QPoint(0, 0));
    const QString anchorPath = anchor != nullptr ? anchor->data(0, Qt::UserRole).toString() : QString();
    const int seenAt = anchor != nullptr ? tree->visualItemRect(anchor).top() : 0;
    change();
    if (anchorPath.isEmpty()) return;
    // The anchor may itself be gone with the change.
    QTreeWidgetItem* kept = FolderItemOf(tree, anchorPath);
    if (kept == nullptr) return;
    const int moved = tree->visualItemRect(kept).top() - seenAt;
    if (moved != 0) tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->value() + moved);
}

}  // namespace

void TFormCC::SetHost(IChartLibraryHost* host) {
    if (host == host_) return;
    // The importer works for one host: a running import ends before it changes.
    StopImport();
    importer_.reset();
    host_ = host;
    if (!host_) return;
    importer_ = std::make_unique<S57Importer>(*host_);
    importer_->SetMessageWindow(messageWindow_, PagesCCRight);
    S57Importer::Hooks hooks;
    hooks.progressLine = [this](const std::string& line) {
        MemoCCS57Progress->appendPlainText(QString::fromStdString(line));
    };
    hooks.errorReport = [this](const std::string& messages, bool continueAndSkip) {
        return AskErrorReport(messages, continueAndSkip);
    };
    hooks.finished = [this](bool ok) { OnImportFinished(ok); };
    importer_->SetHooks(std::move(hooks));
}

void TFormCC::SetMessageWindow(TFormMUMessage* window) {
    messageWindow_ = window;
    if (importer_) importer_->SetMessageWindow(window, PagesCCRight);
}

void TFormCC::BuildS57Page() {
    auto* layout = new QHBoxLayout(TabCCS57);
    auto* left = new QVBoxLayout();
    auto* from = new QLabel(QStringLiteral("Import S57 Data From..."), TabCCS57);
    from->setObjectName(QStringLiteral("LblCCS57From"));
    from->setTextFormat(Qt::PlainText);
    left->addWidget(from);
    // The folder tree: each folder's subfolders are read when it is opened.
    DirAx1 = new QTreeWidget(TabCCS57);
    DirAx1->setObjectName(QStringLiteral("DirAx1"));
    DirAx1->setHeaderHidden(true);
    // Whole-pixel scrolling lets a folder change elsewhere leave the seen rows exactly in place.
    DirAx1->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    left->addWidget(DirAx1, 1);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    LabelCCS57ToDatabase = new QLabel(TabCCS57);
    LabelCCS57ToDatabase->setObjectName(QStringLiteral("LabelCCS57ToDatabase"));
    // Database names are typed by the navigator: never rich text.
    LabelCCS57ToDatabase->setTextFormat(Qt::PlainText);
    right->addWidget(LabelCCS57ToDatabase);
    auto* buttons = new QHBoxLayout();
    BtnCCS57Execute = new QPushButton(QStringLiteral("Start"), TabCCS57);
    BtnCCS57Execute->setObjectName(QStringLiteral("BtnCCS57Execute"));
    BtnCCS57Execute->setEnabled(false);
    BtnCCS57NewDatabase = new QPushButton(QStringLiteral("Create new Database"), TabCCS57);
    BtnCCS57NewDatabase->setObjectName(QStringLiteral("BtnCCS57NewDatabase"));
    BtnCCS57Close = new QPushButton(QStringLiteral("Close"), TabCCS57);
    BtnCCS57Close->setObjectName(QStringLiteral("BtnCCS57Close"));
    buttons->addWidget(BtnCCS57Execute);
    buttons->addWidget(BtnCCS57NewDatabase);
    buttons->addWidget(BtnCCS57Close);
    right->addLayout(buttons);
    auto* progressRow = new QHBoxLayout();
    LblCCS57Progress = new QLabel(QStringLiteral("Progress messages:"), TabCCS57);
    LblCCS57Progress->setObjectName(QStringLiteral("LblCCS57Progress"));
    LblCCS57Progress->setTextFormat(Qt::PlainText);
    CheckCCS57ErrorReport = new QCheckBox(QStringLiteral("Disable error report"), TabCCS57);
    CheckCCS57ErrorReport->setObjectName(QStringLiteral("CheckCCS57ErrorReport"));
    progressRow->addWidget(LblCCS57Progress, 1);
    progressRow->addWidget(CheckCCS57ErrorReport);
    right->addLayout(progressRow);
    MemoCCS57Progress = new QPlainTextEdit(TabCCS57);
    MemoCCS57Progress->setObjectName(QStringLiteral("MemoCCS57Progress"));
    MemoCCS57Progress->setReadOnly(true);
    MemoCCS57Progress->setContextMenuPolicy(Qt::CustomContextMenu);
    right->addWidget(MemoCCS57Progress, 1);
    layout->addLayout(right, 2);

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupCCS57Logs"));
    const char* texts[3] = {"Show S57 Import Log", "Show S57 Verifier Log", "Show S57 Compiler Log"};
    const char* names[3] = {"ShowImportLog", "ShowVerifierLog", "ShowCompilerLog"};
    for (int i = 0; i < 3; ++i) {
        QAction* action = menu->addAction(QString::fromLatin1(texts[i]));
        action->setObjectName(QString::fromLatin1(names[i]));
        connect(action, &QAction::triggered, this, [this, i] { ShowLog(i); });
    }
    connect(MemoCCS57Progress, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(MemoCCS57Progress->mapToGlobal(at)); });

    errorReport_ = new TFormCCErrorReport(this);
    newDbName_ = new TFormCCNewDBName(this);

    // A folder made or removed while the tree is shown (an exchange set copied from a
    // stick) shows at once in every opened folder.
    auto* folderWatch = new QFileSystemWatcher(this);
    connect(DirAx1, &QTreeWidget::itemExpanded, this, [folderWatch](QTreeWidgetItem* item) {
        FillFolderItem(item);
        const QString path = item->data(0, Qt::UserRole).toString();
        if (!path.isEmpty() && !folderWatch->directories().contains(path)) folderWatch->addPath(path);
    });
    connect(folderWatch, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        QTreeWidgetItem* item = FolderItemOf(DirAx1, path);
        if (item != nullptr) KeepRowsInPlace(DirAx1, [item] { SyncFolderItem(item); });
    });
    connect(DirAx1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current) SetImportSourceFolder(current->data(0, Qt::UserRole).toString());
    });
    connect(BtnCCS57Execute, &QPushButton::clicked, this, [this] { BtnCCS57ExecuteClick(); });
    connect(BtnCCS57NewDatabase, &QPushButton::clicked, this, [this] { BtnCCS57NewDatabaseClick(); });
    connect(BtnCCS57Close, &QPushButton::clicked, this, [this] {
        if (ImportRunning()) return;
        SetPageMode(0);
        StartLoading();
    });
    connect(CheckCCS57ErrorReport, &QCheckBox::toggled, this, [this](bool on) {
        if (importer_) importer_->SetErrorReportDisabled(on);
    });
}

void TFormCC::BtnCCImportS57Click() {
    if (!importer_) return;
    importer_->ChooseTarget(importNeedsNewDatabase_, CurrentDatabase().toStdString());
    LabelCCS57ToDatabase->setText(QString::fromStdString(importer_->TargetLabel()));
    SetPageMode(1);
    LblCCS57Progress->setText(Word("14", "Progress Messages:"));
    MemoCCS57Progress->clear();
    // The folder tree is read only once the page is used; it opens at the home folder.
    if (DirAx1->topLevelItemCount() == 0) {
        QTreeWidgetItem* item = NewFolderItem(QDir::rootPath(), QDir::rootPath());
        DirAx1->addTopLevelItem(item);
        const QStringList parts = QDir::homePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            item->setExpanded(true);
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < item->childCount() && !next; ++i)
                if (item->child(i)->text(0) == part) next = item->child(i);
            if (!next) break;
            item = next;
        }
        DirAx1->setCurrentItem(item);
        DirAx1->scrollToItem(item);
    } else {
        for (int i = 0; i < DirAx1->topLevelItemCount(); ++i) SyncFolderBranch(DirAx1->topLevelItem(i));
    }
    BtnCCS57Execute->setEnabled(!importSourceFolder_.isEmpty() && !ImportRunning());
    emit ImportRequested();
}

void TFormCC::SetImportSourceFolder(const QString& folder) {
    if (!importer_ || ImportRunning()) return;
    std::filesystem::path path = folder.toStdString();
    const bool found = !folder.isEmpty() && importer_->FindCatalogue(path);
    importSourceFolder_ = found ? QString::fromStdString(path.string()) : QString();
    BtnCCS57Execute->setEnabled(found);
}

void TFormCC::BtnCCS57ExecuteClick() {
    if (!importer_) return;
    if (ImportRunning()) {
        importer_->Cancel();
        return;
    }
    BtnCCS57Execute->setEnabled(false);
    BtnCCS57Execute->setText(Word("11", "Stop"));
    BtnCCS57NewDatabase->setEnabled(false);
    BtnCCS57Close->setEnabled(false);
    LblCCS57Progress->setText(Word("14", "Progress Messages:"));
    MemoCCS57Progress->clear();
    importer_->SetErrorReportDisabled(CheckCCS57ErrorReport->isChecked());
    if (!importer_->Run()) {
        // Start is offered again once a folder with a catalogue is picked.
        BtnCCS57Execute->setText(Word("10", "Start"));
        BtnCCS57Close->setEnabled(true);
        return;
    }
    BtnCCS57Execute->setEnabled(true);
}

void TFormCC::OnImportFinished(bool ok) {
    BtnCCS57NewDatabase->setEnabled(true);
    BtnCCS57Close->setEnabled(true);
    BtnCCS57Execute->setText(Word("10", "Start"));
    BtnCCS57Execute->setEnabled(!importSourceFolder_.isEmpty());
    LabelCCS57ToDatabase->setText(QString::fromStdString(importer_->TargetLabel()));
    // The combo lists the database now and chooses it, so that Close shows its datasets.
    FillDatabaseList();
    emit ImportFinished(ok);
}

void TFormCC::BtnCCS57NewDatabaseClick() {
    if (!importer_ || !host_ || !host_->Ready() || ImportRunning()) return;
    PlaceOverPages(newDbName_);
    if (newDbName_->exec() != 1) return;
    std::vector<std::string> listed;
    for (int i = 0; i < ComboCCDatabase->count(); ++i) listed.push_back(ComboCCDatabase->itemText(i).toStdString());
    if (!importer_->ChooseNewDatabase(newDbName_->Name().toStdString(), listed)) {
        importer_->ShowMessage("A database name may hold letters, digits, blanks, '-' and '_' (up to 32).");
        return;
    }
    LabelCCS57ToDatabase->setText(QString::fromStdString(importer_->TargetLabel()));
}

void TFormCC::ShowLog(int which) {
    if (ImportRunning()) return;
    struct LogView {
        std::filesystem::path file;
        const char* title;
        const char* empty;
    };
    const LogView views[3] = {
        {S57Importer::ImportLogFile(), "S57 Import Log", "<No data in import log>"},
        {S57Importer::VerifierLogFile(), "S57 Verifier Log", "<No data in verifier log>"},
        {S57Importer::CompilerLogFile(), "KV93v3 Compiler Log", "<No data in compiler log>"},
    };
    if (which < 0 || which > 2) return;
    const LogView& view = views[which];
    LblCCS57Progress->setText(QString::fromLatin1(view.title));
    QFile file(QString::fromStdString(view.file.string()));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        MemoCCS57Progress->setPlainText(QTextStream(&file).readAll());
    else
        MemoCCS57Progress->setPlainText(QString::fromLatin1(view.empty));
}

void TFormCC::StopImport() {
    if (!importer_) return;
    importer_->Cancel();
    importer_->Join();
}

int TFormCC::AskErrorReport(const std::string& messages, bool continueAndSkip) {
    if (!errorReport_) return 1;
    errorReport_->SetMessages(QString::fromStdString(messages), continueAndSkip);
    PlaceOverPages(errorReport_);
    return errorReport_->exec();
}

void TFormCC::PlaceOverPages(QWidget* dialog) { PlaceOver(dialog, PagesCCRight); }
