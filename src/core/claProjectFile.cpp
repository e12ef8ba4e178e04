#include "claProjectFile.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claGraphicsLibrary.h"
#include "claMedia.h"
#include "claOldImport.h"
#include "claOutOfMemory.h"
#include "claProject.h"
#include "claProjectWriter.h"
#include "claRecordSnapshot.h"
#include "claSafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <new>
#include <sys/stat.h>

namespace {
const QByteArray kHeaderStart = "Solvanto Version ";
const QByteArray kHeaderEnd = " Document";

QString LongVersion() {
  const QString version = QCoreApplication::applicationVersion();
  return version.isEmpty() ? QStringLiteral(SOLVANTO_VERSION_TEXT) : version;
}

void Tell(const QString& text) {
  try {
    Host().Error(text);
  } catch (const claNilObjectException&) {
    qWarning("%s", qPrintable(text));  // no application object (benchmarks)
  }
}

QString Text(const char* key, const QString& p1 = {}, const QString& p2 = {}) {
  return Multilingual::GetString(QString::fromLatin1(key), p1, p2);
}
}  // namespace

QByteArray claProjectFile::HeaderText() { return kHeaderStart + LongVersion().toUtf8() + kHeaderEnd; }

bool claProjectFile::IsHeaderText(const QByteArray& header) {
  return header.startsWith(kHeaderStart) && header.endsWith(kHeaderEnd);
}

void claProjectFile::Write(claProject& project, QIODevice& device, bool design) {
  claBinaryStream stream(&device);
  claProjectWriter writer(project, stream, design, true);
  while (writer.WriteNext()) {
  }
  stream.Flush();
}

std::unique_ptr<claRecordSnapshot> claProjectFile::Snapshot(claProject& project, bool design) {
  auto snapshot = std::make_unique<claRecordSnapshot>();
  claBinaryStream stream(snapshot.get());
  claProjectWriter writer(project, stream, design, true);
  while (writer.WriteNext()) {
  }
  return snapshot;
}

claProjectFile::SaveResult claProjectFile::Save(claProject& project, const QString& path, bool design,
                                                bool explicitSave, QString* error) {
  // A cancel concerns the save running when it was given, not this one.
  project.CancelSave = false;
  QString reason;
  claSafeFile file(path);
  try {
    if (explicitSave) project.Media().DeleteNotUsedMedia();
    if (!file.Open(&reason)) throw claIOException(reason);
    Write(project, file.Device(), design);
    if (project.CancelSave) {
      file.Cancel();  // the old file stays
      return SaveResult::Cancelled;
    }
    if (!file.Commit(&reason)) throw claIOException(reason);
    return SaveResult::Saved;
  } catch (const claFileSystemException& e) {
    // The sentence names the file; the system's reason completes it (the stream's own message
    // would name the temporary).
    file.Cancel();
    reason = e.Reason();
  } catch (const std::exception& e) {
    file.Cancel();
    reason = QString::fromUtf8(e.what());
  }
  const QString text = Text("ProjectFileSaveError", QFileInfo(path).fileName(), reason);
  if (error) *error = text;
  Tell(text);
  return SaveResult::Failed;
}

claProjectFile::SaveResult claProjectFile::SaveBytes(const QByteArray& bytes, const QString& path, QString* error) {
  QString reason;
  claSafeFile file(path);
  if (file.Open(&reason)) {
    QFile& device = file.Device();
    // Qt keeps no system error of a write that failed: errno, cleared before, tells it.
    errno = 0;
    if (device.write(bytes) == bytes.size()) {
      if (file.Commit(&reason)) return SaveResult::Saved;
    } else {
      reason = claFileSystemException::ReasonOf(device, errno);
      file.Cancel();
    }
  }
  const QString text = Text("ProjectFileSaveError", QFileInfo(path).fileName(), reason);
  if (error) *error = text;
  Tell(text);
  return SaveResult::Failed;
}

QImage claProjectFile::DecodePreview(const QByteArray& bytes, QString* damage) {
  return claGraphicsLibrary::DecodeAs(bytes, "png", 16, damage);
}

