#pragma once
// The node pictures of the Manual Update window's trees, drawn in code (16 x 16). Each
// picture has a dark outline around light or coloured shapes, so that it reads on the
// light and the dark tree colours of every colour scheme. GUI thread.
#include <QIcon>
#include <QPalette>

namespace manupdate {

// The update history's pictures by image index: 0 dataset, 2 point object, 3 line
// object, 4 area object, 8 added, 9 deleted, 10 modified (also an object whose
// primitive is unknown), 11 moved. Other indices give a null icon.
QIcon HistoryPicture(int image);

// The class trees' pictures (object classes of the Add page, attribute parts of the
// Attributes page) by image index: 0 a group (open when selected), 2 a class or a
// complex attribute, 3 one of its parts. Other indices give a null icon.
QIcon ClassTreePicture(int image);

// The same pictures for a tree of this palette: no brighter than the tree's background
// or its text, whichever is brighter, so that a dark tree shows no bright picture.
QIcon HistoryPicture(int image, const QPalette& palette);
QIcon ClassTreePicture(int image, const QPalette& palette);

}  // namespace manupdate
