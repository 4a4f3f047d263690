// SPDX-License-Identifier: GPL-3.0-or-later
// The main window for the keyboard and for a screen reader: the panes' tab order, the keys of
// the lists, and names that say which pane each control belongs to and what it is.
#include <QAbstractItemView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "forms/MainFrm.h"

namespace tandrel {

void TfrmMain::BuildKeysAndNames() {
  // Upper tree, upper list, lower list, lower tree.
  setTabOrder(TreeView1, ListView1);
  setTabOrder(ListView1, ListView2);
  setTabOrder(ListView2, TreeView2);

  ListView1->SetOnKeyDown([this](int key, Qt::KeyboardModifiers shift) {
    return ListViewKeyDown(ListView1, key, shift);
  });
  ListView2->SetOnKeyDown([this](int key, Qt::KeyboardModifiers shift) {
    return ListViewKeyDown(ListView2, key, shift);
  });

  TreeView1->setAccessibleName(QStringLiteral("上段-フォルダツリー"));
  ListView1->SetAccessibleName(QStringLiteral("上段-ファイルリスト"));
  TreeView2->setAccessibleName(QStringLiteral("下段-フォルダツリー"));
  ListView2->SetAccessibleName(QStringLiteral("下段-ファイルリスト"));
  Panel1->setAccessibleName(QStringLiteral("上段"));
  Panel2->setAccessibleName(QStringLiteral("下段"));
  StatusPanel(0)->setAccessibleName(QStringLiteral("上段-現在のフォルダ"));
  StatusPanel(1)->setAccessibleName(QStringLiteral("下段-現在のフォルダ"));
  MainMenu1->setAccessibleName(QStringLiteral("メニューバー"));
  ToolBar1->setAccessibleName(QStringLiteral("ツールバー"));
  // A splitter and its handle are named by the size they change.
  const QList<QPair<QSplitter*, QString>> splitters{
      {Splitter1, QStringLiteral("上段-高さ")},
      {Splitter2, QStringLiteral("上段-フォルダツリーの幅")},
      {Splitter3, QStringLiteral("下段-フォルダツリーの幅")}};
  for (const auto& [splitter, name] : splitters) {
    splitter->setAccessibleName(name);
    splitter->handle(1)->setAccessibleName(name);
  }
  StatusBar1->setAccessibleName(QStringLiteral("ステータスバー"));
  for (QToolButton* button : {ToolButton2, ToolButton3, ToolButton4, ToolButton5, ToolButton7,
                              ToolButton8, ToolButton9, ToolButton10})
    button->setAccessibleName(button->toolTip());
}

}  // namespace tandrel
