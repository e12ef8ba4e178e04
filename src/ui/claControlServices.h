#pragma once

#include "claColor.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <memory>

class QWidget;
class claMediaImportService;
class claProject;
class claSound;
class claUiColor;

// What the small custom controls need of the rest of the program: the platform's modal file and
// colour dialogs, picture decoding, sound playback, the appearance colours, the data folder, one
// field of the settings record and what a project offers (its media library, the file of its
// document window, its animation editor). One object per program run; the application installs
// one bound to its own objects, and tests install one that answers dialogs and records calls.
class claControlServices {
 public:
  virtual ~claControlServices();

  static claControlServices& Current();
  // Installs `services` (nullptr: the default one) and returns the one it replaces.
  static std::unique_ptr<claControlServices> SetCurrent(std::unique_ptr<claControlServices> services);

  // The modal open-file dialog admitting the ";"-separated file type names ("" = every file),
  // starting in StartFolder(initialFolder, ...). Returns the chosen file, "" when cancelled.
  virtual QString GetOpenFile(QWidget* parent, const QString& fileTypes, const QString& initialFolder);
  // Where a file chooser opens: `remembered` when that folder exists, else the user's pictures
  // folder (as the desktop names it) for a chooser of pictures, else the home folder. Never the
  // process's working folder, which for a program started from a menu is "/" or some other folder
  // the user did not choose.
  static QString StartFolder(const QString& remembered, bool pictures);
  // The modal colour picker starting at `start`; false when cancelled.
  virtual bool ChooseColor(QWidget* parent, claColor start, claColor& chosen);
  // The picture of a GIF, JPEG, PNG or SVG file; a null image for anything that cannot be read.
  virtual QImage OpenAsPicture(const QString& path);
  // The frame at 0 seconds of a video file; a null image for anything that is no readable video.
  virtual QImage GetStillFromVideo(const QString& path);
  // The natural size a video file names, also when no frame of it decodes; empty for no video.
  virtual QSize GetVideoSize(const QString& path);
  // The sound of a file, ready to play; nullptr when it cannot be opened.
  virtual std::unique_ptr<claSound> OpenSound(const QString& path);
  // The current appearance colours.
  virtual std::shared_ptr<const claUiColor> UiColor();
  // The folder of the program's resource files ("sounds" lies in it).
  virtual QDir DataFolder();

  // The settings field "PathLastComponent": the folder a file was last chosen from, one for the
  // user and the whole run (never in a project, as it names a folder of this computer). The
  // application fills it from its preferences at start and writes it back into them at quit.
  virtual QString SettingsPathLastComponent();
  virtual void SetSettingsPathLastComponent(const QString& path);

  // The file of the project's document window; "" while it has none.
  virtual QString ProjectFile(claProject* project);
  // The project's media library; nullptr while the project has none.
  virtual claMediaImportService* ProjectMedia(claProject* project);
  // Writes the open animation editor's settings into the project.
  virtual void SaveAnimationEdit(claProject* project);
};
