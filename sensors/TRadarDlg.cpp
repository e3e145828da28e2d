/*
 * Lets the user correct the heading and range of the radar overlay, choose a radar and its
 * address, and switch to a simulator. The handlers of the controls write to SettingsRecord and
 * pass the corrections and the simulator mode on to g_RadarManager when there is one.
 * LoadFromSettings goes the other way: it puts the stored values, held within the controls'
 * ranges, into the window and runs the same handlers. ShowStatistics fills the two labels at the
 * bottom.
 */
#include "sensors/TRadarDlg.h"

#include <algorithm>
#include <cstring>

#include <QSignalBlocker>

#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/RadarManager3.h"

// The number is appended as it is, so the prefix must bring its own separator.
std::string RadarAddressOf(const std::string& prefix, int number) { return prefix + std::to_string(number); }

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    return label;
}

QSlider* MakeTrackBar(QWidget* parent, const char* name, int minimum, int maximum, int tick, QRect geometry) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(minimum, maximum);
    bar->setPageStep(1);
    bar->setSingleStep(1);
    bar->setTickInterval(tick);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setValue(0);
    bar->setGeometry(geometry);
    return bar;
}

// The length is bounded by the field, so a setting that fills it without a terminator is not read
// past its end.
std::string StoredRadarAddress() {
    return std::string(SettingsRecord.radarAddress,
                       strnlen(SettingsRecord.radarAddress, sizeof SettingsRecord.radarAddress));
}

}  // namespace

TRadarDlg::TRadarDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TRadarDlg"));
    setWindowTitle(QStringLiteral("Radar overlay correction"));
    setFixedSize(300, 150);

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Heading"), QRect(8, 8, 60, 20));
    tbHead = MakeTrackBar(this, "tbHead", -100, 100, 10, QRect(70, 4, 150, 28));
    txHead = MakeLabel(this, "txHead", QStringLiteral(" 0.0 °"), QRect(226, 8, 70, 20));
    Label2 = MakeLabel(this, "Label2", QStringLiteral("Range"), QRect(8, 40, 60, 20));
    tbRange = MakeTrackBar(this, "tbRange", -200, 200, 20, QRect(70, 36, 150, 28));
    txRange = MakeLabel(this, "txRange", QStringLiteral(" 0 m."), QRect(226, 40, 70, 20));
    Label3 = MakeLabel(this, "Label3", QStringLiteral("Radar"), QRect(8, 74, 60, 20));
    csSelect = new QSpinBox(this);
    csSelect->setObjectName(QStringLiteral("csSelect"));
    csSelect->setRange(1, 8);
    csSelect->setValue(1);
    csSelect->setGeometry(70, 70, 50, 24);
    edIP = new QLineEdit(QStringLiteral("255.255.255.255"), this);
    edIP->setObjectName(QStringLiteral("edIP"));
    // This limit counts characters, while the setting counts bytes; edIPChange cuts again because
    // one character may take several bytes in UTF-8.
    edIP->setMaxLength(static_cast<int>(sizeof SettingsRecord.radarAddress) - 1);
    edIP->setGeometry(126, 70, 120, 24);
    ckSim = new QCheckBox(QStringLiteral("simulator"), this);
    ckSim->setObjectName(QStringLiteral("ckSim"));
    ckSim->setGeometry(70, 100, 100, 22);
    txTime = MakeLabel(this, "txTime", QStringLiteral("--- ms."), QRect(8, 126, 80, 20));
    txTime->hide();
    txSkip = MakeLabel(this, "txSkip", QStringLiteral("skip: --"), QRect(96, 126, 80, 20));
    txSkip->hide();

    // Connected after the controls have their first values, so that building the window does not
    // write those over the settings.
    connect(tbHead, &QSlider::valueChanged, this, [this] { tbHeadChange(); });
    connect(tbRange, &QSlider::valueChanged, this, [this] { tbRangeChange(); });
    connect(csSelect, &QSpinBox::valueChanged, this, [this] { csSelectChange(); });
    connect(edIP, &QLineEdit::textChanged, this, [this] { edIPChange(); });
    connect(ckSim, &QCheckBox::clicked, this, [this] { ckSimClick(); });
    WordTexts();
}

void TRadarDlg::WordTexts() {
    const auto word = [](const char* key, const char* english) {
        return QString::fromStdString(LanguageFileText("RadarDlg", key, english));
    };
    setWindowTitle(word("t", "Radar overlay correction"));
    Label1->setText(word("1", "Heading"));
    Label2->setText(word("2", "Range"));
    Label3->setText(word("3", "Radar"));
    ckSim->setText(word("4", "simulator"));
    // Kept apart from the label, as ShowSkipped puts the whole text together again for each new
    // count.
    skipWord_ = word("5", "skip:");
    ShowSkipped();
}

