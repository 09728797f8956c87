#include "app/qt/qt_dialog.h"

#include <algorithm>
#include <ranges>
#include <stdexcept>
#include <utility>

#include <QAbstractListModel>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QTableView>

#include "app/command_guard.h"
#include "app/dialog_resources.h"
#include "app/list_text_order.h"
#include "app/qt/pass_progress.h"
#include "app/qt/qt_prompts.h"
#include "app/qt/tabulink_icon.h"
#include "base/text.h"
#include "base/worker_pool.h"

namespace {

constexpr std::string_view kTableFileFilter = "Tables (*.csv *.tsv *.txt)";
constexpr std::string_view kNetworkFileFilter = "Networks (*.xml *.dynetml *.graphml *.net *.gml *.gexf)";
constexpr std::string_view kAnyFileFilter = "All files (*)";

QString toQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string fromQt(const QString& text) { return text.toUtf8().toStdString(); }

// The text in row `row` of a list: its entries as they came, shown in the
// order of `order` when the list is sorted (and `order` not empty).
std::string_view rowText(const CListTexts& entries, const CLargeArray<std::size_t>& order, std::size_t row) {
  return entries[order.empty() ? row : order[row]];
}

// Where a sorted list puts `text`: after every row not after it, so that
// equal texts stay in the order they were added.
std::size_t sortedRow(const CListTexts& entries, const CLargeArray<std::size_t>& order, std::string_view text) {
  const auto rows = std::views::iota(std::size_t{0}, entries.size());
  const auto at =
      std::ranges::upper_bound(rows, text, listTextLess, [&](std::size_t row) { return rowText(entries, order, row); });
  return static_cast<std::size_t>(at - rows.begin());
}

QStringList toQtList(const CListTexts& entries, const CLargeArray<std::size_t>& order) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(entries.size()));
  for (std::size_t row = 0; row < entries.size(); ++row) list.append(toQt(rowText(entries, order, row)));
  return list;
}

// A drop-down list's entries as its combo box reads them: the control's own
// texts, each made a QString only when Qt asks for it (the rows drawn, the
// one shown), so that a Nodes list of a million entries costs no million
// strings. The window changes the texts only between the begin and end calls.
class CListTextsModel final : public QAbstractListModel {
public:
  CListTextsModel(const CListTexts& entries, const CLargeArray<std::size_t>& order, QObject* parent)
      : QAbstractListModel(parent), entries_(entries), order_(order) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return toQt(rowText(entries_, order_, static_cast<std::size_t>(index.row())));
  }

  void beginChangeAll() { beginResetModel(); }
  void endChangeAll() { endResetModel(); }
  void beginInsert(int row) { beginInsertRows({}, row, row); }
  void endInsert() { endInsertRows(); }

private:
  const CListTexts& entries_;
  const CLargeArray<std::size_t>& order_;
};

CListTextsModel& modelOf(QComboBox& combo) { return static_cast<CListTextsModel&>(*combo.model()); }

// The window's style, except that a drop-down list drops below its box and
// shows at most its maxVisibleItems rows. A style that opens the list as a
// popup over the box instead (Fusion does) sizes that popup to all of its
// entries, measuring each entry's text every time it opens: seconds for a
// Nodes list of a million.
class CDropDownStyle final : public QProxyStyle {
public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

// A drop-down list whose dropped list has a scroll bar when it holds more
// entries than it shows: Qt turns the bar off as it opens the list, which
// then gives no sign of the entries below, and the mouse cannot reach them.
class CDropDownList final : public QComboBox {
public:
  using QComboBox::QComboBox;

