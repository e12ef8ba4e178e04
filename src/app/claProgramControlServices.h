#pragma once

#include "claControlServices.h"

#include <memory>
#include <vector>

class claAnimation;
class claApplication;
class winDocument;
struct claAnimationValue;

// The control services of the program: pictures through the application's picture library, and
// a project's media library, file and animation editor found through the document window that
// holds the project. A project no open window holds offers none of them.
//
// Media views: a control asks ProjectMedia once and then uses the view across modal dialogs (the
// import dialog), during which other controls may ask for other projects. So each project gets a
// view of its own, which never turns to another project; it follows its window weakly and answers
// "nothing imported" and empty names once the window is gone or holds another project. Views of
// closed windows go at a later request, unless one is still in use then. Main thread only.
class claProgramControlServices : public claControlServices {
 public:
  explicit claProgramControlServices(claApplication& app);
  ~claProgramControlServices() override;

  QImage OpenAsPicture(const QString& path) override;
  QString ProjectFile(claProject* project) override;
  claMediaImportService* ProjectMedia(claProject* project) override;
  // Stores what the project's open animation editor shows, so that a sound imported while it is
  // open counts as used at once. The journal records nothing here: the editor's close stores the
  // whole edit as its one undo step (EditAnimation puts the stored text back before that).
  void SaveAnimationEdit(claProject* project) override;

  // The host's animation editor: the modal editor for `value`; afterwards the store holds again
  // what it held before, whatever SaveAnimationEdit stored meanwhile, so that the owner's store of
  // the edit records the whole change in one step.
  static void EditAnimation(claAnimation& animation, claAnimationValue& value);

  // The open document window that holds `project`; nullptr for none.
  static winDocument* WindowOf(const claProject* project);

 private:
  class MediaView;
  claApplication& mApp;
  std::vector<std::unique_ptr<MediaView>> mViews;
};
