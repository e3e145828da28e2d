// The Data page: the active and shown data folders, the exchange archives and the list
// of files imported into folder F.
#include "frame/app/TForm1.h"

void TForm1::BuildDataPage() {}
void TForm1::ApplyDataPageStartValues() {}
void TForm1::UpdateDataCopyPanel() {}
void TForm1::SelectDataFolder(int) {}
