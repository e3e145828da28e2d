/*
 * Runs two frameless modal windows meant to lie over an area of another window, and fetches their
 * texts from the language file. The message window is filled by Ask, placed by PlaceOver and run
 * by exec, and its buttons end it through done with their own results. The name picker reloads its
 * list from the registry whenever it is shown, and OK writes the chosen name back there before
 * closing. Both keep their controls in a panel of fixed size that resizeEvent centres, since the
 * window itself takes the size of the area.
 */
#include "chartmaint/MUDialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chartmaint/clib/Registry.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/TextPlaces.h"

// The window is top-level, so its geometry counts in screen coordinates and the area's corner is
// mapped to them first. This is done once per call: nothing here follows the area if it moves
// later.
void PlaceOver(QWidget* window, const QWidget* area) {
    window->setGeometry(QRect(area->mapToGlobal(QPoint(0, 0)), area->size()));
}

QString MUText(const char* key, const char* english, const QStringList& values) {
    // The line breaks are the text's own, never a character of a value put into it.
    std::string text = LanguageFileText("FormMU", key, english);
    std::replace(text.begin(), text.end(), '|', '\n');
    std::vector<std::string> texts;
    for (const QString& v : values) texts.push_back(v.toStdString());
    // The views point into `texts`, so they are made only when that vector is complete; another
    // push_back could move the strings and leave the views dangling.
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    return QString::fromStdString(TextWithValues(text, views));
}

// Above the windows it is laid over: they stay on top of the main window themselves.
TFormMUMessage::TFormMUMessage(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TFormMUMessage"));
    setModal(true);
    resize(500, 200);
    PanelMessage = new QWidget(this);
    PanelMessage->setObjectName(QStringLiteral("PanelMessage"));
    PanelMessage->resize(440, 130);
    auto* column = new QVBoxLayout(PanelMessage);
    LabelMessage = new QLabel(PanelMessage);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setTextFormat(Qt::PlainText);  // messages may quote names from charts
    LabelMessage->setAlignment(Qt::AlignCenter);
    LabelMessage->setWordWrap(true);
    column->addWidget(LabelMessage, 1);
    auto* row = new QHBoxLayout;
    // A button starts hidden and ends the dialog with its own result when clicked; Ask decides
    // which ones are seen.
    auto make = [this, row](const char* name, const char* caption, int result) {
        auto* b = new QPushButton(QString::fromLatin1(caption), PanelMessage);
        b->setObjectName(QString::fromLatin1(name));
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        row->addWidget(b);
        return b;
    };
    BtnYes = make("BtnYes", "Yes", kYes);
    // Both OK buttons give kOk. This one is shown together with Cancel, BtnOk1 when OK is the only
    // answer.
    BtnOk2 = make("BtnOk2", "Ok", kOk);
    BtnOk1 = make("BtnOk1", "Ok", kOk);
    BtnNo = make("BtnNo", "No", kNo);
    BtnCancel = make("BtnCancel", "Cancel", kCancel);
    column->addLayout(row);
}

void TFormMUMessage::Ask(const QString& text, int kind) {
    LabelMessage->setText(text);
    // The answers in the language in use, as the program's other questions give them.
    BtnYes->setText(QString::fromStdString(LanguageFileText("PopUps", "yes", "Yes")));
    BtnNo->setText(QString::fromStdString(LanguageFileText("PopUps", "no", "No")));
    BtnCancel->setText(QString::fromStdString(LanguageFileText("FormMU", "10", "Cancel")));
    // The same window serves one question after another, so what the last one left visible or
    // default is cleared before the kind is applied.
    for (QPushButton* b : {BtnYes, BtnOk2, BtnOk1, BtnNo, BtnCancel}) {
        b->hide();
        b->setDefault(false);
    }
    // Escape ends the dialog through QDialog's reject with 0, which is none of the four results,
    // so callers should compare with the answer they want. An unknown kind leaves Escape as the
    // way out, since it shows no button.
    switch (kind) {
        case kKindOk:
            BtnOk1->show();
            BtnOk1->setDefault(true);
            break;
        case kKindOkCancel:
            BtnOk2->show();
            BtnCancel->show();
            BtnOk2->setDefault(true);
            break;
        case kKindYesNo:
            BtnYes->show();
            BtnNo->show();
            BtnYes->setDefault(true);
            break;
        default:
            break;
    }
}

int TFormMUMessage::AskOver(const QString& text, int kind, const QWidget* area) {
    Ask(text, kind);
    // Placed before exec, which returns only once the window has been closed.
    PlaceOver(this, area);
    return exec();
}

void TFormMUMessage::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // At 500 x 200 the 440 x 130 panel lands at 250 - 220 = 30 and 100 - 65 = 35.
    PanelMessage->move(width() / 2 - PanelMessage->width() / 2, height() / 2 - PanelMessage->height() / 2);
}

namespace {
std::unique_ptr<clib::cRegistry> OpenRespondentKey(const std::filesystem::path& file) {
    auto registry = file.empty() ? std::make_unique<clib::cRegistry>(clib::HKEY_CURRENT_USER)
                                 : std::make_unique<clib::cRegistry>(clib::HKEY_CURRENT_USER, nullptr, file);
    // The calls made on this object name kListKey, which is the path beneath this root.
    registry->SetKey(TFormMUModifiedBy::kRootKey);
    return registry;
}

// Enter in the name box takes the name as shown. Left to the box, the first Enter on a
// selected name (the remembered one, or a completion) only took the completion, and a
// second Enter was needed for OK.
class EnterChoosesName : public QObject {
public:
    EnterChoosesName(QPushButton* ok, QObject* parent) : QObject(parent), ok_(ok) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ok_->click();
                // Consuming the key also keeps it from reaching the dialog, whose default button
                // would answer Enter too.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton* ok_;
};

}  // namespace

