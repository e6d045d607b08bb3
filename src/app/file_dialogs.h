#pragma once
// Running the window's file dialogs.
#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QString>

namespace lxa {

// Shows the dialog and returns the chosen path, or an empty text. A name typed into the dialog and
// confirmed with Enter leaves the list of its completions open after the dialog has closed; it is
// closed here, or the window's next click would only close it and be lost.
inline QString RunFileDialog(QFileDialog* dialog) {
  const bool accepted = dialog->exec() == QDialog::Accepted;
  for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
    if (completer->popup()->isVisible()) completer->popup()->hide();
  }
  if (!accepted || dialog->selectedFiles().isEmpty()) return {};
  return dialog->selectedFiles().first();
}

}  // namespace lxa
