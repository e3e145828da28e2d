/*
 * Settles where an S-57 import reads from and writes to, puts messages and questions to the
 * navigator, and removes a dataset together with its files. ChooseTarget and ChooseNewDatabase set
 * the target's name and its flags together; Run and Finish later use those flags to decide whether
 * the database goes off-line, is added to the library or is deleted after a failure. FindCatalogue
 * supplies the source folder that Run copies. RemoveDataset asks through Confirm, changes the
 * store, and clears the kept files only once the store has let the dataset go.
 */
#include "chartmaint/S57Importer.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <cctype>

#include "chartmaint/ChartCatalog.h"
#include "chartmaint/MUDialogs.h"
#include "chartmaint/ManualUpdateManager.h"
#include "frame/core/LanguageTexts.h"
#include "platform/chartengine/ChartStore.h"

namespace chartmaint {

namespace fs = std::filesystem;

// A name without a path comes back as an empty path, which callers test before they open or delete
// anything.
std::filesystem::path IChartLibraryHost::DatabaseFile(const std::string& name) const {
    return chartengine::DatabasePath(name).value_or(fs::path());
}

namespace {

// The cast to unsigned char matters: std::toupper is undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// ".000" is excluded because it marks the base cell, which KeptDatasetFiles looks for in the
// database folder itself.
bool IsUpdateExtension(const std::string& extension) {
    // ".001" .. ".999"
    return extension.size() == 4 && extension[0] == '.' && std::isdigit(static_cast<unsigned char>(extension[1])) &&
           std::isdigit(static_cast<unsigned char>(extension[2])) &&
           std::isdigit(static_cast<unsigned char>(extension[3])) && extension != ".000";
}

}  // namespace

// Only the file names are put in capitals, so a code containing small letters would match nothing.
std::vector<fs::path> KeptDatasetFiles(const fs::path& chartsFolder, const std::string& database,
                                       const std::string& code) {
    std::vector<fs::path> files;
    // Names are checked before any path is made from them.
    if (!chartengine::IsValidDatabaseName(database) || !chartengine::IsValidCellName(code)) return files;
    const fs::path folder = chartsFolder / database;
    std::error_code ec;
    // Given an error_code, the iterator for a missing folder is simply empty, so a database
    // without kept files yields an empty list.
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string name = Upper(e.path().filename().string());
        if (name == code + ".000" || name == code + ".LLL") files.push_back(e.path());
    }
    for (const fs::directory_entry& e : fs::directory_iterator(folder / "Updates" / "Registered", ec)) {
        if (!e.is_regular_file(ec)) continue;
        // The stem must equal the whole code, so a file of a dataset whose code merely begins the
        // same way is not taken.
        if (Upper(e.path().stem().string()) == code && IsUpdateExtension(e.path().extension().string()))
            files.push_back(e.path());
    }
    return files;
}

bool IsValidNewDatabaseName(const std::string& typed) {
    if (typed.empty() || typed.size() > 32) return false;
    // No dot, slash or parenthesis passes, so the typed text can neither add a path part nor close
    // the "(S57 ...)" bracket early.
    return std::all_of(typed.begin(), typed.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == ' ' || c == '-' || c == '_';
    });
}

std::string S57Importer::TargetLabel() const {
    std::string text = targetLabelNew_ ? LanguageFileText("FormCC", "20", "... to the NEW Database %1")
                                       : LanguageFileText("FormCC", "19", "... to the Database %1");
    // The placeholder is replaced only if the language text has one; a text without "%1" is shown
    // as it is, without the name.
    const std::size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, targetName_);
    return text;
}

void S57Importer::ChooseTarget(bool noS57Database, const std::string& chosenDatabase) {
    if (noS57Database) {
        targetLabelNew_ = true;
        targetName_ = "(S57)";
        targetIsNew_ = true;
        targetIsListed_ = false;
    } else if (IsS57DatabaseName(chosenDatabase)) {
        targetLabelNew_ = false;
        targetName_ = chosenDatabase;
        targetIsNew_ = false;
        targetIsListed_ = true;
    } else {
        // "(S57)" is neither new nor listed here: Run does not take it off-line, Finish does not
        // delete its file after a failure, and a successful import adds it to the library.
        targetLabelNew_ = false;
        targetName_ = "(S57)";
        targetIsNew_ = false;
        targetIsListed_ = false;
    }
}

