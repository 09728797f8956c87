#pragma once

// How the commands of a dialog share out their work: the pool they run on and
// where a large table is cut. The program's top gives the process's pool; a
// test gives its own threads and small pieces, dialog by dialog.

#include "base/worker_pool.h"
#include "table/table_cut.h"

struct CWorkSettings {
  CWorkerPool* pool = nullptr;  // none: the caller's thread alone
  CTableCut cut;

  CWorkerPool& threads() const noexcept { return pool != nullptr ? *pool : CWorkerPool::callerOnly(); }
};
