// The weather panel's request pages: the download request with its size estimate, the
// download area (screen or chart selection, fitted to the model), the save-request page
// of the e-mail transport and the subscription page.
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "chartdisplay/OverlayColors.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"
#include "weather/panel/TWeatherDlg2.h"
#include "weather/panel/TWeatherDlg2_DataText.h"
#include "weatherdl/xml/WeatherDocuments.h"

using namespace weatherdata;
namespace fs = std::filesystem;

namespace {

// Shares the model combo box's item data with the product ids, so SelectedModel can return it like
// a product. It differs from the -1 that SelectedModel gives when nothing is chosen.
constexpr std::int32_t kSubscriptionItem = -99;
// This product takes no area and no zoom limit. It can be the chosen model itself, or travel as a
// second product of another model's request through the cyclone check box.
constexpr std::int32_t kCycloneProduct = 10;
// A scale denominator: a chart at 1:400 000 gives 400000, which is below the limit and so zoomed
// in too far. A scale of 0 stands for no chart and is tested apart.
constexpr double kMinDownloadScale = 500000.0;
// The size of a subscription's download (kb).
constexpr int kSubscriptionKb = 27;
const char* const kWorldwideGuid = "{00000000-0000-0000-0000-000000000001}";

QString SubscriptionText() { return PanelQText("d52", "Download weather subscription data"); }

// The size is shown in whole kilobytes, so 2.4 reads as 2.
QString SizeText(double kb) { return PanelQText("d53", "Estimated Size: %1 kb", {Printf("%.0f", kb)}); }

QString AreaCaption(bool onMap) { return onMap ? PanelQText("d47", "Area") : PanelQText("d46", "Area (Screen)"); }

QString MapButtonText() { return PanelQText("d48", "Select on Map"); }

// The e-mail transport saves a request file to send; the others download at once.
QString StartText(bool mail) {
    return mail ? PanelQText("d8", "Save Request File") : PanelQText("d51", "Start Download");
}

// Four zeros are the mark for "no area": UseScreenArea writes them when the fit fails, and the
// Start checks look for them. A rectangle with just some edges at zero still counts as an area.
bool IsEmpty(const WeatherUnitRect& r) { return r.west == 0 && r.south == 0 && r.east == 0 && r.north == 0; }

double Deg(std::int32_t units) { return geodesy::UnitsToDegrees(units); }

// Both ends of the range are kept as they are: 190 becomes -170 and 540 becomes 180, while 180 and
// -180 stay unchanged.
double Wrap180(double lon) {
    while (lon > 180.0) lon -= 360.0;
    while (lon < -180.0) lon += 360.0;
    return lon;
}

// A longitude in engine units; 180 degrees east stays the last unit east of it.
std::int32_t LonUnits(double lon) {
    lon = Wrap180(lon);
    return lon >= 180.0 ? 2147483647 : geodesy::LonToUnits(lon);
}

// The part of `a` inside `b`; false when they do not meet. Longitudes may cross the
// 180th meridian (west greater than east).
bool Intersect(const WeatherUnitRect& a, const WeatherUnitRect& b, WeatherUnitRect& out) {
    // Latitudes need no wrapping, so the overlap is the larger south and the smaller north.
    // Rectangles that merely touch, with north equal to south, count as not meeting.
    const double south = std::max(Deg(a.south), Deg(b.south));
    const double north = std::min(Deg(a.north), Deg(b.north));
    if (north <= south) return false;
    // Unrolls a rectangle across the 180th meridian so that its east is not below its west: west
    // 170 and east -170 become 170 and 190, a width of 20.
    auto span = [](const WeatherUnitRect& r) {
        double w = Deg(r.west), e = Deg(r.east);
        if (e < w) e += 360.0;
        return std::pair<double, double>(w, e);
    };
    const auto [aw, ae] = span(a);
    const auto [bw, be] = span(b);
    double bestW = 0.0, bestE = 0.0;
    // When b goes round the whole globe, a keeps its full width; otherwise it would be cut at b's
    // seam on the 180th meridian. The tolerance is needed because the two end units of the range
    // do not quite span 360 degrees.
    if (be - bw >= 360.0 - 1e-6) {
        bestW = aw;
        bestE = ae;
    } else {
        // The unrolled spans can lie a full turn apart, so b is tried in three positions. With a
        // at 170 to 190 and b at -180 to -100, the unshifted b misses, but shifted by 360 it is
        // 180 to 260 and the overlap is 180 to 190. If two pieces meet, the wider one is kept.
        for (double shift : {-360.0, 0.0, 360.0}) {
            const double w = std::max(aw, bw + shift), e = std::min(ae, be + shift);
            if (e - w > bestE - bestW) {
                bestW = w;
                bestE = e;
            }
        }
        if (bestE <= bestW) return false;
    }
    out.south = geodesy::LatToUnits(south);
    out.north = geodesy::LatToUnits(north);
    // The found span may lie outside -180 to 180; LonUnits wraps each end back, so an overlap
    // across the 180th meridian comes out with west greater than east again.
    out.west = LonUnits(bestW);
    out.east = LonUnits(bestE);
    return true;
}

}  // namespace

