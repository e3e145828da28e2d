#pragma once
// The route sentences that end a followed route, sent when the program ends. GUI thread.

// Publishes the route state without the monitored route (nor the route being edited,
// when that is the monitored one) for the output thread: its next pass sends the
// route-cleared sentences once.
void PublishClearedRoute();
