// The 2D/3D page and the link to the 3D viewer: the Std and User views, the 3D clip
// file and the shared link record.
#include "frame/app/TForm1.h"

void TForm1::Build3DPage() {}
void TForm1::Apply3DPageStartValues() {}
void TForm1::Link3DSupervision() {}
void TForm1::Show2DBtnClick() {}
void TForm1::Show3DBtnClick() {}
void TForm1::ExportClip3D() {}
void TForm1::UpdateLink3D(bool, bool) {}
