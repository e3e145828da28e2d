/*
 * Runs the window that shows one entry of the target table: a radar, AIS or simulated target, a
 * streamer, a fixed station or the own ship. ShowTarget takes the selected slot and opens the
 * window, Update refills captions and values from TargetTable, and ApplyPageLayout picks the lower
 * page and the height. Three flags steer this: editing_ holds off ShowTarget and Update while
 * voyage data are typed, composing_ keeps the layout still, and filling_ marks fields that the
 * code itself is writing. Handlers that change the shown target ask ShownSlot again at each click,
 * so they do nothing once the selection has moved on. Alarms, chart redraws and the transponder
 * are reached through TargetWindowHooks.
 */
#include "sensors/TArpaDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "chartdisplay/OverlayColors.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextFormat.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "sensors/AisMessages.h"
#include "sensors/AisRadarHandlers.h"
#include "sensors/SensorSupervision.h"
#include "sensors/TargetUpdate.h"

// Each use in this window tests its entry first, so a window without a main window behind it still
// opens, fills and closes; the outside effect is simply left out.
TargetWindowLinks TargetWindowHooks;

namespace {

// Alarm codes of one target (key 3000 + slot).
constexpr int kTargetCpaAlarm = 259;
constexpr int kTargetLostAlarm = 281;
constexpr int kAisTargetCpaAlarm = 542;

// The last index of kTypeItems, not an AIS code. ItemsToShipType turns it, and anything outside
// the table, into type 0, so it must move along if items are added.
constexpr int kTypeNone = 22;
// The last index of kCargoItems. It marks a type that carries no cargo digit; index 0 shows the
// same "---", which is why the voyage page can use 0 in its place.
constexpr int kCargoNone = 6;
constexpr int kStatusNone = 9;  // the "---" item of the navigational status

// Where the pointer is put in the window as it opens (pixels from its top left corner).
constexpr int kPointerInWindowX = 250;
constexpr int kPointerInWindowY = 150;

// One line of the ship type list: the words shown and the AIS type number sent for it, without a
// cargo digit.
struct TypeItem {
    const char* text;
    int code;
};
// The order matters: the combo box is filled from this table, and ShipTypeToItems computes indexes
// into it (type 30 is item 1, 50 is item 10, 60 is item 18). A line inserted in the middle shifts
// those numbers, and with them the tests for "takes a cargo digit" in ItemsToShipType, btnOwnClick
// and cmbTypeChange.
constexpr TypeItem kTypeItems[] = {
    {"20  Wing-In-Ground", 20},
    {"30  Fishing", 30},
    {"31  Towing", 31},
    {"32  Large Towing", 32},
    {"33  Dredging operations", 33},
    {"34  Diving operations", 34},
    {"35  Military operations", 35},
    {"36  Sailing", 36},
    {"37  Pleasure craft", 37},
    {"40  High speed craft", 40},
    {"50  Pilot", 50},
    {"51  Search And Rescue", 51},
    {"52  Tug", 52},
    {"53  Port tender", 53},
    {"54  Anti pollution", 54},
    {"55  Law enforcement", 55},
    {"58  Medical transport", 58},
    {"59  Resolution 18 ship", 59},
    {"60  Passenger ship", 60},
    {"70  Cargo ship", 70},
    {"80  Tanker", 80},
    {"90  Other type of ship", 90},
    {"---", 0},
};

// The index is the navigational status number itself for 0 to 8, and 9 is "---". btnSetClick sends
// the combo box's index straight to the transponder, so the order may not be changed for looks.
const char* const kStatusItems[] = {
    "Under way using engine",     "At anchor", "Not under command", "Restricted manouverability",
    "Constrained by her draught", "Moored",    "Aground",           "Engaged in fishing",
    "Under way sailing",          "---"};

// Indexes 1 to 4 are the last digit of the ship type: type 72 shows category B. Both 0 and 6 read
// "---"; 6 is the item for types without a cargo digit.
const char* const kCargoItems[] = {"---",
                                   "Hazard or pollutant cat. A",
                                   "Hazard or pollutant cat. B",
                                   "Hazard or pollutant cat. C",
                                   "Hazard or pollutant cat. D",
                                   "None",
                                   "---"};

// Indexed by the station's type number, 0 to 31. FillAtoNPage uses the same number for the
// language key, "t5" for entry 5, so words in a language file depend on this order too.
const char* const kAtoNTypes[] = {"Not specified",
                                  "Reference point",
                                  "Racon",
                                  "Offshore structure",
                                  "---",
                                  "Light without sectors",
                                  "Light with sectors",
                                  "Leading Light Front",
                                  "Leading Light Rear",
                                  "Beacon, Cardinal N",
                                  "Beacon, Cardinal E",
                                  "Beacon, Cardinal S",
                                  "Beacon, Cardinal W",
                                  "Beacon, Port hand",
                                  "Beacon, Starboard hand",
                                  "Beacon, Preferred channel port",
                                  "Beacon, Preferred channel stbd.",
                                  "Beacon, Isolated danger",
                                  "Beacon, Safe water",
                                  "Beacon, Special mark",
                                  "Cardinal Mark N",
                                  "Cardinal Mark E",
                                  "Cardinal Mark S",
                                  "Cardinal Mark W",
                                  "Port hand mark",
                                  "Starboard hand mark",
                                  "Preferred Channel Port hand",
                                  "Preferred Channel Stbd.hand",
                                  "Isolated danger",
                                  "Safe Water",
                                  "Special Mark",
                                  "Light Vessel/LANBY/Rigs"};

// The pattern must hold exactly one conversion for a double. Text over 63 bytes is cut by
// snprintf, never written past the buffer; the result is read as UTF-8 because patterns carry the
// degree sign.
QString Format(const char* pattern, double v) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, v);
    return QString::fromUtf8(text);
}

// The parameter is long so that 32-bit keys and MMSI numbers widen on the way in and match the
// "%ld" of the patterns, whatever the size of long on the platform.
QString FormatInt(const char* pattern, long v) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, v);
    return QString::fromUtf8(text);
}

// A fixed-size text field of a record (not always terminated).
QString FieldText(const char* field, std::size_t size) {
    // strnlen stops at the first zero byte or at the field's end, so a field filled to its last
    // byte is read whole and no further.
    return QString::fromLatin1(field, static_cast<qsizetype>(strnlen(field, size)));
}

// Engine units (2^30 = 90 degrees) to 1/600 000 degree.
std::int32_t ToTenThousandthMinutes(std::int32_t engine) {
    // Worked in double because the product would overflow 32 bits. 10 degrees is 119304647 engine
    // units; times 90 * 600000 / 2^30 that rounds to 6000000, which is 10 * 600000. Update does
    // the reverse for the own ship.
    return static_cast<std::int32_t>(std::lround(static_cast<double>(engine) * 90.0 * 600000.0 / 1073741824.0));
}

// The number typed in a masked field (mask blanks and spaces ignored).
QString MaskedText(const QLineEdit* e) { return e->displayText().remove(QLatin1Char('_')).trimmed(); }

QLabel* PlainLabel(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    // Names and destinations come from other ships: never rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QPushButton* Button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// A changed voyage field is painted in overlay colour 1 until "Set" or "Cancel".
void Paint(QWidget* w, bool changed) { w->setStyleSheet(changed ? QStringLiteral("color: red") : QString()); }

// A text of the window's section of the language file in use; `english` where it has none.
QString Word(const std::string& key, const char* english) {
    return QString::fromStdString(LanguageFileText("ArpaDlg", key, english));
}

}  // namespace

