#include "app/tabulink_dlg.h"

void CTabulinkDlg::onCreateKeyField() { showInformation("Create Key Field is not available yet."); }
