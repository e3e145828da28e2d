/*
 * Translates between the 21 desktop colour elements and the roles of the Qt application palette.
 * Applying a scheme records its colours, changes the palette and then notifies the widgets;
 * reading starts from that record and overwrites what the palette can supply. The palette saved at
 * start is kept apart from both, so restoring does not depend on the schemes applied since.
 */
#include "frame/app/AppPalette.h"

#include <optional>

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace {

std::optional<QPalette> gSavedPalette;
SystemColours gLastApplied{};

// Every widget takes the application palette just set, keeping only the roles it sets
// itself. The application's own notice of the change does not always reach them, which left
// windows such as the weather panel in the last scheme's faces.
void ResolveWidgetPalettes() {
    QEvent change(QEvent::ApplicationPaletteChange);
    // The events are delivered at once over a list of plain pointers taken beforehand, so a
    // handler for this event must not delete other widgets.
    for (QWidget* widget : QApplication::allWidgets()) QCoreApplication::sendEvent(widget, &change);
}

}  // namespace

void SaveAppPalette() {
    // Saving again after a scheme was applied would replace the original palette, hence the test
    // for an existing copy.
    if (gSavedPalette || QApplication::instance() == nullptr) return;
    gSavedPalette = QApplication::palette();
}

SystemColours CurrentSystemColours() {
    // Eleven elements are read back below; the other ten, WindowFrame among them, keep the value
    // last applied.
    SystemColours colours = gLastApplied;
    if (QApplication::instance() == nullptr) return colours;
    const QPalette p = QApplication::palette();
    At(colours, SystemColour::InfoBackground) = p.color(QPalette::ToolTipBase);
    At(colours, SystemColour::Window) = p.color(QPalette::Base);
    At(colours, SystemColour::WindowText) = p.color(QPalette::Text);
    At(colours, SystemColour::ButtonText) = p.color(QPalette::ButtonText);
    At(colours, SystemColour::Light3D) = p.color(QPalette::Midlight);
    At(colours, SystemColour::ButtonHighlight) = p.color(QPalette::Light);
    At(colours, SystemColour::ButtonShadow) = p.color(QPalette::Dark);
    At(colours, SystemColour::ButtonFace) = p.color(QPalette::Button);
    At(colours, SystemColour::GreyText) = p.color(QPalette::Disabled, QPalette::Text);
    At(colours, SystemColour::Highlight) = p.color(QPalette::Highlight);
    At(colours, SystemColour::HighlightText) = p.color(QPalette::HighlightedText);
    return colours;
}

void ApplySystemColours(const SystemColours& colours) {
    // Recorded before the application test, so colours applied without an application can still be
    // read back.
    gLastApplied = colours;
    if (QApplication::instance() == nullptr) return;
    // Window-manager elements (captions, borders, workspace) have no palette role here.
    QPalette p = QApplication::palette();
    auto all = [&p](QPalette::ColorRole role, const QColor& c) { p.setColor(QPalette::All, role, c); };
    all(QPalette::ToolTipBase, At(colours, SystemColour::InfoBackground));
    all(QPalette::ToolTipText, At(colours, SystemColour::ButtonText));
    all(QPalette::Base, At(colours, SystemColour::Window));
    all(QPalette::AlternateBase, At(colours, SystemColour::Window));
    all(QPalette::Text, At(colours, SystemColour::WindowText));
    all(QPalette::ButtonText, At(colours, SystemColour::ButtonText));
    all(QPalette::WindowText, At(colours, SystemColour::ButtonText));
    all(QPalette::Button, At(colours, SystemColour::ButtonFace));
    // The names cross here: the Window element fills the Base role, while the Window role, the
    // background of panels and dialogs, takes ButtonFace.
    all(QPalette::Window, At(colours, SystemColour::ButtonFace));
    all(QPalette::Midlight, At(colours, SystemColour::Light3D));
    all(QPalette::Light, At(colours, SystemColour::ButtonHighlight));
    all(QPalette::Dark, At(colours, SystemColour::ButtonShadow));
    all(QPalette::Mid, At(colours, SystemColour::ButtonShadow));
    all(QPalette::Shadow, At(colours, SystemColour::WindowFrame));
    all(QPalette::Highlight, At(colours, SystemColour::Highlight));
    all(QPalette::HighlightedText, At(colours, SystemColour::HighlightText));
    all(QPalette::PlaceholderText, At(colours, SystemColour::GreyText));
    // This must follow the calls above, since setting a role for all groups also overwrites its
    // disabled colour. The disabled Text colour is also where GreyText is read back from.
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, At(colours, SystemColour::GreyText));
    }
    QApplication::setPalette(p);
    // The widgets resolve against the application palette, so it has to be set before they are
    // notified.
    ResolveWidgetPalettes();
}

void RestoreAppPalette() {
    if (!gSavedPalette || QApplication::instance() == nullptr) return;
    QApplication::setPalette(*gSavedPalette);
    ResolveWidgetPalettes();
}