// The three alarms of a target share one key: slot 12 has key 3012. All three codes are cleared,
// since the caller frees the slot and an alarm left behind would then point at whatever target
// takes it next.
void ClearTargetAlarms(int slot) {
    if (!TargetWindowHooks.clearAlarm) return;
    for (int code : {kTargetCpaAlarm, kAisTargetCpaAlarm, kTargetLostAlarm})
        TargetWindowHooks.clearAlarm(3000 + slot, code);
}

// Gives the indexes into kTypeItems and kCargoItems for an AIS type number. In the groups 20, 40,
// 60, 70, 80 and from 90 up the last digit is the cargo category: 74 gives items 19 and 4, "70
// Cargo ship" with category D. For 30 to 37 and the fifties the digit is part of the type: 36
// gives item 7, "36  Sailing". The cargo index can be as high as 9, beyond kCargoItems, so a
// reader must check it.
ShipTypeItems ShipTypeToItems(int t) {
    const int cargo = t % 10;
    if (t >= 20 && t <= 29) return {0, cargo};
    if (t >= 40 && t <= 49) return {9, cargo};
    if (t >= 60 && t <= 69) return {18, cargo};
    if (t >= 70 && t <= 79) return {19, cargo};
    if (t >= 80 && t <= 89) return {20, cargo};
    if (t >= 90) return {21, cargo};
    if (t >= 30 && t <= 37) return {t - 29, kCargoNone};
    if (t >= 50 && t <= 55) return {t - 40, kCargoNone};
    if (t == 58) return {16, kCargoNone};
    if (t == 59) return {17, kCargoNone};
    // Whatever no group took ends here: 0, negative numbers, 1 to 19, and gaps such as 38 or 56.
    return {kTypeNone, kCargoNone};
}

// The way back from the two lists to one type number. Items 19 and 4 give 70 + 4 = 74; items 2 and
// 3 give 31, because towing takes no cargo digit. Both "---" cargo items, 0 and 6, add nothing.
int ItemsToShipType(int typeItem, int cargoItem) {
    if (typeItem < 0 || typeItem >= kTypeNone) return 0;
    const int code = kTypeItems[typeItem].code;
    // Only the groups with a cargo digit take one.
    const bool withCargo = typeItem == 0 || typeItem == 9 || typeItem > 17;
    return withCargo && cargoItem > 0 && cargoItem < kCargoNone ? code + cargoItem : code;
}

// Turns the AIS rate-of-turn number into degrees per minute. AIS sends about 4.733 times the
// square root of the rate, so the number is scaled down and squared again.
std::string RateOfTurnText(int rot) {
    // The special numbers must be taken out before the formula: -128 means no information, and 127
    // and -127 only say that the ship turns right or left faster than the scale can tell.
    if (rot == -128) return "---";
    if (rot == 0) return "-- 0 --";
    if (rot == 127) return "---->";
    if (rot == -127) return "<----";
    const double root = rot * 0.21126909344432;
    // Squaring loses the sign, so a turn to port gets it back here. With rot 20 the root is about
    // 4.23 and the text "18 °/m."; with -10 it is about 2.11 and the text "-4.5 °/m.". Up to 10
    // degrees a decimal is shown, above that none.
    const double rate = rot < 0 ? -(root * root) : root * root;
    char text[32];
    std::snprintf(text, sizeof text, std::fabs(rate) > 10.0 ? "%.0f °/m." : "%.1f °/m.", rate);
    return text;
}

std::string EtaText(int day, int month, int hour, int minute) {
    // Four zeros are a record nothing was ever written to, and read as one "---". Otherwise each
    // part is judged alone.
    if (day == 0 && month == 0 && hour == 0 && minute == 0) return "---";
    char text[32];
    std::string s;
    // A missing part shows dashes in its own place: day 5, month 0, hour 24, minute 60 gives
    // "05/-- --:--". Where the pattern has no conversion the number passed with it is ignored,
    // which C allows.
    std::snprintf(text, sizeof text, day == 0 ? "--" : "%02d", day);
    s += text;
    std::snprintf(text, sizeof text, month == 0 ? "/--" : "/%02d", month);
    s += text;
    std::snprintf(text, sizeof text, hour >= 24 ? " --" : " %02d", hour);
    s += text;
    std::snprintf(text, sizeof text, minute >= 60 ? ":--" : ":%02d", minute);
    s += text;
    return s;
}

