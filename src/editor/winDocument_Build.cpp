// The views of the document window that the preview, code and export builds show their results in.
#include "winDocument.h"

#include "claCodeTextArea.h"
#include "claHtmlPreview.h"

#include <QScrollBar>
#include <QStackedWidget>

void winDocument::CreateBuildViews() {
  pagMain = new QStackedWidget(this);
  pagMain->addWidget(new QWidget(pagMain));  // 0: the design page, where the canvas goes
  txtCode = new claCodeTextArea(pagMain);
  pagMain->addWidget(txtCode);
  htmPreview = new claHtmlPreview(pagMain);
  pagMain->addWidget(htmPreview);
  pagMain->addWidget(new QWidget(pagMain));  // 3: the web-based editor
  if (!centralWidget()) setCentralWidget(pagMain);

  timScrollCode.setSingleShot(true);
  timScrollCode.setInterval(10);
  connect(&timScrollCode, &QTimer::timeout, this, [this] {
    txtCode->verticalScrollBar()->setValue(int(txtCode->StoredScrollposition));
    txtCode->horizontalScrollBar()->setValue(int(txtCode->StoredScrollpositionX));
  });
}