TFormMUModifiedBy::TFormMUModifiedBy(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Tool) {
    setObjectName(QStringLiteral("TFormMUModifiedBy"));
    setWindowTitle(QStringLiteral("Modified By"));
    setModal(true);
    resize(500, 200);
    PanelControls = new QWidget(this);
    PanelControls->setObjectName(QStringLiteral("PanelControls"));
    PanelControls->resize(320, 110);
    auto* column = new QVBoxLayout(PanelControls);
    auto* label = new QLabel(QStringLiteral("Modified By"), PanelControls);
    label->setObjectName(QStringLiteral("LblModifiedBy"));
    column->addWidget(label);
    m_list = new QComboBox(PanelControls);
    m_list->setObjectName(QStringLiteral("m_list"));
    m_list->setEditable(true);
    // A typed name is not added to the box by Qt; the list changes only by being read again from
    // the registry.
    m_list->setInsertPolicy(QComboBox::NoInsert);
    column->addWidget(m_list);
    auto* row = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("OK"), PanelControls);
    m_ok->setObjectName(QStringLiteral("m_ok"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), PanelControls);
    m_cancel->setObjectName(QStringLiteral("m_cancel"));
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    column->addLayout(row);
    connect(m_ok, &QPushButton::clicked, this, [this] { m_okClick(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelClick(); });
    // lineEdit() is null until the box is editable, so this has to follow setEditable. The dialog
    // owns the filter.
    m_list->lineEdit()->installEventFilter(new EnterChoosesName(m_ok, this));
    LoadRespondents();
}

QStringList TFormMUModifiedBy::StoredNames() const {
    auto registry = OpenRespondentKey(registryFile_);
    const clib::cTextArray names = registry->ValueNames(kListKey);
    QStringList out;
    for (int i = 0; i < names.Count(); ++i) out << QString::fromUtf8(names.TextAt(i));
    return out;
}

void TFormMUModifiedBy::LoadRespondents() {
    respondent_.clear();
    m_list->clear();
    const QStringList names = StoredNames();
    m_list->addItems(names);
    // Filling an empty box makes Qt select its first item, so the selection and the text are reset
    // before the remembered name is looked up.
    m_list->setCurrentIndex(-1);
    m_list->setEditText(QString());
    if (names.isEmpty()) return;
    auto registry = OpenRespondentKey(registryFile_);
    const QString last = QString::fromUtf8(registry->GetString(kListKey, nullptr, "").c_str());
    // A remembered name that is no longer in the list gives -1, which leaves nothing selected.
    if (!last.isEmpty()) m_list->setCurrentIndex(m_list->findText(last, Qt::MatchExactly));
}

// Takes the typed text, or the selected item if the text is empty. Without a name it reports that
// and leaves the dialog open with the registry untouched.
void TFormMUModifiedBy::m_okClick() {
    QString name = m_list->currentText();
    if (name.isEmpty() && m_list->currentIndex() >= 0) name = m_list->itemText(m_list->currentIndex());
    if (name.isEmpty()) {
        QMessageBox box(QMessageBox::NoIcon, QString(), QStringLiteral("Name is Mandatory Attribute"), QMessageBox::Ok,
                        this);
        box.setObjectName(QStringLiteral("RespondentMissing"));
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    respondent_ = name;
    auto registry = OpenRespondentKey(registryFile_);
    // Read before anything is deleted: with 21 names stored, names[20] goes and a new name brings
    // the count back to 21.
    const QStringList names = StoredNames();
    // The key never grows past kMaxNames: the name at position 20 gives way.
    if (names.size() >= kMaxNames) registry->DeleteValue(kListKey, names[kMaxNames - 1].toUtf8().constData());
    // Deleted and written again, so a re-chosen name moves to the end of the list.
    const QByteArray utf8 = name.toUtf8();
    registry->DeleteValue(kListKey, utf8.constData());
    registry->SetString(kListKey, utf8.constData(), "");
    // The null value name is the key's default value, from which LoadRespondents takes the name to
    // preselect.
    registry->SetString(kListKey, nullptr, utf8.constData());
    done(1);
}

void TFormMUModifiedBy::showEvent(QShowEvent* event) {
    // Cancel in the language in use, as the in-window questions and the pages beside it
    // give it.
    m_cancel->setText(QString::fromStdString(LanguageFileText("FormMU", "10", "Cancel")));
    // No member points to this label, so it is found by the object name given in the constructor;
    // the two must stay equal.
    if (auto* label = PanelControls->findChild<QLabel*>(QStringLiteral("LblModifiedBy")))
        label->setText(QString::fromStdString(LanguageFileText("FormMU", "35", "Modified By")));
    // Reloading also empties respondent_, so a caller has to fetch Respondent() before the next
    // show.
    LoadRespondents();
    QDialog::showEvent(event);
}

void TFormMUModifiedBy::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PanelControls->move(width() / 2 - PanelControls->width() / 2, height() / 2 - PanelControls->height() / 2);
}