TArpaDlg::TArpaDlg(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TArpaDlg"));
    setWindowTitle(QStringLiteral("Target"));
    setFont(QFont(QStringLiteral("Haettenschweiler")));
    setFixedWidth(281);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(2);

    auto* idRow = new QHBoxLayout;
    txId = PlainLabel(QStringLiteral("txId"), this);
    txId->setText(QStringLiteral(" Id:"));
    txArpaId = PlainLabel(QStringLiteral("txArpaId"), this);
    edArpaId = new QLineEdit(this);
    edArpaId->setObjectName(QStringLiteral("edArpaId"));
    edArpaId->setToolTip(QStringLiteral("Target info text"));
    // Matches the 31 characters edArpaIdChange copies into the target's name.
    edArpaId->setMaxLength(31);
    idRow->addWidget(txId);
    idRow->addWidget(txArpaId);
    idRow->addWidget(edArpaId, 1);
    root->addLayout(idRow);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(2, 2, 2, 2);
    // `captionName`: the caption's control name, by which the language switch words it.
    auto addRow = [&](int row, const char* caption, const char* name, const char* unit,
                      const char* captionName = nullptr) {
        // Captions are looked up by object name when the language changes; a row without a
        // captionName keeps the words given here.
        auto* label = new QLabel(QString::fromUtf8(caption), Panel1);
        if (captionName != nullptr) label->setObjectName(QString::fromLatin1(captionName));
        grid->addWidget(label, row, 0);
        QLabel* value = PlainLabel(QString::fromLatin1(name), Panel1);
        grid->addWidget(value, row, 1);
        if (unit[0] != 0) grid->addWidget(new QLabel(QString::fromUtf8(unit), Panel1), row, 2);
        return value;
    };
    txBrg = addRow(0, "BRG:", "txBrg", "", "lbBrg");
    txDist = addRow(1, "DIST:", "txDist", "NM", "lbDist");
    txCog = addRow(2, "COG:", "txCog", "", "lbCog");
    txSog = addRow(3, "SOG:", "txSog", "kn", "lbSog");
    txLat = addRow(4, "Pos.:", "txLat", "");
    txLon = PlainLabel(QStringLiteral("txLon"), Panel1);
    // The longitude stands under the latitude in row 5 with no caption of its own, so the CPA row
    // goes on at 6.
    grid->addWidget(txLon, 5, 1);
    txCpa = addRow(6, "CPA:", "txCpa", "NM");
    txTcpa = addRow(7, "TCPA:", "txTcpa", "min");
    root->addWidget(Panel1);

    gbTrack = new QGroupBox(this);
    gbTrack->setObjectName(QStringLiteral("gbTrack"));
    auto* trackRow = new QHBoxLayout(gbTrack);
    ckActive = new QCheckBox(QStringLiteral("Activate"), gbTrack);
    ckActive->setObjectName(QStringLiteral("ckActive"));
    trackRow->addWidget(ckActive);
    const struct {
        QPushButton** button;
        const char* name;
    } colours[] = {{&pnRed, "pnRed"},       {&pnBlue, "pnBlue"},       {&pnGreen, "pnGreen"},
                   {&pnYellow, "pnYellow"}, {&pnMagenta, "pnMagenta"}, {&pnBlack, "pnBlack"}};
    // The colour number comes from the order of the list above: red 1 to black 6.
    // ColourTrackButtons walks the same order, and TrackColourClick stores the number in the
    // target, so the two lists must agree.
    int colourNumber = 1;
    for (const auto& c : colours) {
        *c.button = Button(QString::fromLatin1(c.name), QString(), gbTrack);
        (*c.button)->setFixedSize(14, 14);
        trackRow->addWidget(*c.button);
        // A fresh copy for each button. Were colourNumber itself captured by reference, the click
        // would read a variable that is gone by then.
        const int n = colourNumber++;
        connect(*c.button, &QPushButton::clicked, this, [this, n] { TrackColourClick(n); });
    }
    btnSave = Button(QStringLiteral("btnSave"), QStringLiteral("Save"), gbTrack);
    btnSave->setToolTip(QStringLiteral("Save target track"));
    btnDelete = Button(QStringLiteral("btnDelete"), QStringLiteral("Clear"), gbTrack);
    btnDelete->setToolTip(QStringLiteral("Delete taget track"));
    trackRow->addWidget(btnSave);
    trackRow->addWidget(btnDelete);
    root->addWidget(gbTrack);

    ckCPA = new QCheckBox(QStringLiteral("CPA"), this);
    ckCPA->setObjectName(QStringLiteral("ckCPA"));
    ckCPA->setToolTip(QStringLiteral("Display CPA on chart"));
    auto* ownRow = new QHBoxLayout;
    txOwnAis = PlainLabel(QStringLiteral("txOwnAis"), this);
    btnOwn = Button(QStringLiteral("btnOwn"), QStringLiteral("Change"), this);
    ownRow->addWidget(ckCPA);
    ownRow->addWidget(txOwnAis, 1);
    ownRow->addWidget(btnOwn);
    root->addLayout(ownRow);

    auto* buttonRow = new QHBoxLayout;
    btnMess = Button(QStringLiteral("btnMess"), QStringLiteral("Message"), this);
    // This button and the AIS button are not in an exclusive group, because both may be released
    // at once: that is the short window without a page.
    btnMess->setCheckable(true);
    btnAis = Button(QStringLiteral("btnAis"), QStringLiteral("A I S"), this);
    btnAis->setCheckable(true);
    btnOK = Button(QStringLiteral("btnOK"), QStringLiteral("Close"), this);
    btnOK->setToolTip(QStringLiteral("Hide this panel"));
    buttonRow->addWidget(btnMess);
    buttonRow->addWidget(btnAis);
    buttonRow->addWidget(btnOK);
    root->addLayout(buttonRow);

    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    root->addWidget(pages, 1);

    // AIS page.
    pnAis = new QFrame(pages);
    pnAis->setObjectName(QStringLiteral("pnAis"));
    auto* aisGrid = new QGridLayout(pnAis);
    aisGrid->setContentsMargins(2, 2, 2, 2);
    auto aisRow = [&](int row, const char* caption, const char* name) {
        // The caption is named as its value with "lb" for "tx": the language file words it.
        auto* label = new QLabel(QString::fromUtf8(caption), pnAis);
        // `name + 2` skips the "tx", so "txHdg" gives "lbHdg". It works only for names that begin
        // with two such letters.
        label->setObjectName(QStringLiteral("lb") + QString::fromLatin1(name + 2));
        aisGrid->addWidget(label, row, 0);
        QLabel* value = PlainLabel(QString::fromLatin1(name), pnAis);
        aisGrid->addWidget(value, row, 1);
        return value;
    };
    txHdg = aisRow(0, "HDG:", "txHdg");
    txRot = aisRow(1, "ROT:", "txRot");
    txCall = aisRow(2, "CALL:", "txCall");
    txImo = aisRow(3, "IMO:", "txImo");
    txMmsi = aisRow(4, "MMSI:", "txMmsi");
    txSec = aisRow(5, "Sec./ Ch.", "txSec");
    txType = aisRow(6, "Type:", "txType");
    txStatus = aisRow(7, "Status:", "txStatus");
    txDest = aisRow(8, "Destination:", "txDest");
    txEta = aisRow(9, "ETA:", "txEta");
    txCargo = aisRow(10, "Hzd.cargo:", "txCargo");
    txSize = aisRow(11, "Ship size:", "txSize");
    pages->addWidget(pnAis);

    // Aid-to-navigation page.
    pnAtoN = new QFrame(pages);
    pnAtoN->setObjectName(QStringLiteral("pnAtoN"));
    auto* atonGrid = new QGridLayout(pnAtoN);
    auto* atonTitle = new QLabel(QStringLiteral(" Aid to Navigation "), pnAtoN);
    atonTitle->setObjectName(QStringLiteral("lbAtonTitle"));
    atonGrid->addWidget(atonTitle, 0, 0, 1, 2);
    // The captions are named as their values with "lb" for "tx": WordStationPage words them.
    auto atonRow = [&](int row, const char* caption, const char* name) {
        auto* label = new QLabel(QString::fromUtf8(caption), pnAtoN);
        label->setObjectName(QStringLiteral("lb") + QString::fromLatin1(name + 2));
        atonGrid->addWidget(label, row, 0);
        QLabel* value = PlainLabel(QString::fromLatin1(name), pnAtoN);
        atonGrid->addWidget(value, row, 1);
        return value;
    };
    txAtonMmsi = atonRow(1, "Mmsi", "txAtonMmsi");
    txAtonType = atonRow(2, "Type", "txAtonType");
    txAtonVirtual = atonRow(3, "Status", "txAtonVirtual");
    txAtonPosition = PlainLabel(QStringLiteral("txAtonPosition"), pnAtoN);
    atonGrid->addWidget(txAtonPosition, 4, 1);
    txAtonSize = atonRow(5, "Size   A", "txAtonSize");
    btnMeto = Button(QStringLiteral("btnMeto"), QStringLiteral("Meto / Hydro"), pnAtoN);
    // Hidden until ShowTarget meets a station whose epfd field asks for it.
    btnMeto->hide();
    atonGrid->addWidget(btnMeto, 6, 0, 1, 2);
    pages->addWidget(pnAtoN);

    // Met/hydro page.
    pnMeto = new QFrame(pages);
    pnMeto->setObjectName(QStringLiteral("pnMeto"));
    auto* metoLayout = new QVBoxLayout(pnMeto);
    gdAtoN = new QTableWidget(0, 2, pnMeto);
    gdAtoN->setObjectName(QStringLiteral("gdAtoN"));
    gdAtoN->horizontalHeader()->hide();
    gdAtoN->verticalHeader()->hide();
    metoLayout->addWidget(gdAtoN);
    pages->addWidget(pnMeto);

    // Message page (TArpaDlg_Messages.cpp).
    BuildMessagePage();

    // Voyage data page.
    pnOwn = new QFrame(pages);
    pnOwn->setObjectName(QStringLiteral("pnOwn"));
    auto* ownGrid = new QGridLayout(pnOwn);
    // Counted up by each ownRowOf call and then by the button line, so the order of the calls is
    // the order on the page.
    int row = 0;
    auto ownRowOf = [&](const char* name, const char* caption, QWidget* w) {
        auto* label = new QLabel(QString::fromUtf8(caption), pnOwn);
        label->setObjectName(QString::fromLatin1(name));
        ownGrid->addWidget(label, row, 0);
        ownGrid->addWidget(w, row++, 1);
    };
    cmbType = new QComboBox(pnOwn);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    for (const TypeItem& t : kTypeItems) cmbType->addItem(QString::fromLatin1(t.text));
    ownRowOf("lbOwnType", "Type:", cmbType);
    cmbStatus = new QComboBox(pnOwn);
    cmbStatus->setObjectName(QStringLiteral("cmbStatus"));
    for (const char* s : kStatusItems) cmbStatus->addItem(QString::fromLatin1(s));
    ownRowOf("lbOwnStatus", "Status:", cmbStatus);
    cmbDest = new QComboBox(pnOwn);
    cmbDest->setObjectName(QStringLiteral("cmbDest"));
    cmbDest->setEditable(true);
    // The same 20 that btnSetClick copies at most into the list of past destinations.
    cmbDest->lineEdit()->setMaxLength(20);
    ownRowOf("lbOwnDest", "Destination:", cmbDest);
    edEta = new QLineEdit(pnOwn);
    edEta->setObjectName(QStringLiteral("edEta"));
    // btnSetClick cuts the numbers out by position, so the mask fixes them: day at 0, month at 3,
    // hour at 7 after two blanks, minute at 10. Blanks not yet typed show as '_' and are removed
    // there.
    edEta->setInputMask(QStringLiteral("99/99  99:99;_"));
    ownRowOf("lbOwnEta", "ETA:", edEta);
    cmbCargo = new QComboBox(pnOwn);
    cmbCargo->setObjectName(QStringLiteral("cmbCargo"));
    for (const char* c : kCargoItems) cmbCargo->addItem(QString::fromLatin1(c));
    ownRowOf("lbOwnCargo", "Hzd.cargo:", cmbCargo);
    edDraught = new QLineEdit(pnOwn);
    edDraught->setObjectName(QStringLiteral("edDraught"));
    // Digits only (no mask: a mask shows a draught of 0 as "0_.0"); AIS sends at most
    // 25.5 m, which stands for 25.5 m or more, as the note beside the box says.
    edDraught->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}([.,]\\d?)?")), edDraught));
    {
        auto* box = new QWidget(pnOwn);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(edDraught);
        auto* note = new QLabel(QStringLiteral("m (25.5: 25.5 m or more)"), box);
        note->setObjectName(QStringLiteral("lbDraughtNote"));
        // The window is narrow: the note takes a second line rather than being cut.
        note->setWordWrap(true);
        line->addWidget(note);
        ownRowOf("lbOwnDraught", "Draught:", box);
    }
    edPersons = new QLineEdit(pnOwn);
    edPersons->setObjectName(QStringLiteral("edPersons"));
    edPersons->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), edPersons));
    ownRowOf("lbOwnPersons", "Persons:", edPersons);
    btnCancel = Button(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), pnOwn);
    btnSet = Button(QStringLiteral("btnSet"), QStringLiteral("Set"), pnOwn);
    btnSet->setToolTip(QStringLiteral("Change AIS voyage related data"));
    ownGrid->addWidget(btnCancel, row, 0);
    ownGrid->addWidget(btnSet, row++, 1);
    pages->addWidget(pnOwn);
    // A control of this window, under the pages: a panel of its own would float over the
    // chart and the tool bar, away from the field being typed in.
    iKeyBoard1 = new platform::OnScreenKeyboard(this);
    iKeyBoard1->setObjectName(QStringLiteral("iKeyBoard1"));
    iKeyBoard1->setWindowFlags(Qt::Widget);
    iKeyBoard1->hide();
    root->addWidget(iKeyBoard1);
    iKeyBoard1->onKeyTyped = [this](const QString&) { iKeyBoard1MouseUp(); };

    // The signals are chosen so that the code's own writing does not come back as an edit:
    // clicked, activated and textEdited are sent for the user's action only, not for setChecked,
    // setCurrentIndex or setText. The destination's editTextChanged is the exception and needs
    // filling_.
    connect(btnOK, &QPushButton::clicked, this, &TArpaDlg::btnOKClick);
    connect(btnAis, &QPushButton::clicked, this, &TArpaDlg::btnAisClick);
    connect(btnMess, &QPushButton::clicked, this, &TArpaDlg::btnMessClick);
    connect(btnOwn, &QPushButton::clicked, this, &TArpaDlg::btnOwnClick);
    connect(btnCancel, &QPushButton::clicked, this, &TArpaDlg::btnCancelClick);
    connect(btnSet, &QPushButton::clicked, this, &TArpaDlg::btnSetClick);
    connect(btnSave, &QPushButton::clicked, this, &TArpaDlg::SaveClick);
    connect(btnDelete, &QPushButton::clicked, this, &TArpaDlg::DeleteClick);
    connect(ckActive, &QCheckBox::clicked, this, &TArpaDlg::ckActiveClick);
    connect(edArpaId, &QLineEdit::textEdited, this, &TArpaDlg::edArpaIdChange);
    connect(btnMeto, &QPushButton::clicked, this, &TArpaDlg::btnMetoHydroClick);
    connect(cmbType, &QComboBox::activated, this, &TArpaDlg::cmbTypeChange);
    connect(cmbStatus, &QComboBox::activated, this, [this] { FieldChanged(cmbStatus); });
    connect(cmbCargo, &QComboBox::activated, this, [this] { FieldChanged(cmbCargo); });
    connect(cmbDest, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (filling_) return;
        // setEditText sends the signal again, now with capitals only, so the inner call finds
        // nothing to change and the recursion ends after one step.
        const QString upper = text.toUpper();
        if (upper != text) cmbDest->setEditText(upper);
        FieldChanged(cmbDest);
    });
    connect(edEta, &QLineEdit::textEdited, this, [this] { FieldChanged(edEta); });
    connect(edDraught, &QLineEdit::textEdited, this, &TArpaDlg::edDraughtChange);
    connect(edPersons, &QLineEdit::textEdited, this, &TArpaDlg::edPersonsChange);
    pages->setCurrentWidget(pnAis);
    // Only possible once the pages and the keyboard exist, since SetHeight reads both.
    SetHeight(kShortHeight);
    ColourTrackButtons();
}

