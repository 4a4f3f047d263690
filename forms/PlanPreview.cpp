// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/PlanPreview.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

#include "forms/PlanTableModel.h"
#include "forms/PlanTexts.h"
#include "ops/CopyCommand.h"

namespace tandrel {

namespace {

// Whether the item replaces a file on the upper side (`upper`) or the lower one; a conflict may
// go either way.
bool Replaces(const PlanItem& item, bool upper) {
  if (item.Folder || !item.Upper.Exists || !item.Lower.Exists) return false;
  if (item.Direction == PlanDirection::Conflict) return true;
  return (item.Direction == PlanDirection::LowerToUpper) == upper;
}

}  // namespace

PlanPreview::PlanPreview(Platform& platform, PlanRequest request, QWidget* owner)
    : QDialog(owner), platform_(platform), request_(std::move(request)) {
  setObjectName(QStringLiteral("PlanPreview"));
  setWindowTitle(QStringLiteral("中身を揃える"));
  setAccessibleName(windowTitle());
  auto* layout = new QVBoxLayout(this);

  const auto folderLabel = [this, layout](const char* name, const QString& side,
                                          const std::string& folder, const std::string& entry) {
    const std::string shown = entry.empty() ? folder : folder + entry + '\\';
    const QString text = QString::fromStdString(platform_.DisplayText(shown));
    auto* label = new QLabel(side + QStringLiteral("：") + text, this);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFocusPolicy(Qt::StrongFocus);  // a screen reader user can reach and read it
    label->setAccessibleName(side + QStringLiteral("のフォルダ"));
    label->setAccessibleDescription(text);
    layout->addWidget(label);
    return label;
  };
  UpperFolder = folderLabel("UpperFolder", QStringLiteral("上"), request_.UpperFolder, request_.UpperEntry);
  LowerFolder = folderLabel("LowerFolder", QStringLiteral("下"), request_.LowerFolder, request_.LowerEntry);

  Status = new QLabel(QStringLiteral("計画を作っています…"), this);
  Status->setObjectName(QStringLiteral("Status"));
  Status->setAccessibleName(QStringLiteral("計画の状態"));
  layout->addWidget(Status);

  Model = new PlanTableModel(platform_, this);
  Table = new QTableView(this);
  Table->setObjectName(QStringLiteral("Table"));
  Table->setAccessibleName(QStringLiteral("揃える項目"));
  Table->setAccessibleDescription(
      QStringLiteral("行ごとにパス，方向，理由．チェックを外した行は行いません"));
  Table->setModel(Model);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::SingleSelection);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->setTabKeyNavigation(false);
  Table->setWordWrap(false);
  Table->verticalHeader()->hide();
  Table->horizontalHeader()->setStretchLastSection(true);
  Table->setColumnWidth(PlanTableModel::kPath, 220);
  layout->addWidget(Table, 1);

  auto* pickRow = new QHBoxLayout;
  auto* pickLabel = new QLabel(QStringLiteral("選んだ行の方向："), this);
  pickRow->addWidget(pickLabel);
  PickDown = new QPushButton(QStringLiteral("上から下へ(&D)"), this);
  PickDown->setObjectName(QStringLiteral("PickDown"));
  PickDown->setAccessibleName(QStringLiteral("選んだ行を上から下へ"));
  PickDown->setAutoDefault(false);
  PickUp = new QPushButton(QStringLiteral("下から上へ(&U)"), this);
  PickUp->setObjectName(QStringLiteral("PickUp"));
  PickUp->setAccessibleName(QStringLiteral("選んだ行を下から上へ"));
  PickUp->setAutoDefault(false);
  pickRow->addWidget(PickDown);
  pickRow->addWidget(PickUp);
  pickRow->addStretch(1);
  layout->addLayout(pickRow);

  Totals = new QLabel(this);
  Totals->setObjectName(QStringLiteral("Totals"));
  Totals->setAccessibleName(QStringLiteral("合計"));
  Totals->setTextFormat(Qt::PlainText);
  Totals->setFocusPolicy(Qt::StrongFocus);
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
  trashRow->addWidget(TrashOption);
  trashRow->addWidget(TrashReason, 1);
  layout->addLayout(trashRow);

  auto* buttons = new QDialogButtonBox(this);
  buttons->setObjectName(QStringLiteral("Buttons"));
  RunButton = buttons->addButton(QStringLiteral("実行"), QDialogButtonBox::AcceptRole);
  RunButton->setObjectName(QStringLiteral("RunButton"));
  RunButton->setAccessibleName(QStringLiteral("実行"));
  RunButton->setDefault(true);
  RunButton->setEnabled(false);
  CancelButton = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setAccessibleName(QStringLiteral("キャンセル"));
  CancelButton->setAutoDefault(false);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (complete_) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  pickLabel->setBuddy(PickDown);
  connect(PickDown, &QPushButton::clicked, this,
          [this] { PickForCurrent(PlanDirection::UpperToLower); });
  connect(PickUp, &QPushButton::clicked, this,
          [this] { PickForCurrent(PlanDirection::LowerToUpper); });
  connect(Model, &PlanTableModel::ChoiceChanged, this, [this] {
    UpdateTotals();
    UpdatePickButtons();
  });
  connect(Model, &QAbstractItemModel::modelReset, this, [this] { UpdatePickButtons(); });
  connect(Table->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { UpdatePickButtons(); });
  resize(760, 480);

