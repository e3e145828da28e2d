/*
 * Applies S-57 update files from a folder to a chart database and lists the objects they touched.
 * ApplyS57Updates starts a worker that goes cell by cell: it stages the kept cell with its old and
 * new updates in a temporary folder, imports that, and reads the store's update number before and
 * after. Questions travel through Ask to the GUI thread while the worker waits; the outcome
 * returns through a queued Finish, which joins the worker and fills the list. lock_ guards the
 * answers, manager_ and the handed-over results, while running_ and cancel_ are atomic.
 * SetDatabase must name a store before a run can start.
 */
#include "chartmaint/Kv93UpdatePanel.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "frame/core/LanguageTexts.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/Iso8211.h"
#include "platform/chartengine/S57CellFiles.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/chartengine/S57Import.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/TextCodec.h"

namespace chartmaint {

namespace fs = std::filesystem;

std::vector<UpdatedObject> ReadUpdatedObjects(const fs::path& updateFile, const std::string& cell, int number) {
    std::vector<UpdatedObject> objects;
    std::string bytes;
    if (!platform::ReadWholeFile(updateFile, bytes)) return objects;
    chartengine::iso8211::Module module;
    if (!module.Parse(bytes, nullptr)) return objects;
    for (const chartengine::iso8211::Record& record : module.Records()) {
        const auto* frid = record.Find("FRID");
        const auto* foid = record.Find("FOID");
        // Only records with both fields describe a feature; the others in the module are passed
        // over.
        if (!frid || !foid) continue;
        // An absent or non-numeric subfield counts as 0. For RUIN that means the record is dropped
        // at the end of the loop.
        auto number64 = [](const std::optional<chartengine::iso8211::Value>& v) -> std::int64_t {
            return v && v->number ? *v->number : 0;
        };
        UpdatedObject o;
        o.update = number;
        o.instruction = static_cast<int>(number64(chartengine::iso8211::Subfield(*frid, "RUIN")));
        o.cell = cell;
        o.objectClass = static_cast<std::uint16_t>(number64(chartengine::iso8211::Subfield(*frid, "OBJL")));
        const auto agency = static_cast<std::uint16_t>(number64(chartengine::iso8211::Subfield(*foid, "AGEN")));
        const auto id = static_cast<std::uint32_t>(number64(chartengine::iso8211::Subfield(*foid, "FIDN")));
        const auto sub = static_cast<std::uint16_t>(number64(chartengine::iso8211::Subfield(*foid, "FIDS")));
        // The reference is built from the cell name and the three FOID numbers; a double click on
        // the row later sends it out through GoToFrame.
        o.guidText = chartengine::GuidToString(chartengine::ObjectGuid(cell, agency, id, sub));
        // The kept range is the same 1 to 3 for which WordTexts has words.
        if (o.instruction >= 1 && o.instruction <= 3) objects.push_back(std::move(o));
    }
    return objects;
}

std::vector<std::pair<std::string, std::vector<std::pair<int, fs::path>>>> FindUpdateFilesIn(const fs::path& folder) {
    std::map<std::string, std::vector<std::pair<int, fs::path>>> byCell;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing; the result is
    // then empty.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
        const std::string ext = it->path().extension().string();
        const std::string cell = platform::ToUpperAscii(it->path().stem().string());
        // Four characters are the dot and three digits. The size test must come first, because the
        // digit test starts at begin() + 1.
        if (ext.size() != 4 || !chartengine::IsValidCellName(cell)) continue;
        if (!std::all_of(ext.begin() + 1, ext.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        // Three checked digits cannot make stoi throw. ".007" gives 7, while ".000", the base
        // cell, gives 0 and is left out.
        const int n = std::stoi(ext.substr(1));
        if (n >= 1) byCell[cell].emplace_back(n, it->path());
    }
    std::vector<std::pair<std::string, std::vector<std::pair<int, fs::path>>>> cells(byCell.begin(), byCell.end());
    // The map has ordered the cells; within a cell the pairs sort by number, then by path.
    for (auto& [cell, files] : cells) std::sort(files.begin(), files.end());
    return cells;
}

// The catalogue manager's events of an update run, on the worker.
class Kv93UpdatePanel::Events : public chartengine::ImportEvents {
public:
    explicit Events(Kv93UpdatePanel& panel) : panel_(panel) {}
    // Runs on the worker and blocks the import until the question is answered. Events of another
    // kind or without a message leave the proposed action as it is.
    void OnFileEvent(int kind, const std::string& fileName, const std::string& messages, int& action) override {
        if ((kind != chartengine::kFileErrors && kind != chartengine::kFileWarnings) || messages.empty()) return;
        action = panel_.Ask(kind, action, fileName + ":\n" + messages, fileName);
    }
    void OnDatasetImported(const std::string& cell, const std::string&, std::int32_t result) override {
        // Counts a dataset as changed when its import succeeded and the result does not carry the
        // unchanged flag. Finish decides by this whether the database is reported as changed.
        if (result >= 0 && (result & chartengine::kDatasetUnchanged) == 0) changed = true;
        (void)cell;
    }
    bool changed = false;

private:
    Kv93UpdatePanel& panel_;
};

Kv93UpdatePanel::Kv93UpdatePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("UpdatesPanelAX1"));
    // The panel takes the keyboard focus itself: no synthetic click is needed.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    auto* label = new QLabel(QStringLiteral("Database:"), this);
    label->setObjectName(QStringLiteral("lblUpdDatabase"));
    label->setTextFormat(Qt::PlainText);
    cmbUpdDatabase = new QComboBox(this);
    cmbUpdDatabase->setObjectName(QStringLiteral("cmbUpdDatabase"));
    btnApplyS57Updates = new QPushButton(QStringLiteral("Apply S-57 updates\u2026"), this);
    btnApplyS57Updates->setObjectName(QStringLiteral("btnApplyS57Updates"));
    top->addWidget(label);
    top->addWidget(cmbUpdDatabase, 1);
    top->addWidget(btnApplyS57Updates);
    layout->addLayout(top);
    lstUpdObjects = new QTreeWidget(this);
    lstUpdObjects->setObjectName(QStringLiteral("lstUpdObjects"));
    lstUpdObjects->setHeaderLabels({QStringLiteral("Update"), QStringLiteral("Change"), QStringLiteral("Class"),
                                    QStringLiteral("Cell"), QStringLiteral("Object")});
    lstUpdObjects->setRootIsDecorated(false);
    layout->addWidget(lstUpdObjects, 1);
    lblUpdStatus = new QLabel(this);
    lblUpdStatus->setObjectName(QStringLiteral("lblUpdStatus"));
    lblUpdStatus->setTextFormat(Qt::PlainText);
    layout->addWidget(lblUpdStatus);
    setFocusProxy(cmbUpdDatabase);

