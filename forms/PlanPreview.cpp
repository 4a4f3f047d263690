// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/PlanPreview.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "core/FileList.h"
#include "forms/PlanTableModel.h"
#include "forms/PlanTexts.h"
#include "ops/CopyCommand.h"
#include "widgets/CheckTableView.h"
#include "widgets/Design.h"
#include "widgets/SpokenNote.h"

namespace tandrel {

namespace {

// Whether the item replaces a file on the upper side (`upper`) or the lower one; a conflict may
// go either way.
bool Replaces(const PlanItem& item, bool upper) {
  if (item.Action != PlanKind::Copy) return false;  // a move replaces nothing; see Deletes
  // A copy writes over something only when a file stands on both sides. A new file, present on one
  // side alone, replaces nothing, and neither does a folder.
  if (item.Folder || !item.Upper.Exists || !item.Lower.Exists) return false;
  if (item.Direction == PlanDirection::Conflict) return true;
  // The written side is the one the direction points to: LowerToUpper gives true for the upper
  // side and false for the lower, and UpperToLower the reverse.
  return (item.Direction == PlanDirection::LowerToUpper) == upper;
}

// Whether the item may delete on the upper side (`upper`) or the lower one: a deletion, or a
// file deleted on one side and changed on the other, which may be picked for deletion.
bool Deletes(const PlanItem& item, bool upper) {
  // Asked before the action is looked at, because for such an item the side comes from
  // DeleteDirection and not from the item's own direction, which may still be undecided.
  if (PlanTableModel::EditAgainstDeletion(item))
    return (PlanTableModel::DeleteDirection(item) == PlanDirection::LowerToUpper) == upper;
  if (item.Action != PlanKind::Delete) return false;
  return (item.Direction == PlanDirection::LowerToUpper) == upper;
}

// A line of text that takes no focus and shows no caret; a screen reader reads its text as
// its name. A long path is cut on the screen rather than widening the window past the screen.
QLabel* TextLine(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setFocusPolicy(Qt::NoFocus);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

// The rows shown when the window opens at a size of its own making.
constexpr int kDesignedRows = 14;
// Room left around the window for the frame a window manager gives it.
constexpr int kFrameRoomWidth = 16;
constexpr int kFrameRoomHeight = 48;

}  // namespace

// Builds the widgets, connects them, measures the columns and the window, and starts the worker
// last, so that no result can reach a half-built window. The worker sends batches to Found and the
// whole plan to Finished through the event queue. The user's choices live in Model, and the caller
// reads them back with PlanToRun, ChosenItems and ToTrash.
PlanPreview::PlanPreview(Platform& platform, PlanRequest request, QWidget* owner, QSize size)
    : QDialog(owner),
      platform_(platform),
      spoken_(new SpokenNote(this)),
      request_(std::move(request)) {
  setObjectName(QStringLiteral("PlanPreview"));
  setWindowTitle(QStringLiteral("中身を揃える"));
  setAccessibleName(windowTitle());
  if (owner) setFont(owner->font());
  auto* layout = new QVBoxLayout(this);

  // The entry is put straight after the folder, so the folder has to end in its own separator:
  // "C:\a\" with the entry "b" shows as "C:\a\b\". The tooltip holds the whole text for when the
  // line is cut.
  const auto folderLine = [this, layout](const char* name, const QString& side,
                                         const std::string& folder, const std::string& entry) {
    const std::string shown = entry.empty() ? folder : folder + entry + '\\';
    QLabel* label = TextLine(name, this);
    SetLabelText(label, side + QStringLiteral("：") +
                            QString::fromStdString(platform_.DisplayText(shown)));
    label->setToolTip(label->text());
    layout->addWidget(label);
    return label;
  };
  UpperFolder = folderLine("UpperFolder", QStringLiteral("上"), request_.UpperFolder,
                           request_.UpperEntry);
  LowerFolder = folderLine("LowerFolder", QStringLiteral("下"), request_.LowerFolder,
                           request_.LowerEntry);

  Status = TextLine("Status", this);
  SetLabelText(Status, QStringLiteral("計画を作っています…"));
  layout->addWidget(Status);

  // This line and the three after it start hidden and take no room. Finished shows the first three
  // where the plan calls for them; UpdateDeletions shows or hides NoDeletions whenever the answer
  // changes.
  Excluded = TextLine("Excluded", this);
  Excluded->hide();
  layout->addWidget(Excluded);
  Conflicts = TextLine("Conflicts", this);
  Conflicts->hide();
  layout->addWidget(Conflicts);
  MemoryNotice = TextLine("MemoryNotice", this);
  MemoryNotice->setWordWrap(true);
  MemoryNotice->hide();
  layout->addWidget(MemoryNotice);
  NoDeletions = TextLine("NoDeletions", this);
  NoDeletions->setWordWrap(true);
  NoDeletions->hide();
  layout->addWidget(NoDeletions);

  Model = new PlanTableModel(platform_, this);
  Table = new CheckTableView(this);
  Table->setObjectName(QStringLiteral("Table"));
  Table->setAccessibleName(QStringLiteral("揃える項目"));
  Table->setAccessibleDescription(
      QStringLiteral("行ごとにパス，方向，理由．チェックを外した行は行いません"));
  Table->setModel(Model);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::SingleSelection);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the table for the next control instead of walking through its cells.
  Table->setTabKeyNavigation(false);
  Table->setWordWrap(false);
  Table->verticalHeader()->hide();
  // Sorted by a click on a column's header; a third click gives back the plan's order.
  Table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  Table->horizontalHeader()->setSortIndicatorClearable(true);
  Table->setSortingEnabled(true);
  Table->installEventFilter(this);
  layout->addWidget(Table, 1);

