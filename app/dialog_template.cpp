/*
 * Finds controls by linear scan, refusing kNoControlId because labels and frames share it.
 */
#include "app/dialog_template.h"

const CControlTemplate* CDialogTemplate::findControl(int controlId) const noexcept {
  if (controlId == kNoControlId) return nullptr;
  for (const CControlTemplate& control : controls) {
    if (control.id == controlId) return &control;
  }
  return nullptr;
}