    // The text also becomes empty when the selection is removed; that is not reported as a choice.
    connect(cmbUpdDatabase, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (!name.isEmpty()) emit DatabaseChanged(name);
    });
    connect(btnApplyS57Updates, &QPushButton::clicked, this, [this] {
        // One button serves both ways: during a run it stops, otherwise it asks for a folder.
        if (running_) {
            Stop();
            return;
        }
        const QString folder = QFileDialog::getExistingDirectory(this, Word("7", "S-57 updates"));
        if (!folder.isEmpty()) ApplyS57Updates(folder.toStdString());
    });
    connect(lstUpdObjects, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { emit GoToFrame(item->data(0, Qt::UserRole).toString()); });
    // Comes last because it writes to the label, button, list and status line created above.
    WordTexts();
}

Kv93UpdatePanel::~Kv93UpdatePanel() {
    // Stop must precede the join. The worker may be waiting in Ask for an answer from this very
    // thread, which the join would block for good.
    Stop();
    if (worker_.joinable()) worker_.join();
}

void Kv93UpdatePanel::SetDatabaseList(const QString& names) {
    // Refilling the box selects entries by itself. The signals are blocked so that this does not
    // pass for a user's choice.
    const QSignalBlocker quiet(cmbUpdDatabase);
    cmbUpdDatabase->clear();
    for (const QString& name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) cmbUpdDatabase->addItem(name);
    // No entry stays selected, so that the next ChooseDatabase is a real change and raises
    // DatabaseChanged, even for the first entry.
    cmbUpdDatabase->setCurrentIndex(-1);
}

void Kv93UpdatePanel::ChooseDatabase(const QString& name) {
    const int at = name.isEmpty() ? -1 : cmbUpdDatabase->findText(name);
    if (cmbUpdDatabase->count() > 0) cmbUpdDatabase->setCurrentIndex(at >= 0 ? at : 0);
}

void Kv93UpdatePanel::SetDatabase(const fs::path& file) { database_ = file; }

QString Kv93UpdatePanel::CurrentDatabase() const { return cmbUpdDatabase->currentText(); }

