#pragma once

#include <QString>
#include <memory>

class claEmbeddedFontsDialog;
class claFontDialog;
class claFontTemplatesDialog;
class claProject;

// What the text styles need from the windows around them: the two modal dialogs and the page
// canvas. Core knows no widgets, so the user interface layer
// installs one of these at start-up; tests install one that answers like a user.
//
// The dialog models (claFontDialog, claFontTemplatesDialog) hold every control's state and the
// reactions to it; an implementation shows them, lets the user work, and reports how it ended.
class claFontUi {
 public:
  virtual ~claFontUi();

  // Runs the text style dialog modally; true when its action button (OK) ended it.
  virtual bool RunFontDialog(claFontDialog& dialog) = 0;
  // Runs the template dialog modally until it is closed; its actions change the registry at once.
  virtual void RunFontTemplatesDialog(claFontTemplatesDialog& dialog) = 0;
  // Runs the embedded fonts dialog modally; true when OK ended it.
  virtual bool RunEmbeddedFontsDialog(claEmbeddedFontsDialog& dialog) = 0;

  // Makes the project's page canvas drop its cached drawings, so text drawn in a changed style is
  // drawn anew.
  virtual void ClearEditorBuffer(claProject& project) = 0;

  // The services installed in the host; claNilObjectException while none are.
  static claFontUi& Current();
  static bool IsInstalled();
  // Replaces the installed services; answers the ones installed before.
  static std::shared_ptr<claFontUi> Install(std::shared_ptr<claFontUi> ui);
};
