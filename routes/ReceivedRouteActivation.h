#pragma once
// Routes received from other equipment (WPL and RTE sentences): the route handling's side
// of the sensors' IRouteReceiver. A confirmed route becomes the temporary primary route
// (route id 65535) and is activated on the next display tick. GUI thread only.
#include <functional>

#include "sensors/ReceivedRoute.h"

class ReceivedRouteActivation : public IRouteReceiver {
public:
    // `offer` is told of a route built and waiting for the navigator; it answers later
    // with ConfirmReceivedRoute or RejectReceivedRoute. Empty: the route is confirmed at once.
    explicit ReceivedRouteActivation(std::function<void()> offer = {}) : offer_(std::move(offer)) {}

    int PrimaryRouteMode() const override;
    void OfferReceivedRoute(const ReceivedRouteData& route) override;
    void ActivateReceivedRoute(const ReceivedRouteData& route) override;

private:
    std::function<void()> offer_;
};

// Writes a received route into PrimaryRoute as the temporary route: positions, legs,
// header defaults from the route settings, turn geometry; makes it the current route and
// asks for its activation.
void TakeReceivedRoute(const ReceivedRouteData& route);
