/*
 * Wraps the main dialog in a window with menus, docked panes and a status line, and passes user
 * actions on to the controller. Menu entries, recent files, dropped files and the delimiter and
 * encoding choices go through runCommand, which turns a failure into a message box. In the other
 * direction stepDone reads the controller's state again and refreshes the title, the undo entries
 * and the panes. The window itself keeps little state: the key of the table last previewed and
 * whether closing has been settled.
 */
#include "app/qt/main_window.h"

#include <filesystem>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/command_guard.h"
#include "app/command_log.h"
#include "app/dialog_resources.h"
#include "app/network_overview_text.h"
#include "app/picture/network_picture.h"
#include "app/qt/qt_dialog.h"
#include "app/table_preview.h"
#include "app/user_state_folder.h"
#include "base/file_input_stream.h"
#include "base/text.h"

namespace {

// The length is passed on, so `text` needs no terminating null; the bytes are taken as UTF-8.
QString toQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The start of a log, enough to see what the last pass did.
constexpr std::streamsize kLogShown = 64 * 1024;

std::string logStart(const std::filesystem::path& path) {
  std::string text(static_cast<std::size_t>(kLogShown), '\0');
  CFileInputStream in(path.string());
  in.read(text.data(), kLogShown);
  // A log shorter than 64 KiB fills only part of the buffer, so the text is cut to the bytes
  // really read; otherwise the rest would be null characters.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The newer of the table commands' logs in `folder`; empty when neither is there.
std::filesystem::path newestLog(const std::filesystem::path& folder) {
  std::filesystem::path newest;
  std::filesystem::file_time_type newestTime{};
  // The error_code overload reports a missing log without throwing, so that log is passed over.
  // While `newest` is empty the first log found wins whatever its time; after that only a strictly
  // later time replaces it, so on a tie the Add Graph log stays.
  for (const std::string_view name : {CCommandLog::kAddGraphLog, CCommandLog::kAddAttributesLog}) {
    std::error_code missing;
    const auto time = std::filesystem::last_write_time(folder / name, missing);
    if (!missing && (newest.empty() || time > newestTime)) {
      newest = folder / name;
      newestTime = time;
    }
  }
  return newest;
}

// Adds up the nodes of the sets, which showNetwork compares with kDrawnAtOnce.
std::int64_t nodeCount(const CNetwork& network) {
  std::int64_t nodes = 0;
  for (const CNodeSet& set : network.nodeSets) nodes += set.nodeCount();
  return nodes;
}

}  // namespace

// The order matters: buildPanes looks up the View menu that buildMenus creates, and setView comes
// last because stepDone uses the status label, the undo actions and the panes without checking
// them for null.
CQtMainWindow::CQtMainWindow(CMainWindowController& controller, IQtPrompts& prompts) : controller_(controller) {
  setWindowTitle(toQt(kApplicationName));
  dialog_ = new CQtDialog(controller_, prompts, this);
  // The dialog as it is, a part of this window rather than one of its own.
  dialog_->setWindowFlags(Qt::Widget);
  setCentralWidget(dialog_);
  // When the dialog ends by itself, ended_ is set before close(), so that closeEvent accepts at
  // once and does not call confirmClose.
  connect(dialog_, &QDialog::finished, this, [this] {
    ended_ = true;
    close();
  });
  buildMenus();
  buildPanes();
  status_ = new QLabel(this);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  statusBar()->addWidget(status_, 1);
  setAcceptDrops(true);
  controller_.setView(this);
}

// The controller outlives the window, so it must let go of its view here; otherwise its next step
// would call stepDone on a destroyed object.
CQtMainWindow::~CQtMainWindow() { controller_.setView(nullptr); }

void CQtMainWindow::start() {
  dialog_->start();
  show();
  // Fills the title, menus and panes for the first time, before the user has run a command.
  stepDone();
}

// The active command is set before the command runs, so the dialog already knows the button during
// any question the command asks. A failure caught by runGuarded comes back as a value and is shown
// over the dialog, so it does not escape into Qt's event loop, which does not support exceptions
// leaving a slot.
void CQtMainWindow::runCommand(int button, const std::function<void()>& command) {
  dialog_->setActiveCommand(button);
  if (const auto failure = runGuarded(command)) {
    dialog_->showMessageBox(failure->what(), kApplicationName, MessageButtons::Ok);
  }
}

void CQtMainWindow::buildMenus() {
  fileMenu_ = menuBar()->addMenu(tr("&File"));
  // Commands that match a dialog button pass that button's id, and Save and Save As share one.
  // Quit, Undo and Redo pass kIdOk.
  const auto add = [this](QMenu* menu, const QString& text, const QKeySequence& keys, int button,
                          std::function<void()> command) {
    QAction* action = menu->addAction(text);
    action->setShortcut(keys);
    // `button` and `command` are captured by value, because the action fires long after this call
    // to `add` has returned.
    connect(action, &QAction::triggered, this, [this, button, command] { runCommand(button, command); });
    return action;
  };
  add(fileMenu_, tr("Load &Table..."), QKeySequence(tr("Ctrl+T")), kIdLoadTable, [this] { controller_.loadTable(); });
  add(fileMenu_, tr("Load &Network..."), QKeySequence::Open, kIdLoadNetwork, [this] { controller_.loadNetwork(); });
  add(fileMenu_, tr("&Save Network"), QKeySequence::Save, kIdSaveNetwork, [this] { controller_.saveNetwork(); });
  add(fileMenu_, tr("Save &As..."), QKeySequence::SaveAs, kIdSaveNetwork, [this] { controller_.saveNetworkAs(); });
  recentMenu_ = fileMenu_->addMenu(tr("&Recent Files"));
  fileMenu_->addSeparator();
  add(fileMenu_, tr("&Quit"), QKeySequence::Quit, kIdOk, [this] { controller_.quit(); });

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  // The text given here is a placeholder: stepDone replaces it with the controller's own, such as
  // "Undo Add Graph". The shortcut is set separately and survives the change of text.
  undo_ = add(edit, tr("&Undo"), QKeySequence::Undo, kIdOk, [this] { controller_.undo(); });
  redo_ = add(edit, tr("&Redo"), QKeySequence(tr("Ctrl+Shift+Z")), kIdOk, [this] { controller_.redo(); });

  QMenu* view = menuBar()->addMenu(tr("&View"));
  // buildPanes finds the menu by this name to add the panes' show and hide entries, so the two
  // strings must stay the same.
  view->setObjectName(QStringLiteral("viewMenu"));
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(tr("&About Tabulink"), this, [this] {
    QMessageBox::about(this, tr("About Tabulink"),
                       tr("Tabulink turns a table into a network of node sets, graphs and properties."));
  });
}

// Widgets made here without a parent get one when they are put into a layout, a scroll area or a
// dock, so Qt deletes them with the window.
void CQtMainWindow::buildPanes() {
  // The table's preview, with the choices that read it again.
  auto* table = new QWidget;
  auto* tableLayout = new QVBoxLayout(table);
  auto* choices = new QHBoxLayout;
  delimiter_ = new QComboBox;
  // Entries are added in the order of delimiterChoices(), and the encodings likewise, because
  // rereadTable uses the selected position as an index into the same lists. Sorting or filtering
  // the boxes would select the wrong entry.
  for (const CDelimiterChoice& choice : delimiterChoices()) delimiter_->addItem(toQt(choice.name));
  encoding_ = new QComboBox;
  for (const CEncodingChoice& choice : encodingChoices()) encoding_->addItem(toQt(choice.name));
  choices->addWidget(new QLabel(tr("Delimiter:")));
  choices->addWidget(delimiter_);
  choices->addWidget(new QLabel(tr("Encoding:")));
  choices->addWidget(encoding_);
  choices->addStretch();
  tableLayout->addLayout(choices);
  previewNote_ = new QLabel;
  previewNote_->setWordWrap(true);
  tableLayout->addWidget(previewNote_);
  preview_ = new QTableWidget;
  preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tableLayout->addWidget(preview_);
  // `activated` is sent when the user picks an entry, even the one already selected, and not when
  // code changes the index. Filling the boxes therefore starts no read.
  connect(delimiter_, &QComboBox::activated, this, [this] { rereadTable(); });
  connect(encoding_, &QComboBox::activated, this, [this] { rereadTable(); });
  tableDock_ = new QDockWidget(tr("Table"), this);
  tableDock_->setObjectName(QStringLiteral("tablePane"));
  tableDock_->setWidget(table);
  addDockWidget(Qt::RightDockWidgetArea, tableDock_);

  // The network's overview and picture.
  auto* network = new QWidget;
  auto* networkLayout = new QVBoxLayout(network);
  overview_ = new QPlainTextEdit;
  overview_->setReadOnly(true);
  overview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  overview_->setLineWrapMode(QPlainTextEdit::NoWrap);
  networkLayout->addWidget(overview_);
  draw_ = new QPushButton(tr("Draw"));
  connect(draw_, &QPushButton::clicked, this, [this] { drawPicture(); });
  networkLayout->addWidget(draw_);
  picture_ = new QLabel;
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setMinimumSize(320, 240);
  auto* scroll = new QScrollArea;
  scroll->setWidget(picture_);
  scroll->setWidgetResizable(true);
  networkLayout->addWidget(scroll, 1);
  networkDock_ = new QDockWidget(tr("Network"), this);
  networkDock_->setObjectName(QStringLiteral("networkPane"));
  networkDock_->setWidget(network);
  addDockWidget(Qt::RightDockWidgetArea, networkDock_);

  log_ = new QPlainTextEdit;
  log_->setReadOnly(true);
  log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  logDock_ = new QDockWidget(tr("Log"), this);
  logDock_->setObjectName(QStringLiteral("logPane"));
  logDock_->setWidget(log_);
  addDockWidget(Qt::BottomDockWidgetArea, logDock_);
  // The log starts hidden; its entry in the View menu brings it up. showLog fills it either way,
  // so it is current when opened.
  logDock_->hide();

  // Relies on buildMenus having run: without the menu findChild returns null and the loop below
  // would use it. Each toggle action takes its text from the dock's title.
  QMenu* view = menuBar()->findChild<QMenu*>(QStringLiteral("viewMenu"));
  for (QDockWidget* dock : {tableDock_, networkDock_, logDock_}) view->addAction(dock->toggleViewAction());
}

// Refreshes the window from the controller after a step. It takes no hint of what changed, so the
// parts that are costly to rebuild decide for themselves whether there is work to do, as
// showPreview does with its key.
void CQtMainWindow::stepDone() {
  status_->setText(toQt(controller_.account()));
  undo_->setText(toQt(controller_.undoText()));
  undo_->setEnabled(controller_.canUndo());
  redo_->setText(toQt(controller_.redoText()));
  redo_->setEnabled(controller_.canRedo());
  const std::string& path = controller_.networkPath();
  // With unsaved changes and the path /data/team.xml the title is "*team.xml - Tabulink"; a
  // network without a path and without changes gives plain "Tabulink".
  setWindowTitle((controller_.hasUnsavedChanges() ? QStringLiteral("*") : QString()) +
                 (path.empty() ? QString() : toQt(std::filesystem::path(path).filename().string()) + " - ") +
                 toQt(kApplicationName));
  fillRecentFiles();
  showPreview();
  showNetwork();
  showLog();
}

void CQtMainWindow::fillRecentFiles() {
  recentMenu_->clear();
  // Both lambdas below keep their own copy of `path`, since the loop's reference is gone by the
  // time the user picks an entry.
  for (const std::string& path : controller_.recentFiles()) {
    recentMenu_->addAction(toQt(path), this,
                           [this, path] { runCommand(kIdOk, [this, path] { controller_.openFile(path); }); });
  }
  recentMenu_->setEnabled(!controller_.recentFiles().empty());
}

void CQtMainWindow::rereadTable() {
  CTableFormat format;
  // currentIndex() is -1 when nothing is selected. Without the max, the cast to size_t would turn
  // that into a huge index; with it the first choice is used.
  format.delimiter = delimiterChoices()[static_cast<std::size_t>(std::max(0, delimiter_->currentIndex()))].delimiter;
  format.encoding = encodingChoices()[static_cast<std::size_t>(std::max(0, encoding_->currentIndex()))].encoding;
  // Forgetting the key makes the next showPreview read the file even if the choice is the same as
  // before, for instance after the file was edited on disk.
  previewedTable_.clear();
  runCommand(kIdLoadTable, [this, format] { controller_.rereadTable(format); });
}

void CQtMainWindow::showPreview() {
  const CTable& table = controller_.dialog().table();
  // A preview is read again only when the table or the way it is read changed.
  const std::string key =
      table.path + '\n' + table.format.delimiter + '\n' + intToText(static_cast<int>(table.format.encoding));
  // With no table loaded, or with the same path, delimiter and encoding as last time, the preview
  // stays as it is. Steps such as Add Graph therefore do not read the table file again.
  if (table.path.empty() || key == previewedTable_) return;
  previewedTable_ = key;
  const CTablePreview seen = readTablePreview(table);
  std::size_t columns = seen.header.size();
  // A row may have more cells than the header, so the widest one sets the column count;
  // QTableWidget does not show an item placed beyond its last column.
  for (const CTablePreviewRow& row : seen.rows) columns = std::max(columns, row.cells.size());
  preview_->clear();
  preview_->setColumnCount(static_cast<int>(columns));
  // Kept as 0 or 1 so that it can be added to the row count directly.
  const int failedRow = seen.failedLine > 0 ? 1 : 0;
  preview_->setRowCount(static_cast<int>(seen.rows.size()) + failedRow);
  QStringList header;
  for (const std::string& name : seen.header) header.append(toQt(name));
  preview_->setHorizontalHeaderLabels(header);
  QStringList lines;
  for (std::size_t r = 0; r < seen.rows.size(); ++r) {
    // The row headers show line numbers in the file, not positions in the preview: the first row
    // under a one-line header is labelled 2.
    lines.append(QString::number(seen.rows[r].line));
    for (std::size_t c = 0; c < seen.rows[r].cells.size(); ++c) {
      preview_->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(toQt(seen.rows[r].cells[c])));
    }
  }
  if (failedRow != 0) {
    // The row where the read stops, marked, with why.
    const int at = static_cast<int>(seen.rows.size());
    lines.append(QString::number(seen.failedLine));
    auto* item = new QTableWidgetItem(toQt(seen.failure));
    item->setBackground(QColor(255, 200, 200));
    item->setForeground(QColor(140, 0, 0));
    preview_->setItem(at, 0, item);
    // Spreads the reason across the full width. A table of one column is left out, as Qt warns
    // about a span of a single cell.
    if (columns > 1) preview_->setSpan(at, 0, 1, static_cast<int>(columns));
  }
  preview_->setVerticalHeaderLabels(lines);
  // A tab would be invisible in the note, so it is spelled out.
  const std::string delimiterName = seen.delimiter == '\t' ? "tab" : std::string(1, seen.delimiter);
  std::string note = "Delimiter " + delimiterName + (seen.delimiterDetected ? " (detected)" : "") + ", encoding " +
                     seen.encoding + (seen.encodingDetected ? " (detected)" : "") + "; " +
                     countText(static_cast<std::int64_t>(seen.rows.size()), "row") + " shown" +
                     (seen.moreRows ? ", more follow" : "");
  if (seen.failedLine > 0) note += "; the read stops at line " + intToText(seen.failedLine) + ": " + seen.failure;
  previewNote_->setText(toQt(note));
  // Reached only after a fresh read, so a pane the user has closed comes back for a new table but
  // not after other steps.
  tableDock_->show();
}