void TArpaDlg::ColourTrackButtons() {
    int code = 1;
    for (QPushButton* p : {pnRed, pnBlue, pnGreen, pnYellow, pnMagenta, pnBlack}) {
        // A flat panel of the track's own colour: the style's button shading would lighten
        // it into a colour no track is drawn in.
        const QString sheet = QStringLiteral("QPushButton { background-color: %1; border: 1px solid palette(dark); }")
                                  .arg(OverlayColour(code++).name());
        // Update comes through here at each run, so a sheet that is already right is not set
        // again; that spares the button a new styling.
        if (p->styleSheet() != sheet) p->setStyleSheet(sheet);
    }
}

void TArpaDlg::changeEvent(QEvent* event) {
    // Setting the font and title in the constructor already sends change events here, before the
    // buttons are made. The test for palette events keeps those from reaching ColourTrackButtons.
    QDialog::changeEvent(event);
    // A new scheme sets the overlay colours before the window colours: the buttons follow
    // the tracks into it.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        ColourTrackButtons();
}

void TArpaDlg::SetHeight(int height) {
    // The short window shows no page. The designed heights assume the designed font;
    // where the fonts here need more room the window grows instead of squeezing its
    // rows over one another.
    pageHeight_ = height;
    // Hidden pages take no room in the layout, so this has to come before the minimum size is
    // asked for.
    pages->setVisible(height != kShortHeight);
    if (QLayout* l = layout()) {
        // pageHeight_ keeps the height without the keyboard; only the local value grows. So
        // ShowKeyboardFor and HideKeyboard can pass pageHeight_ back in any number of times
        // without the window creeping up. isHidden tells the keyboard's own state even while the
        // whole window is not on the screen, where isVisible would be false.
        if (!iKeyBoard1->isHidden()) height += iKeyBoard1->sizeHint().height() + l->spacing();
        l->activate();
        height = std::max(height, l->minimumSize().height());
    }
    setFixedHeight(height);
}

