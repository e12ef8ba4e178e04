#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <optional>

// What a build read from outside the project file, each input with what tells it apart on disk,
// so that a later run can prove the build would read the same without building.
//
// The build opens such inputs through this record: a file (the path, then what open() reads:
// device, inode, mode, size, modification and change times to the nanosecond), a file or folder
// copied whole (each folder by its listing: every name, sorted, with the identity of what it names,
// links as links and, where they lead somewhere, what they lead to; every folder below the same
// way, a folder a link leads to included), a stored reference to a file (the text, the project
// file it is relative to and the place it resolved to), and the font system (what a fontconfig
// started in the checking run's environment would read; fontconfig's configuration files with
// every place their includes name, there or not, the folders it reads configuration from and every
// folder of fonts it names, there or not, each with everything below it). Where
// the file system keeps only whole seconds, the times cannot tell two writes within the second
// apart: a file changed within the seconds around its record carries the digest of its bytes too
// (one changed earlier would show a later change time after any write).
//
// Each input is recorded before its bytes are read: a change after that point is seen by the
// next check, which finds another identity than the recorded one. An input that cannot be
// recorded (a folder that cannot be listed) makes the record incomplete, and an incomplete record
// proves nothing.
//
// An input the build reads and does not record here can change its output unseen: every place
// the export opens a file outside the project and the program's own data goes through this class.
// The font system is recorded as the process's fontconfig knows it when asked; a font changed
// between fontconfig's start and that moment (the command line asks as its build begins) is not
// told apart.
//
// Threads: the recording calls from any thread at once (one lock around the record; the disk is
// read outside it); Text, Complete and SameNow once the build has ended.
class claBuildInputs {
 public:
  claBuildInputs() = default;
  claBuildInputs(const claBuildInputs& other);
  claBuildInputs& operator=(const claBuildInputs& other);

  // A file whose bytes the build is about to read, as open() reaches it (a link is followed).
  void File(const QString& path);
  // A file or a folder the build copies (claHost::CopyFile): the place as it stands and, where it
  // is a link, what it leads to; a folder with its listing and every folder below it, those a link
  // leads to included. A link below that leads nowhere, or to a folder above it, leaves the record
  // incomplete: the copy leaves it out with a warning, which only a build tells again.
  void Item(const QString& path);
  // The place `resolved` (empty: none) that the stored `reference` of `projectFile` led to.
  void Reference(const QString& reference, const QString& projectFile, const QString& resolved);
  // fontconfig's configuration and every folder of fonts it names, and what fontconfig would read
  // if it started in the environment of the run that checks the record (claFontSource::
  // ConfigurationNow): another FONTCONFIG_FILE or XDG_DATA_HOME names other places.
  void FontSystem();

  // Whether every input the build met could be recorded.
  bool Complete() const;
  // How many inputs are recorded.
  qsizetype Count() const;
  // The record, one input a line in a stable order; empty for an incomplete one.
  QByteArray Text() const;
  // A record read back from Text; none when the text is not one.
  static std::optional<claBuildInputs> FromText(const QByteArray& text);

  // Whether every recorded input is what it was; the first that is not, or that cannot be looked
  // at now (gone, unreadable), is named in `changed`. Reads the disk: any thread.
  bool SameNow(QString* changed = nullptr) const;

 private:
  // Key: the kind and the place; value: what the place was when recorded.
  void Put(const QByteArray& key, const QByteArray& value);
  void Fail();
  // What a folder's walk below it is for: a copy, which leaves out a link that leads nowhere or
  // back up and tells it, or fontconfig, which passes them over.
  enum class Walk { Copied, Fonts };
  void Folder(const QByteArray& native, Walk walk);
  static QByteArray Now(const QByteArray& key, const QByteArray& recorded);

  mutable QMutex mLock;
  QMap<QByteArray, QByteArray> mInputs;  // under mLock
  bool mComplete = true;                  // under mLock
};
