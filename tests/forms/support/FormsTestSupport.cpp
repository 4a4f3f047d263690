#include "tests/forms/support/FormsTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace tandrel::test {

void BuildSampleDisk(FakePlatform& p) {
  const FileTime t1 = FakePlatform::Time(2023, 5, 1, 9, 30, 0);
  const FileTime t2 = FakePlatform::Time(2024, 1, 15, 18, 5, 42);
  p.AddDrive('C', DRIVE_FIXED);
  p.AddDrive('D', DRIVE_CDROM);
  p.AddDrive('E', DRIVE_REMOTE);
  p.AddFolder("C:\\WINDOWS\\SYSTEM");
  p.AddFolder("C:\\Work\\Docs");
  p.AddFolder("C:\\Work\\Src");
  p.AddFile("C:\\Work\\readme.txt", 1200, t1);
  p.AddFile("C:\\Work\\Docs\\a.txt", 10, t1);
  p.AddFile("C:\\Work\\Docs\\b.txt", 5000, t2);
  p.AddFolder("D:\\Setup");
  p.AddFolder("E:\\Share\\Docs");
  p.AddFile("E:\\Share\\Docs\\a.txt", 10, t2);
}

ProgramFixture::ProgramFixture() { BuildSampleDisk(platform); }

ProgramFixture::~ProgramFixture() { windows_.reset(); }

bool ProgramFixture::Start() {
  windows_ = StartProgram(platform, messageBoxes);
  return windows_ != nullptr;
}

bool ProgramFixture::StartShown() {
  if (!Start()) return false;
  Main().show();
  if (!QTest::qWaitForWindowExposed(&Main())) return false;
  Main().activateWindow();
  return QTest::qWaitForWindowActive(&Main());
}

void WhenModal(std::function<void(QWidget* dialog)> action, int timeoutMs) {
  auto* timer = new QTimer(qApp);
  auto* clock = new QElapsedTimer;
  clock->start();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action, timeoutMs] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog && dialog->isVisible()) {
      timer->stop();
      timer->deleteLater();
      delete clock;
      action(dialog);
      return;
    }
    if (clock->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
      delete clock;
    }
  });
  timer->start();
}

QPoint EntryCentre(QAbstractItemView* view, int row) {
  const QModelIndex index = view->model()->index(row, 0);
  view->scrollTo(index);
  return view->visualRect(index).center();
}

void SaveScreenshot(QWidget* widget, const QString& name) {
  const QString folder = qEnvironmentVariable("TANDREL_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QStringList ShownNames(QAbstractItemView* view) {
  QStringList names;
  const QAbstractItemModel* model = view->model();
  for (int row = 0; row < model->rowCount(); ++row)
    names << model->index(row, 0).data().toString();
  return names;
}

}  // namespace tandrel::test