  void showPopup() override {
    QComboBox::showPopup();
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
};

const CDialogTemplate& templateOf(const IDialogController& controller) {
  const CDialogTemplate* layout = findDialogTemplate(controller.templateId());
  if (layout == nullptr) throw std::logic_error("no dialog template " + intToText(controller.templateId()));
  return *layout;
}

Qt::WindowFlags windowFlagsOf(const CDialogTemplate& layout, bool ownWindow) {
  // A dialog of its own that the task bar lists is a normal window there.
  Qt::WindowFlags flags = ownWindow && layout.has(kDialogAppWindow) ? Qt::Window : Qt::Dialog;
  flags |= Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
  if (layout.has(kDialogCaption)) flags |= Qt::WindowTitleHint;
  if (layout.has(kDialogSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  return flags;
}

QWidget* createWidget(const CControlTemplate& layout, QWidget* parent) {
  const QString text = toQt(layout.text);
  switch (layout.kind) {
    case ControlKind::PushButton: {
      auto* button = new QPushButton(text, parent);
      button->setDefault(layout.has(kStyleDefaultButton));
      return button;
    }
    case ControlKind::Edit: return new QLineEdit(text, parent);
    case ControlKind::CheckBox: return new QCheckBox(text, parent);
    case ControlKind::RadioButton: return new QRadioButton(text, parent);
    case ControlKind::DropDownList: {
      // Its model comes with the control's texts (buildControls). Nothing
      // measures or lays out every entry: the box has its template's size,
      // and the list that drops down is a table of one column whose rows are
      // all one line high, where a list view would lay out each of a Nodes
      // list's million entries every time it opened after a refill.
      auto* combo = new CDropDownList(parent);
      combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      auto* rows = new QTableView;
      rows->horizontalHeader()->hide();
      rows->horizontalHeader()->setStretchLastSection(true);
      rows->verticalHeader()->hide();
      rows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
      rows->verticalHeader()->setMinimumSectionSize(1);
      rows->verticalHeader()->setDefaultSectionSize(QFontMetrics(combo->font()).height());
      rows->setShowGrid(false);
      rows->setWordWrap(false);
      rows->setSelectionBehavior(QAbstractItemView::SelectRows);
      rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      combo->setView(rows);
      return combo;
    }
    case ControlKind::ListBox: {
      auto* list = new QListWidget(parent);
      list->setSelectionMode(layout.has(kStyleExtendedSelection) ? QAbstractItemView::ExtendedSelection
                                                                 : QAbstractItemView::SingleSelection);
      if (!layout.has(kStyleBorder)) list->setFrameShape(QFrame::NoFrame);
      list->setVerticalScrollBarPolicy(layout.has(kStyleVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      return list;
    }
    case ControlKind::StaticText: {
      // A label shows its text as it stands, wrapped at its width from the top.
      auto* label = new QLabel(text, parent);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::GroupBox: return new QGroupBox(text, parent);
  }
  return nullptr;
}

// The narrowest a label's font is made to fit its text, in percent.
constexpr int kNarrowestLabel = 85;

// A label whose words do not fit its box in the template's lines, as happens
// with a substitute font wider than the template's, is drawn on one line in
// a font narrowed just enough, rather than losing the words that wrap away.
void fitLabelText(QLabel& label) {
  if (label.heightForWidth(label.width()) <= label.height()) return;
  const int room = label.contentsRect().width();
  QFont narrow = label.font();
  for (int stretch = 99; stretch >= kNarrowestLabel; --stretch) {
    narrow.setStretch(stretch);
    if (QFontMetrics(narrow).horizontalAdvance(label.text()) <= room) break;
  }
  label.setWordWrap(false);
  label.setFont(narrow);
}

MessageAnswer answerOf(int button, MessageButtons buttons) {
  switch (button) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Save: return MessageAnswer::Save;
    case QMessageBox::Discard: return MessageAnswer::Discard;
    default: return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
  }
}

}  // namespace

CQtDialog::CQtDialog(IDialogController& controller, IQtPrompts& prompts, QWidget* parent)
    : QDialog(parent, windowFlagsOf(templateOf(controller), parent == nullptr)),
      controller_(controller),
      prompts_(prompts),
      template_(templateOf(controller)),
      progress_(std::make_unique<CQtPassProgress>(*this)) {
  setWindowTitle(toQt(template_.caption));
  setFont(templateFont(template_));
  units_ = measureBaseUnits(font());
  const CPixelRect client = dialogUnitsToPixels(CDialogRect{0, 0, template_.width, template_.height}, units_);
  setFixedSize(client.width, client.height);
  buildControls();
}

CQtDialog::~CQtDialog() = default;

void CQtDialog::buildControls() {
  controls_.reserve(template_.controls.size());
  for (const CControlTemplate& layout : template_.controls) {
    CControl& built = controls_.emplace_back(CControl{&layout, createWidget(layout, this), {}, {}});
    built.widget->setEnabled(!layout.has(kStyleDisabled));
    if (layout.id != kNoControlId) built.widget->setObjectName(QStringLiteral("control%1").arg(layout.id));
    // controls_ never grows past its reserve, so the texts stay where the model points.
    if (auto* combo = qobject_cast<QComboBox*>(built.widget)) {
      combo->setModel(new CListTextsModel(built.entries, built.order, combo));
    }
    placeControl(built);
    if (auto* button = qobject_cast<QPushButton*>(built.widget)) {
      const int id = layout.id;
      connect(button, &QPushButton::clicked, this, [this, id] {
        activeCommand_ = id;
        deliver([this, id] { controller_.onButton(id); });
      });
    }
  }
  // Frames lie under the controls they surround, whatever the template's order.
  for (CControl& each : controls_) {
    if (each.layout->kind == ControlKind::GroupBox) each.widget->lower();
  }
  // Made after the controls, so that the window, deleting its children in
  // order, deletes the boxes before the style they use.
  auto* dropDownStyle = new CDropDownStyle;
  dropDownStyle->setParent(this);
  for (CControl& each : controls_) {
    if (auto* combo = qobject_cast<QComboBox*>(each.widget)) combo->setStyle(dropDownStyle);
  }
}

void CQtDialog::placeControl(CControl& control) {
  const CPixelRect place = dialogUnitsToPixels(control.layout->rect, units_);
  auto* combo = qobject_cast<QComboBox*>(control.widget);
  if (combo == nullptr) {
    control.widget->setGeometry(place.x, place.y, place.width, place.height);
    if (auto* label = qobject_cast<QLabel*>(control.widget)) fitLabelText(*label);
    return;
  }
  // The template's height includes the list that drops down; the closed box
  // is one line high, and the dropped list shows about as many entries as
  // fit in the rest, each about as high as the closed box.
  const int closed = std::max(1, combo->sizeHint().height());
  combo->setGeometry(place.x, place.y, place.width, closed);
  combo->setMaxVisibleItems(std::max(1, (place.height - closed) / closed));
}

void CQtDialog::start() {
  deliver([this] { controller_.onInitDialog(*this); });
}

DialogResult CQtDialog::run() {
  start();
  if (!result_) exec();
  return result_.value_or(DialogResult::Cancel);
}

void CQtDialog::deliver(const std::function<void()>& event) {
  if (result_) return;
  // Commands report their own failures; whatever still escapes must not
  // unwind through Qt's event loop.
  if (const auto failure = runGuarded(event)) {
    showMessageBox(failure->what(), kApplicationName, MessageButtons::Ok);
  }
}

void CQtDialog::reject() {
  deliver([this] { controller_.onCancel(); });
}

QWidget* CQtDialog::controlWidget(int id) const {
  if (id == kNoControlId) return nullptr;
  for (const CControl& each : controls_) {
    if (each.layout->id == id) return each.widget;
  }
  return nullptr;
}

QWidget* CQtDialog::templateWidget(std::size_t index) const {
  return index < controls_.size() ? controls_[index].widget : nullptr;
}

void CQtDialog::misuse(int id, const char* what) const {
  throw std::logic_error("dialog " + intToText(template_.id) + ", control " + intToText(id) + ": " + what);
}

const CQtDialog::CControl& CQtDialog::control(int id) const {
  for (const CControl& each : controls_) {
    if (id != kNoControlId && each.layout->id == id) return each;
  }
  misuse(id, "no such control");
}

CQtDialog::CControl& CQtDialog::control(int id) { return const_cast<CControl&>(std::as_const(*this).control(id)); }

const CQtDialog::CControl& CQtDialog::list(int id) const {
  const CControl& found = control(id);
  const ControlKind kind = found.layout->kind;
  if (kind != ControlKind::DropDownList && kind != ControlKind::ListBox) misuse(id, "not a list");
  return found;
}

CQtDialog::CControl& CQtDialog::list(int id) { return const_cast<CControl&>(std::as_const(*this).list(id)); }

// ---- lists ----

void CQtDialog::clearList(int id) {
  CControl& target = list(id);
  if (auto* combo = qobject_cast<QComboBox*>(target.widget)) {
    modelOf(*combo).beginChangeAll();
    target.entries.clear();
    target.order.clear();
    modelOf(*combo).endChangeAll();
    combo->setCurrentIndex(-1);
  } else {
    target.entries.clear();
    target.order.clear();
    static_cast<QListWidget*>(target.widget)->clear();
  }
}

void CQtDialog::addListEntry(int id, std::string_view text) {
  CControl& target = list(id);
  const bool sorted = target.layout->has(kStyleSorted);
  const std::size_t at = sorted ? sortedRow(target.entries, target.order, text) : target.entries.size();
  const auto add = [&] {
    target.entries.push_back(text);
    if (sorted) target.order.insert(target.order.begin() + static_cast<std::ptrdiff_t>(at), target.entries.size() - 1);
  };
  if (auto* combo = qobject_cast<QComboBox*>(target.widget)) {
    // A combo box selects the first entry put into it; a list selects none.
    const bool noneSelected = combo->currentIndex() < 0;
    modelOf(*combo).beginInsert(static_cast<int>(at));
    add();
    modelOf(*combo).endInsert();
    if (noneSelected) combo->setCurrentIndex(-1);
  } else {
    add();
    static_cast<QListWidget*>(target.widget)->insertItem(static_cast<int>(at), toQt(text));
  }
}

void CQtDialog::fillList(int id, CListTexts texts) {
  CControl& target = list(id);
  // The texts stay where they are; only their places are sorted.
  CLargeArray<std::size_t> order =
      target.layout->has(kStyleSorted) ? listOrder(texts, CWorkerPool::process()) : CLargeArray<std::size_t>();
  auto* combo = qobject_cast<QComboBox*>(target.widget);
  if (combo != nullptr) modelOf(*combo).beginChangeAll();
  target.entries = std::move(texts);
  target.order = std::move(order);
  if (combo != nullptr) {
    modelOf(*combo).endChangeAll();
    combo->setCurrentIndex(-1);
  } else {
    auto* box = static_cast<QListWidget*>(target.widget);
    box->clear();
    box->addItems(toQtList(target.entries, target.order));
  }
}

void CQtDialog::selectListEntry(int id, int index) {
  CControl& target = list(id);
  if (target.layout->has(kStyleExtendedSelection)) return;
  const bool inside = index >= 0 && static_cast<std::size_t>(index) < target.entries.size();
  if (auto* combo = qobject_cast<QComboBox*>(target.widget)) {
    combo->setCurrentIndex(inside ? index : -1);
  } else {
    auto* box = static_cast<QListWidget*>(target.widget);
    if (inside) {
      box->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
      box->clearSelection();
    }
  }
}

int CQtDialog::selectedListIndex(int id) const {
  const CControl& target = list(id);
  if (target.layout->has(kStyleExtendedSelection)) misuse(id, "not a drop-down list");
  if (auto* combo = qobject_cast<QComboBox*>(target.widget)) return combo->currentIndex();
  const QList<QListWidgetItem*> chosen = static_cast<QListWidget*>(target.widget)->selectedItems();
  return chosen.isEmpty() ? -1 : static_cast<QListWidget*>(target.widget)->row(chosen.front());
}

std::string CQtDialog::selectedListText(int id) const {
  const int index = selectedListIndex(id);
  if (index < 0) return std::string();
  const CControl& target = list(id);
  return std::string(rowText(target.entries, target.order, static_cast<std::size_t>(index)));
}

int CQtDialog::selectedListCount(int id) const { return static_cast<int>(selectedListIndexes(id).size()); }

std::vector<int> CQtDialog::selectedListIndexes(int id) const {
  const CControl& target = list(id);
  if (!target.layout->has(kStyleExtendedSelection)) misuse(id, "not a multiple-selection list");
  const auto* box = static_cast<const QListWidget*>(target.widget);
  std::vector<int> indexes;
  for (int row = 0; row < box->count(); ++row) {
    if (box->item(row)->isSelected()) indexes.push_back(row);
  }
  return indexes;
}

// ---- buttons and edits ----

void CQtDialog::setChecked(int id, bool checked) {
  auto* button = qobject_cast<QAbstractButton*>(control(id).widget);
  if (button == nullptr || !button->isCheckable()) misuse(id, "not a button to check");
  // Setting one radio button leaves the others as they are, and a radio
  // button can be cleared; a click still checks one and clears the others.
  const bool exclusive = button->autoExclusive();
  button->setAutoExclusive(false);
  button->setChecked(checked);
  button->setAutoExclusive(exclusive);
}

bool CQtDialog::isChecked(int id) const {
  const auto* button = qobject_cast<const QAbstractButton*>(control(id).widget);
  if (button == nullptr || !button->isCheckable()) misuse(id, "not a button to check");
  return button->isChecked();
}

void CQtDialog::setControlText(int id, std::string_view text) {
  auto* edit = qobject_cast<QLineEdit*>(control(id).widget);
  if (edit == nullptr) misuse(id, "not an edit field");
  edit->setText(toQt(text));
}

std::string CQtDialog::controlText(int id) const {
  const auto* edit = qobject_cast<const QLineEdit*>(control(id).widget);
  if (edit == nullptr) misuse(id, "not an edit field");
  return fromQt(edit->text());
}

// ---- prompts ----

std::optional<std::string> CQtDialog::askFileName(bool save) {
  // The kind of file the command reads or writes is offered first, and every
  // file too; no default extension, no initial name; the save dialog asks
  // before it replaces a file.
  const bool tables = template_.id == kTemplateCreateKey || activeCommand_ == kIdLoadTable;
  QStringList filters{toQt(kTableFileFilter), toQt(kNetworkFileFilter)};
  if (!tables) filters.swapItemsAt(0, 1);
  filters.append(toQt(kAnyFileFilter));
  QFileDialog dialog(this);
  dialog.setNameFilters(filters);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  const QString chosen = prompts_.runFileDialog(dialog);
  if (chosen.isEmpty()) return std::nullopt;
  return QFile::encodeName(chosen).toStdString();
}

std::optional<std::string> CQtDialog::askOpenFileName() { return askFileName(false); }

std::optional<std::string> CQtDialog::askSaveFileName() { return askFileName(true); }

MessageAnswer CQtDialog::showMessageBox(std::string_view text, std::string_view caption, MessageButtons buttons) {
  const bool question = buttons == MessageButtons::YesNoCancel;
  const bool saveQuestion = buttons == MessageButtons::SaveDiscardCancel;
  QMessageBox::StandardButtons choices = QMessageBox::Ok;
  if (question) choices = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  if (saveQuestion) choices = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
  QMessageBox box(question || saveQuestion ? QMessageBox::Question : QMessageBox::NoIcon, toQt(caption), toQt(text),
                  choices, this);
  // A failure's message may hold markup-like text; it is shown as it stands.
  box.setTextFormat(Qt::PlainText);
  // A caption of its own often holds the reason, and a window manager may cut
  // the title bar short or show none: the body says it too.
  if (caption != kApplicationName) box.setInformativeText(toQt(caption));
  box.setDefaultButton(question ? QMessageBox::Yes : saveQuestion ? QMessageBox::Save : QMessageBox::Ok);
  box.setEscapeButton(question || saveQuestion ? QMessageBox::Cancel : QMessageBox::Ok);
  return answerOf(prompts_.runMessageBox(box), buttons);
}

// ---- the dialog ----

void CQtDialog::endDialog(DialogResult result) {
  if (result_) return;
  result_ = result;
  done(result == DialogResult::Ok ? QDialog::Accepted : QDialog::Rejected);
}

DialogResult CQtDialog::runModal(IDialogController& dialog) {
  CQtDialog window(dialog, prompts_, this);
  return window.run();
}

void CQtDialog::setWindowIcon(int iconId) {
  QIcon icon = loadIconResource(iconId);
  if (icon.isNull()) misuse(iconId, "no such icon resource");
  icon_ = std::move(icon);
  QWidget::setWindowIcon(icon_);
}

void CQtDialog::paintEvent(QPaintEvent* event) {
  if (!isMinimized() || icon_.isNull()) {
    QDialog::paintEvent(event);
    return;
  }
  // Where a platform shows a minimised window's client area, it shows the
  // icon, centred.
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const int size = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
  const QPixmap picture = icon_.pixmap(QSize(size, size), devicePixelRatioF());
  painter.drawPixmap((width() - size + 1) / 2, (height() - size + 1) / 2, size, size, picture);
}

void CQtDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) update();
  QDialog::changeEvent(event);
}

void CQtDialog::beginProgress(std::string_view title, std::uint64_t totalBytes) { progress_->begin(title, totalBytes); }

void CQtDialog::reportProgress(std::uint64_t bytesDone) { progress_->report(bytesDone); }

void CQtDialog::endProgress() { progress_->end(); }
