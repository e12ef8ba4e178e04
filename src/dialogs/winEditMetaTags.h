#pragma once

#include "claDialogWindow.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class claColorEditField;
class claColorField;
class claCueLabel;
class claIconCanvas;
class claMetaTags;
class claTextAreaDisallowNewLine;

// The meta tag dialog of a page or of the project: descriptive tags, search engine settings and
// free head lines on the first page; the site icon with its colour and the share picture on the
// second. Every control is named (objectName) as the layout names it, and sits at its place in the
// dialog's coordinates once the dialog is shown.
//
// Use: Edit, which fills a fresh dialog from the tags, runs it and writes the choices back only
// on OK, all of them (the two pictures included) in one undo step "UndoModification".
class winEditMetaTags : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winEditMetaTags(QWidget* parent = nullptr);
  ~winEditMetaTags() override;

  // The editor the host installs: true when the user confirmed and the tags were written.
  static bool Edit(claMetaTags& tags);

  // The controls from the tags (a page's tags show the project's values as hints); writes nothing.
  void Fill(claMetaTags& tags);
  // The controls into the tags as one undo step: the fifteen values, and each picture the user
  // changed, stored as a new media entry (or 0 when the well was cleared).
  void Apply(claMetaTags& tags);

  // Set once the user put a picture into the well or cleared it.
  bool IconChanged = false;
  bool PreviewChanged = false;

  // The tab shown last, for the next dialog of this program run.
  static int RememberedTab;

  QTabWidget* TabPanel1 = nullptr;
  QComboBox* popLanguage = nullptr;
  QComboBox* popRobotsIndex = nullptr;
  QComboBox* popRobotsFollow = nullptr;
  QComboBox* popRevisit = nullptr;
  QLineEdit* txtAuthor = nullptr;
  QLineEdit* txtPublisher = nullptr;
  QLineEdit* txtCopyright = nullptr;
  QLineEdit* txtTitle = nullptr;
  claTextAreaDisallowNewLine* txtKeywords = nullptr;
  claTextAreaDisallowNewLine* txtDescription = nullptr;
  QComboBox* comAudience = nullptr;
  QComboBox* comPageTopic = nullptr;
  claCueLabel* labKeywordsCue = nullptr;
  claCueLabel* labDescriptionCue = nullptr;
  claCueLabel* labAudienceCue = nullptr;
  claCueLabel* labPageTopicCue = nullptr;
  QPlainTextEdit* txtTags = nullptr;
  QCheckBox* cheHasColor = nullptr;
  claColorField* canBackgroundColor = nullptr;
  claColorEditField* txtBackgroundColor = nullptr;
  claIconCanvas* canIcon = nullptr;
  claIconCanvas* canPreview = nullptr;
  QFrame* Separator1 = nullptr;
  claDialogButton* pusOK = nullptr;
  claDialogButton* pusCancel = nullptr;

 protected:
  void Event_Open() override;
  void Event_Close() override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Puts every control at its place in dialog coordinates, whatever the tab bar's height.
  void Arrange();
};
