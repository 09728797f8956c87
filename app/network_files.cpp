// Load Network and Save Network: the whole network to and from a DyNetML
// file, or a GraphML, Pajek, GML or GEXF one: read when its content shows the
// format, whatever its name, and written by the name's extension.

#include "app/command_guard.h"
#include "app/edge_batch.h"
#include "app/exchange_formats.h"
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
  lastLoadAccount_.clear();
  std::string account;
  if (const auto failure = runGuarded([&] {
        if (isGraphmlFile(path)) {
          CGraphmlReadOptions options;
          options.combine = combineFor(networkDuplicates_);
          options.countEdges = networkDuplicates_ == DuplicatePolicy::Count;
          options.pool = &work_.threads();
          account = graphmlReportText(readGraphmlFile(path, loaded, options), duplicatePolicyWord(networkDuplicates_));
        } else if (isEdgeTableFileName(path)) {
          readExchangeFile(path, GraphFileFormat::kEdges, loaded);
        } else if (const auto format = exchangeFormatOfFile(path)) {
          readExchangeFile(path, *format, loaded);
        } else {
          CNetworkFileReader(loaded, work_.threads()).read(path);
        }
      })) {
    showFailure(kLoadError, failure->what());
    return false;
  }
  network_ = std::move(loaded);
  lastLoadAccount_ = std::move(account);
  refreshNetworkLists();
  return true;
}

void CTabulinkDlg::onSaveNetwork() {
  const std::optional<std::string> path = dialog_->askSaveFileName();
  if (!path) return;
  saveNetwork(*path, networkFormatOfName(*path));
}

GraphFileFormat CTabulinkDlg::networkFormatOfName(const std::string& path) {
  if (isEdgeTableFileName(path)) return GraphFileFormat::kEdges;
  const std::optional<GraphFileFormat> format = graphFileFormatOfName(path);
  return format && (*format == GraphFileFormat::kGraphml || isExchangeFormat(*format)) ? *format
                                                                                       : GraphFileFormat::kDynetml;
}

bool CTabulinkDlg::saveNetwork(const std::string& path, GraphFileFormat format) {
  lastSaveLeftBehind_.clear();
  if (const auto failure = runGuarded([&] {
        if (format == GraphFileFormat::kGraphml) {
          writeGraphmlFile(network_, path, work_.threads());
        } else if (isExchangeFormat(format)) {
          CLeftBehind leftBehind;
          writeExchangeFile(network_, path, format, leftBehind);
          lastSaveLeftBehind_ = leftBehind.text();
        } else {
          CDynetmlWriter(work_.threads()).writeFile(network_, path);
        }
      })) {
    showFailure("Save Error", failure->what());
    return false;
  }
  return true;
}