  auto* pickRow = new QHBoxLayout;
  auto* pickLabel = new QLabel(QStringLiteral("選んだ行の方向："), this);
  pickRow->addWidget(pickLabel);
  PickDown = new QPushButton(QStringLiteral("上から下へ(&D)"), this);
  PickDown->setObjectName(QStringLiteral("PickDown"));
  PickDown->setAccessibleName(QStringLiteral("選んだ行を上から下へ"));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
  // one of them. Each button of this window has that turned off.
  PickDown->setAutoDefault(false);
  PickUp = new QPushButton(QStringLiteral("下から上へ(&U)"), this);
  PickUp->setObjectName(QStringLiteral("PickUp"));
  PickUp->setAccessibleName(QStringLiteral("選んだ行を下から上へ"));
  PickUp->setAutoDefault(false);
  // A file deleted on one side and changed on the other has no direction to pick: it is kept
  // (copied back) or deleted.
  PickKeep = new QPushButton(QStringLiteral("残す(&K)"), this);
  PickKeep->setObjectName(QStringLiteral("PickKeep"));
  PickKeep->setAccessibleName(QStringLiteral("選んだ行の変更したファイルを残す"));
  PickKeep->setAutoDefault(false);
  PickDelete = new QPushButton(QStringLiteral("削除する(&E)"), this);
  PickDelete->setObjectName(QStringLiteral("PickDelete"));
  PickDelete->setAccessibleName(QStringLiteral("選んだ行のファイルを削除する"));
  PickDelete->setAutoDefault(false);
  NextConflict = new QPushButton(QStringLiteral("次の競合(&N)"), this);
  NextConflict->setObjectName(QStringLiteral("NextConflict"));
  NextConflict->setAccessibleName(QStringLiteral("次の競合"));
  NextConflict->setAutoDefault(false);
  pickRow->addWidget(PickDown);
  pickRow->addWidget(PickUp);
  pickRow->addWidget(PickKeep);
  pickRow->addWidget(PickDelete);
  pickRow->addWidget(NextConflict);
  pickRow->addStretch(1);
  layout->addLayout(pickRow);

  Totals = TextLine("Totals", this);
  layout->addWidget(Totals);

  Notices = new QListWidget(this);
  Notices->setObjectName(QStringLiteral("Notices"));
  Notices->setAccessibleName(QStringLiteral("計画に入っていない場所"));
  Notices->setMaximumHeight(80);
  Notices->hide();
  layout->addWidget(Notices);

  auto* trashRow = new QHBoxLayout;
  TrashOption = new QCheckBox(QStringLiteral("置き換えるファイルをごみ箱に移動する"), this);
  TrashOption->setObjectName(QStringLiteral("TrashOption"));
  TrashOption->setAccessibleName(TrashOption->text());
  TrashOption->setChecked(true);
  TrashReason = new QLabel(this);
  TrashReason->setObjectName(QStringLiteral("TrashReason"));
  TrashReason->setAccessibleName(QStringLiteral("ごみ箱を使えない理由"));
  TrashReason->setTextFormat(Qt::PlainText);
  TrashReason->setWordWrap(true);
  trashRow->addWidget(TrashOption);
  trashRow->addWidget(TrashReason, 1);
  layout->addLayout(trashRow);

