/*
 * Supplies the stream's part of the shared day diagram: the base class asks for a value at a UTC
 * moment, and the calculator's stream becomes a signed or a plain speed. The mode steers sampling,
 * labels and decoration alike, so a change of mode needs a redraw before the curve's values match
 * it.
 */
#include "platform/widgets/StreamDiagram.h"

#include "platform/widgets/DiagramPainting.h"

namespace {
double Signed(const tide::StreamValue& v) { return v.type == 1 ? v.speedKnots : v.type == 0 ? -v.speedKnots : 0.0; }
}  // namespace

StreamDiagram::StreamDiagram(QWidget* parent) : TideDiagram(tide::StationKind::Stream, 4, parent) {
    setObjectName(QStringLiteral("StreamDiagram"));
}

HRESULT StreamDiagram::StreamDiagram_SetGraphRepresentationMode(int mode) {
    if (mode != 0 && mode != 1) return E_INVALIDARG;
    mode_ = mode;
    return S_OK;
}

bool StreamDiagram::CurveValueAt(double utc, double& value) const {
    tide::StreamValue stream;
    if (FAILED(Streams().StreamAt(utc, stream))) return false;
    value = mode_ == 1 ? Signed(stream) : stream.speedKnots;
    return true;
}

// In signed mode a high of -0.3 kn is only a slack spell within the ebb and gets no label.
bool StreamDiagram::Labelled(const DiagramExtreme& e) const {
    // Speed only: the strongest streams are its highs; signed: flood highs, ebb lows.
    return mode_ == 1 ? (e.high ? e.value > 0 : e.value < 0) : e.high;
}

bool StreamDiagram::ReportMouse(double utc, double hours) {
    tide::StreamValue value;
    if (FAILED(Streams().StreamAt(utc, value))) return false;
    // The speed goes out without Signed in both modes; the type tells flood from ebb.
    const int type = value.type == 255 ? -1 : value.type;
    emit MouseAction(type, value.directionDeg.value_or(-1.0), value.speedKnots, hours);
    return true;
}

void StreamDiagram::Decorate(DiagramContent& content, DiagramColours& colours) const {
    content.unit = "kn";
    content.zeroLine = mode_ == 1;
    // The ebb in the tide curve's colour, so flood and ebb read apart.
    if (mode_ == 1) colours.curveBelow = AppearanceApplied() ? DiagramColour(Appearance()[10]) : QColor(0, 160, 0);
}