// Called on the worker. Queues the question to the GUI thread and sleeps until it is answered or
// the run is stopped.
int Kv93UpdatePanel::Ask(int state, int proposed, const std::string& data, const std::string& dataset) {
    struct Question {
        bool done = false;
        int action = 0;
    };
    // Shared, because after a stop the worker returns at once while the queued call may still run
    // and write its answer.
    auto question = std::make_shared<Question>();
    question->action = proposed;
    QMetaObject::invokeMethod(
        this,
        [this, question, state, data, dataset] {
            // The slots get a local copy and run without lock_ held, so one that calls Stop, which
            // takes the lock, does not deadlock.
            int action = question->action;
            // A stopped run asks nothing more.
            if (!cancel_)
                emit S57UpdatesProgress(state, &action, QString::fromStdString(data), QString::fromStdString(dataset));
            {
                std::lock_guard lock(lock_);
                question->action = action;
                question->done = true;
            }
            answered_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(lock_);
    answered_.wait(lock, [&] { return question->done || cancel_; });
    // A stop outweighs an answer given at the same moment.
    return cancel_ ? chartengine::kFileStop : question->action;
}

QString Kv93UpdatePanel::Word(const char* key, const char* english) {
    return QString::fromStdString(LanguageFileText("Kv93Update", key, english));
}

void Kv93UpdatePanel::WordTexts() {
    if (auto* label = findChild<QLabel*>(QStringLiteral("lblUpdDatabase"))) label->setText(Word("1", "Database:"));
    btnApplyS57Updates->setText(running_ ? Word("3", "Stop") : Word("2", "Apply S-57 updates\u2026"));
    QStringList heads;
    for (const auto& [key, english] : {std::pair{"h1", "Update"}, std::pair{"h2", "Change"}, std::pair{"h3", "Class"},
                                       std::pair{"h4", "Cell"}, std::pair{"h5", "Object"}})
        heads << Word(key, english);
    lstUpdObjects->setHeaderLabels(heads);
    // During a run the rows still belong to the run before and keep their words; only the status
    // names the folder.
    if (running_) {
        lblUpdStatus->setText(Word("4", "Applying updates from %1").arg(runFolder_));
        return;
    }
    // The rows are those of the last run, in its order.
    const struct {
        const char* key;
        const char* english;
    } changes[4] = {{nullptr, ""}, {"c1", "added"}, {"c2", "deleted"}, {"c3", "changed"}};
    // Row i shows objects_[i], as Finish adds them in that order. Both sizes bound the loop, so a
    // mismatch cannot read past either.
    for (int i = 0; i < lstUpdObjects->topLevelItemCount() && i < static_cast<int>(objects_.size()); ++i) {
        const int instruction = objects_[static_cast<std::size_t>(i)].instruction;
        const auto& change = changes[instruction >= 1 && instruction <= 3 ? instruction : 0];
        lstUpdObjects->topLevelItem(i)->setText(1, change.key ? Word(change.key, change.english) : QString());
    }
    QString status;
    // Each cell adds its own part to one line, such as "NAME: update 4".
    for (const auto& [cell, update] : results_)
        status += Word("5", "%1: update %2").arg(QString::fromStdString(cell)).arg(update) + QStringLiteral("  ");
    lblUpdStatus->setText(status);
}

bool Kv93UpdatePanel::ApplyS57Updates(const fs::path& folder) {
    if (running_ || database_.empty()) return false;
    // Assigning to a std::thread that is still joinable ends the program, so a finished worker is
    // joined first.
    if (worker_.joinable()) worker_.join();
    // Set before the thread starts, so that Stop works from the first moment and a second call is
    // refused.
    running_ = true;
    cancel_ = false;
    runFolder_ = QString::fromStdString(folder.string());
    WordTexts();
    // The worker uses its own copy, as SetDatabase may change database_ while the run goes on.
    const fs::path database = database_;
    worker_ = std::thread([this, folder, database] {
        std::vector<UpdatedObject> objects;
        std::vector<std::pair<std::string, int>> results;
        HRESULT overall = S_OK;
        bool changed = false;
        // The kept cells lie beside the store in a folder with its base name: charts.db has them
        // in "charts".
        const fs::path kept = database.parent_path() / database.stem();
        for (const auto& [cell, files] : FindUpdateFilesIn(folder)) {
            if (cancel_) break;
            // -1 stands for a cell the store does not hold. The inner scope ends the store object
            // before the import works on the same database.
            int before = -1;
            {
                chartengine::ChartStore store;
                if (store.Open(database, false))
                    if (auto info = store.FindDataset(cell)) before = info->header.update;
            }
            std::error_code ec;
            if (before < 0 || !fs::exists(kept / (cell + ".000"), ec)) {
                // Skip is the proposed answer, and any answer but stop skips the cell, since there
                // is nothing to apply the updates to.
                int action = chartengine::kFileSkip;
                action =
                    Ask(chartengine::kFileErrors, action,
                        cell + ": the database holds no imported copy of this cell; its updates are not applied", cell);
                if (action == chartengine::kFileStop) break;
                continue;
            }
            // The kept cell, its registered updates and the new files, in one folder the
            // reader takes as the cell with its updates.
            QTemporaryDir stage;
            const fs::path staged = fs::path(stage.path().toStdString());
            fs::copy_file(kept / (cell + ".000"), staged / (cell + ".000"), ec);
            for (const auto& [n, path] :
                 chartengine::FindUpdateFiles(kept / "Updates" / "Registered" / (cell + ".000")))
                fs::copy_file(path, staged / path.filename(), fs::copy_options::overwrite_existing, ec);
            // Copied after the registered updates and with overwriting, so a new .003 replaces a
            // registered .003. The name is rebuilt from the upper-case cell name and the number: 7
            // becomes ".007".
            for (const auto& [n, path] : files) {
                char ext[8];
                std::snprintf(ext, sizeof ext, ".%03d", n);
                fs::copy_file(path, staged / (cell + ext), fs::copy_options::overwrite_existing, ec);
            }
            chartengine::S57CatalogueManager manager;
            manager.SetTargetFile(database);
            manager.SetKeepUpdatesBeforeFailure(true);
            Events events(*this);
            manager.SetEvents(&events);
            {
                // From here Stop can reach the manager. The pointer is taken back under the same
                // lock before `manager` goes out of scope.
                std::lock_guard lock(lock_);
                manager_ = &manager;
            }
            // Covers a Stop that came before manager_ was set and so found nothing to cancel. Stop
            // sets cancel_ under the lock, so either it sees the manager or this line sees the
            // flag.
            const HRESULT hr = cancel_ ? chartengine::kImportCancelled : manager.Import(staged / (cell + ".000"));
            {
                std::lock_guard lock(lock_);
                manager_ = nullptr;
            }
            // A failure ends the whole run; the results of the cells before it are still handed
            // over.
            if (FAILED(hr)) {
                overall = hr;
                break;
            }
            changed = changed || events.changed;
            int after = before;
            {
                chartengine::ChartStore store;
                if (store.Open(database, false))
                    if (auto info = store.FindDataset(cell)) after = info->header.update;
            }
            results.emplace_back(cell, after);
            // Lists only what this import moved the store past. With 2 before and 4 after, files 2
            // to 5 contribute 3 and 4.
            for (const auto& [n, path] : files)
                if (n > before && n <= after)
                    for (UpdatedObject& o : ReadUpdatedObjects(path, cell, n)) objects.push_back(std::move(o));
        }
        // Leaving the loop on a stop keeps S_OK, so the cancellation is put in here; a failure
        // code already set is kept.
        if (cancel_ && SUCCEEDED(overall)) overall = chartengine::kImportCancelled;
        {
            std::lock_guard lock(lock_);
            workerObjects_ = std::move(objects);
            workerResults_ = std::move(results);
        }
        // The worker's last act. It must be queued, because Finish joins this thread and touches
        // widgets.
        QMetaObject::invokeMethod(
            this, [this, overall, changed] { Finish(overall, changed); }, Qt::QueuedConnection);
    });
    return true;
}

void Kv93UpdatePanel::Stop() {
    {
        // Cancel is called with the lock held, so the worker cannot destroy the manager in the
        // middle of the call.
        std::lock_guard lock(lock_);
        if (!running_) return;
        cancel_ = true;
        if (manager_) static_cast<chartengine::S57CatalogueManager*>(manager_)->Cancel();
    }
    // Wakes a worker waiting in Ask, whose wait condition also looks at cancel_.
    answered_.notify_all();
}

void Kv93UpdatePanel::Finish(HRESULT result, bool changed) {
    // The worker posted this call as its last step, so the join is short.
    if (worker_.joinable()) worker_.join();
    running_ = false;
    {
        std::lock_guard lock(lock_);
        objects_ = std::move(workerObjects_);
        results_ = std::move(workerResults_);
    }
    lstUpdObjects->clear();
    for (const UpdatedObject& o : objects_) {
        // A class the dictionary does not know is shown by its number. Column 1 is left blank
        // here, as WordTexts fills it from objects_.
        const chartengine::ObjectClassInfo* c = chartengine::S57Dictionary::Instance().FindClass(o.objectClass);
        auto* item = new QTreeWidgetItem(lstUpdObjects);
        item->setText(0, QString::number(o.update));
        item->setText(2, c ? QString::fromStdString(c->acronym) : QString::number(o.objectClass));
        item->setText(3, QString::fromStdString(o.cell));
        item->setText(4, QString::fromStdString(o.guidText));
        item->setData(0, Qt::UserRole, QString::fromStdString(o.guidText));
    }
    // Needs running_ already false and the rows in place; otherwise it would show the run's folder
    // in place of the results.
    WordTexts();
    if (FAILED(result)) {
        // A cancelled run has nothing more to tell.
        emit S57Updates(result == chartengine::kImportCancelled ? -1 : static_cast<int>(result));
    } else if (changed) {
        emit Notify(0, QVariant());
        emit S57Updates(-1);
    } else {
        emit S57Updates(0);
    }
}

}  // namespace chartmaint
