#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Where the catalogue of installed fonts comes from: the families, the font the system opens for a
// family's name, and each family's faces with their PostScript names. Qt's font database offers no
// PostScript names, so the program reads them from fontconfig; tests hand in a fixed table.
class claFontSource {
 public:
  struct Face {
    QString PostScriptName;
    QString Name;  // the style as the font names it: "Regular", "Bold Italic", "Light"
  };
  virtual ~claFontSource() = default;
  // The installed families, in a stable order.
  virtual QStringList Families() const = 0;
  // The PostScript name of the font the system opens for `family`; none when that name opens no
  // font of the family (only a stand-in).
  virtual std::optional<QString> FontForFamily(const QString& family) const = 0;
  // The family's faces, in a stable order (lighter before heavier, upright before slanted).
  virtual QList<Face> Faces(const QString& family) const = 0;

  // The fonts of this computer, as fontconfig knows them at the time of the call.
  static std::unique_ptr<claFontSource> System();

  // What the process's fontconfig read its fonts from: the configuration files it loaded, the
  // folders it loads configuration from, and every folder of fonts (with those found below the
  // named ones), each as fontconfig names it. None when its configuration cannot be read (too
  // little memory left for it: claOutOfMemory::RoomFor). Any thread.
  struct Configuration {
    QStringList ConfigFiles;
    QStringList ConfigDirs;
    QStringList FontDirs;
    QStringList CacheDirs;
  };
  static std::optional<Configuration> SystemConfiguration();
  // What fontconfig would read if it started now in this process's environment (FONTCONFIG_FILE,
  // FONTCONFIG_PATH, HOME, the XDG folders): its configuration loaded afresh, no font scanned, so
  // the font folders are only those the configuration names. The process's own configuration is
  // left as it is. None as for SystemConfiguration, or when the configuration cannot be loaded.
  static std::optional<Configuration> ConfigurationNow();
};
