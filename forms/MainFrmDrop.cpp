// SPDX-License-Identifier: GPL-3.0-or-later
// Folders dropped on the panes: a folder dragged from a file manager onto a pane's tree or
// list opens there, as a folder named on the command line does; a file opens the folder it
// lies in. Nothing else is taken from a drop.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <functional>

#include "forms/MainFrm.h"
#include "tree/FolderTree.h"

namespace tandrel {

namespace {

// The local path a drop carries (its first URL), as the bytes the system names it by; empty
// when it carries none.
std::string DroppedPath(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().isEmpty()) return {};
  const QUrl url = data->urls().constFirst();
  if (!url.isLocalFile()) return {};
  return QFile::encodeName(url.toLocalFile()).toStdString();
}

// Takes the drops of one view's viewport for a pane.
class FolderDropTarget : public QObject {
 public:
  FolderDropTarget(QWidget* viewport, std::function<void(const std::string&)> open)
      : QObject(viewport), open_(std::move(open)) {
    viewport->setAcceptDrops(true);
    viewport->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DroppedPath(drag->mimeData()).empty()) {
          drag->ignore();
        } else {
          drag->setDropAction(Qt::LinkAction);
          drag->accept();
        }
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::string path = DroppedPath(drop->mimeData());
        if (path.empty()) return true;
        drop->setDropAction(Qt::LinkAction);
        drop->accept();
        open_(path);
        return true;
      }
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  std::function<void(const std::string&)> open_;
};

}  // namespace

void TfrmMain::BuildFolderDrops() {
  for (const int panel : {0, 1}) {
    const auto open = [this, panel](const std::string& hostPath) {
      const std::string folder = platform_.DroppedFolder(hostPath);
      if (!folder.empty()) OpenFolderInPane(panel, folder);
    };
    TTreeView* tree = panel == 0 ? TreeView1 : TreeView2;
    TListView* list = panel == 0 ? ListView1 : ListView2;
    new FolderDropTarget(tree->viewport(), open);
    for (const TViewStyle style : {vsIcon, vsSmallIcon, vsList, vsReport})
      new FolderDropTarget(list->View(style)->viewport(), open);
  }
}

void TfrmMain::OpenFolderInPane(int panel, const std::string& drivePath) {
  if (drivePath.size() < 3) return;
  TTreeView* tree = panel == 0 ? TreeView1 : TreeView2;
  TreeNodes& nodes = tree->Items();
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < nodes.RootCount(); ++i) {
    TTreeNode* root = nodes.Root(i);
    const std::string& text = root->Text();
    if (text.size() < 2 || upper(text[0]) != upper(drivePath[0]) || text[1] != ':') continue;
    // The descent a folder named at the start takes: hidden folders on the way too.
    std::string reached = drivePath.substr(0, 3);
    std::string rest = drivePath.substr(3);
    // With the guard on, opening the nodes on the way to show the folder keeps the children
    // just read, as a descent from the list does.
    SetEnabled(false);
    ExpandToPath(platform_, reached, rest, nodes, root, kExpansionAttributes);
    SetEnabled(true);
    tree->setFocus();
    return;
  }
}

}  // namespace tandrel