// Creates the widgets of three pages and connects them once. The pages start without data:
// FillRequestPage fills the first, PrepareFolderPicker gives the folder tree its model, and
// ShowSubscription writes the subscription text.
void TWeatherDlg2::BuildRequestPages() {
    auto* root = new QGridLayout(TabDataSetupReq);
    auto* modelLabel = PlainLabel(TabDataSetupReq, "WDSlblModel", "Forecast Model");
    WDScmbModel = new QComboBox(TabDataSetupReq);
    WDScmbModel->setObjectName(QStringLiteral("WDScmbModel"));
    WDSlblModelDesc = PlainLabel(TabDataSetupReq, "WDSlblModelDesc", "");
    WDSlblModelDesc->setWordWrap(true);
    WDSlblParams = PlainLabel(TabDataSetupReq, "WDSlblParams", "Select Parameters");
    WDSclbParams = new QListWidget(TabDataSetupReq);
    WDSclbParams->setObjectName(QStringLiteral("WDSclbParams"));
    WDSlblPeriod = PlainLabel(TabDataSetupReq, "WDSlblPeriod", "Period:");
    WDScmbPeriod = new QComboBox(TabDataSetupReq);
    WDScmbPeriod->setObjectName(QStringLiteral("WDScmbPeriod"));
    WDSlblTimeStep = PlainLabel(TabDataSetupReq, "WDSlblTimeStep", "Resolution:");
    WDScmbTimeStep = new QComboBox(TabDataSetupReq);
    WDScmbTimeStep->setObjectName(QStringLiteral("WDScmbTimeStep"));
    WDSchbCyclones = new QCheckBox(QStringLiteral("Include Cyclones"), TabDataSetupReq);
    WDSchbCyclones->setObjectName(QStringLiteral("WDSchbCyclones"));
    WDSlblEstimatedSize = PlainLabel(TabDataSetupReq, "WDSlblEstimatedSize", "");
    WDSpnlArea = new QWidget(TabDataSetupReq);
    WDSpnlArea->setObjectName(QStringLiteral("WDSpnlArea"));
    auto* area = new QGridLayout(WDSpnlArea);
    area->setContentsMargins(0, 0, 0, 0);
    WDSlblAreaCaption = PlainLabel(WDSpnlArea, "WDSlblAreaCaption", AreaCaption(false));
    WDSlblAreaDegrees = PlainLabel(WDSpnlArea, "WDSlblAreaDegrees", "");
    WDSlblCovNorth = PlainLabel(WDSpnlArea, "WDSlblCovNorth", "");
    WDSlblCovSouth = PlainLabel(WDSpnlArea, "WDSlblCovSouth", "");
    WDSlblCovWest = PlainLabel(WDSpnlArea, "WDSlblCovWest", "");
    WDSlblCovEast = PlainLabel(WDSpnlArea, "WDSlblCovEast", "");
    WDSbtnMapCoverage = Button(WDSpnlArea, "WDSbtnMapCoverage", "");
    WDSbtnMapCoverage->setText(MapButtonText());
    WDSlblAreaDegrees->setWordWrap(true);
    area->addWidget(WDSlblAreaCaption, 0, 0, 1, 2);
    area->addWidget(WDSlblAreaDegrees, 1, 0, 1, 2);
    area->addWidget(WDSlblCovNorth, 2, 0, 1, 2, Qt::AlignHCenter);
    area->addWidget(WDSlblCovWest, 3, 0);
    area->addWidget(WDSlblCovEast, 3, 1);
    area->addWidget(WDSlblCovSouth, 4, 0, 1, 2, Qt::AlignHCenter);
    area->addWidget(WDSbtnMapCoverage, 5, 0, 1, 2);
    area->setRowStretch(6, 1);
    WDSbtnShowSub = Button(TabDataSetupReq, "WDSbtnShowSub", "Show Subscription");
    WDSbtnConfig = Button(TabDataSetupReq, "WDSbtnConfig", "Configure Connection");
    WDSbtnStart = Button(TabDataSetupReq, "WDSbtnStart", "");
    WDSbtnStart->setText(StartText(false));
    WDSbtnBack = Button(TabDataSetupReq, "WDSbtnBack", "Back");
    WDSlblEstimatedSize->setWordWrap(true);
    auto* choices = new QVBoxLayout;
    choices->addWidget(modelLabel);
    choices->addWidget(WDScmbModel);
    choices->addWidget(WDSlblModelDesc);
    choices->addWidget(WDSlblPeriod);
    choices->addWidget(WDScmbPeriod);
    choices->addWidget(WDSlblTimeStep);
    choices->addWidget(WDScmbTimeStep);
    choices->addStretch();
    auto* parameters = new QVBoxLayout;
    parameters->addWidget(WDSlblParams);
    parameters->addWidget(WDSclbParams, 1);
    parameters->addWidget(WDSchbCyclones);
    root->addLayout(choices, 0, 0);
    root->addLayout(parameters, 0, 1);
    root->addWidget(WDSpnlArea, 0, 2);
    root->addWidget(WDSlblEstimatedSize, 1, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {WDSbtnShowSub, WDSbtnConfig, WDSbtnStart, WDSbtnBack}) buttons->addWidget(b);
    root->addLayout(buttons, 2, 0, 1, 3);
    root->setColumnStretch(0, 2);
    root->setColumnStretch(1, 2);
    root->setColumnStretch(2, 3);
    root->setRowStretch(0, 1);
    root->setContentsMargins(4, 2, 4, 2);
    root->setVerticalSpacing(2);

    // The signal `activated` comes from a choice by the user and not from setCurrentIndex. Code
    // that selects an entry itself, as FillRequestPage does, must therefore call the matching
    // handler afterwards.
    connect(WDScmbModel, &QComboBox::activated, this, [this] { WDScmbModelClick(); });
    connect(WDScmbPeriod, &QComboBox::activated, this, [this] { WDScmbPeriodChange(); });
    connect(WDScmbTimeStep, &QComboBox::activated, this, [this] { WDScmbTimeStepChange(); });
    connect(WDSchbCyclones, &QCheckBox::clicked, this, [this] { WDSchbCyclonesClick(); });
    // Unlike the signals above, itemChanged also fires when code sets a check state. Code that
    // fills or ticks the list blocks its signals, and FLayersUpdating suppresses the handler as
    // well.
    connect(WDSclbParams, &QListWidget::itemChanged, this, [this] {
        if (!FLayersUpdating) WDSclbParamsClickCheck();
    });
    connect(WDSbtnMapCoverage, &QPushButton::clicked, this, [this] { WDSbtnMapCoverageClick(); });
    connect(WDSbtnShowSub, &QPushButton::clicked, this, [this] { WDSbtnShowSubClick(); });
    connect(WDSbtnConfig, &QPushButton::clicked, this, [this] { WDSbtnConfigClick(); });
    connect(WDSbtnStart, &QPushButton::clicked, this, [this] { WDSbtnStartClick(); });
    connect(WDSbtnBack, &QPushButton::clicked, this, [this] { WDSbtnBackClick(); });

    // Save-request page (e-mail): the folder for the request file.
    auto* save = new QVBoxLayout(TabDataSaveReq);
    save->addWidget(PlainLabel(TabDataSaveReq, "WDSVlblTitle", "Save Request File"));
    save->addWidget(
        PlainLabel(TabDataSaveReq, "WDSVlblHint", "Specify the directory where the request file should be saved."));
    // The tree has no model yet; PrepareFolderPicker attaches one the first time the page is
    // opened.
    WDSVaxdDirectory = new QTreeView(TabDataSaveReq);
    WDSVaxdDirectory->setObjectName(QStringLiteral("WDSVaxdDirectory"));
    save->addWidget(WDSVaxdDirectory, 1);
    auto* saveButtons = new QHBoxLayout;
    WDSVbtnSelect = Button(TabDataSaveReq, "WDSVbtnSelect", "Select");
    WDSVbtnCancel = Button(TabDataSaveReq, "WDSVbtnCancel", "Cancel");
    saveButtons->addStretch();
    saveButtons->addWidget(WDSVbtnSelect);
    saveButtons->addWidget(WDSVbtnCancel);
    save->addLayout(saveButtons);
    connect(WDSVbtnSelect, &QPushButton::clicked, this, [this] { WDSVbtnSelectClick(); });
    connect(WDSVbtnCancel, &QPushButton::clicked, this, [this] { WDSVbtnCancelClick(); });

    // Subscription page.
    auto* sub = new QVBoxLayout(TabDataSubscription);
    sub->addWidget(PlainLabel(TabDataSubscription, "WDSSlblTitle", "Subscription Details"));
    WDSSmemSub = new QPlainTextEdit(TabDataSubscription);
    WDSSmemSub->setObjectName(QStringLiteral("WDSSmemSub"));
    WDSSmemSub->setReadOnly(true);
    WDSSmemSub->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sub->addWidget(WDSSmemSub, 1);
    WDSSbtnBack = Button(TabDataSubscription, "WDSSbtnBack", "Back");
    sub->addWidget(WDSSbtnBack, 0, Qt::AlignRight);
    // The request page is filled anew on return, because leaving it took its areas off the chart
    // and may have ended a map selection.
    connect(WDSSbtnBack, &QPushButton::clicked, this, [this] {
        PageControlData->setCurrentWidget(TabDataSetupReq);
        FillRequestPage();
    });
}

// Returns the item data of the chosen entry: a product id, kSubscriptionItem for the subscription
// entry, or -1 when nothing is chosen.
std::int32_t TWeatherDlg2::SelectedModel() const {
    const int index = WDScmbModel->currentIndex();
    return index < 0 ? -1 : WDScmbModel->itemData(index).toInt();
}

namespace {

// A label's text in the given colour, or, without one, in the window-text colour of the
// colour scheme in use, followed when the scheme changes (a colour pinned here would keep
// the day's black on the dark face of the night).
void SetLabelTextColour(QLabel* label, const std::optional<QColor>& colour) {
    // An empty palette sets no colour of its own, so the label inherits the current one and goes
    // on following it.
    if (!colour) {
        label->setPalette(QPalette());
        return;
    }
    QPalette p;
    p.setColor(QPalette::WindowText, *colour);
    label->setPalette(p);
}

}  // namespace

// Red marks the zoom warning. UpdateSizeEstimate clears the mark before it writes a new text, so a
// normal size never keeps the warning's colour.
void TWeatherDlg2::SetSizeLabelError(bool error) {
    sizeLabelError_ = error;
    SetLabelTextColour(WDSlblEstimatedSize, error ? std::optional<QColor>(QColor(Qt::red)) : std::nullopt);
}

