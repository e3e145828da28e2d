#include "languages/LanguageSwitch.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QWidget>

#include "frame/core/GlobalTables.h"
#include "languages/LanguageRows.h"
#include "languages/WidgetTexts.h"
#include "platform/win/IniFile.h"

namespace languages {
namespace {

constexpr char kBang[] = "!";

// Entries of LanguageTexts and the "AuxText" keys that fill them, in rising key order.
constexpr std::pair<const char*, int> kAuxTexts[] = {
    {"1", 20},  {"2", 21},  {"3", 22},  {"4", 23},  {"5", 24},  {"8", 27},  {"9", 28},  {"10", 29},
    {"13", 33}, {"14", 34}, {"15", 35}, {"16", 36}, {"17", 37}, {"18", 38}, {"19", 39}, {"20", 18},
    {"21", 19}, {"28", 12}, {"29", 11}, {"30", 10}, {"31", 40}, {"32", 41}, {"33", 42}, {"34", 43},
    {"35", 44}, {"37", 46}, {"38", 47}, {"39", 45}, {"40", 48}, {"41", 49}};
constexpr std::pair<const char*, int> kNotices[] = {{"3", 2}, {"4", 3}, {"6", 5}};

QString Q(const std::string& text) { return QString::fromStdString(text); }

class Switch {
public:
    Switch(const platform::IniFile& file, const LanguageWindows& windows, const SwitchState& state)
        : file_(file), windows_(windows), state_(state) {}

    void Run() {
        const auto rows = LanguageRowTable();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Apply(rows[i]);
            // A window's own hint names no control.
            if (rows[i].target == RowTarget::Hint && rows[i].control != nullptr &&
                std::string_view(rows[i].control) == "Arpa2Btn")
                InstallerArpaHints();
            const bool sectionEnds = i + 1 == rows.size() || !SameBlock(rows[i], rows[i + 1]);
            if (sectionEnds) AfterSection(rows[i].section);
        }
        Notices();
        AuxTexts();
        KeyboardHelp();
        for (auto& text : LanguageTexts) text = ConvertLineBars(std::move(text));
    }

private:
    // A block of rows ends where the section or the window changes (the track window's
    // rows that borrow keys of the mariner objects window belong to its block).
    static bool SameBlock(const LanguageRow& a, const LanguageRow& b) {
        return std::string_view(a.window) == b.window && std::string_view(a.section) == b.section;
    }

    QWidget* Window(const char* name) const {
        const auto it = windows_.find(name);
        return it == windows_.end() ? nullptr : it->second;
    }
    QObject* Control(const char* window, const char* control) const {
        QWidget* w = Window(window);
        if (w == nullptr || control == nullptr) return w;
        return FindControl(w, QString::fromLatin1(control));
    }

    QString Read(const char* section, const char* key, const QString& current, TextDefault fallback) const {
        const std::string def = fallback == TextDefault::Bang ? std::string(kBang) : current.toStdString();
        return Q(file_.ReadString(section, key, def));
    }

    void Apply(const LanguageRow& row) {
        if (row.target == RowTarget::Message) {
            auto& entry = LanguageTexts[row.index];
            entry = Read(row.section, row.key, Q(entry), row.fallback).toStdString();
            return;
        }
        QObject* target = row.target == RowTarget::Field ? Window(row.window) : Control(row.window, row.control);
        if (target == nullptr) return;
        switch (row.target) {
            case RowTarget::Caption:
                SetCaption(target, Read(row.section, row.key, Caption(target), row.fallback));
                break;
            case RowTarget::Hint:
                SetHint(target, Read(row.section, row.key, Hint(target), row.fallback));
                break;
            case RowTarget::Item: {
                const QSignalBlocker quiet(target);
                SetItemText(target, row.index, Read(row.section, row.key, ItemText(target, row.index), row.fallback));
                break;
            }
            case RowTarget::Column:
                SetColumnText(target, row.index,
                              Read(row.section, row.key, ColumnText(target, row.index), row.fallback));
                break;
            case RowTarget::Field:
                target->setProperty(row.control,
                                    Read(row.section, row.key, target->property(row.control).toString(), row.fallback));
                break;
            case RowTarget::Rebuilt:
                Rebuild(row, target);
                break;
            case RowTarget::PickRouteHint:
                SetHint(target, Read(row.section, state_.trackToRoute ? "11b" : "11", Hint(target), row.fallback));
                break;
            case RowTarget::SetupPortTitle:
                SetCaption(target, Read(row.section, row.key, {}, TextDefault::Bang) + QStringLiteral(" (own IP:") +
                                       Q(state_.ownIpText) + QStringLiteral(")"));
                break;
            case RowTarget::Message:
                break;
        }
    }