void CQtMainWindow::showNetwork() {
  const CNetwork& network = controller_.dialog().network();
  overview_->setPlainText(toQt(overviewText(overviewOf(network))));
  const std::int64_t nodes = nodeCount(network);
  // Drawn without asking for 1 to 500 nodes and at least one graph. With 505 nodes the Draw button
  // is offered instead, and without graphs there is neither picture nor button.
  const bool drawnAtOnce = nodes > 0 && nodes <= kDrawnAtOnce && !network.graphs.empty();
  draw_->setVisible(!drawnAtOnce && !network.graphs.empty());
  // Removes the previous picture first, so that a network too large to draw at once does not
  // appear beside an outdated one.
  picture_->clear();
  if (drawnAtOnce) drawPicture();
}

void CQtMainWindow::drawPicture() {
  const CNetwork& network = controller_.dialog().network();
  CPictureRequest request;
  // The request holds pointers into the controller's network, so it must not be kept beyond this
  // call: a later step may change the graphs.
  for (const CGraph& graph : network.graphs) request.graphs.push_back(&graph);
  request.format = PictureFormat::kPng;
  if (request.graphs.empty()) return;
  CPicture drawn;
  // A failed drawing is reported in the pane itself, not in a message box, since showNetwork may
  // draw after any step without the user asking for it.
  if (const auto failure = runGuarded([&] { drawn = drawNetwork(network, request); })) {
    picture_->setText(toQt(failure->what()));
    return;
  }
  QPixmap pixmap;
  pixmap.loadFromData(reinterpret_cast<const uchar*>(drawn.bytes.data()), static_cast<uint>(drawn.bytes.size()), "PNG");
  picture_->setPixmap(pixmap);
}

