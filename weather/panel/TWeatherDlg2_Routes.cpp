// The weather panel's route weather: the departure times of routes 1 and 2 on the
// departure strip, handed to the route table editor, and the timed route points with
// their alarm-zone codes.
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>
#include <cmath>

#include "weather/panel/TWeatherDlg2.h"
#include "weather/panel/TWeatherDlg2_DataText.h"

namespace {

// Day 0 of the day numbers used in this panel. The whole part counts days from this date and the
// fraction is the part of the day, so 1.5 is noon on 31 December 1899.
const QDate kOleEpoch(1899, 12, 30);
// Route points cover at most this many days of the forecast.
constexpr double kRouteDays = 10.0;

double DaysOf(const QDate& d) { return static_cast<double>(kOleEpoch.daysTo(d)); }
double FractionOf(const QTime& t) { return t.msecsSinceStartOfDay() / 86400000.0; }
QDate DateOf(double days) { return kOleEpoch.addDays(static_cast<qint64>(std::floor(days))); }
QTime TimeOf(double days) {
    // Rounding to the nearest millisecond can turn a fraction just below 1 into 86400000. QTime
    // would wrap that to 00:00 while DateOf still gives the old day, so the result is capped at
    // 23:59:59.999.
    const qint64 ms = std::llround((days - std::floor(days)) * 86400000.0);
    return QTime(0, 0).addMSecs(static_cast<int>(std::min<qint64>(ms, 86399999)));
}
int HourOf(double days) { return TimeOf(days).hour(); }

}  // namespace

double TWeatherDlg2::Now() const {
    // A clock that has been set replaces the local system time, and must give the same kind of day
    // number.
    if (clock_) return clock_();
    const QDateTime now = QDateTime::currentDateTime();
    return DaysOf(now.date()) + FractionOf(now.time());
}

void TWeatherDlg2::BuildRouteTimePanel() {
    // One route a row: the two departures with their whole dates do not fit side by side
    // in the page's width, and two rows of the smaller face fit in the panel's height.
    QFont small = font();
    small.setPixelSize(14);
    pnlRouteTime->setFont(small);
    auto* rows = new QGridLayout(pnlRouteTime);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(4);
    rows->setVerticalSpacing(1);
    // The empty fourth column takes the spare width, so the labels and pickers stay together at
    // the left.
    rows->setColumnStretch(3, 1);
    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), pnlRouteTime);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    auto date = [this](const char* name) {
        auto* d = new QDateEdit(pnlRouteTime);
        d->setObjectName(QString::fromLatin1(name));
        // Keeps the day number taken from a picker at 0 or above.
        d->setMinimumDate(kOleEpoch);
        return d;
    };
    auto time = [this](const char* name) {
        auto* t = new QTimeEdit(pnlRouteTime);
        t->setObjectName(QString::fromLatin1(name));
        t->setDisplayFormat(QStringLiteral("HH:mm"));
        return t;
    };
    lblRoute1Time = label("lblRoute1Time", "Depart Rt.1");
    dtpRoute1Date = date("dtpRoute1Date");
    dtpRoute1Time = time("dtpRoute1Time");
    lblRoute2Time = label("lblRoute2Time", "Rt.2");
    dtpRoute2Date = date("dtpRoute2Date");
    dtpRoute2Time = time("dtpRoute2Time");
    QWidget* const grid[2][3] = {{lblRoute1Time, dtpRoute1Date, dtpRoute1Time},
                                 {lblRoute2Time, dtpRoute2Date, dtpRoute2Time}};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            QWidget* w = grid[r][c];
            // A picker is never narrowed below the room its whole date or time needs.
            if (c > 0) w->setMinimumWidth(w->sizeHint().width());
            rows->addWidget(w, r, c);
        }
    }
    // User edits only: the panel fills the pickers with their signals blocked.
    connect(dtpRoute1Date, &QDateEdit::dateChanged, this, [this] { dtpRouteChange(dtpRoute1Date); });
    connect(dtpRoute1Time, &QTimeEdit::timeChanged, this, [this] { dtpRouteChange(dtpRoute1Time); });
    connect(dtpRoute2Date, &QDateEdit::dateChanged, this, [this] { dtpRouteChange(dtpRoute2Date); });
    connect(dtpRoute2Time, &QTimeEdit::timeChanged, this, [this] { dtpRouteChange(dtpRoute2Time); });
}

// Rebuilds the timed points of both routes over the forecast period, then has the weather manager
// analyse them for alarms. With no data or no forecast period the earlier points stay as they
// were.
void TWeatherDlg2::RefreshRouteAlarms() {
    WeatherManager2* m = g_WeatherManager;
    if (m == nullptr || !m->HasData()) return;
    double start = 0.0, end = 0.0;
    if (FAILED(m->GetForecastStart(&start)) || FAILED(m->GetForecastEnd(&end))) return;
    // A forecast running from day 100 to day 116 is cut to end at day 110; a shorter one keeps its
    // own end.
    end = std::min(end, start + kRouteDays);
    if (routeTable_ != nullptr) {
        // A result below 1 means the route could not be timed, so its points are emptied and the
        // analysis below skips it.
        if (routeTable_->BuildRouteWeatherPoints(FRoute1Points, 1, start, end) < 1) FRoute1Points.clear();
        if (routeTable_->BuildRouteWeatherPoints(FRoute2Points, 2, start, end) < 1) FRoute2Points.clear();
    }
    if (!FRoute1Points.empty()) m->AnalyzeRouteAlarms(&FRoute1Points);
    if (!FRoute2Points.empty()) m->AnalyzeRouteAlarms(&FRoute2Points);
}

