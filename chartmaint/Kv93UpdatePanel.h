#pragma once
// The chart updates panel of the chart-database update window: choose a database, apply
// S-57 update files from a folder over each cell's kept copy and registered updates, and
// list the objects each applied update added, changed or deleted.
//
// The update run reads the cells in the reader program on a worker thread; its
// questions reach the GUI thread queued (S57UpdatesProgress, answered in place) and its
// end is told by Notify / S57Updates. Stop ends it at once; the destructor stops and
// joins it.
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/ResultCodes.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace chartmaint {

// One object an update file touches.
struct UpdatedObject {
    int update = 0;       // the update's number
    int instruction = 0;  // 1 added, 2 deleted, 3 changed
    std::string cell;     // cell name
    std::uint16_t objectClass = 0;
    std::string guidText;  // the object's reference as GUID text
};
// The objects an S-57 update file inserts, deletes or modifies (its feature records), in
// file order; empty when the file cannot be read.
std::vector<UpdatedObject> ReadUpdatedObjects(const std::filesystem::path& updateFile, const std::string& cell,
                                              int number);
// Update files (CELL.001 .. CELL.999) in a folder, by upper-case cell name and number.
std::vector<std::pair<std::string, std::vector<std::pair<int, std::filesystem::path>>>> FindUpdateFilesIn(
    const std::filesystem::path& folder);

class Kv93UpdatePanel : public QWidget {
    Q_OBJECT
public:
    explicit Kv93UpdatePanel(QWidget* parent = nullptr);
    ~Kv93UpdatePanel() override;

    // The databases to offer, each name followed by ";".
    void SetDatabaseList(const QString& names);
    // Chooses a listed database by name, else the first one; the choice is reported
    // through DatabaseChanged.
    void ChooseDatabase(const QString& name);
    // The database to work on: its store file (empty: none).
    void SetDatabase(const std::filesystem::path& file);
    QString CurrentDatabase() const;
    // Applies the update files of a folder to the current database (on the worker).
    // False when a run is going or there is no database.
    bool ApplyS57Updates(const std::filesystem::path& folder);
    void Stop();
    bool Running() const { return running_; }
    // The panel's words in the language in use (section Kv93Update of the language file):
    // its label, button, column heads, the last run's changes and status.
    void WordTexts();
    // The objects the last run's applied updates touched.
    const std::vector<UpdatedObject>& Objects() const { return objects_; }
    // The store's update number of the last run's cells after it (cell -> update).
    const std::vector<std::pair<std::string, int>>& Results() const { return results_; }

signals:
    void DatabaseChanged(const QString& name);
    // 0: the database changed (reload it); 1: a remark (text as QString).
    void Notify(int notification, const QVariant& data);
    // The end of an update run: -1 nothing to tell, another negative value a failure's
    // result code, 0 or more a run that changed nothing.
    void S57Updates(int result);
    // A file of the run has errors (state 2) or warnings (8): `action` comes in with the
    // proposed answer and goes out with 0 continue, 1 skip or 2 stop.
    void S57UpdatesProgress(int state, int* action, const QString& data, const QString& dataset);
    // The object with this reference (GUID text) is to be shown.
    void GoToFrame(const QString& guidText);

private:
    class Events;
    static QString Word(const char* key, const char* english);
    void Finish(HRESULT result, bool changed);
    int Ask(int state, int proposed, const std::string& data, const std::string& dataset);

    QComboBox* cmbUpdDatabase = nullptr;
    QPushButton* btnApplyS57Updates = nullptr;
    QTreeWidget* lstUpdObjects = nullptr;
    QLabel* lblUpdStatus = nullptr;
    std::filesystem::path database_;
    std::vector<UpdatedObject> objects_;
    std::vector<std::pair<std::string, int>> results_;
    QString runFolder_;  // the folder of the run going

    std::atomic<bool> running_{false};
    std::atomic<bool> cancel_{false};
    std::thread worker_;
    std::mutex lock_;
    std::condition_variable answered_;
    void* manager_ = nullptr;  // the running S57CatalogueManager, under lock_
    // The worker's results, handed over when it ends.
    std::vector<UpdatedObject> workerObjects_;
    std::vector<std::pair<std::string, int>> workerResults_;
};

}  // namespace chartmaint
