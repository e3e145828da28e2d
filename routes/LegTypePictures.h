#pragma once
// The leg-type pictures of the route table's column 1 (see LegTypeIcons in TWpDlg.h): the
// four masters and the sixteen pictures shown, in the colours of the scheme in use.
#include <QImage>

#include <array>
#include <vector>

// The four masters (rhumb line, great circle, great circle of a complete route, other),
// black on a clear ground.
const std::array<QImage, 4>& LegTypeMasters();
// The 16 pictures in four groups of four (check invalid, danger, caution, plain), each
// group the masters in its overlay colour (codes 6, 1, 4, 3) as they are now.
std::vector<QImage> LegTypePictures();
// The 16 pictures the table shows from now on (the masters recoloured for the scheme in
// use, LegTypePictures' order); a list of another length is not taken. Until given, the
// table draws them itself in the overlay colours of the moment.
void SetLegTypePictures(const std::vector<QImage>& pictures);