  auto* buttons = new QDialogButtonBox(this);
  buttons->setObjectName(QStringLiteral("Buttons"));
  // Of the action role: the box makes its first button of the accept role the default one.
  RunButton = buttons->addButton(QStringLiteral("実行(&R)"), QDialogButtonBox::ActionRole);
  RunButton->setObjectName(QStringLiteral("RunButton"));
  RunButton->setAccessibleName(QStringLiteral("実行"));
  // Enter runs nothing by chance: 実行 is pressed, or Ctrl+Enter asks for the run.
  RunButton->setAutoDefault(false);
  RunButton->setDefault(false);
  RunButton->setEnabled(false);
  // With auto-default off, the button does not answer a plain Enter by itself; eventFilter turns
  // that key into a click.
  RunButton->installEventFilter(this);
  CancelButton = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setAccessibleName(QStringLiteral("キャンセル"));
  CancelButton->setAutoDefault(false);
  layout->addWidget(buttons);
  connect(RunButton, &QPushButton::clicked, this, [this] {
    if (complete_) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Return and the keypad's Enter are separate key codes, so each gets its own shortcut. Both go
  // through the button's click and so obey the same conditions as the mouse.
  for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
    auto* run = new QShortcut(QKeySequence(keys), this);
    connect(run, &QShortcut::activated, this, [this] {
      if (RunButton->isEnabled()) RunButton->click();
    });
  }

  pickLabel->setBuddy(PickDown);
  connect(PickDown, &QPushButton::clicked, this,
          [this] { PickForCurrent(PlanDirection::UpperToLower); });
  connect(PickUp, &QPushButton::clicked, this,
          [this] { PickForCurrent(PlanDirection::LowerToUpper); });
  // Unlike the two buttons above, which side is kept depends on the row, so the direction is
  // worked out from the current item at the moment of the click.
  connect(PickKeep, &QPushButton::clicked, this, [this] {
    const QModelIndex current = Table->currentIndex();
    if (current.isValid())
      PickForCurrent(PlanTableModel::KeepDirection(Model->Item(static_cast<std::size_t>(current.row()))));
  });
  connect(PickDelete, &QPushButton::clicked, this, [this] {
    const QModelIndex current = Table->currentIndex();
    if (current.isValid())
      PickForCurrent(PlanTableModel::DeleteDirection(Model->Item(static_cast<std::size_t>(current.row()))));
  });
  // Also fires when UpdateTrashOption changes the check mark from code, so UpdateDeletions may run
  // twice in a row. That does no harm, as it works everything out afresh from the rows.
  connect(TrashOption, &QCheckBox::toggled, this, [this] { UpdateDeletions(); });
  connect(NextConflict, &QPushButton::clicked, this, [this] { GoToNextConflict(); });
  connect(Model, &PlanTableModel::ChoiceChanged, this, [this] {
    UpdateTotals();
    UpdatePickButtons();
  });
  connect(Model, &QAbstractItemModel::modelReset, this, [this] { UpdatePickButtons(); });
  // Sorting moves the rows without a reset, so the buttons are worked out again for the current
  // row at its new place.
  connect(Model, &QAbstractItemModel::layoutChanged, this, [this] { UpdatePickButtons(); });
  // The selection model exists only once setModel has run, and a later setModel would put another
  // in its place and leave this connection behind.
  connect(Table->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // The current cell stays in the column of the check boxes, so that the check box
            // is in view and is what a screen reader hears of the row.
            if (current.isValid() && current.column() != PlanTableModel::kPath) {
              // This call enters the same handler again with the path column, and that inner call
              // does the work below. Hence the return.
              Table->setCurrentIndex(Model->index(current.row(), PlanTableModel::kPath));
              return;
            }
            // The note Announce left on a row belongs to that row's last change, so it is dropped
            // as soon as the current cell moves.
            Model->SetNote(-1, {});
            UpdatePickButtons();
          });

