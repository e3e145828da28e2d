#pragma once
// The radar overlay correction window: turns the echo picture against the chart
// (tbHead, tenths of a degree), shifts it in range (tbRange, metres), chooses the radar
// on the radar network (csSelect, edIP) and, in service mode, the radar simulator
// (ckSim). Shows the last composition time and the skipped revolutions. GUI thread.
//
// Radar n's address is the radar network's prefix plus host number n ("172.31.254."
// and 3 give "172.31.254.3"); the simulator's is this station's own address on that
// network, else 127.0.0.1.
#include <functional>
#include <optional>
#include <string>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

// The fixed address of radar `number` on the radar network `prefix`.
std::string RadarAddressOf(const std::string& prefix, int number);

class TRadarDlg : public QDialog {
public:
    static constexpr const char* kDefaultRadarNetwork = "172.31.254.";

    explicit TRadarDlg(QWidget* parent = nullptr);

    QSlider* tbHead = nullptr;
    QLabel* txHead = nullptr;
    QSlider* tbRange = nullptr;
    QLabel* txRange = nullptr;
    QSpinBox* csSelect = nullptr;
    QLineEdit* edIP = nullptr;
    QCheckBox* ckSim = nullptr;
    QLabel* txTime = nullptr;
    QLabel* txSkip = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;

    // Connections made by the main window.
    void SetRadarNetwork(const std::string& prefix) { radarNetwork_ = prefix; }
    const std::string& RadarNetwork() const { return radarNetwork_; }
    // This station's address (the main window's local address).
    void SetOwnAddress(const std::string& address) { ownAddress_ = address; }
    // Whether the radar overlay button is down.
    void SetOverlayOnQuery(std::function<bool()> query) { overlayOn_ = std::move(query); }

    // Loads the four settings into the controls (their handlers pass them on).
    void LoadFromSettings();
    // The composition time and skipped revolutions (the display tick, while visible).
    void ShowStatistics(int compositionMs, unsigned skipped);

    // The caption, the labels and the skip count's word in the language in use.
    void WordTexts();

    void FormShow();
    void tbHeadChange();
    void tbRangeChange();
    void csSelectChange();
    void edIPChange();
    void ckSimClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string SimulatorAddress() const;
    void ShowSkipped();

    std::string radarNetwork_ = kDefaultRadarNetwork;
    std::string ownAddress_;
    std::string addressBeforeSimulator_;
    std::function<bool()> overlayOn_;
    QString skipWord_;
    std::optional<unsigned> lastSkipped_;
};