// Set by UseScreenArea when the area cannot be used, and cleared by SetAreaBounds as soon as valid
// bounds are shown.
void TWeatherDlg2::SetAreaLabelError(bool error) {
    areaLabelError_ = error;
    SetLabelTextColour(WDSlblAreaDegrees, error ? std::optional<QColor>(OverlayColour(11)) : std::nullopt);
}

// Resets the page to its empty state, lists the products that can be requested, and then replays
// the saved previous request through the same handlers that user clicks would run. Those handlers
// show the controls again and compute area, size and the state of the Start button.
void TWeatherDlg2::FillRequestPage() {
    if (!WeatherReady() || !DownloadsReady()) return;
    try {
        WDScmbModel->clear();
        WDScmbPeriod->clear();
        WDScmbTimeStep->clear();
        {
            const QSignalBlocker block(WDSclbParams);
            WDSclbParams->clear();
        }
        WDSlblModelDesc->clear();
        // The page restarts in screen mode, so an area chosen on the map earlier is not carried
        // over; caption and button are set to match.
        FSelectingOnMap = false;
        WDSlblAreaCaption->setText(AreaCaption(false));
        WDSbtnMapCoverage->setText(MapButtonText());
        WDSchbCyclones->setChecked(false);
        // Everything that depends on a model is hidden first. WDScmbModelClick shows again what
        // the chosen model needs, so a page without a usable model shows no stale controls.
        for (QWidget* w :
             std::initializer_list<QWidget*>{WDSlblEstimatedSize, WDSlblParams, WDSclbParams, WDSlblPeriod,
                                             WDScmbPeriod, WDSlblTimeStep, WDScmbTimeStep, WDSpnlArea, WDSchbCyclones})
            w->hide();
        // Protocol type 5 is the e-mail transport; it changes the button's words here and the path
        // taken after Start.
        WDSbtnStart->setText(StartText(downloads_->Configuration().ProtocolType == 5));
        const WeatherSub& sub = downloads_->Subscription();
        // Without a loaded subscription no products are known, so the subscription itself is the
        // one thing to request. It is preselected with its fixed size and Start is enabled at
        // once.
        if (!sub.Loaded) {
            WDSbtnShowSub->setEnabled(false);
            WDScmbModel->addItem(PanelQText("m29", "Subscription"), kSubscriptionItem);
            WDScmbModel->setCurrentIndex(0);
            WDSlblModelDesc->setText(SubscriptionText());
            WDSlblEstimatedSize->setText(SizeText(kSubscriptionKb));
            WDSlblEstimatedSize->show();
            WDSbtnStart->setEnabled(true);
            return;
        }
        WDSbtnShowSub->setEnabled(true);
        const double now = Now();
        // Expired products are left out, while one that ends exactly now is still listed. An id in
        // the order list without a product behind it is skipped.
        for (const std::int32_t id : sub.ProductOrder) {
            const WeatherSub_Product* p = sub.FindProduct(id);
            if (p != nullptr && p->ValidUntil >= now) WDScmbModel->addItem(ModelName(p->Name), p->Id);
        }
        WDScmbModel->addItem(PanelQText("m29", "Subscription"), kSubscriptionItem);
        // A combo box selects its first entry by itself when it is filled from empty. Clearing
        // that lets the code below see whether the previous request has chosen a model.
        WDScmbModel->setCurrentIndex(-1);
        WeatherRequest previous;
        bool cyclones = false;
        // This is the file WDSbtnStartClick writes before each data request. If it cannot be
        // loaded, the first listed product is chosen further down.
        if (LoadRequestFile(previous, downloads_->Folder() / "DORO" / "PrevRequest.xml")) {
            for (const WeatherRequestProduct& rp : previous.Products) {
                const WeatherSub_Product* p = sub.FindProduct(rp.ProductId);
                if (p == nullptr) continue;
                // Beside another product, the cyclone product came from the check box; alone, it
                // was the model itself. A request with some model and product 10 thus restores
                // that model with the box ticked, and a request with product 10 only selects it in
                // the list.
                if (rp.ProductId == kCycloneProduct && previous.Products.size() > 1) {
                    cyclones = true;
                    continue;
                }
                // A product can still be in the subscription and yet have expired; it then has no
                // entry in the list and is passed over.
                const int entry = WDScmbModel->findData(rp.ProductId);
                if (entry < 0) continue;
                WDScmbModel->setCurrentIndex(entry);
                // Must run before period and resolution are restored, since it empties and refills
                // both lists. It adds them in the order of p->Periods and p->TimeSteps, which is
                // why the index k below fits both the product and the combo box.
                WDScmbModelClick();
                for (std::size_t k = 0; k < p->Periods.size(); ++k) {
                    if (p->Periods[k] == rp.Period) {
                        WDScmbPeriod->setCurrentIndex(static_cast<int>(k));
                        WDScmbPeriodChange();
                        break;
                    }
                }
                for (std::size_t k = 0; k < p->TimeSteps.size(); ++k) {
                    if (p->TimeSteps[k] == rp.TimeStep) {
                        WDScmbTimeStep->setCurrentIndex(static_cast<int>(k));
                        WDScmbTimeStepChange();
                        break;
                    }
                }
                bool checked = false;
                {
                    // Signals are blocked so that the handler does not run for each tick; it is
                    // called once after the loop if something was ticked.
                    const QSignalBlocker block(WDSclbParams);
                    for (int i = 0; i < WDSclbParams->count(); ++i) {
                        QListWidgetItem* item = WDSclbParams->item(i);
                        const std::int32_t pid = item->data(Qt::UserRole).toInt();
                        const bool wanted =
                            std::find(rp.Parameters.begin(), rp.Parameters.end(), pid) != rp.Parameters.end();
                        if (wanted) {
                            item->setCheckState(Qt::Checked);
                            // Remembers that at least one saved parameter still exists in this
                            // product.
                            checked = true;
                        } else if (!WDSclbParams->isHidden()) {
                            // A hidden list belongs to a model with a single parameter, which
                            // WDScmbModelClick has already ticked. Clearing it there would leave
                            // the user without a way to tick it again.
                            item->setCheckState(Qt::Unchecked);
                        }
                    }
                }
                if (checked) WDSclbParamsClickCheck();
            }
        }
        // Done after the products, because the size with the cyclone share can be worked out only
        // once a model and its lists are set. setChecked does not emit `clicked`, hence the direct
        // call.
        if (cyclones) {
            WDSchbCyclones->setChecked(true);
            WDSchbCyclonesClick();
        }
        // Without a previous request the subscription's first product is chosen, with its
        // period, resolution and parameters shown: never a blank model with nothing below.
        if (WDScmbModel->currentIndex() < 0 && WDScmbModel->count() > 1 &&
            WDScmbModel->itemData(0).toInt() != kSubscriptionItem) {
            WDScmbModel->setCurrentIndex(0);
            WDScmbModelClick();
        }
        // Reached without a selection when no product is still valid: the list then holds just the
        // subscription entry, and Start waits until the user picks it.
        if (WDScmbModel->currentIndex() < 0) WDSbtnStart->setEnabled(false);
    } catch (const std::exception& e) {
        platform::Trace(std::string("<TWeatherDlg2::FillRequestPage> Caught: ") + e.what());
    }
}

