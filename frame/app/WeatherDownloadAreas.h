#pragma once
// The weather download areas the chart shows for the weather panel (the chosen model's
// coverage and the download area): hidden again whenever the panel leaves its Data
// pages. GUI thread only.
void ClearWeatherDownloadAreas();
