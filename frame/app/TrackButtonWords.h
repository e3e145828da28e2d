#pragma once
// The side panel's track button's caption: "Start" while no track is recorded, "Stop"
// while one is (SettingsRecord.RecordingTrackId), in the language in use.
class QToolButton;

void WordTrackButton(QToolButton* btnTrack);