// Shows "--" until ShowStatistics has delivered a first count; a count of 0 is shown as a number.
void TRadarDlg::ShowSkipped() {
    txSkip->setText(skipWord_ + (lastSkipped_ ? QStringLiteral(" %1").arg(*lastSkipped_) : QStringLiteral(" --")));
}

void TRadarDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TRadarDlg::FormShow() {
    // Lines up the lower left corner with the main window's: a top of 100 and height of 800, less
    // this window's 150, give 750. Without a parent the window stays where it is.
    if (const QWidget* main = parentWidget())
        move(main->geometry().left(), main->geometry().top() + main->height() - height());
    // The link mode changes only while the overlay is off.
    ckSim->setEnabled(!(overlayOn_ && overlayOn_()));
    csSelect->setEnabled(ServiceMode);
    ckSim->setVisible(ServiceMode);
    edIP->setVisible(ServiceMode);
    txSkip->show();
    txTime->show();
}

void TRadarDlg::LoadFromSettings() {
    // The number first: its handler puts the radar's fixed address into the edit field,
    // which a stored address then replaces.
    const std::string address = StoredRadarAddress();
    csSelect->setValue(std::clamp<int>(SettingsRecord.radar_select, 1, 8));
    // Called outright because setValue raises no signal for an unchanged number. It also
    // overwrites the stored address, which is why that was copied beforehand.
    csSelectChange();
    // No stored address (a first start): the selected radar's own address stands.
    if (!address.empty()) edIP->setText(QString::fromStdString(address));
    tbHead->setValue(std::clamp(SettingsRecord.radar_head, -100, 100));
    // Again a direct call: a stored 0 equals the slider's first value and raises no signal, so the
    // manager would not be told.
    tbHeadChange();
    tbRange->setValue(std::clamp(SettingsRecord.radar_range, -200, 200));
    tbRangeChange();
}

void TRadarDlg::ShowStatistics(int compositionMs, unsigned skipped) {
    txTime->setText(QString::asprintf("%d ms.", compositionMs));
    lastSkipped_ = skipped;
    ShowSkipped();
}

void TRadarDlg::tbHeadChange() {
    // The slider counts tenths of a degree, so -15 means -1.5 degrees. The manager takes both
    // corrections in one call, so the range comes from the settings.
    const int position = tbHead->value();
    SettingsRecord.radar_head = position;
    txHead->setText(QString::asprintf(" %.1f °", position * 0.1));
    if (g_RadarManager != nullptr) g_RadarManager->SetCorrections(SettingsRecord.radar_range, position * 0.1);
}

void TRadarDlg::tbRangeChange() {
    const int position = tbRange->value();
    SettingsRecord.radar_range = position;
    txRange->setText(QString::asprintf(" %d m.", position));
    if (g_RadarManager != nullptr) g_RadarManager->SetCorrections(position, SettingsRecord.radar_head * 0.1);
}

void TRadarDlg::csSelectChange() {
    SettingsRecord.radar_select = static_cast<std::uint8_t>(csSelect->value());
    edIP->setText(QString::fromStdString(RadarAddressOf(radarNetwork_, csSelect->value())));
    // If the field already shows this address, setText raises no signal; this call stores it all
    // the same.
    edIPChange();
}

void TRadarDlg::edIPChange() {
    // The setting holds 15 characters and its terminator: a longer text is cut.
    const std::string text = edIP->text().toStdString();
    // Clearing the whole field first leaves no tail of a longer old address and keeps the last
    // byte as terminator.
    std::memset(SettingsRecord.radarAddress, 0, sizeof SettingsRecord.radarAddress);
    std::memcpy(SettingsRecord.radarAddress, text.data(),
                std::min(text.size(), sizeof SettingsRecord.radarAddress - 1));
}

std::string TRadarDlg::SimulatorAddress() const {
    // Finding the prefix at position 0 means that the own address lies in the radar network;
    // otherwise the loopback address is used, which reaches only this computer.
    if (!ownAddress_.empty() && ownAddress_.rfind(radarNetwork_, 0) == 0) return ownAddress_;
    return "127.0.0.1";
}

void TRadarDlg::ckSimClick() {
    const bool on = ckSim->isChecked();
    if (on) {
        // Saved before the edit field changes, since edIPChange overwrites the stored address.
        // Switching the simulator off puts it back, or the selected radar's own address if it was
        // empty.
        addressBeforeSimulator_ = StoredRadarAddress();
        edIP->setText(QString::fromStdString(SimulatorAddress()));
    } else {
        const std::string back = addressBeforeSimulator_.empty() ? RadarAddressOf(radarNetwork_, csSelect->value())
                                                                 : addressBeforeSimulator_;
        edIP->setText(QString::fromStdString(back));
    }
    edIPChange();
    if (g_RadarManager != nullptr) g_RadarManager->SetSimulatorMode(on);
}