    // A list whose handler acts by entry index: cleared and refilled in a fixed order.
    void Rebuild(const LanguageRow& row, QObject* target) {
        auto* list = qobject_cast<QComboBox*>(target);
        if (list == nullptr) return;
        const QSignalBlocker quiet(list);
        const int previous = list->currentIndex();
        const std::string_view name = row.control;
        std::vector<std::string> keys;
        for (std::string_view rest = row.key; !rest.empty();) {
            const auto comma = rest.find(',');
            keys.emplace_back(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        std::vector<std::string> before;
        for (int i = 0; i < list->count(); ++i) before.push_back(list->itemText(i).toStdString());
        list->clear();
        auto add = [&](const std::string& key) { list->addItem(Q(file_.ReadString(row.section, key, kBang))); };
        if (name == "cmbSetup") {
            for (const char* key : {"2a", "2b", "2c", "2d", "2f"}) add(key);
            if (state_.radarOverlayOption) add("2g");
            list->setMaxVisibleItems(6);
            list->setCurrentIndex(0);
        } else if (name == "cmbAux") {
            for (const char* key : {"5a", "5b", "5c", "5d"}) add(key);
            // The database status export: its English name stands where the file has none.
            list->addItem(Q(file_.ReadString(row.section, "5e", "Export DB Status")));
            list->setMaxVisibleItems(6);
            if (state_.serviceMode && state_.controlKeyboardConnected) {
                add("5f");
                list->setMaxVisibleItems(7);
            }
            list->setCurrentIndex(0);
        } else if (name == "cbF1F2") {
            // The function-key list: an entry the file lacks keeps the words it had.
            for (std::size_t i = 0; i < keys.size(); ++i)
                list->addItem(Q(file_.ReadString(row.section, keys[i], i < before.size() ? before[i] : kBang)));
            list->setCurrentIndex(std::clamp(previous, 0, list->count() - 1));
        } else {
            for (const auto& key : keys) add(key);
            list->setCurrentIndex(std::clamp(previous, 0, list->count() - 1));
        }
    }

    // An installer's description of a radar input names its button in every language.
    void InstallerArpaHints() {
        const std::pair<const char*, const std::string*> inputs[] = {{"Arpa1Btn", &state_.arpa1Description},
                                                                     {"Arpa2Btn", &state_.arpa2Description}};
        for (const auto& [name, description] : inputs) {
            if (description->empty()) continue;
            if (QObject* button = Control("Form1", name)) SetHint(button, Q(description->substr(0, 20)));
        }
    }

    void AfterSection(std::string_view section) {
        if (section == "MenuLog") {
            if (auto* hours = qobject_cast<QComboBox*>(Control("Form1", "cbLogHr"))) {
                const QSignalBlocker quiet(hours);
                hours->clear();
                for (int h = 0; h < 24; ++h) hours->addItem(QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')));
                hours->setCurrentIndex(0);
            }
        } else if (section == "Menu2D3D") {
            const std::pair<const char*, int> lists[] = {{"cmb3Ddata", state_.stored3DData},
                                                         {"cmb3DPal", state_.stored3DPalette},
                                                         {"cmb3DCont", state_.stored3DContour}};
            for (const auto& [name, index] : lists) {
                auto* list = qobject_cast<QComboBox*>(Control("Form1", name));
                if (list == nullptr) continue;
                const QSignalBlocker quiet(list);
                list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
            }
        }
    }

    void Notices() {
        for (const auto& [key, entry] : kNotices) LanguageTexts[entry] = file_.ReadString("Notice", key, kBang);
    }

    void AuxTexts() {
        for (const auto& [key, entry] : kAuxTexts) {
            LanguageTexts[entry] = file_.ReadString("AuxText", key, kBang);
            if (entry == 10)
                if (QObject* tide = Control("Form1", "btn3DTide")) SetCaption(tide, Q(LanguageTexts[10]));
        }
    }

    // The keyboard help: keys 2 to 14, a line per function-key tool button, an empty line,
    // keys 15 to 30; 40 lines whatever the file holds.
    void KeyboardHelp() {
        if (QObject* box = Control("Form1", "gbF1"))
            SetCaption(box, Q(file_.ReadString("F1Text", "1", Caption(box).toStdString())));
        auto* list = qobject_cast<QListWidget*>(Control("Form1", "F1Text"));
        if (list == nullptr) return;
        const QSignalBlocker quiet(list);
        list->clear();
        for (int n = 2; n <= 30; ++n) {
            list->addItem(Q(file_.ReadString("F1Text", std::to_string(n), kBang)));
            if (n != 14) continue;
            for (int b = 0; b < 10; ++b) {
                QObject* button = Control("Form1", kHelpButtons[b]);
                list->addItem(QString::number((b + 1) % 10) + QStringLiteral("   ") +
                              (button ? Hint(button) : QString()));
            }
            list->addItem(QString());
        }
        if (auto* panel = qobject_cast<QWidget*>(Control("Form1", "F1Panel"))) panel->resize(panel->width(), 665);
    }

    const platform::IniFile& file_;
    const LanguageWindows& windows_;
    const SwitchState& state_;
};

bool EndsWithLng(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".lng";
}

}  // namespace

std::filesystem::path LanguageFilePath(const std::filesystem::path& folder, const std::string& entry) {
    if (entry.empty()) return {};
    return folder / (entry + ".lng");
}

std::vector<std::string> ListLanguageFiles(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = item.path().filename().string();
        if (item.is_regular_file(ec) && EndsWithLng(name) && name.size() > 4)
            names.push_back(name.substr(0, name.size() - 4));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void ApplyLanguageFile(const platform::IniFile& file, const LanguageWindows& windows, const SwitchState& state) {
    Switch(file, windows, state).Run();
}

std::vector<std::string> MissingTargets(const LanguageWindows& windows) {
    std::vector<std::string> missing;
    for (const LanguageRow& row : LanguageRowTable()) {
        if (row.target == RowTarget::Message) continue;
        const auto it = windows.find(row.window);
        QWidget* window = it == windows.end() ? nullptr : it->second;
        QObject* target = window == nullptr || row.control == nullptr || row.target == RowTarget::Field
                              ? window
                              : FindControl(window, QString::fromLatin1(row.control));
        bool found = target != nullptr;
        if (found && row.target == RowTarget::Item) found = ItemCount(target) > row.index;
        if (found && row.target == RowTarget::Column) found = HasColumns(target);
        if (found && row.target == RowTarget::Caption) found = HasCaption(target);
        if (found && row.target == RowTarget::Rebuilt) found = qobject_cast<QComboBox*>(target) != nullptr;
        if (found && row.target == RowTarget::Field) found = target->metaObject()->indexOfProperty(row.control) >= 0;
        if (!found)
            missing.push_back(std::string(row.window) + (row.control ? std::string(".") + row.control : "") + " (" +
                              row.section + " " + row.key + ")");
    }
    for (const char* name : {"btn3DTide", "gbF1", "F1Text", "F1Panel", "cbLogHr"})
        if (FindControl(windows.count("Form1") ? windows.at("Form1") : nullptr, QString::fromLatin1(name)) == nullptr)
            missing.push_back(std::string("Form1.") + name);
    return missing;
}

int AuxTextEntry(int key) {
    const std::string name = std::to_string(key);
    for (const auto& [k, entry] : kAuxTexts)
        if (name == k) return entry;
    return -1;
}

const std::string& AuxText(int key) {
    static const std::string none;
    const int entry = AuxTextEntry(key);
    return entry >= 0 ? LanguageTexts[entry] : none;
}

std::string ConvertLineBars(std::string text) {
    for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 3))
        text.replace(at, 1, "\r\n ");
    return text;
}

}  // namespace languages
