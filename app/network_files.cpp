// Load Network and Save Network: the whole network to and from a DyNetML file.

#include "app/dialog_resources.h"
#include "app/tabulink_dlg.h"

void CTabulinkDlg::onLoadNetwork() { showInformation("Load Network is not available yet."); }

void CTabulinkDlg::onSaveNetwork() { showInformation("Save Network is not available yet."); }