  // Looked up once and kept, because UpdateTrashOption and UpdateDeletions need the answer for
  // each batch of rows. The sides are held apart: a drive that is not fixed matters only if
  // something is replaced or deleted on it.
  upperFixed_ = platform_.GetDriveTypeOfPath(request_.UpperFolder) == DRIVE_FIXED;
  lowerFixed_ = platform_.GetDriveTypeOfPath(request_.LowerFolder) == DRIVE_FIXED;
  UpdateTotals();
  UpdatePickButtons();
  UpdateTrashOption();
  // Must come before the resize, since DesignedSize adds up the column widths set here.
  SetColumnWidths();
  resize(FittedSize(size.isValid() ? size : DesignedSize()));
  Table->setFocus();

  // The found items and the final plan go to the window's thread; what is still queued when
  // the window goes is dropped with it. What is in step is gathered for the memory of the run.
  request_.CollectInStep = true;
  // The thread works on its own copy of the request, taken after CollectInStep was set. It may use
  // `this` because done and the destructor both join it before the members go. It touches no
  // widget itself.
  worker_ = std::thread([this, request = request_] {
    PairPlan plan;
    auto lookup = std::make_shared<MemoryLookup>();
    try {
      plan = WorkOutPlanWithMemory(
          platform_, request, *lookup,
          [this](const std::vector<PlanItem>& found) {
            QMetaObject::invokeMethod(
                this, [this, found] { Found(found); }, Qt::QueuedConnection);
          },
          &stop_);
    } catch (...) {
      // An exception leaving a thread's function would end the whole process. Any failure becomes
      // a plan without items instead, and it still travels to Finished like any other result.
      plan = PairPlan{request.UpperFolder, request.LowerFolder, {}, {}, true};
    }
    // Posted after every batch from the same thread, so it is delivered after them and Finished
    // has the last word on the rows.
    QMetaObject::invokeMethod(
        this,
        [this, plan = std::move(plan), lookup = std::move(lookup)] {
          lookup_ = lookup;
          Finished(plan);
        },
        Qt::QueuedConnection);
  });
}

// Destroying a std::thread that is still joinable terminates the program, so the worker is joined
// here even if the dialog was never closed through done.
PlanPreview::~PlanPreview() { StopWork(); }

// Raises the flag the worker was given and waits for it to return. The wait cannot deadlock on the
// worker's messages, as they are queued and never wait for this thread. A second call, from the
// destructor after done, finds nothing to join.
void PlanPreview::StopWork() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

// Accepting and rejecting both end here, so the worker has stopped before the caller gets its
// result and starts to act on the plan.
void PlanPreview::done(int result) {
  StopWork();
  QDialog::done(result);
}

// An accessible name set by hand wins over the label's text for a screen reader, so the two are
// changed together.
void PlanPreview::SetLabelText(QLabel* label, const QString& text) {
  label->setText(text);
  label->setAccessibleName(text);
}

void PlanPreview::SetColumnWidths() {
  // Each column but the path's as wide as the longest text it can hold; the path takes the
  // rest of the width.
  const QFontMetrics metrics = Table->fontMetrics();
  const int padding = 2 * Table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Table) +
                      Scaled(16);
  QHeaderView* header = Table->horizontalHeader();
  // Starts from the header's own hint, so no column is narrower than its title, and widens to the
  // longest sample plus padding. `extra` leaves room for an icon: with icons of 16 pixels the
  // direction column gets 20 more.
  const auto fit = [&](int column, const QStringList& samples, int extra) {
    int width = header->sectionSizeHint(column);
    for (const QString& sample : samples)
      width = std::max(width, metrics.horizontalAdvance(sample) + padding + extra);
    Table->setColumnWidth(column, width);
  };
  const int icon = Table->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, Table) + 4;
  QStringList directions;
  for (PlanDirection d : {PlanDirection::UpperToLower, PlanDirection::LowerToUpper,
                          PlanDirection::Conflict})
    directions << DirectionText(d) + QStringLiteral("（選択）");
  PlanItem deletion;
  deletion.Action = PlanKind::Delete;
  directions << ActionText(deletion) + QStringLiteral("（選択）");
  fit(PlanTableModel::kDirection, directions, icon);
  QStringList reasons;
  // Counts on the reasons being numbered from 0 without gaps and on MovedInLower being the last. A
  // reason added after it would not be measured, and its text could be cut.
  for (int r = 0; r <= static_cast<int>(PlanReason::MovedInLower); ++r)
    reasons << ReasonText(static_cast<PlanReason>(r));
  reasons << ReasonText(PlanReason::ChangedInUpper) + QStringLiteral("，新しい方を置き換え");
  fit(PlanTableModel::kReason, reasons, 0);
  // Sizes up to a hundred gigabytes shown whole; times all take one form.
  const QString size = Digits(99'999'999'999) + QStringLiteral(" バイト");
  // Any valid time serves as the sample. Its digits are turned into zeros so that the width does
  // not hang on which digits that time happens to have.
  const QString time =
      QString::fromStdString(TimeText(platform_, 133'000'000'000'000'000)).replace(QRegularExpression(QStringLiteral("\\d")), QStringLiteral("0"));
  for (int column : {PlanTableModel::kUpperSize, PlanTableModel::kLowerSize})
    fit(column, {size, QString::fromUtf8(kFolderLabel)}, 0);
  for (int column : {PlanTableModel::kUpperTime, PlanTableModel::kLowerTime})
    fit(column, {time}, 0);
  header->setStretchLastSection(false);
  // A stretched section takes its width from the table, so the path's own width means nothing
  // before the window has its size. DesignedSize therefore puts in a fixed width for it.
  header->setSectionResizeMode(PlanTableModel::kPath, QHeaderView::Stretch);
  header->setMinimumSectionSize(std::min(header->minimumSectionSize(), Scaled(40)));
}

QSize PlanPreview::DesignedSize() const {
  int columns = Scaled(300);  // the path's
  for (int column = 0; column < PlanTableModel::kColumns; ++column)
    if (column != PlanTableModel::kPath) columns += Table->columnWidth(column);
  const int frame = 2 * Table->frameWidth();
  const int scrollBar = Table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Table);
  const QMargins margins = layout()->contentsMargins();
  const int width = columns + frame + scrollBar + margins.left() + margins.right();
  const int rows = Table->horizontalHeader()->sizeHint().height() +
                   kDesignedRows * Table->verticalHeader()->defaultSectionSize() + frame +
                   scrollBar;
  // All that is not the table: the layout's height less the table's own hint. With a layout of
  // 500, a table hint of 192, a header and rows of 24, a frame of 2 and a scroll bar of 17, the
  // rows need 24 + 14 * 24 + 2 + 17 = 379, and the window 308 + 379 = 687.
  const int others = layout()->sizeHint().height() - Table->sizeHint().height();
  return {width, others + rows};
}

// Cuts the size to the owner's screen, as the window itself is not shown yet. With 1920 x 1040
// available the room is 1904 x 992, so a wish for 2000 x 687 becomes 1904 x 687. The lower bound
// of 1 x 1 keeps a tiny screen from giving a negative size.
QSize PlanPreview::FittedSize(QSize wanted) const {
  const QWidget* owner = parentWidget();
  QScreen* screen = owner ? owner->screen() : this->screen();
  if (!screen) return wanted;
  const QSize room =
      screen->availableGeometry().size() - QSize(kFrameRoomWidth, kFrameRoomHeight);
  return wanted.boundedTo(room).expandedTo(QSize(1, 1));
}

// Sees the keys of the table and the run button before they do. Returning true swallows a key,
// false lets the widget treat it as usual, so the arrows up and down still move through the rows.
bool PlanPreview::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Keys from the keypad carry a modifier of their own; without taking it off, the keypad's Enter
  // would fail the tests for no modifier.
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (watched == RunButton) {
    // Tab to 実行 and Enter: that is asking for the run.
    if (enter && modifiers == Qt::NoModifier) {
      RunButton->click();
      return true;
    }
    // Other keys go on to the button, so Space still presses it.
    return false;
  }
  if (watched != Table) return QDialog::eventFilter(watched, event);
  if (enter && modifiers == Qt::NoModifier) return true;  // neither a toggle nor the run
  if (key->key() == Qt::Key_Space && modifiers == Qt::NoModifier) {
    ToggleCurrent();
    return true;
  }
  // Sideways, the table scrolls; the current cell stays with the check boxes.
  if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) &&
      modifiers == Qt::NoModifier) {
    Table->horizontalScrollBar()->triggerAction(key->key() == Qt::Key_Left
                                                    ? QAbstractSlider::SliderSingleStepSub
                                                    : QAbstractSlider::SliderSingleStepAdd);
    return true;
  }
  // First and last row, with the check boxes in view.
  if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && Model->rowCount() > 0) {
    // Modifiers are not looked at here, so Ctrl+Home and Ctrl+End do the same as the plain keys.
    GoToRow(key->key() == Qt::Key_Home ? 0 : Model->rowCount() - 1);
    return true;
  }
  return false;
}

