#pragma once
// The setup program's pictures, drawn in code: the chart installation page's status
// marks and the wait window's picture. Each has a dark outline so that it reads on any
// window colour. GUI thread.
#include <QPixmap>

namespace setup {

// Charts installed: a chart sheet with a green tick (32 x 32).
QPixmap ChartsInstalledPicture();
// A chart CD read: the disc with a green tick (true) or a red cross (false) (32 x 32).
QPixmap ChartDiscPicture(bool valid);
// The wait window's picture: a disc with an hourglass over it (41 x 41).
QPixmap WaitPicture();

}  // namespace setup
