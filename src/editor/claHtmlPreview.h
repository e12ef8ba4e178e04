#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The document window's preview view. It shows a page of a preview build by its local file; the
// web view that renders it takes this place with the web text editing views, and keeps this
// interface.
class claHtmlPreview : public QWidget {
  Q_OBJECT
 public:
  explicit claHtmlPreview(QWidget* parent = nullptr);

  // Shows the local file `file`.
  void LoadPage(const QString& file);
  // The file shown last; empty before the first.
  const QString& LoadedFile() const { return mFile; }

 Q_SIGNALS:
  void PageLoaded(const QString& file);

 private:
  QString mFile;
  QLabel* mLabel;
};
