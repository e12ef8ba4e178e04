// The start of a new untitled window: the design chooser and what its answer makes of the window.
#include "winDocument.h"

#include "Multilingual.h"
#include "claDesigns.h"
#include "claDynamicVariables.h"
#include "claDialogButton.h"
#include "claEditor.h"
#include "claFitFrames.h"
#include "claHost.h"
#include "claPage.h"
#include "claProject.h"
#include "claException.h"
#include "claMetaTags.h"
#include "claStartLayout.h"
#include "winDesigns.h"

#include <QCheckBox>
#include <memory>

void winDocument::timDesigns_Action() {
  if (canEditor) canEditor->Refresh(false);
  // Owned here: whichever way the run ends, the chooser is closed and released.
  auto chooser = std::make_unique<winDesigns>(DesignsFolder, DesignMobile, this);
  chooser->MoreDesignsLink = MoreDesignsLink;
  connect(chooser.get(), &winDesigns::DesignMobileChanged, this, [this](bool value) {
    DesignMobile = value;
    Q_EMIT DesignMobileChanged(value);
  });
  Designs = chooser.get();
  const claDialogButton* pressed = chooser->ShowModalWithin(this);
  Designs = nullptr;

  if (!pressed || pressed != chooser->ActionButton()) {
    const bool keepWindow = chooser->DontCloseParent;
    chooser->close();
    chooser.reset();
    if (!keepWindow) close();
    return;
  }

  const claDesignChoice choice = chooser->canDesigns->GetSelectedItem();
  if (choice.isFile) {
    chooser->close();
    chooser.reset();
    Q_EMIT DesignFileChosen(choice.file);
    return;
  }

  const bool mobile = chooser->cheMobile->isChecked();
  chooser->close();
  chooser.reset();
  claProject* project = Project();
  try {
    if (!project) throw claNilObjectException(QStringLiteral("The window has no project."));
    claStartLayout::Build(*project, choice.layout, mobile);
    claMetaTags::SetNewSiteLanguage(*project);
    // The new project's frames fitted as those of a design read into the window are.
    claFitFrames::Opened(*project);
  } catch (const std::exception& e) {
    // Build left the project as it was; a window holding a start nobody chose helps no one.
    Host().Error(Multilingual::GetString(QStringLiteral("DesignsBuildError"), QString::fromUtf8(e.what())));
    close();
    return;
  }
  const qint64 firstId = project->Page.size() > 1 && project->Page[1] ? project->Page[1]->Dyn().GetInt(u"Id") : 1;
  ShowListEntry(firstId);
  InvalidateProjectList();
  BlankWindow = false;
}