void TArpaDlg::ShowKeyboardFor(QWidget* target) {
    // The keyboard has to be shown first: SetHeight adds its room only when it is no longer
    // hidden.
    iKeyBoard1->ShowFor(target);
    SetHeight(pageHeight_);
}

void TArpaDlg::HideKeyboard() {
    if (iKeyBoard1->isHidden()) return;
    iKeyBoard1->hide();
    SetHeight(pageHeight_);
}

// The slot in the window, or -1 when nothing was shown yet, when another target has been selected
// since, or when the slot does not pass CheckedTargetSlot. Callers that index TargetTable test for
// this first.
int TArpaDlg::ShownSlot() const {
    return shownSlot_ >= 0 && shownSlot_ == SelectedTargetSlot && CheckedTargetSlot(shownSlot_) >= 0 ? shownSlot_ : -1;
}

void TArpaDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TArpaDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    FormHide();
}

void TArpaDlg::FormShow() {
    const bool int1 = SettingsRecord.Int1Symbols == 1;
    ColourTrackButtons();
    // The track colours can be chosen only with the INT 1 symbols switched on; otherwise the
    // buttons are hidden, and come back the next time the window opens after the setting changes.
    for (QPushButton* p : {pnRed, pnBlue, pnGreen, pnYellow, pnMagenta, pnBlack}) p->setVisible(int1);
    btnMess->setChecked(false);
    if (TargetWindowHooks.arrangeFloatingPanels) TargetWindowHooks.arrangeFloatingPanels();
    // The pointer goes into the window where it was placed: its controls are the next
    // thing the navigator reaches for.
    QCursor::setPos(pos() + QPoint(kPointerInWindowX, kPointerInWindowY));
    editing_ = false;
    composing_ = false;
}

void TArpaDlg::FormHide() {
    // Kept in a local because the pointer is still to be put back on this target after its entry
    // may have been given up below.
    const int slot = ShownSlot();
    // A target marked lost stays in the table only while its window is open. Closing takes back
    // its CPA alarms and sets the key to -1, which gives up the entry; the chart is then redrawn
    // without it.
    if (CheckedTargetSlot(slot) >= 0 && slot < kTargetSlotCount && TargetTable[slot].status == 'L') {
        if (TargetWindowHooks.clearAlarm) {
            TargetWindowHooks.clearAlarm(3000 + slot, kTargetCpaAlarm);
            TargetWindowHooks.clearAlarm(3000 + slot, kAisTargetCpaAlarm);
        }
        TargetTable[slot].key = -1;
        if (TargetWindowHooks.redraw) TargetWindowHooks.redraw();
    }
    PendingTransponderAlarm = -1;
    HideKeyboard();
    // Back onto the target, where the navigator left the chart, while it is in view.
    if (slot >= 0 && TargetWindowHooks.targetOnScreen) {
        if (const std::optional<QPoint> at = TargetWindowHooks.targetOnScreen(slot)) QCursor::setPos(*at);
    }
    if (TargetWindowHooks.arrangeFloatingPanels) TargetWindowHooks.arrangeFloatingPanels();
    editing_ = false;
    composing_ = false;
    // Undoes the mode 2 that btnOwnClick set, also when the window is closed in the middle of
    // typing.
    if (TargetWindowHooks.setKeypadMode) TargetWindowHooks.setKeypadMode(0);
}

void TArpaDlg::ShowTarget(bool navigatorOpened) {
    // A click on another target does not take the voyage page away from under the navigator's
    // typing.
    if (editing_) return;
    composing_ = false;
    btnMess->setChecked(false);
    const int slot = SelectedTargetSlot;
    if (CheckedTargetSlot(slot) < 0) return;
    // Set before Update, which reads the slot back through ShownSlot and would otherwise do
    // nothing or go by the old one.
    shownSlot_ = slot;
    Arpa_typ& t = TargetTable[slot];
    // A listed alarm of this target is taken as seen: a lost target is freed with it.
    if (navigatorOpened && slot < kTargetSlotCount && TargetWindowHooks.acknowledgeByKey &&
        TargetWindowHooks.acknowledgeByKey(3000 + slot) && TargetWindowHooks.releaseTargetSlot)
        TargetWindowHooks.releaseTargetSlot(slot);
    filling_ = true;
    edArpaId->setText(FieldText(t.name, sizeof t.name));
    filling_ = false;
    ckActive->setChecked(t.activated != 0);
    if (t.kind == kTargetSimulatedKind) ckCPA->setChecked(false);
    show();
    raise();
    // The message button was released above, so what decides here is the AIS button: a target of
    // kind 4 or more keeps the AIS page open from the target before, a lower kind gets the short
    // window.
    if (t.kind < 4 || (!btnAis->isChecked() && !btnMess->isChecked())) {
        SetHeight(kShortHeight);
    } else {
        SetHeight(kMediumHeight);
        if (btnAis->isChecked()) pages->setCurrentWidget(pnAis);
    }
    if (t.kind == kTargetSimulatedKind && TargetWindowHooks.showSimulatedTargetWindow)
        TargetWindowHooks.showSimulatedTargetWindow();
    btnMeto->setVisible(t.ais.stat.epfd == 98);
    // Comes after show(): Update asks btnAis->isVisible(), which is false while the window is
    // hidden, and would leave the AIS page unfilled.
    Update();
}

void TArpaDlg::WordStationPage() {
    // Each label is found by the object name given in the constructor. A name that is changed in
    // one place only raises no error; the label is passed over and keeps its former words.
    const struct {
        const char* name;
        const char* key;
        const char* english;
    } captions[] = {{"lbAtonMmsi", "n1", "Mmsi"},
                    {"lbAtonType", "n2", "Type"},
                    {"lbAtonVirtual", "n3", "Status"},
                    {"lbAtonSize", "n4", "Size   A"}};
    for (const auto& c : captions)
        if (auto* label = pnAtoN->findChild<QLabel*>(QString::fromLatin1(c.name)))
            label->setText(Word(c.key, c.english));
    // The title stands one blank in from either side of the page.
    if (auto* title = pnAtoN->findChild<QLabel*>(QStringLiteral("lbAtonTitle")))
        title->setText(QLatin1Char(' ') + Word("s2", "Aid to Navigation") + QLatin1Char(' '));
    btnMeto->setText(Word("n5", "Meto / Hydro"));
}

void TArpaDlg::WordOwnPages() {
    // Works like WordStationPage for the voyage page; the names here are the first arguments of
    // the ownRowOf calls.
    const struct {
        const char* name;
        const char* key;
        const char* english;
    } captions[] = {{"lbOwnType", "a7", "Type:"},        {"lbOwnStatus", "a8", "Status:"},
                    {"lbOwnDest", "a9", "Destination:"}, {"lbOwnEta", "a10", "ETA:"},
                    {"lbOwnCargo", "a11", "Hzd.cargo:"}, {"lbOwnDraught", "v1", "Draught:"},
                    {"lbOwnPersons", "v2", "Persons:"},  {"lbDraughtNote", "v3", "m (25.5: 25.5 m or more)"}};
    for (const auto& c : captions)
        if (auto* label = pnOwn->findChild<QLabel*>(QString::fromLatin1(c.name)))
            label->setText(Word(c.key, c.english));
    btnCancel->setText(Word("v4", "Cancel"));
    btnSet->setText(Word("v5", "Set"));
    // The own ship's page title, while the own ship is shown.
    if (btnOwn->isVisibleTo(this))
        txOwnAis->setText(QString::fromStdString(LanguageTextOr(langtext::kOwnAisCaption, "Own ship AIS data")));
}

