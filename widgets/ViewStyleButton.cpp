// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ViewStyleButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace tandrel {

namespace {

// What a screen reader sees of the button: a toggle button with its name and state, whose
// actions click it. Qt's own toggle action flips the check mark without a click, which would
// leave the button apart from the menu and the view.
class ViewStyleButtonAccessible : public QAccessibleWidget {
 public:
  explicit ViewStyleButtonAccessible(ViewStyleButton* button)
      : QAccessibleWidget(button, QAccessible::PushButton) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = Button()->isChecked();
    state.pressed = Button()->isDown();
    return state;
  }
  QString text(QAccessible::Text t) const override {
    QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && text.isEmpty()) text = Button()->toolTip();
    return text;
  }
  QStringList actionNames() const override {
    if (!widget()->isEnabled()) return {};
    return {toggleAction(), pressAction()};
  }
  void doAction(const QString& action) override {
    if (!widget()->isEnabled()) return;
    if (action == toggleAction() || action == pressAction())
      Button()->click();
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  ViewStyleButton* Button() const { return static_cast<ViewStyleButton*>(widget()); }
};

QAccessibleInterface* ViewStyleButtonFactory(const QString& key, QObject* object) {
  if (key == QLatin1String("tandrel::ViewStyleButton"))
    if (auto* button = qobject_cast<ViewStyleButton*>(object))
      return new ViewStyleButtonAccessible(button);
  return nullptr;
}

}  // namespace

ViewStyleButton::ViewStyleButton(QWidget* parent) : QToolButton(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(ViewStyleButtonFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace tandrel