bool S57Importer::ChooseNewDatabase(const std::string& typed, const std::vector<std::string>& listedNames) {
    // Checked before it becomes part of a database name, and so of a path.
    if (!IsValidNewDatabaseName(typed)) return false;
    // "Baltic 2" becomes "(S57 BALTIC 2)".
    const std::string name = "(S57 " + Upper(typed) + ")";
    std::error_code ec;
    const fs::path file = host_.DatabaseFile(name);
    const bool installed = !file.empty() && fs::exists(file, ec);
    targetName_ = name;
    // A name whose file already exists is treated as an existing database. With targetIsNew_
    // false, a failed import into it does not make Finish delete the file.
    if (installed) {
        targetLabelNew_ = false;
        targetIsNew_ = false;
        targetIsListed_ = std::find(listedNames.begin(), listedNames.end(), name) != listedNames.end();
    } else {
        targetLabelNew_ = true;
        targetIsNew_ = true;
        targetIsListed_ = false;
    }
    return true;
}

bool S57Importer::FindCatalogue(fs::path& folder) {
    std::error_code ec;
    // The folder itself is tried before ENC_ROOT, and CATALOG.030 before CATALOG.031. The caller's
    // folder changes only on a hit: "D:/" with the catalogue in ENC_ROOT comes back as
    // "D:/ENC_ROOT".
    for (const char* sub : {"", "ENC_ROOT"})
        for (const char* name : {"CATALOG.030", "CATALOG.031"}) {
            const fs::path dir = *sub ? folder / sub : folder;
            if (!fs::is_regular_file(dir / name, ec)) continue;
            folder = dir;
            sourceFolder_ = dir;
            return true;
        }
    return false;
}

void S57Importer::SetMessageWindow(TFormMUMessage* window, QWidget* pages) {
    messageWindow_ = window;
    pages_ = pages;
}

int S57Importer::Ask(const std::string& text, int kind) {
    const QString shown = QString::fromStdString(text);
    if (messageWindow_ && pages_ && pages_->isVisible()) return messageWindow_->AskOver(shown, kind, pages_);
    const bool question = kind == TFormMUMessage::kKindYesNo;
    // Widgets need a QApplication. Without one a question counts as No, so nothing is removed
    // unasked.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return question ? TFormMUMessage::kNo : TFormMUMessage::kOk;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("S57 Importer"), shown,
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    pages_ ? pages_->window() : nullptr);
    box.setObjectName(QStringLiteral("S57ImporterMessage"));
    box.setTextFormat(Qt::PlainText);  // texts may quote chart and folder names
    const int answer = box.exec();
    if (!question) return TFormMUMessage::kOk;
    // Closing the box without choosing a button counts as No as well.
    return answer == QMessageBox::Yes ? TFormMUMessage::kYes : TFormMUMessage::kNo;
}

void S57Importer::ShowMessage(const std::string& text) { Ask(text, TFormMUMessage::kKindOk); }

bool S57Importer::Confirm(const std::string& text) {
    return Ask(text, TFormMUMessage::kKindYesNo) == TFormMUMessage::kYes;
}

RemovalResult S57Importer::RemoveDataset(const std::string& database, const std::string& code) {
    // Both this importer's run and one the host knows of block a removal, before the navigator is
    // asked anything.
    if (importing_ || host_.ImportRunning()) return RemovalResult::Refused;
    if (!IsS57DatabaseName(database) || !chartengine::IsValidDatabaseName(database) ||
        !chartengine::IsValidCellName(code))
        return RemovalResult::Refused;
    if (!Confirm("WARNING: This will remove the dataset " + code +
                 " and all associated updates! Do you want to do this?"))
        return RemovalResult::Declined;
    const fs::path file = host_.DatabaseFile(database);
    chartengine::ChartStore store;
    // Stays false for an empty path, a store that does not open and a refused removal alike; all
    // three end in the same message.
    bool removed = false;
    if (!file.empty() && store.Open(file, false)) {
        // The database is off-line just while the store changes it, and comes back on-line whether
        // or not the removal worked.
        host_.SetDatabaseOffline(database, true);
        removed = store.RemoveDataset(code);
        store.Close();
        host_.SetDatabaseOffline(database, false);
    }
    if (!removed) {
        ShowMessage("An error occurred while trying to remove the dataset.");
        return RemovalResult::Failed;
    }
    // The dataset's manual updates left with it in the store's transaction; the manual
    // update manager, when there is one, rejects them too so that what it holds and
    // shows follows (rejected first, a failed removal would have cost the updates of a
    // dataset still there). Its result changes nothing.
    if (manupdate::ManualUpdateManager* updates = manupdate::g_ManualUpdateManager) {
        updates->RejectAllUpdates(database, manupdate::DatasetReference(code));
        updates->RefreshHistory();
    }
    // The store no longer has the dataset: its kept files go now, one by one, each
    // failure ignored (a later import writes them again).
    std::error_code ec;
    for (const fs::path& kept : KeptDatasetFiles(host_.ChartsFolder(), database, code)) fs::remove(kept, ec);
    // Reloaded only after the store and the kept files have both been dealt with, and before the
    // navigator is told of the success.
    host_.ReloadDatabase(database);
    ShowMessage("The dataset " + code + " was successfully removed.");
    return RemovalResult::Removed;
}

}  // namespace chartmaint