void TArpaDlg::Update() {
    // The chart palette's colours reach the overlay colours with the next picture.
    ColourTrackButtons();
    // The voyage fields are on screen, and a report of the own transponder must not refill the
    // window or change the page.
    if (editing_) return;
    const int slot = ShownSlot();
    if (CheckedTargetSlot(slot) < 0) return;
    Arpa_typ& t = TargetTable[slot];
    // The raw values are brought into the units the other targets use, so that everything below
    // can treat all slots alike. A lonRaw of 6000000, 10 degrees, becomes 119304647 engine units;
    // a sogRaw of 123 becomes 12.3 knots.
    if (slot == kOwnAisSlot) {
        // The own ship's AIS data carry its dynamic fields in `ais` only.
        t.pos.lon = static_cast<std::int32_t>(std::lround(t.ais.lonRaw * 1073741824.0 / (90.0 * 600000.0)));
        t.pos.lat = static_cast<std::int32_t>(std::lround(t.ais.latRaw * 1073741824.0 / (90.0 * 600000.0)));
        t.sog = static_cast<float>(t.ais.sogRaw * 0.1);
        t.cog = static_cast<float>(t.ais.cogRaw * 0.1);
        t.key = t.ais.mmsi;
    }
    const int kind = t.kind;
    // Kinds below 6 get the track controls and the CPA box; the rest have a title in the same
    // place instead. This is a different limit from the kind 4 where the AIS and message buttons
    // begin, so kinds 4 and 5 have both.
    const bool radarLike = kind < 6;
    gbTrack->setVisible(radarLike);
    ckCPA->setVisible(radarLike);
    txOwnAis->setVisible(!radarLike);
    btnOwn->setVisible(kind == kTargetOwnAis);
    if (kind == kTargetOwnAis)
        txOwnAis->setText(QString::fromStdString(LanguageTextOr(langtext::kOwnAisCaption, "Own ship AIS data")));
    if (kind == kTargetStreamer) txOwnAis->setText(Word("s1", "Seismic streamer"));
    if (kind == kTargetAisFixedStation) txOwnAis->setText(Word("s2", "Aid to Navigation"));
    btnMess->setEnabled(kind != kTargetStreamer);
    btnAis->setEnabled(kind != kTargetStreamer);

    // The order of the tests counts: the streamer has to be caught before the general "kind >= 4"
    // case, which would show a call sign for it.
    if (kind == kTargetSimulatedKind) {
        txArpaId->setText(FormatInt("s%ld", t.key));
        txId->setText(QStringLiteral(" Id:"));
        // The same words as the simulated target's own window, in the language in use.
        setWindowTitle(QString::fromStdString(LanguageFileText("SimDlg", "1", "Simulated target")));
    } else if (kind == kTargetStreamer) {
        txArpaId->clear();
        txId->setText(QStringLiteral(" Id:"));
        setWindowTitle(Word("s3", "Streamer"));
    } else if (kind >= 4) {
        txArpaId->clear();
        QString call = FieldText(t.ais.stat.callSign, sizeof t.ais.stat.callSign);
        // Short call signs, and an empty one, get two blanks in front, which moves them in from
        // the window's edge.
        if (call.size() < 6) call.prepend(QStringLiteral("  "));
        txId->setText(call);
        // The captions live in the language files; without one the window keeps "Target".
        setWindowTitle(QString::fromStdString(
            LanguageTextOr(slot == kOwnAisSlot ? langtext::kOwnAisCaption : langtext::kAisTargetCaption, "Target")));
    } else {
        txArpaId->setText(FormatInt("%ld", t.key));
        txId->setText(QStringLiteral(" Id:"));
        setWindowTitle(QString::fromStdString(LanguageTextOr(langtext::kRadarTargetCaption, "Target")));
    }
    // The width of 5 counts the point and the decimal: 7.3 shows as "007.3 °", three figures
    // before the point as for any bearing.
    txBrg->setText(Format("%05.1f °", t.bearing));
    txCog->setText(Format("%05.1f °", t.cog));
    txDist->setText(Format("%.1f", t.distance));
    txSog->setText(Format("%.1f", t.sog));
    if (slot == kOwnAisSlot) {
        // The own ship has no closest approach to itself.
        txCpa->setText(QStringLiteral("---"));
        txTcpa->setText(QStringLiteral("---"));
    } else if (kind != kTargetSimulatedKind) {
        txCpa->setText(Format("%.2f", t.cpa));
        txTcpa->setText(Format("%.1f", t.tcpa));
    } else {
        txCpa->clear();
        txTcpa->clear();
    }
    txLat->setText(QString::fromStdString(FormatLatLon(ToTenThousandthMinutes(t.pos.lat), false)));
    txLon->setText(QString::fromStdString(FormatLatLon(ToTenThousandthMinutes(t.pos.lon), true)));
    // Has to follow the lines above, which have just written the zeros as if they were a position
    // and a speed.
    if (slot == kOwnAisSlot && t.ais.mmsi == 0) {
        // No report of the own transponder yet: its zeros are no data.
        for (QLabel* label : {txBrg, txCog, txDist, txSog, txLat, txLon}) label->setText(QStringLiteral("---"));
    }

    btnAis->setVisible(kind > 3);
    // isVisible is the true state on screen, not just the flag set in the line before: both
    // buttons go by the window being open.
    btnMess->setVisible(btnAis->isVisible());
    if (btnAis->isVisible() && btnAis->isChecked()) {
        // The page filled is the one ApplyPageLayout brings to the front.
        const bool station = kind == kTargetAisFixedStation;
        if (station && t.ais.navStatus == 10 && pages->currentWidget() != pnMeto)
            FillAtoNPage(slot);
        else if (station && (t.ais.navStatus == 11 || pages->currentWidget() == pnMeto))
            FillMetHydroGrid();
        else
            FillAisPage(slot);
    }
    // A message being composed keeps its window: a new layout would move "Send".
    if (kind != kTargetOwnAis && !composing_) ApplyPageLayout();
}

void TArpaDlg::FillAtoNPage(int slot) {
    const Arpa_typ& t = TargetTable[slot];
    txAtonMmsi->setText(FormatInt("%09ld", t.ais.mmsi));
    // The limit is the last index of kAtoNTypes; a higher number would read past the table.
    if (t.ais.stat.shipType <= 31)
        txAtonType->setText(Word("t" + std::to_string(t.ais.stat.shipType), kAtoNTypes[t.ais.stat.shipType]));
    // For a station `extra` holds flags, the lowest bit for virtual and the next for off position.
    // FillAisPage reads the same field of a ship as the letter of the radio channel, so neither
    // page may be filled for the other's kind.
    txAtonVirtual->setText((t.ais.extra & 1) != 0 ? Word("n6", "Virtual") : Word("n7", "Real"));
    txAtonPosition->setText((t.ais.extra & 2) != 0 ? Word("n8", "Off positipon") : Word("n9", "On position"));
    txAtonSize->setText(QStringLiteral("%1   B %2   C %3   D %4")
                            .arg(t.ais.stat.dimBow)
                            .arg(t.ais.stat.dimStern)
                            .arg(t.ais.stat.dimPort)
                            .arg(t.ais.stat.dimStarboard));
}

