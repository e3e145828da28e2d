#pragma once
// True wind from the last received wind (WindAngle, WindSpeedMs), CourseUsed and sog1.
// Writes trueWindDirection, trueWindSpeed, relativeWindAngle and relativeWindSpeed of
// OwnShipState; for a relative wind WindAngle becomes the direction the apparent wind
// comes from. GUI thread.
void ComputeTrueWind(bool relative);
