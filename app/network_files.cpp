// Load Network and Save Network: the whole network to and from a DyNetML
// file, or a GraphML one: read when its content is GraphML, whatever its
// name, and written for a name ending in ".graphml".

#include "app/command_guard.h"
#include "app/tabulink_dlg.h"
#include "formats/graph_file_names.h"
#include "xml/dynetml_sax_reader.h"
#include "xml/dynetml_writer.h"
#include "xml/graphml_reader.h"
#include "xml/graphml_writer.h"

namespace {

// A DyNetML document holds a MetaMatrix. A file with none (a table, some
// other XML) is no network file: reading it raises no failure of its own, and
// it must not pass for a network that happens to be empty.
class CNetworkFileReader final : public CDynetmlSaxReader {
public:
  using CDynetmlSaxReader::CDynetmlSaxReaderT;

  void read(const std::string& path) {
    parseFile(path);
    if (!sawMetaMatrix_) throw nsp_exception("The file is not a DyNetML document: it holds no MetaMatrix element.");
  }

protected:
  void startElement(const CSaxElement& element) override {
    if (element.name == "MetaMatrix") sawMetaMatrix_ = true;
    CDynetmlSaxReader::startElement(element);
  }

private:
  bool sawMetaMatrix_ = false;
};

}  // namespace

void CTabulinkDlg::onLoadNetwork() {
  const std::optional<std::string> path = dialog_->askOpenFileName();
  if (path) loadNetwork(*path);
}

bool CTabulinkDlg::loadNetwork(const std::string& path) {
  // Read into a network of its own, so that a file that fails half way
  // leaves the user's network, and the lists that show it, as they were.
  CNetwork loaded;
  if (const auto failure = runGuarded([&] {
        if (isGraphmlFile(path)) {
          readGraphmlFile(path, loaded);
        } else {
          CNetworkFileReader(loaded).read(path);
        }
      })) {
    showFailure(kLoadError, failure->what());
    return false;
  }
  network_ = std::move(loaded);
  refreshNetworkLists();
  return true;
}

void CTabulinkDlg::onSaveNetwork() {
  const std::optional<std::string> path = dialog_->askSaveFileName();
  if (!path) return;
  saveNetwork(*path, graphFileFormatOfName(*path) == GraphFileFormat::kGraphml);
}

bool CTabulinkDlg::saveNetwork(const std::string& path, bool asGraphml) {
  if (const auto failure = runGuarded([&] {
        if (asGraphml) {
          writeGraphmlFile(network_, path);
        } else {
          CDynetmlWriter().writeFile(network_, path);
        }
      })) {
    showFailure("Save Error", failure->what());
    return false;
  }
  return true;
}