void TArpaDlg::FillAisPage(int slot) {
    Arpa_typ& t = TargetTable[slot];
    AisStaticData& s = t.ais.stat;
    // Without a position report of the own transponder the own slot's zeros are no
    // heading, rate of turn, status or report time (the ship's heading sensor is shown in
    // the side panel).
    const bool noOwnReport = slot == kOwnAisSlot && (!OwnAisDataSeen || t.ais.mmsi == 0);
    // A heading of 360 or more is not a direction; AIS sends 511 when it has none.
    txHdg->setText(t.ais.heading < 360 && !noOwnReport ? FormatInt("%ld °", t.ais.heading) : QStringLiteral("---"));
    txRot->setText(noOwnReport ? QStringLiteral("---") : QString::fromStdString(RateOfTurnText(t.ais.rot)));
    const QString call = FieldText(s.callSign, sizeof s.callSign);
    txCall->setText(call.isEmpty() ? QStringLiteral("---") : call);
    txImo->setText(s.imo > 9 ? FormatInt("%09ld", s.imo) : QStringLiteral("---"));
    // Before the first position report only the static data may carry the number, so it stands in.
    // Nine places with leading zeros keep a number such as 002320001 whole.
    const std::int32_t mmsi = t.ais.mmsi != 0 ? t.ais.mmsi : s.mmsi;
    txMmsi->setText(slot == kOwnAisSlot && mmsi == 0 ? QStringLiteral("---") : FormatInt("%09ld", mmsi));
    txSec->setText(noOwnReport
                       ? QStringLiteral("---")
                       : FormatInt("%02ld", t.ais.utcSecond) + QStringLiteral("  ") +
                             (t.ais.extra >= 32 && t.ais.extra < 127 ? QString(QChar(t.ais.extra)) : QString()));
    const ShipTypeItems items = ShipTypeToItems(s.shipType);
    // Both indexes are kept in members besides being shown; the cargo index is stored unchecked,
    // while the text below is taken only for indexes under 7.
    typeItem_ = items.typeItem;
    cargoItem_ = items.cargoItem;
    txType->setText(QString::fromLatin1(kTypeItems[items.typeItem].text));
    txCargo->setText(items.cargoItem < 7 ? QString::fromLatin1(kCargoItems[items.cargoItem]) : QStringLiteral("---"));
    if (noOwnReport) {
        txStatus->setText(QStringLiteral("---"));
        statusItem_ = kStatusNone;
    } else if (t.ais.navStatus == 14) {
        txStatus->setText(QStringLiteral("!! DISTRESS !!"));
        // The distress text replaces the name in the target table itself, not just in this window,
        // so it lasts after the page is closed.
        std::snprintf(t.name, sizeof t.name, "%s", "SART-DISTRESS");
        statusItem_ = 9;
    } else {
        // Only a language file provides an item 10: without it, numbers from 10 show the
        // "---" item (status not defined).
        statusItem_ = std::min<int>(t.ais.navStatus, 9);
        if (t.ais.navStatus >= 10) statusItem_ = 9;
        txStatus->setText(QString::fromLatin1(kStatusItems[statusItem_]));
    }
    const QString dest = FieldText(s.destination, sizeof s.destination);
    txDest->setText(dest.isEmpty() ? QStringLiteral("---") : dest);
    txEta->setText(QString::fromStdString(EtaText(s.etaDay, s.etaMonth, s.etaHour, s.etaMinute)));
    if (s.draught == 255) s.draught = 0;
    const int a = s.dimBow, b = s.dimStern, c = s.dimPort, d = s.dimStarboard;
    // The four distances are measured from the antenna, so length and breadth are sums: 150 to the
    // bow, 30 to the stern, 12 to port, 16 to starboard and draught 85 give "L:180   B:28   D:8.5
    // m". Without a draught the text ends "B:28 m"; with all five zero it is "---".
    if (a + b + c + d + s.draught != 0) {
        QString size = QStringLiteral("L:%1   B:%2").arg(a + b).arg(c + d);
        size += s.draught != 0 ? Format("   D:%0.1f m", s.draught * 0.1) : QStringLiteral(" m");
        txSize->setText(size);
    } else {
        txSize->setText(QStringLiteral("---"));
    }
}

void TArpaDlg::btnAisClick() {
    // The voyage page is left with the other pages: Update must not stay switched off.
    editing_ = false;
    composing_ = false;
    HideKeyboard();
    if (btnAis->isChecked()) btnMess->setChecked(false);
    PendingTransponderAlarm = -1;
    // The page is filled now, not at the target's next report. Update applies the layout
    // itself (ApplyPageLayout, never this handler: the two would call each other without
    // end); the own ship's data it leaves alone, so the layout is applied here as well.
    Update();
    ApplyPageLayout();
}

// Chooses height and page from the two buttons and the shown target. A fixed station with status
// 10 gets the station page and with 11 the met/hydro page; once the met/hydro page is in front it
// stays there for a station, whatever the status, so a new report does not throw the reader out of
// it. Update tests the same conditions when it fills a page, and the two must be changed together.
void TArpaDlg::ApplyPageLayout() {
    if (btnAis->isVisible() && btnAis->isChecked()) {
        SetHeight(kMediumHeight);
        const Arpa_typ* t = ShownSlot() >= 0 ? &TargetTable[ShownSlot()] : nullptr;
        if (t != nullptr && t->kind == kTargetAisFixedStation && t->ais.navStatus == 10 &&
            pages->currentWidget() != pnMeto)
            pages->setCurrentWidget(pnAtoN);
        else if (t != nullptr && t->kind == kTargetAisFixedStation &&
                 (t->ais.navStatus == 11 || pages->currentWidget() == pnMeto))
            pages->setCurrentWidget(pnMeto);
        else
            pages->setCurrentWidget(pnAis);
    } else if (btnMess->isChecked()) {
        SetHeight(kMediumHeight);
        pages->setCurrentWidget(pnMess);
    } else {
        // Neither button is down, so no page is shown; the stack keeps its current page for the
        // next time.
        SetHeight(kShortHeight);
    }
}

void TArpaDlg::btnOKClick() {
    const int slot = ShownSlot();
    if (CheckedTargetSlot(slot) >= 0 && slot < kTargetSlotCount) {
        Arpa_typ& t = TargetTable[slot];
        // State 1 goes on to 5 and the target stays. States 2 and 3, or the mark 'X', mean the
        // target is dropped on closing: its alarms are cleared first, then key and state are
        // reset.
        if (t.state == 1) t.state = 5;
        if (t.status == 'X' || t.state == 2 || t.state == 3) {
            ClearTargetAlarms(slot);
            t.key = -1;
            t.state = 0;
            if (TargetWindowHooks.redraw) TargetWindowHooks.redraw();
            if (TargetWindowHooks.refreshAlarmList) TargetWindowHooks.refreshAlarmList();
        }
    }
    if (TargetWindowHooks.hideSimulatedTargetWindow) TargetWindowHooks.hideSimulatedTargetWindow();
    // hide() leads through hideEvent to FormHide, so the closing steps there also run for this
    // button.
    hide();
}

void TArpaDlg::edArpaIdChange() {
    if (filling_ || ShownSlot() < 0) return;
    Arpa_typ& t = TargetTable[ShownSlot()];
    // Characters outside Latin-1 have no byte of their own and come out as a substitute. The name
    // is zeroed as a whole first, so that a shorter one leaves no tail of the old.
    const QByteArray text = edArpaId->text().left(31).toLatin1();
    std::memset(t.name, 0, sizeof t.name);
    std::memcpy(t.name, text.constData(), static_cast<std::size_t>(std::min<qsizetype>(text.size(), 31)));
}

void TArpaDlg::ckActiveClick() {
    if (ShownSlot() < 0) return;
    TargetTable[ShownSlot()].activated = ckActive->isChecked() ? 1 : 0;
    if (TargetWindowHooks.redraw) TargetWindowHooks.redraw();
}

void TArpaDlg::TrackColourClick(int colour) {
    if (ShownSlot() < 0) return;
    // The number is the button's place in the row, 1 to 6, which is also the overlay colour the
    // buttons are painted in.
    TargetTable[ShownSlot()].trackColour = static_cast<std::uint8_t>(colour);
    if (TargetWindowHooks.redraw) TargetWindowHooks.redraw();
}