  upperFixed_ = platform_.GetDriveTypeOfPath(request_.UpperFolder) == DRIVE_FIXED;
  lowerFixed_ = platform_.GetDriveTypeOfPath(request_.LowerFolder) == DRIVE_FIXED;
  UpdateTotals();
  UpdatePickButtons();
  UpdateTrashOption();

  // The found items and the final plan go to the window's thread; what is still queued when
  // the window goes is dropped with it.
  worker_ = std::thread([this, request = request_] {
    PairPlan plan;
    try {
      plan = WorkOutPlan(
          platform_, request,
          [this](const std::vector<PlanItem>& found) {
            QMetaObject::invokeMethod(
                this, [this, found] { Found(found); }, Qt::QueuedConnection);
          },
          &stop_);
    } catch (...) {
      plan = PairPlan{request.UpperFolder, request.LowerFolder, {}, {}, true};
    }
    QMetaObject::invokeMethod(
        this, [this, plan = std::move(plan)] { Finished(plan); }, Qt::QueuedConnection);
  });
}

PlanPreview::~PlanPreview() { StopWork(); }

void PlanPreview::StopWork() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void PlanPreview::done(int result) {
  StopWork();
  QDialog::done(result);
}

void PlanPreview::Found(const std::vector<PlanItem>& items) {
  if (complete_) return;
  Model->Append(items);
  Status->setText(QStringLiteral("計画を作っています…（%1 項目）").arg(Model->Count()));
  UpdateTrashOption();
}

void PlanPreview::Finished(const PairPlan& plan) {
  if (complete_) return;
  plan_ = plan;
  plan_.Items.clear();
  Model->Replace(plan.Items);
  if (plan.Overlap != FolderOverlap::Apart) {
    Status->setText(QString::fromUtf8(OverlapMessage(plan.Overlap)));
    return;  // nothing was read, and nothing is ever run
  }
  if (plan.Cancelled) {
    Status->setText(QStringLiteral("計画を作り終えていません．"));
    return;  // nothing incomplete is ever run
  }
  complete_ = true;
  Status->setText(plan.Items.empty()
                      ? QStringLiteral("揃えるものはありません．")
                      : QStringLiteral("計画ができました（%1 項目）．").arg(plan.Items.size()));
  for (const PlanNotice& notice : plan.Notices) Notices->addItem(NoticeText(platform_, notice));
  Notices->setVisible(!plan.Notices.empty());
  UpdateTrashOption();
  UpdateTotals();
  if (Model->Count() > 0) Table->setCurrentIndex(Model->index(0, PlanTableModel::kPath));
}

void PlanPreview::UpdateTotals() {
  const PlanTableModel::Totals totals = Model->ChosenTotals();
  Totals->setText(QStringLiteral("下へ %1 個（%2 バイト），上へ %3 個（%4 バイト）")
                      .arg(totals.FilesDown)
                      .arg(Digits(totals.BytesDown))
                      .arg(totals.FilesUp)
                      .arg(Digits(totals.BytesUp)));
  Totals->setAccessibleDescription(Totals->text());
  bool any = false;
  for (std::size_t row = 0; row < Model->Count() && !any; ++row) any = Model->Chosen(row);
  RunButton->setEnabled(complete_ && any);
}

void PlanPreview::UpdatePickButtons() {
  const QModelIndex current = Table->currentIndex();
  const bool conflict =
      current.isValid() &&
      Model->Item(static_cast<std::size_t>(current.row())).Direction == PlanDirection::Conflict;
  PickDown->setEnabled(conflict);
  PickUp->setEnabled(conflict);
}

void PlanPreview::PickForCurrent(PlanDirection direction) {
  const QModelIndex current = Table->currentIndex();
  if (!current.isValid()) return;
  Model->PickDirection(static_cast<std::size_t>(current.row()), direction);
}

void PlanPreview::UpdateTrashOption() {
  bool upperReplaced = false, lowerReplaced = false;
  for (std::size_t row = 0; row < Model->Count(); ++row) {
    upperReplaced = upperReplaced || Replaces(Model->Item(row), true);
    lowerReplaced = lowerReplaced || Replaces(Model->Item(row), false);
  }
  const bool usable = !(upperReplaced && !upperFixed_) && !(lowerReplaced && !lowerFixed_);
  if (usable == TrashOption->isEnabled()) return;
  TrashOption->setEnabled(usable);
  TrashOption->setChecked(usable);
  TrashReason->setText(usable ? QString() : QString::fromUtf8(kNotFixedDriveMessage));
  TrashOption->setAccessibleDescription(TrashReason->text());
}

PairPlan PlanPreview::PlanToRun() const {
  PairPlan plan = plan_;
  plan.Items.clear();
  for (std::size_t row = 0; row < Model->Count(); ++row) plan.Items.push_back(Model->RunItem(row));
  return plan;
}

std::vector<bool> PlanPreview::ChosenItems() const { return Model->ChosenRows(); }

bool PlanPreview::ToTrash() const { return TrashOption->isEnabled() && TrashOption->isChecked(); }

}  // namespace tandrel