void PlanPreview::GoToRow(int row) {
  const QModelIndex index = Model->index(row, PlanTableModel::kPath);
  Table->setCurrentIndex(index);
  Table->scrollTo(index);
  // Comes last because scrollTo may have moved the table sideways to bring a wide path into view;
  // this brings back the left edge with the check box.
  Table->horizontalScrollBar()->setValue(Table->horizontalScrollBar()->minimum());
}

void PlanPreview::ToggleCurrent() {
  const QModelIndex current = Table->currentIndex();
  if (!current.isValid()) return;
  const auto row = static_cast<std::size_t>(current.row());
  // The table tells the check box's new state; then the totals it made are told.
  Model->SetChosen(row, !Model->Chosen(row));
  // The state is read back from the model and not taken from the request, so what is said is what
  // the row really holds.
  Announce((Model->Chosen(row) ? QStringLiteral("行います．") : QStringLiteral("行いません．")) +
           Totals->text());
}

// Tells a message in two ways: through the spoken note, and as a changed description of whatever
// has the focus. For the table that is the current row's cell, for another control the control
// itself. With the table in focus and no current row, only the spoken note is given.
void PlanPreview::Announce(const QString& message) {
  spoken_->Say(message);
  QWidget* focus = QApplication::focusWidget();
  if (focus == Table || !focus) {
    const QModelIndex current = Table->currentIndex();
    if (!current.isValid()) return;
    Model->SetNote(current.row(), message);
    // Without a screen reader at work there is no one to tell, and the accessible objects need not
    // be made.
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(Table);
    QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
    QAccessibleInterface* cell =
        cells ? cells->cellAt(current.row(), PlanTableModel::kPath) : nullptr;
    if (!cell) return;
    QAccessibleEvent event(cell, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
    return;
  }
  // A change of the focused control's description is read out.
  focus->setAccessibleDescription(message);
}

void PlanPreview::GoToNextConflict() {
  // With no current row the index is invalid and its row is -1, which is passed on as the place to
  // search from. A negative answer means there is no conflict to go to.
  const int next = Model->NextConflict(Table->currentIndex().row());
  // The focus moves first, so that a message from Announce lands on the current row and not on the
  // button just pressed.
  Table->setFocus();
  if (next < 0) {
    Announce(QStringLiteral("競合はありません．"));
    return;
  }
  GoToRow(next);
}

void PlanPreview::Found(const std::vector<PlanItem>& items) {
  if (complete_) return;
  // Rows show up while the worker still reads. They are only a preview: the run button stays off
  // until complete_ is set, and Finished replaces them all.
  Model->Append(items);
  SetLabelText(Status, QStringLiteral("計画を作っています…（%1 項目）").arg(Model->Count()));
  UpdateTrashOption();
}

void PlanPreview::Finished(const PairPlan& plan) {
  if (complete_) return;
  plan_ = plan;
  // Only the frame of the plan is kept here. The items live in the model together with the user's
  // choices, and PlanToRun joins the two again.
  plan_.Items.clear();
  // Taken before Replace, which resets the table and its current cell. Afterwards only the row
  // number is used.
  const QModelIndex current = Table->currentIndex();
  Model->Replace(plan.Items);
  if (plan.Overlap != FolderOverlap::Apart) {
    Status->setText(QString::fromUtf8(OverlapMessage(plan.Overlap)));
    return;  // nothing was read, and nothing is ever run
  }
  if (plan.Cancelled) {
    SetLabelText(Status, QStringLiteral("計画を作り終えていません．"));
    return;  // nothing incomplete is ever run
  }
  // Set before UpdateTotals below, which turns on the run button only for a complete plan. The two
  // returns above leave it false, so those plans can never be accepted.
  complete_ = true;
  std::size_t conflicts = 0;
  for (const PlanItem& item : plan.Items)
    if (item.Direction == PlanDirection::Conflict) ++conflicts;
  SetLabelText(Status, plan.Items.empty()
                           ? QStringLiteral("揃えるものはありません．")
                           : QStringLiteral("計画ができました（%1 項目）．").arg(plan.Items.size()));
  if (conflicts > 0) {
    SetLabelText(Conflicts,
                 QStringLiteral("競合が %1 個あります．方向を選ぶまで行いません（次の競合：Alt+N）．")
                     .arg(conflicts));
    Conflicts->show();
  }
  if (plan.Excluding) {
    SetLabelText(Excluded, QStringLiteral("除外の設定が働いています：%1 個の項目を計画から外しました．")
                               .arg(plan.LeftOut));
    Excluded->show();
  }
  if (const QString memory = MemoryNoticeText(plan); !memory.isEmpty()) {
    SetLabelText(MemoryNotice, memory);
    MemoryNotice->show();
  }
  for (const PlanNotice& notice : plan.Notices) Notices->addItem(NoticeText(platform_, notice));
  Notices->setVisible(!plan.Notices.empty());
  // Both updates come before the closing message, which reads the NoDeletions line and the totals
  // they write.
  UpdateTrashOption();
  UpdateTotals();
  // Puts the user back on the row number held before, or on the last row if the plan is now
  // shorter: from row 20 in a plan of 15 rows it goes to row 14. Without a row before, it goes to
  // the first.
  if (Model->Count() > 0)
    Table->setCurrentIndex(
        Model->index(current.isValid() ? std::min(current.row(), Model->rowCount() - 1) : 0,
                     PlanTableModel::kPath));
  // A screen reader hears that the plan is complete, and what it moves.
  Announce(Status->text() + (Conflicts->isVisibleTo(this) ? Conflicts->text() : QString()) +
           (MemoryNotice->isVisibleTo(this) ? MemoryNotice->text() : QString()) +
           (NoDeletions->isVisibleTo(this) ? NoDeletions->text() : QString()) + Totals->text());
}

void PlanPreview::UpdateTotals() {
  const PlanTableModel::Totals totals = Model->ChosenTotals();
  Totals->setText(QStringLiteral("下へ %1 個（%2 バイト），上へ %3 個（%4 バイト）")
                      .arg(totals.FilesDown)
                      .arg(Digits(totals.BytesDown))
                      .arg(totals.FilesUp)
                      .arg(Digits(totals.BytesUp)));
  // Deletions and moves are counted where the plan has any.
  bool others = false;
  // Looks at the whole plan and not at the checked rows, so this part of the line does not come
  // and go as boxes are toggled.
  for (std::size_t row = 0; row < Model->Count() && !others; ++row)
    others = Model->Item(row).Action != PlanKind::Copy ||
             PlanTableModel::EditAgainstDeletion(Model->Item(row));
  if (others)
    Totals->setText(Totals->text() + QStringLiteral("，削除 %1 個，移動 %2 個")
                                         .arg(totals.Deletions)
                                         .arg(totals.Moves));
  Totals->setAccessibleName(QStringLiteral("合計：") + Totals->text());
  bool any = false;
  // Three rows with none checked leave the button off, and one checked row is enough to turn it
  // on.
  for (std::size_t row = 0; row < Model->Count() && !any; ++row) any = Model->Chosen(row);
  // A plan with nothing to do runs too: the pair is remembered as in step.
  RunButton->setEnabled(complete_ && (any || Model->Count() == 0));
  RunButton->setAccessibleDescription(Totals->accessibleName());
}

void PlanPreview::UpdatePickButtons() {
  const QModelIndex current = Table->currentIndex();
  const bool conflict =
      current.isValid() && Model->IsConflict(static_cast<std::size_t>(current.row()));
  const bool keepOrDelete =
      conflict &&
      PlanTableModel::EditAgainstDeletion(Model->Item(static_cast<std::size_t>(current.row())));
  // A plain conflict offers the two directions, a change against a deletion offers keeping or
  // deleting, and a row that is no conflict offers none of the four.
  PickDown->setEnabled(conflict && !keepOrDelete);
  PickUp->setEnabled(conflict && !keepOrDelete);
  PickKeep->setEnabled(keepOrDelete);
  PickDelete->setEnabled(keepOrDelete && Model->DeletionsAllowed());
  bool any = false;
  for (std::size_t row = 0; row < Model->Count() && !any; ++row) any = Model->IsConflict(row);
  NextConflict->setEnabled(any);
}

void PlanPreview::PickForCurrent(PlanDirection direction) {
  const QModelIndex current = Table->currentIndex();
  if (!current.isValid()) return;
  const auto row = static_cast<std::size_t>(current.row());
  // The model is changed first, so that the row's text read afterwards tells the direction just
  // picked.
  Model->PickDirection(row, direction);
  Announce(Model->RowText(row) + QStringLiteral("．") + Totals->text());
}

void PlanPreview::UpdateTrashOption() {
  bool upperReplaced = false, lowerReplaced = false;
  for (std::size_t row = 0; row < Model->Count(); ++row) {
    // A conflict between two files counts for both sides, since either direction may still be
    // picked.
    upperReplaced = upperReplaced || Replaces(Model->Item(row), true);
    lowerReplaced = lowerReplaced || Replaces(Model->Item(row), false);
  }
  // One unfixed side is enough to rule the trash out, but only if a file is replaced there. With
  // the upper side fixed and the lower one not, copies that replace only upper files leave the
  // option usable.
  const bool usable = !(upperReplaced && !upperFixed_) && !(lowerReplaced && !lowerFixed_);
  // Acts only when the answer changes. Otherwise each new batch of rows would set the check mark
  // again and undo the user's own choice.
  if (usable != TrashOption->isEnabled()) {
    TrashOption->setEnabled(usable);
    TrashOption->setChecked(usable);
    TrashReason->setText(usable ? QString() : QString::fromUtf8(kNotFixedDriveMessage));
    TrashOption->setAccessibleDescription(TrashReason->text());
  }
  // Needed even when the check mark stayed as it was, as new rows may bring deletions and toggled
  // is not sent then.
  UpdateDeletions();
}

void PlanPreview::UpdateDeletions() {
  bool upperDeleted = false, lowerDeleted = false;
  for (std::size_t row = 0; row < Model->Count(); ++row) {
    upperDeleted = upperDeleted || Deletes(Model->Item(row), true);
    lowerDeleted = lowerDeleted || Deletes(Model->Item(row), false);
  }
  // Nothing is deleted but into the trash, and a drive that is not fixed has none.
  const bool noTrash = (upperDeleted && !upperFixed_) || (lowerDeleted && !lowerFixed_);
  // Clearing the option stops deletions too. So does a replaced file on a drive that is not fixed,
  // even if the deletions themselves are on a fixed one, because the option is then disabled.
  const bool allowed = ToTrash() && !noTrash;
  // Set before UpdatePickButtons at the end, which asks the model whether the delete button may be
  // on.
  Model->SetDeletionsAllowed(allowed);
  const bool say = (upperDeleted || lowerDeleted) && !allowed;
  SetLabelText(NoDeletions,
               !say ? QString()
               : noTrash || !TrashOption->isEnabled()
                   ? QStringLiteral("ごみ箱を使えないドライブがあるため，削除の行は行いません．")
                   : QStringLiteral("ごみ箱に移動しない設定のため，削除の行は行いません（削除はごみ箱へ移動するときだけ行います）．"));
  NoDeletions->setVisible(say);
  UpdatePickButtons();
}

// Gives the kept frame of the plan with the model's items put back in.
PairPlan PlanPreview::PlanToRun() const {
  PairPlan plan = plan_;
  plan.Items = Model->RunItems();
  return plan;
}

// Flag k belongs to item k of RunItems, the same list PlanToRun hands out, so the caller can walk
// both side by side.
std::vector<bool> PlanPreview::ChosenItems() const {
  std::vector<bool> chosen = Model->ChosenRows();
  // Never a deletion without the trash, whatever the rows say.
  if (!Model->DeletionsAllowed()) {
    const std::vector<PlanItem> items = Model->RunItems();
    for (std::size_t k = 0; k < items.size() && k < chosen.size(); ++k)
      if (items[k].Action == PlanKind::Delete) chosen[k] = false;
  }
  return chosen;
}

// A disabled box counts as no, whatever its check mark says.
bool PlanPreview::ToTrash() const { return TrashOption->isEnabled() && TrashOption->isChecked(); }

}  // namespace tandrel