void CQtMainWindow::showLog() {
  const std::filesystem::path folder = userStateFolder();
  // Without a state folder there is no log to look for, and the pane keeps its text.
  if (folder.empty()) return;
  // The log of the pass this window ran last; before its first, the newer of
  // the logs there are. (The files' times cannot tell apart two passes of
  // one clock tick.)
  const std::string_view last = controller_.lastLogName();
  const std::filesystem::path latest = last.empty() ? newestLog(folder) : folder / last;
  log_->setPlainText(latest.empty() ? QString() : toQt(logStart(latest)));
}

void CQtMainWindow::closeEvent(QCloseEvent* event) {
  // ended_ is tested first, so a close that has been settled does not ask again. If confirmClose
  // refuses, the event is ignored, the window stays open and close() returns false.
  if (ended_ || controller_.confirmClose()) {
    ended_ = true;
    event->accept();
    emit closed();
  } else {
    event->ignore();
  }
}

void CQtMainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Exactly one local file is accepted. Qt delivers no drop for a drag that was not accepted on
  // entry, so several files or a web link are turned away here.
  if (urls.size() == 1 && urls.front().isLocalFile()) event->acceptProposedAction();
}

void CQtMainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return;
  // The controller takes paths as byte strings, so the name is encoded the way Qt encodes file
  // names for the system.
  const std::string path = QFile::encodeName(urls.front().toLocalFile()).toStdString();
  event->acceptProposedAction();
  runCommand(kIdOk, [this, path] { controller_.openFile(path); });
}
