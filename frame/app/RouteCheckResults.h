#pragma once
// The main window's side of the route check results: the route-danger button's picture
// and hint, and the check that waited while another ran. GUI thread only.
class TForm1;
struct R_typ;

// The route-danger button's picture, state and hint from the current route's check.
void ShowRouteDangerState(TForm1& form);
// The route-danger button's hint in the language in use (after a language switch).
void WordRouteDangerButton(TForm1& form);
// A check asked for while another ran (time-out -1) starts once none runs.
void StartPendingRouteChecks(TForm1& form);
// A route that is dropped takes its check with it: the check's notice goes from the
// chart, and a check the other route waited for starts.
void EndRouteCheck(TForm1& form, R_typ& route);