// Rebuilds everything that depends on the model: visible controls, area limit, coverage, period,
// resolution and parameters. It ends in UseScreenArea, which fits the area and leads on to the
// Start button and the size estimate.
void TWeatherDlg2::WDScmbModelClick() {
    WDScmbPeriod->clear();
    WDScmbTimeStep->clear();
    {
        const QSignalBlocker block(WDSclbParams);
        WDSclbParams->clear();
    }
    if (WDScmbModel->currentIndex() < 0) {
        if (areaHost_ != nullptr) areaHost_->ShowWeatherModelArea(false);
        return;
    }
    const std::int32_t model = SelectedModel();
    // The subscription entry has no options and no area, so all controls for them are hidden and
    // the chart is cleared.
    if (model == kSubscriptionItem) {
        for (QWidget* w : std::initializer_list<QWidget*>{WDSpnlArea, WDSlblParams, WDSclbParams, WDSlblPeriod,
                                                          WDScmbPeriod, WDSlblTimeStep, WDScmbTimeStep, WDSchbCyclones})
            w->hide();
        WDSlblModelDesc->setText(SubscriptionText());
        SetSizeLabelError(false);
        // The period and resolution lists are empty at this point, and UpdateSizeEstimate returns
        // early in that case. The fixed size is therefore written directly.
        WDSlblEstimatedSize->setText(SizeText(kSubscriptionKb));
        WDSlblEstimatedSize->show();
        HideChartAreas();
        WDSbtnStart->setEnabled(true);
        return;
    }
    if (downloads_ == nullptr) return;
    const WeatherSub& sub = downloads_->Subscription();
    if (!sub.Loaded) {
        WDSlblModelDesc->clear();
        return;
    }
    const bool cyclone = model == kCycloneProduct;
    // The cyclone model hides the check box that would add itself a second time, and the area
    // panel. Both hidden states are read later: UpdateSizeEstimate and WDSbtnStartClick ignore a
    // hidden check box, and UseScreenArea leaves the area alone when the panel is hidden.
    WDSchbCyclones->setVisible(!cyclone);
    WDSpnlArea->setVisible(!cyclone);
    if (cyclone && areaHost_ != nullptr) areaHost_->ShowWeatherArea(false);
    for (QWidget* w : std::initializer_list<QWidget*>{WDSlblParams, WDSclbParams, WDSlblPeriod, WDScmbPeriod,
                                                      WDSlblTimeStep, WDScmbTimeStep})
        w->show();
    const WeatherSub_Product* p = sub.FindProduct(model);
    if (p == nullptr) {
        WDSlblModelDesc->clear();
        WDSbtnStart->setEnabled(false);
        return;
    }
    WDSlblModelDesc->setText(ModelDescription(p->Description));
    // The limit is in square degrees, the unit RectAreaSqDeg returns.
    FModelMaxArea = p->AreaLimit;
    // A model around the whole globe spans the whole unit range.
    FModelCoverRect.west = p->West == -180.0 ? -2147483647 : geodesy::LonToUnits(p->West);
    FModelCoverRect.east = p->East == 180.0 ? 2147483647 : geodesy::LonToUnits(p->East);
    FModelCoverRect.south = geodesy::LatToUnits(p->South);
    FModelCoverRect.north = geodesy::LatToUnits(p->North);
    if (areaHost_ != nullptr) {
        areaHost_->SetWeatherModelArea(FModelCoverRect);
        areaHost_->ShowWeatherModelArea(true);
        if (host_ != nullptr) host_->RequestOverlayRedraw();
    }
    // Each entry carries its plain number as item data, from which WordRequestPages can write the
    // text again. The entries must stay in the order of the product's lists, because the estimate
    // and the request look the value up by index.
    for (const std::int32_t d : p->Periods) WDScmbPeriod->addItem(QString::fromStdString(DaysText(d)), d);
    for (const std::int32_t h : p->TimeSteps) WDScmbTimeStep->addItem(QString::fromStdString(HoursText(h)), h);
    {
        const QSignalBlocker block(WDSclbParams);
        for (const auto& [id, object] : p->Objects) {
            auto* item = new QListWidgetItem(ParameterCaption(id, object.Name), WDSclbParams);
            item->setData(Qt::UserRole, id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Ticks carry over between models: a parameter id ticked for the last model starts
            // ticked here too if this product has it. A product's only parameter is ticked in any
            // case.
            const bool selected =
                std::find(FSelectedParamIds.begin(), FSelectedParamIds.end(), id) != FSelectedParamIds.end();
            item->setCheckState(selected || p->Objects.size() == 1 ? Qt::Checked : Qt::Unchecked);
        }
    }
    // With a single parameter there is nothing to choose, so the list is hidden; its ticked item
    // still counts for the size and the request.
    if (p->Objects.size() == 1) {
        WDSlblParams->hide();
        WDSclbParams->hide();
    }
    // Starts with the last period and the first resolution of the product's lists. An empty list
    // gives index -1, which UpdateSizeEstimate and WDSbtnStartClick both check for.
    WDScmbPeriod->setCurrentIndex(WDScmbPeriod->count() - 1);
    WDScmbTimeStep->setCurrentIndex(WDScmbTimeStep->count() > 0 ? 0 : -1);
    // Without an area host the last known screen rectangle is used. For the cyclone model the area
    // panel is hidden, so the call below skips the fitting and only refreshes the Start button and
    // the size.
    WeatherUnitRect screen = FScreenRect;
    if (areaHost_ != nullptr) areaHost_->VisibleChartRect(screen);
    UseScreenArea(screen);
}

void TWeatherDlg2::WDScmbPeriodChange() { UpdateSizeEstimate(); }
void TWeatherDlg2::WDScmbTimeStepChange() { UpdateSizeEstimate(); }
void TWeatherDlg2::WDSchbCyclonesClick() { UpdateSizeEstimate(); }
void TWeatherDlg2::WDSclbParamsClickCheck() { UpdateRequestSelection(); }

// Decides whether Start is enabled and then refreshes the size. Both the parameter ticks and the
// area code end here, so the button and the estimate follow each change of either.
void TWeatherDlg2::UpdateRequestSelection() {
    try {
        const std::int32_t model = SelectedModel();
        const double scale = areaHost_ != nullptr ? areaHost_->ChartScale() : 0.0;
        // No main view gives no scale to test.
        const bool tooNear = scale > 0.0 && scale < kMinDownloadScale;
        // These two need no area and no minimum scale. Start is enabled here even if no cyclone
        // parameter is ticked; WDSbtnStartClick checks that itself.
        if (model == kSubscriptionItem || model == kCycloneProduct) {
            WDSbtnStart->setEnabled(true);
        } else if (!IsEmpty(FDownloadRect)) {
            // The remembered ids are rebuilt only while there is an area. When the chart shows a
            // place the model does not cover, the earlier ticks stay remembered.
            FSelectedParamIds.clear();
            for (int i = 0; i < WDSclbParams->count(); ++i) {
                if (WDSclbParams->item(i)->checkState() == Qt::Checked)
                    FSelectedParamIds.push_back(WDSclbParams->item(i)->data(Qt::UserRole).toInt());
            }
            WDSbtnStart->setEnabled(!FSelectedParamIds.empty() && !tooNear);
        } else {
            WDSbtnStart->setEnabled(false);
        }
        UpdateSizeEstimate();
    } catch (const std::exception& e) {
        platform::Trace(std::string("<TWeatherDlg2::UpdateRequestSelection> Caught: ") + e.what());
    }
}

// Adds up, for each ticked parameter, area times weight times forecast steps plus a fixed header,
// and shows the sum in kilobytes. The label shows a warning instead when the chart is zoomed in
// too far, and is hidden when there is nothing to estimate.
void TWeatherDlg2::UpdateSizeEstimate() {
    try {
        if (WDScmbModel->currentIndex() < 0 || WDScmbPeriod->currentIndex() < 0 || WDScmbTimeStep->currentIndex() < 0)
            return;
        SetSizeLabelError(false);
        const std::int32_t model = SelectedModel();
        if (model == kSubscriptionItem) {
            WDSlblModelDesc->setText(SubscriptionText());
            WDSlblEstimatedSize->setText(SizeText(kSubscriptionKb));
            WDSlblEstimatedSize->show();
            return;
        }
        // The cyclone product covers the whole cyclone belt: no area, so no zoom rule.
        const double scale = areaHost_ != nullptr ? areaHost_->ChartScale() : 0.0;
        if (model != kCycloneProduct && scale > 0.0 && scale < kMinDownloadScale) {
            SetSizeLabelError(true);
            WDSlblEstimatedSize->setText(
                PanelQText("m26", "Zoom out to a minimum of 1:500 000 to download weather data"));
            WDSlblEstimatedSize->show();
            return;
        }
        // 160 degrees of latitude by 360 of longitude make 57600 square degrees, the same belt
        // from 80 south to 80 north that WDSbtnStartClick puts into the request.
        if (model == kCycloneProduct) FDownloadArea = 57600.0;
        const WeatherSub_Product* p = downloads_ != nullptr ? downloads_->Subscription().FindProduct(model) : nullptr;
        // An area of zero is what UseScreenArea leaves behind when the model has no data at the
        // chosen place.
        if ((model != kCycloneProduct && FDownloadArea == 0.0) || p == nullptr) {
            WDSlblEstimatedSize->hide();
            return;
        }
        const std::size_t pi = static_cast<std::size_t>(WDScmbPeriod->currentIndex());
        const std::size_t ti = static_cast<std::size_t>(WDScmbTimeStep->currentIndex());
        // Guards the lookups by index and the division by the step in the next line.
        if (pi >= p->Periods.size() || ti >= p->TimeSteps.size() || p->TimeSteps[ti] <= 0) return;
        // Periods count days and steps count hours: 3 days at 6 hours give 3 * (24 / 6) = 12
        // steps. Using 24.0 keeps the fraction for a step that does not divide the day evenly.
        const double steps = p->Periods[pi] * (24.0 / p->TimeSteps[ti]);
        double size = 0.0;
        // With an area of 100, a weight of 2, 12 steps and a header of 50, one parameter adds 100
        // * 2 * 12 + 50 = 2450, or about 2.4 kb after the division below. The header does not grow
        // with area or time.
        for (int i = 0; i < WDSclbParams->count(); ++i) {
            if (WDSclbParams->item(i)->checkState() != Qt::Checked) continue;
            if (const WeatherSub_Object* o = p->FindObject(WDSclbParams->item(i)->data(Qt::UserRole).toInt()))
                size += FDownloadArea * o->Weight * steps + o->HeaderWeight;
        }
        size /= 1024.0;
        // The added cyclone product has a fixed size because its area, period and step are fixed
        // too. isHidden tells whether the box itself was hidden, so the result does not depend on
        // which page is in front, as isVisible would.
        if (WDSchbCyclones->isChecked() && !WDSchbCyclones->isHidden()) size += 56.0;
        // Zero means that no parameter is ticked and no cyclones are added.
        if (size != 0.0) {
            WDSlblEstimatedSize->setText(SizeText(size));
            WDSlblEstimatedSize->show();
        } else {
            WDSlblEstimatedSize->hide();
        }
    } catch (const std::exception& e) {
        platform::Trace(std::string("<TWeatherDlg2::UpdateSizeEstimate> Caught: ") + e.what());
    }
}

// Checks the choices, builds the request, saves it as the previous request and then hands it on.
// Direct transports start downloading here; the e-mail transport first opens the folder page, and
// WDSVbtnSelectClick completes the request. A subscription request skips the checks and is not
// saved.
void TWeatherDlg2::WDSbtnStartClick() {
    if (downloads_ == nullptr) {
        ShowMessage(PanelText("m20", "Weather download components not initialized!"));
        return;
    }
    try {
        // Clears what an earlier request left behind. With an empty folder, PrepareFolderPicker
        // starts from the default folder, and the subscription flag must be right when
        // WDSVbtnSelectClick reads it.
        FRequestFileName.clear();
        FRequestFolder.clear();
        FSubscriptionRequested = false;
        const std::int32_t model = SelectedModel();
        const bool mail = downloads_->Configuration().ProtocolType == 5;
        // The subscription entry has no period or resolution, so it is exempt from this check.
        if (model != kSubscriptionItem && (WDScmbModel->currentIndex() < 0 || WDScmbPeriod->currentIndex() < 0 ||
                                           WDScmbTimeStep->currentIndex() < 0)) {
            ShowMessage(PanelText("m21", "Invalid values selected for model, period or timestep!"));
            return;
        }
        if (model != kSubscriptionItem && model != kCycloneProduct && IsEmpty(FDownloadRect)) {
            ShowMessage(PanelText("m22", "No area is selected for download!"));
            return;
        }
        // The common end of both direct downloads. On failure the request page stays open with a
        // message; on success the active page appears and the timer starts polling. The e-mail
        // path does not use it.
        auto started = [this](HRESULT hr) {
            if (IsWeatherDownloadFailure(hr)) {
                ShowMessage(downloads_->LastError());
                return;
            }
            PageControlData->setCurrentWidget(TabDataReqActive);
            ShowRequestActive(true);
            DLTimer->start();
        };
        if (model == kSubscriptionItem) {
            FSubscriptionRequested = true;
            // The order matters: ending a map selection refits the screen area and shows it on the
            // chart again, so the chart areas are hidden after it.
            SetMapAreaSelection(false);
            HideChartAreas();
            if (mail) {
                PageControlData->setCurrentWidget(TabDataSaveReq);
                PrepareFolderPicker(WDSVaxdDirectory);
            } else {
                started(downloads_->RequestSubscription());
            }
            return;
        }
        const WeatherSub_Product* p = downloads_->Subscription().FindProduct(model);
        if (p == nullptr) {
            ShowMessage(PanelText("m23", "The selected model was not found!"));
            return;
        }
        WeatherRequest request;
        WeatherRequestProduct product;
        const std::size_t pi = static_cast<std::size_t>(WDScmbPeriod->currentIndex());
        const std::size_t ti = static_cast<std::size_t>(WDScmbTimeStep->currentIndex());
        // An index outside the product's list gives -1 instead of reading past its end.
        product.Period = pi < p->Periods.size() ? p->Periods[pi] : -1;
        product.TimeStep = ti < p->TimeSteps.size() ? p->TimeSteps[ti] : -1;
        product.ProductId = model;
        // Fixed bounds: the cyclone product has no chosen area, and FDownloadRect may still hold
        // one from another model.
        if (model == kCycloneProduct) {
            product.North = 80.0;
            product.South = -80.0;
            product.West = -180.0;
            product.East = 180.0;
        } else {
            product.North = geodesy::UnitsToDegrees(FDownloadRect.north);
            product.South = geodesy::UnitsToDegrees(FDownloadRect.south);
            product.West = geodesy::UnitsToDegrees(FDownloadRect.west);
            product.East = geodesy::UnitsToDegrees(FDownloadRect.east);
        }
        for (int i = 0; i < WDSclbParams->count(); ++i) {
            if (WDSclbParams->item(i)->checkState() == Qt::Checked)
                product.Parameters.push_back(WDSclbParams->item(i)->data(Qt::UserRole).toInt());
        }
        // Needed above all for the cyclone model, whose Start button is enabled without a look at
        // the ticks.
        if (product.Parameters.empty()) {
            ShowMessage(PanelText("m24", "No parameters were selected!"));
            return;
        }
        request.Products.push_back(product);
        // The added cyclone product uses fixed values instead of the user's: 3 days in steps of 1
        // hour over the whole belt. It must come in addition to the main product, since
        // FillRequestPage recognises a ticked box by a request with more than one product.
        if (WDSchbCyclones->isChecked() && !WDSchbCyclones->isHidden()) {
            WeatherRequestProduct c;
            c.Period = 3;
            c.TimeStep = 1;
            c.ProductId = kCycloneProduct;
            c.North = 80.0;
            c.South = -80.0;
            c.West = -180.0;
            c.East = 180.0;
            c.Parameters = {13};
            request.Products.push_back(c);
        }
        // The builder fills id and send time in the copy it writes; the request itself
        // goes out without them, and the manager gives it its own.
        WeatherRequest saved = request;
        // With the error code, create_directories does not throw. Its result is not looked at
        // here; the save that follows reports whether the file could be written.
        std::error_code ec;
        fs::create_directories(downloads_->Folder() / "DORO", ec);
        if (!SaveRequestFile(saved, downloads_->Folder() / "DORO" / "PrevRequest.xml")) {
            ShowMessage(PanelText("m25", "Could not save selections to file!"));
            return;
        }
        // The bounds are already copied into the request, so it does not matter that ending a
        // selection sets FDownloadRect back to the screen area. The chart areas are hidden last
        // because that step shows them again.
        SetMapAreaSelection(false);
        HideChartAreas();
        if (mail) {
            PageControlData->setCurrentWidget(TabDataSaveReq);
            // Kept until the user has picked a folder; WDSVbtnSelectClick then sends this copy.
            FStoredRequest = request;
            PrepareFolderPicker(WDSVaxdDirectory);
        } else {
            started(downloads_->RequestData(request));
        }
    } catch (const std::exception& e) {
        platform::Trace(std::string("<TWeatherDlg2::WDSbtnStartClick> Caught: ") + e.what());
        ShowMessage(e.what());
    }
}

// Gives the tree its folder model on first use and moves it to a start folder on each call. Two
// trees share it: the one on the save page and WDLRaxdDirectory.
void TWeatherDlg2::PrepareFolderPicker(QTreeView* picker) {
    if (picker->model() == nullptr) {
        // The tree becomes the model's parent and deletes it with itself.
        auto* model = new QFileSystemModel(picker);
        // Folders and drives only, as the user picks a place and not a file.
        model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
        model->setRootPath(QStringLiteral("/"));
        picker->setModel(model);
        // Leaves just the name column; size, type and date are of no use for choosing a folder.
        for (int c = 1; c < model->columnCount(); ++c) picker->hideColumn(c);
        picker->setHeaderHidden(true);
        // setModel gives the view a new selection model, so this connection can be made only after
        // it. Because it sits inside the first-use branch, it is made once and not on each
        // opening.
        if (picker == WDLRaxdDirectory) {
            connect(picker->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    [this] { WDLRaxdDirectoryChange(); });
        }
    }
    auto* model = static_cast<QFileSystemModel*>(picker->model());
    // Tries the folder of the current request, then the "Send" folder of the downloads, then the
    // user's home. is_directory with an error code returns false for a missing or empty path,
    // which leads to the last choice.
    std::string start = FRequestFolder;
    if (start.empty() && downloads_ != nullptr) start = (downloads_->Folder() / "Send").string();
    std::error_code ec;
    if (!fs::is_directory(start, ec)) start = QDir::homePath().toStdString();
    const QModelIndex index = model->index(QString::fromStdString(start));
    picker->setCurrentIndex(index);
    picker->scrollTo(index);
}

// Returns an empty string when the tree has no model yet or no folder is selected, so callers must
// expect that.
std::string TWeatherDlg2::PickerFolder(const QTreeView* picker) const {
    const auto* model = qobject_cast<const QFileSystemModel*>(picker->model());
    if (model == nullptr || !picker->currentIndex().isValid()) return {};
    return model->filePath(picker->currentIndex()).toStdString();
}

void TWeatherDlg2::WDSVbtnSelectClick() {
    if (downloads_ == nullptr) return;
    try {
        std::string folder = PickerFolder(WDSVaxdDirectory);
        // The stored folder ends with a slash; an empty one stays empty, so no selection does not
        // turn into the root folder.
        if (!folder.empty() && folder.back() != '/') folder += '/';
        FRequestFolder = folder;
        // WDSbtnStartClick has set the flag and, for a data request, FStoredRequest before it
        // opened this page.
        const HRESULT hr =
            FSubscriptionRequested ? downloads_->RequestSubscription() : downloads_->RequestData(FStoredRequest);
        // A failure leads back to a freshly filled request page, where the user can start again.
        if (IsWeatherDownloadFailure(hr)) {
            ShowMessage(downloads_->LastError());
            PageControlData->setCurrentWidget(TabDataSetupReq);
            FillRequestPage();
            return;
        }
        // The e-mail transport waits for reply files: nothing to poll yet.
        PageControlData->setCurrentWidget(TabDataReqActive);
        ShowRequestActive(true);
    } catch (const std::exception& e) {
        platform::Trace(std::string("<TWeatherDlg2::WDSVbtnSelectClick> Caught: ") + e.what());
        ShowMessage(e.what());
    }
}

// For a data request the choices come back on the refilled page, because WDSbtnStartClick saved
// them before it opened this one. A cancelled subscription request was not saved, so the page
// shows the last data request instead.
void TWeatherDlg2::WDSVbtnCancelClick() {
    PageControlData->setCurrentWidget(TabDataSetupReq);
    FillRequestPage();
}

// The selection is ended before the chart areas are hidden, since ending it shows the download
// area again.
void TWeatherDlg2::WDSbtnShowSubClick() {
    SetMapAreaSelection(false);
    HideChartAreas();
    PageControlData->setCurrentWidget(TabDataSubscription);
    ShowSubscription();
}

// Writes the whole text anew from the loaded subscription, so it can be called again when the
// language changes. Expired products are listed too, with their end date, although the model list
// leaves them out.
void TWeatherDlg2::ShowSubscription() {
    try {
        QStringList lines;
        const WeatherSub* sub = downloads_ != nullptr ? &downloads_->Subscription() : nullptr;
        if (sub == nullptr || !sub->Loaded) {
            lines << PanelQText("m45", "No subscription data has been loaded.");
        } else {
            const double now = Now();
            for (const std::int32_t id : sub->ProductOrder) {
                const WeatherSub_Product* p = sub->FindProduct(id);
                if (p == nullptr) continue;
                lines << ModelName(p->Name) << ModelDescription(p->Description);
                lines << (p->ValidUntil >= now ? PanelQText("m46", "Valid until %1", {ShortDate(p->ValidUntil)})
                                               : PanelQText("m47", "Expired %1", {ShortDate(p->ValidUntil)}));
                lines << PanelQText("m48", "Subscription limited to %1 sq. degrees", {Printf("%.0f", p->AreaLimit)});
                // Bounds all at the world's limits are the whole world, whatever the area's
                // identifier: "Area:" alone would name nothing.
                const bool wholeWorld = p->North == 80.0 && p->South == -80.0 && p->East == 180.0 && p->West == -180.0;
                if (p->CoverageGuid == kWorldwideGuid || wholeWorld) {
                    lines << PanelQText("d55", "Area: Worldwide");
                } else {
                    std::string a = PanelText("d45", "Area:");
                    // Names just the bounds that differ from the world's limits: a product that
                    // ends at 60 north and otherwise reaches every limit shows its north bound
                    // alone.
                    if (p->North != 80.0) a += " " + BoundText(Bound::North, geodesy::LatToUnits(p->North));
                    if (p->South != -80.0) a += " " + BoundText(Bound::South, geodesy::LatToUnits(p->South));
                    if (p->East != 180.0) a += " " + BoundText(Bound::East, geodesy::LonToUnits(p->East));
                    if (p->West != -180.0) a += " " + BoundText(Bound::West, geodesy::LonToUnits(p->West));
                    lines << QString::fromStdString(a);
                }
                // The longest period and the finest step are the best the product offers. An empty
                // list gives 0, which keeps the iterators from being read at the end; a step is
                // shown as 24 hours at most.
                const int period = p->Periods.empty() ? 0 : *std::max_element(p->Periods.begin(), p->Periods.end());
                int step = p->TimeSteps.empty() ? 0 : *std::min_element(p->TimeSteps.begin(), p->TimeSteps.end());
                step = std::min(step, 24);
                lines << PanelQText("m49", "Forecast period up to %1 with %2 resolution",
                                    {DaysText(period), HoursText(step)});
                lines << PanelQText("m54", "Available Parameters:");
                for (const auto& [oid, o] : p->Objects)
                    lines << QStringLiteral("    - %1  (%2)")
                                 .arg(ParameterCaption(oid, o.Name), ParameterDescription(oid, o.Description));
                lines << QString();
            }
        }
        WDSSmemSub->setPlainText(lines.join(QLatin1Char('\n')));
    } catch (const std::exception& e) {
        platform::Trace(std::string("<TWeatherDlg2::ShowSubscription> Caught: ") + e.what());
    }
}

void TWeatherDlg2::WDSbtnConfigClick() {
    SetMapAreaSelection(false);
    HideChartAreas();
    PageControlData->setCurrentWidget(TabDataConfig);
    FillConfigPage();
}

// Without weather data and downloads ready the press has no effect and the page stays.
void TWeatherDlg2::WDSbtnBackClick() {
    if (!WeatherReady() || !DownloadsReady()) return;
    SetMapAreaSelection(false);
    HideChartAreas();
    PageControlData->setCurrentWidget(TabDataLoad);
}

// A flat product of degrees, not a true surface, to compare with the subscription's limit.
// Longitudes 170 to -170 give -340, corrected to 20; with latitudes 0 to 10 the area is 200.
double TWeatherDlg2::RectAreaSqDeg(const WeatherUnitRect& r) {
    double w = Deg(r.east) - Deg(r.west);
    if (w < 0.0) w += 360.0;
    return (Deg(r.north) - Deg(r.south)) * w;
}

// Shows the bounds and derives FDownloadArea from them, so the figures on the page and the size
// estimate rest on the same rectangle. It does not set FDownloadRect; the callers do that.
void TWeatherDlg2::SetAreaBounds(const WeatherUnitRect& r) {
    WDSlblCovNorth->setText(QString::fromStdString(CoordinateText(r.north, false)));
    WDSlblCovSouth->setText(QString::fromStdString(CoordinateText(r.south, false)));
    WDSlblCovWest->setText(QString::fromStdString(CoordinateText(r.west, true)));
    WDSlblCovEast->setText(QString::fromStdString(CoordinateText(r.east, true)));
    for (QLabel* l : {WDSlblCovNorth, WDSlblCovSouth, WDSlblCovWest, WDSlblCovEast}) l->show();
    SetAreaLabelError(false);
    FDownloadArea = RectAreaSqDeg(r);
    WDSlblAreaDegrees->setText(
        PanelQText("d54", "%1 sq.deg (Max %2)", {AreaNumber(FDownloadArea), AreaNumber(FModelMaxArea)}));
}

// Takes the visible chart rectangle, cuts it to the model's coverage and shrinks it to the allowed
// area. The screen rectangle is remembered in any case, but the area changes only while the
// request page is in use and no selection is running on the chart.
void TWeatherDlg2::UseScreenArea(const WeatherUnitRect& screen) {
    FScreenRect = screen;
    try {
        const bool active = sbtData->isChecked() && PageControlData->currentWidget() == TabDataSetupReq &&
                            !WDSpnlArea->isHidden() && areaHost_ != nullptr && !areaHost_->AreaSelecting();
        if (active) {
            WeatherUnitRect cut;
            QString failure;
            // After a selection on the map the chosen rectangle is fitted again, so that moving
            // the chart does not replace it with the screen.
            if (!Intersect(FSelectingOnMap ? FDownloadRect : FScreenRect, FModelCoverRect, cut)) {
                // Intersect compares in degrees. A very thin strip can still collapse when its
                // edges are rounded to units, which the next test catches.
                failure = PanelQText("m27", "The Model has no data here!!");
            } else if (cut.north <= cut.south) {
                failure = PanelQText("m28", "Could not use Screen Area!");
            }
            if (failure.isEmpty()) {
                FDownloadRect = cut;
                double w = Deg(cut.east) - Deg(cut.west);
                if (w < 0.0) w += 360.0;
                const double h = Deg(cut.north) - Deg(cut.south);
                // Reaching the limit already counts as too large, and the shrunk area must then
                // come out below it.
                if (w != 0.0 && h != 0.0 && w * h >= FModelMaxArea) {
                    // Keeps the ratio of width to height. For 40 by 20 degrees and a limit of 200,
                    // the height becomes sqrt(20 * 200 / 40) = 10 and the width 20. The small
                    // deductions make it 9.9999 by 19.9997, just under 200, so rounding does not
                    // bring it back to the limit.
                    const double h2 = std::sqrt(h * FModelMaxArea / w) - 0.0001;
                    const double w2 = w * h2 / h - 0.0001;
                    std::int32_t lonUnits = 0, latUnits = 0;
                    if (areaHost_->ChartCentre(lonUnits, latUnits)) {
                        const double c = Deg(latUnits), l = Deg(lonUnits);
                        const double mn = Deg(FModelCoverRect.north), ms = Deg(FModelCoverRect.south);
                        double north, south;
                        // The chart centre lies north of the model, so the area hangs from the
                        // model's north edge; the next branch does the same from the south edge.
                        if (mn < c) {
                            north = mn;
                            south = mn - h2;
                        } else if (ms > c) {
                            south = ms;
                            north = ms + h2;
                        } else {
                            // Room from the centre to each edge. If half the height fits both
                            // ways, the area is centred; otherwise it rests on the nearer edge and
                            // the rest goes to the other side. With height 10, centre 50 and a
                            // model from 20 to 52, the north is 52 and the south 50 - (10 - 2) =
                            // 42.
                            const double dn = mn - c, ds = c - ms;
                            if (dn >= h2 / 2 && ds >= h2 / 2 && c + h2 / 2 < 90.0 && c - h2 / 2 > -90.0) {
                                north = c + h2 / 2;
                                south = c - h2 / 2;
                            } else if (dn > ds) {
                                south = c - ds;
                                north = c + (h2 - ds);
                            } else {
                                north = c + dn;
                                south = c - (h2 - dn);
                            }
                        }
                        const double mw = Deg(FModelCoverRect.west), me = Deg(FModelCoverRect.east);
                        double east, west;
                        // The chart centre lies east of the model, so the area ends at the model's
                        // east edge: a model from 0 to 40, a centre at 50 and a width of 20 give
                        // 20 to 40.
                        if (FModelCoverRect.east < lonUnits) {
                            east = me;
                            west = me - w2;
                        } else if (FModelCoverRect.west > lonUnits) {
                            west = mw;
                            east = mw + w2;
                        } else {
                            double de = me - l, dw = l - mw;
                            if (de < 0) de += 360.0;
                            if (dw < 0) dw += 360.0;
                            // The unsigned subtraction wraps at 32 bits. For a model round the
                            // globe, -2147483647 minus 2147483647 gives 2: the edges meet on the
                            // 180th meridian.
                            const std::int32_t span =
                                static_cast<std::int32_t>(static_cast<std::uint32_t>(FModelCoverRect.west) -
                                                          static_cast<std::uint32_t>(FModelCoverRect.east));
                            // Such a model has no real east or west edge, so there is half a turn
                            // of room each way and the area stays centred. A centre at 179 with a
                            // width of 20 gives 169 to 189, and LonUnits turns 189 into -171.
                            // Otherwise the 1 degree left to the seam would push the area aside.
                            if (std::abs(static_cast<std::int64_t>(span)) <= 2) de = dw = 180.0;
                            auto positive = [](double v) { return v < 0 ? v + 360.0 : v; };
                            // The same rule as for latitude. With a model from 0 to 40, a centre
                            // at 5 and a width of 20, the west side has room for 5 only, so the
                            // area runs from 0 to 5 + 15 = 20.
                            if (de >= w2 / 2 && dw >= w2 / 2) {
                                east = l + w2 / 2;
                                west = l - w2 / 2;
                            } else if (de > dw) {
                                west = l - dw;
                                east = l + positive(w2 - dw);
                            } else {
                                east = l + de;
                                west = l - positive(w2 - de);
                            }
                        }
                        FDownloadRect.north = geodesy::LatToUnits(north);
                        FDownloadRect.south = geodesy::LatToUnits(south);
                        FDownloadRect.east = LonUnits(east);
                        FDownloadRect.west = LonUnits(west);
                    } else {
                        // Without a chart centre the surplus is trimmed evenly from both sides.
                        // The east edge is counted from the west one, because across the 180th
                        // meridian cut.east is smaller than cut.west.
                        const double dw2 = (w - w2) / 2, dh2 = (h - h2) / 2;
                        FDownloadRect.west = LonUnits(Deg(cut.west) + dw2);
                        FDownloadRect.east = LonUnits(Deg(cut.west) + dw2 + w2);
                        FDownloadRect.south = geodesy::LatToUnits(Deg(cut.south) + dh2);
                        FDownloadRect.north = geodesy::LatToUnits(Deg(cut.north) - dh2);
                    }
                }
                if (FSelectingOnMap) {
                    SetDownloadArea(FDownloadRect);
                    ShowWeatherArea(FDownloadRect);
                }
                SetAreaBounds(FDownloadRect);
                if (WDScmbModel->currentIndex() >= 0) {
                    if (SelectedModel() == kCycloneProduct) {
                        if (areaHost_ != nullptr) areaHost_->ShowWeatherArea(false);
                    } else {
                        ShowWeatherArea(FDownloadRect);
                    }
                }
            } else {
                WDSlblAreaDegrees->setText(failure);
                SetAreaLabelError(true);
                for (QLabel* l : {WDSlblCovNorth, WDSlblCovSouth, WDSlblCovWest, WDSlblCovEast}) l->hide();
                // The empty rectangle makes UpdateRequestSelection disable Start, and the zero
                // area makes UpdateSizeEstimate hide the size.
                FDownloadRect = WeatherUnitRect{0, 0, 0, 0};
                if (areaHost_ != nullptr) areaHost_->ShowWeatherArea(false);
                FDownloadArea = 0.0;
            }
        }
        // Runs even when the area was left alone, since a change of the chart can also change the
        // scale, on which the Start button and the size label depend.
        UpdateRequestSelection();
    } catch (const std::exception& e) {
        platform::Trace(std::string("<TWeatherDlg2::UseScreenArea> Caught: ") + e.what());
    }
}

// Accepts a rectangle only in map mode; in screen mode the area follows the chart. The rectangle
// is taken as it is, without being fitted to the model here.
void TWeatherDlg2::SetDownloadArea(const WeatherUnitRect& rect) {
    if (!FSelectingOnMap) return;
    FDownloadRect = rect;
    SetAreaBounds(rect);
    UpdateRequestSelection();
}

// Switches between the two modes. A press in map mode goes back to the screen area and fits it at
// once; a press in screen mode starts a selection on the chart with the model's area limit.
void TWeatherDlg2::WDSbtnMapCoverageClick() {
    if (areaHost_ == nullptr) return;
    if (FSelectingOnMap) {
        FSelectingOnMap = false;
        WDSbtnMapCoverage->setText(MapButtonText());
        WDSlblAreaCaption->setText(AreaCaption(false));
        WeatherUnitRect screen = FScreenRect;
        areaHost_->VisibleChartRect(screen);
        UseScreenArea(screen);
        return;
    }
    FSelectingOnMap = true;
    WDSlblAreaCaption->setText(AreaCaption(true));
    WDSbtnMapCoverage->setText(PanelQText("d49", "Selecting..."));
    // The page is locked while the user selects on the chart. SetMapAreaSelection unlocks it,
    // whether the selection was finished or given up.
    TabDataSetupReq->setEnabled(false);
    areaHost_->ShowWeatherArea(false);
    areaHost_->StartAreaSelection(FModelMaxArea);
    if (host_ != nullptr) host_->RequestOverlayRedraw();
}

// With `finished` the chosen area stays in use, map mode stays on and the button now offers the
// way back to the screen. Without it a running selection is dropped and the page returns to screen
// mode.
void TWeatherDlg2::SetMapAreaSelection(bool finished) {
    // Comes before the early returns, so the page cannot stay locked on any path.
    TabDataSetupReq->setEnabled(true);
    if (areaHost_ == nullptr) return;
    if (finished) {
        WDSbtnMapCoverage->setText(PanelQText("d50", "Select Screen"));
        ShowWeatherArea(FDownloadRect);
    } else {
        // Pages that are left end a selection only while one runs.
        if (!areaHost_->AreaSelecting()) return;
        // Cleared before UseScreenArea below, which would otherwise fit the old map rectangle
        // instead of the screen.
        FSelectingOnMap = false;
        WDSlblAreaCaption->setText(AreaCaption(false));
        WDSbtnMapCoverage->setText(MapButtonText());
        // UseScreenArea leaves the area alone while AreaSelecting holds, so the selection must be
        // ended first.
        areaHost_->EndAreaSelection();
        WeatherUnitRect screen = FScreenRect;
        areaHost_->VisibleChartRect(screen);
        UseScreenArea(screen);
        areaHost_->ShowWeatherArea(true);
    }
    if (host_ != nullptr) host_->RequestOverlayRedraw();
}

// Writes the texts again without touching the selections, from the modes and the numbers kept as
// item data.
void TWeatherDlg2::WordRequestPages() {
    // The words the pages set as their state changes, for the state they are in.
    WDSlblAreaCaption->setText(AreaCaption(FSelectingOnMap));
    // Three states: screen mode offers the map, a running selection says so, and a finished one
    // offers the return to the screen.
    if (!FSelectingOnMap)
        WDSbtnMapCoverage->setText(MapButtonText());
    else if (areaHost_ != nullptr && areaHost_->AreaSelecting())
        WDSbtnMapCoverage->setText(PanelQText("d49", "Selecting..."));
    else
        WDSbtnMapCoverage->setText(PanelQText("d50", "Select Screen"));
    WDSbtnStart->setText(StartText(downloads_ != nullptr && downloads_->Configuration().ProtocolType == 5));
    if (const int item = WDScmbModel->findData(kSubscriptionItem); item >= 0)
        WDScmbModel->setItemText(item, PanelQText("m29", "Subscription"));
    for (int i = 0; i < WDScmbPeriod->count(); ++i)
        WDScmbPeriod->setItemText(i, QString::fromStdString(DaysText(WDScmbPeriod->itemData(i).toInt())));
    for (int i = 0; i < WDScmbTimeStep->count(); ++i)
        WDScmbTimeStep->setItemText(i, QString::fromStdString(HoursText(WDScmbTimeStep->itemData(i).toInt())));
    if (SelectedModel() == kSubscriptionItem) {
        WDSlblModelDesc->setText(SubscriptionText());
        WDSlblEstimatedSize->setText(SizeText(kSubscriptionKb));
    }
    // Hidden bounds mean that the label holds the reason why the area cannot be used; the area
    // figures must not replace it.
    if (!IsEmpty(FDownloadRect) && !WDSlblCovNorth->isHidden())
        WDSlblAreaDegrees->setText(
            PanelQText("d54", "%1 sq.deg (Max %2)", {AreaNumber(FDownloadArea), AreaNumber(FModelMaxArea)}));
    // Words the size or the zoom warning again, whichever applies at the moment.
    UpdateSizeEstimate();
    if (PageControlData->currentWidget() == TabDataSubscription) ShowSubscription();
}