namespace {
// The body of a file of format 1 or lower, after its header: converted, as far as it goes.
void ReadVersionOne(claBinaryStream& stream, bool design, const QString& name, claPerformProgress* progress,
                    claProjectFile::ReadResult& result) {
  auto project = std::make_unique<claProject>();
  project->FileVersion = result.version;
  project->OpenOldFontHack = true;
  QString reason;
  bool failed = false;
  claOldImport import(stream, *project, design);
  try {
    const QByteArray preview = stream.ReadBytes(stream.ReadCount(1, u"bytes of the preview picture"));
    if (!preview.isEmpty()) project->PreviewPicture = claProjectFile::DecodePreview(preview);
    project->Information = QString::fromUtf8(stream.ReadPString());
    import.Run(progress);
  } catch (const std::bad_alloc&) {
    // Memory that ran out is no damage of the file: Read tells it as such.
    throw;
  } catch (const std::exception& e) {
    failed = true;
    reason = QString::fromUtf8(e.what());
  }
  try {
    import.Finish();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    if (!failed) reason = QString::fromUtf8(e.what());
    failed = true;
  }
  if (!failed && import.SkippedItems() > 0) {
    failed = true;
    reason = Text("OldImportSkippedItems", QString::number(import.SkippedItems()), import.FirstSkipReason());
  }
  project->OpenOldFontHack = false;
  if (design) project->Dyn().Assign(u"WebsiteId", claProject::NewWebsiteId());
  if (failed) {
    result.incomplete = true;
    result.error = Text("ProjectLoadException") + u'\n' + Text("OldImportIncomplete", name, reason);
  }
  result.project = std::move(project);
}
}  // namespace

claProjectFile::ReadResult claProjectFile::Read(QIODevice& device, bool design, const QString& name,
                                                claPerformProgress* progress, claPageReading reading) {
  ReadResult result;
  try {
    claBinaryStream stream(&device);
    const QByteArray header = stream.ReadPString();
    if (!IsHeaderText(header)) {
      result.error = Text("ProjectFileNotSolvanto", name);
      return result;
    }
    result.version = stream.ReadInt32();
    if (result.version > kFormatVersion) {
      result.error = Text("AppOpenHigerVersionError", name);
      return result;
    }
    if (result.version <= 1) {
      ReadVersionOne(stream, design, name, progress, result);
      return result;
    }
    auto project = std::make_unique<claProject>();
    project->FileVersion = result.version;
    project->OpenOldFontHack = result.version <= 2;
    const QByteArray preview = stream.ReadBytes(stream.ReadCount(1, u"bytes of the preview picture"));
    // A preview that does not decode costs the file nothing but its preview, and the user learns it.
    if (!preview.isEmpty()) {
      QString damage;
      project->PreviewPicture = claProjectFile::DecodePreview(preview, &damage);
      if (project->PreviewPicture.isNull())
        project->LoadNotes << Text("ProjectFilePreviewDamaged", name,
                                   damage.isEmpty() ? Text("ProjectFilePreviewTooLarge") : damage);
    }
    project->Information = QString::fromUtf8(stream.ReadPString());
    project->Load(stream, design, reading);
    project->OpenOldFontHack = false;
    // The project is whole; what follows its end is no part of it (a file damaged, or another file
    // written over the end of this one). The project opens, and the user learns it once.
    if (const qint64 trailing = stream.Remaining(); trailing > 0)
      project->LoadNotes << Text("ProjectFileTrailingBytes", name, QString::number(trailing));
    // A design becomes a new website: it must not share its number with the site it came from.
    if (design) project->Dyn().Assign(u"WebsiteId", claProject::NewWebsiteId());
    result.project = std::move(project);
  } catch (const std::bad_alloc&) {
    // The memory ran out (a cap on the address space): the file may be whole, and saying it is
    // damaged would send the user after the wrong fault.
    claOutOfMemory::NoteShort();
    result.project.reset();
    result.error = Text("ProjectFileNoMemory", name);
  } catch (const std::exception& e) {
    result.project.reset();
    result.error = Text("ProjectFileDamaged", name, QString::fromUtf8(e.what()));
  }
  return result;
}

QString claProjectFile::OpenRefusal(const QString& path) {
  const char* key = "AppCommandLineFileMissing";
  struct stat status;
  // stat follows links: a link to a regular file is that file.
  if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
    if (S_ISREG(status.st_mode)) return {};
    key = S_ISDIR(status.st_mode) ? "AppCommandLineFolder" : "AppCommandLineNotRegularFile";
  } else if (errno == ELOOP) {
    // Links that lead to each other are there, but open nothing: "no such file" would mislead.
    key = "AppCommandLineLinkLoop";
  } else if (path.contains(QChar::ReplacementCharacter)) {
    // The system handed over bytes that are no text in its encoding; the names the program holds
    // are text, so such a file is out of its reach until it is renamed. "No such file" would
    // send the user looking for a file that is there.
    key = "AppCommandLineNameNotText";
  }
  return Text(key, QDir::toNativeSeparators(path));
}

std::unique_ptr<claProject> claProjectFile::Open(const QString& path, bool design) {
  const QString name = QFileInfo(path).fileName();
  if (const QString refusal = OpenRefusal(path); !refusal.isEmpty()) {
    Tell(refusal);
    return nullptr;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Tell(Text("ProjectFileOpenError", name, file.errorString()));
    return nullptr;
  }
  ReadResult result = Read(file, design, name);
  if (!result.project || result.incomplete) {
    Tell(result.error);
    return nullptr;
  }
  return std::move(result.project);
}