void TWeatherDlg2::UpdateRouteTimes(bool recalculateRoute) {
    if (routeTable_ == nullptr) return;
    // The editor's times are ahead of the panel's by this part of a day. There are 144 ten-minute
    // steps in a day, so a setting of 6 gives 1/24, one hour.
    const double zone = routeTable_->ZoneSteps() / 144.0;
    // The next full hour; 23:xx goes to midnight of the next day.
    const double now = Now();
    // At 14:20 the hour is 14, so the default is today plus 15/24, that is 15:00.
    const double defaultDeparture = std::floor(now) + (HourOf(now) + 1) / 24.0;
    bool changed = false;
    struct RouteControls {
        int route;
        QLabel* label;
        QDateEdit* date;
        QTimeEdit* time;
        double* lastTime;
    };
    const RouteControls routes[] = {{1, lblRoute1Time, dtpRoute1Date, dtpRoute1Time, &FRoute1LastTime},
                                    {2, lblRoute2Time, dtpRoute2Date, dtpRoute2Time, &FRoute2LastTime}};
    for (const RouteControls& r : routes) {
        const bool present = routeTable_->RoutePresent(r.route);
        if (present) {
            double departure = routeTable_->WeatherDeparture(r.route);
            // Exactly 1.0 marks a departure that is not set. A set one is brought from the
            // editor's time to the panel's; otherwise the default is stored with the zone added
            // and shown without it.
            if (departure != 1.0) {
                departure -= zone;
            } else {
                routeTable_->SetWeatherDeparture(r.route, defaultDeparture + zone);
                departure = defaultDeparture;
                changed = true;
            }
            // Without the blockers, filling the pickers would run dtpRouteChange, which writes the
            // departures back and recalculates the route.
            const QSignalBlocker a(r.date), b(r.time);
            r.date->setDate(DateOf(departure));
            r.time->setTime(TimeOf(departure));
            *r.lastTime = 1.0 + (departure - std::floor(departure));
            // Route 1 comes first in the loop. While its row is shown, the second label can be
            // short; without route 1 the second row needs the full wording.
            if (r.route == 1) lblRoute2Time->setText(weatherdata::PanelQText("16", "Rt.2"));
        } else if (r.route == 1 && !FRoute2Points.empty()) {
            lblRoute2Time->setText(weatherdata::PanelQText("m63", "Depart Rt.2"));
        }
        // The hidden state set here also tells dtpRouteChange which routes have a departure to
        // store.
        for (QWidget* w : std::initializer_list<QWidget*>{r.label, r.date, r.time}) w->setVisible(present);
    }
    // Only a newly stored default changes the table, so showing departures that were already set
    // causes no recalculation.
    if (changed && recalculateRoute) routeTable_->RecalculateRoute(true);
}

void TWeatherDlg2::dtpRouteChange(QWidget* picker) {
    if (routeTable_ == nullptr) return;
    // A time stepped across midnight carries the date with it.
    auto stepDate = [](QTimeEdit* time, QDateEdit* date, double* lastTime) {
        // Only the hours are compared, the new one against the one remembered from the last fill
        // or edit.
        const int now = time->time().hour();
        const int old = HourOf(*lastTime);
        // A date change signalled from here would enter dtpRouteChange again before the remembered
        // time is updated.
        const QSignalBlocker block(date);
        // Going from 23 to 0 moves to the next day, and so does a five-hour step over midnight: 22
        // to 3 differs by 19. The branch below takes the same steps backwards, 3 to 22 being the
        // day before. Other jumps, such as 22 to 1, leave the date alone.
        if ((old == 23 && now == 0) || (old > 18 && now <= 4 && old - now == 19)) {
            date->setDate(date->date().addDays(1));
        } else if ((old == 0 && now == 23) || (old <= 4 && now > 18 && now - old == 19)) {
            date->setDate(date->date().addDays(-1));
        }
        *lastTime = 1.0 + FractionOf(time->time());
    };
    // This must come before the departures are read below, so that they include the carried date.
    if (picker == dtpRoute1Time) stepDate(dtpRoute1Time, dtpRoute1Date, &FRoute1LastTime);
    if (picker == dtpRoute2Time) stepDate(dtpRoute2Time, dtpRoute2Date, &FRoute2LastTime);
    const double zone = routeTable_->ZoneSteps() / 144.0;
    // isHidden tells whether the picker itself was hidden, so a present route is stored even while
    // the panel around it is not on screen.
    if (!dtpRoute1Date->isHidden()) {
        routeTable_->SetWeatherDeparture(1, DaysOf(dtpRoute1Date->date()) + FractionOf(dtpRoute1Time->time()) + zone);
    }
    if (!dtpRoute2Date->isHidden()) {
        routeTable_->SetWeatherDeparture(2, DaysOf(dtpRoute2Date->date()) + FractionOf(dtpRoute2Time->time()) + zone);
    }
    routeTable_->RecalculateRoute(true);
}