void TArpaDlg::SaveClick() {
    if (ShownSlot() >= 0 && TargetWindowHooks.saveTargetTrack) TargetWindowHooks.saveTargetTrack(ShownSlot());
    hide();
}

void TArpaDlg::DeleteClick() {
    if (ShownSlot() < 0) return;
    // Only the count is set to zero; the track then has no points to draw and starts anew.
    TargetTable[ShownSlot()].trackCount = 0;
    if (TargetWindowHooks.redraw) TargetWindowHooks.redraw();
}

void TArpaDlg::btnOwnClick() {
    SetHeight(kFullHeight);
    ShowKeyboardFor(cmbDest->lineEdit());
    editing_ = true;
    // Filling sends editTextChanged from the destination box. With this set, FieldChanged returns
    // at once, so no field turns red and "Set" is not released before the navigator has typed.
    filling_ = true;
    pages->setCurrentWidget(pnOwn);
    const Arpa_typ& own = TargetTable[kOwnAisSlot];
    edPersons->setText(QString::number(SettingsRecord.ais_persons));
    // The own transponder's data, never those of the vessel viewed last; none: "---".
    const ShipTypeItems items = ShipTypeToItems(own.ais.stat.shipType);
    cmbType->setCurrentIndex(items.typeItem);
    cmbStatus->setCurrentIndex(own.ais.mmsi != 0 ? std::min<int>(own.ais.navStatus, kStatusNone) : kStatusNone);
    // Item 6 becomes item 0, which reads the same, so that the box stands on its first line.
    cmbCargo->setCurrentIndex(items.cargoItem == kCargoNone ? 0 : items.cargoItem);
    cmbDest->clear();
    for (const auto& d : SettingsRecord.aisDestinations) {
        const QString text = FieldText(d, sizeof d);
        if (!text.isEmpty()) cmbDest->addItem(text);
    }
    // Comes after the list is filled: adding the first item to an empty combo box selects it and
    // would put its text in place of the destination in force.
    cmbDest->setEditText(FieldText(own.ais.stat.destination, sizeof own.ais.stat.destination));
    edDraught->setText(Format("%.1f", own.ais.stat.draught * 0.1));
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmbType, cmbStatus, cmbDest, edEta, cmbCargo, edDraught, edPersons})
        Paint(w, false);
    const int type = cmbType->currentIndex();
    // The same test as in ItemsToShipType and cmbTypeChange. If they differed, a category could be
    // chosen here that is then left out of the number sent.
    cmbCargo->setEnabled(type == 0 || type == 9 || type > 17);
    btnSet->setEnabled(false);
    filling_ = false;
    cmbDest->setFocus();
    // The control keyboard types into the voyage fields until the window closes.
    if (TargetWindowHooks.setKeypadMode) TargetWindowHooks.setKeypadMode(2);
}

void TArpaDlg::FieldChanged(QWidget* field) {
    if (filling_) return;
    // "Set" is enabled by the first change and stays so, even if the old value is typed back in;
    // the next opening of the page disables it again.
    btnSet->setEnabled(true);
    Paint(field, true);
}

void TArpaDlg::cmbTypeChange() {
    FieldChanged(cmbType);
    const int type = cmbType->currentIndex();
    // The category belonged to the type chosen before. Setting it from here sends no activated
    // signal, so the cargo field is not painted as changed by the navigator.
    cmbCargo->setCurrentIndex(0);
    cmbCargo->setEnabled(type == 0 || type == 9 || type > 17);
}

void TArpaDlg::edPersonsChange() {
    FieldChanged(edPersons);
    // Four digits allow 9999, but 8191 is the most that 13 bits can hold. setText sends no
    // textEdited, so this does not call itself.
    if (MaskedText(edPersons).toInt() > 8191) edPersons->setText(QStringLiteral("8191"));
}

void TArpaDlg::edDraughtChange() {
    FieldChanged(edDraught);
    // AIS's highest draught stands for that or more (the note beside the box says so).
    if (MaskedText(edDraught).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() > 25.5)
        edDraught->setText(QStringLiteral("25.5"));
}

void TArpaDlg::btnCancelClick() {
    // The keyboard goes first because HideKeyboard sets the height of the page still in front; the
    // medium height for the AIS page must be the last word.
    HideKeyboard();
    btnAis->setChecked(true);
    btnMess->setChecked(false);
    pages->setCurrentWidget(pnAis);
    SetHeight(kMediumHeight);
    editing_ = false;
}

void TArpaDlg::btnSetClick() {
    // Puts the window back to the AIS page and lets Update run again. It leaves the contents of
    // the voyage fields as they are, which is why they can still be read below.
    btnCancelClick();
    int cargo = cmbCargo->currentIndex();
    if (cargo == kCargoNone) cargo = 0;
    const int persons = MaskedText(edPersons).toInt();
    SettingsRecord.ais_persons = persons;
    const QString eta = edEta->displayText();
    // Takes two characters at a fixed place of the mask. From "05/11  14:30" the calls at 0, 3, 7
    // and 10 give 5, 11, 14 and 30; places left blank give 0.
    auto number = [&eta](int at) { return eta.mid(at, 2).remove(QLatin1Char('_')).trimmed().toInt(); };
    const int day = std::min(number(0), 31);
    const int month = std::min(number(3), 12);
    int hour = number(7);
    int minute = std::min(number(10), 60);
    // Hour 24 and minute 60 are how AIS says that the time is not known; EtaText shows them as
    // dashes. An hour typed too high is sent as that rather than as a time nobody meant.
    if (hour > 24) {
        hour = 24;
        minute = 60;
    }
    // Cleaned: a ',' or '*' typed into the destination would break the sentence.
    std::string dest = CleanTransponderText(cmbDest->currentText().toStdString(), kAisDestinationLimit);
    // An emptied destination goes out as one blank, and the same blank enters the list of past
    // destinations.
    if (dest.empty()) dest.push_back(' ');
    const QByteArray destBytes = QByteArray::fromStdString(dest);
    char sentence[160];
    // Type 74, draught 7.5, 12 persons, ROTTERDAM, 14:30 on 5 November and status 0 give
    // "$AIVSD,74,7.5,12,ROTTERDAM,143000,5,11,0,". The closing comma belongs to the sentence; a
    // draught typed as "7,5" has its comma replaced first, since it would neither convert nor fit
    // between the fields.
    std::snprintf(sentence, sizeof sentence, "$AIVSD,%d,%.1f,%d,%s,%02d%02d00,%d,%d,%d,",
                  ItemsToShipType(cmbType->currentIndex(), cargo),
                  MaskedText(edDraught).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), persons,
                  destBytes.constData(), hour, minute, day, month, cmbStatus->currentIndex());
    // Checksum and port belong to the transponder link.
    if (TargetWindowHooks.sendToTransponder) TargetWindowHooks.sendToTransponder(sentence);
    // The newest destination first; the oldest drops off.
    auto& list = SettingsRecord.aisDestinations;
    // Runs from the end of the ten entries to the front, so each is copied before it is
    // overwritten; the other way round the first would fill them all.
    for (int n = 9; n > 0; --n) std::memcpy(list[n], list[n - 1], sizeof list[n]);
    std::memset(list[0], 0, sizeof list[0]);
    // At most 20 bytes are copied, so a full entry may stand without a closing zero; btnOwnClick
    // reads the list through FieldText, which allows for that.
    std::memcpy(list[0], destBytes.constData(), static_cast<std::size_t>(std::min<qsizetype>(destBytes.size(), 20)));
    editing_ = false;
}
