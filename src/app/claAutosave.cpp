#include "claAutosave.h"
#include "claPerformThread.h"

#include "Multilingual.h"
#include "claAutosaveList.h"
#include "claAutosaveThread.h"
#include "claStatusNote.h"
#include "claBinaryStream.h"
#include "claChunkBuffer.h"
#include "claException.h"
#include "claHost.h"
#include "claProject.h"
#include "claMedia.h"
#include "claProjectFile.h"
#include "claProgramError.h"
#include "claProjectWriter.h"
#include "claUndoManager.h"
#include "winDocument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

namespace {
const QLatin1String kSavingSuffix(".saving.svp");
const QLatin1String kCopySuffix(".svp");
constexpr int kKeepNewest = 10;

qint64 EntryId(const QJsonValue& entry) { return entry.toObject().value(QLatin1String("Id")).toInteger(-1); }

// What tells whether a document changed between two slices of its copy: every edit the journal
// records or undoes and every change the window marks, and the lengths of the lists whose counts
// a copy writes ahead of their elements, and the project's file (pages write their local links
// relative to it).
struct DocumentState {
  const claProject* project = nullptr;
  QString file;
  quint64 journal = 0;
  quint64 marks = 0;
  size_t pages = 0;
  size_t templatePages = 0;
  size_t templateAreas = 0;
  qsizetype media = 0;
  bool operator==(const DocumentState&) const = default;
};

DocumentState StateOf(winDocument& window) {
  DocumentState state;
  claProject* project = window.Project();
  state.project = project;
  state.marks = window.SaveChanges;
  if (!project) return state;
  state.file = project->File;
  if (const claUndoManager* journal = project->UndoManager()) state.journal = journal->ChangeCount();
  state.pages = project->Page.size();
  state.templatePages = project->TemplatePage.size();
  state.templateAreas = project->TemplateArea.size();
  state.media = project->Media().Count();
  return state;
}
}  // namespace

// The copy being serialised: the window's project, into chunks that the writer takes over.
struct claAutosave::Serialisation {
  QPointer<winDocument> window;
  claProject* project = nullptr;
  QString saving;
  QString copy;
  std::unique_ptr<claChunkBuffer> device;
  std::unique_ptr<claBinaryStream> stream;
  std::unique_ptr<claProjectWriter> writer;
  DocumentState state;  // the document as the last slice left it
  int restarts = 0;
  bool oneGo = false;
  quint64 listed = 0;  // the list write that names the copy's entry

  // From the beginning: the header first.
  void Begin() {
    writer.reset();
    stream.reset();
    device = std::make_unique<claChunkBuffer>();
    stream = std::make_unique<claBinaryStream>(device.get());
    // A new copy must run whole: a stop asked of an earlier write is not meant for this one.
    project->CancelSave = false;
    writer = std::make_unique<claProjectWriter>(*project, *stream, false, true);
  }
};

claAutosave::claAutosave(const QString& prefFolder, QObject* parent) : QObject(parent) {
  mSliceTimer = new QTimer(this);
  mSliceTimer->setSingleShot(true);
  mSliceTimer->setInterval(0);
  connect(mSliceTimer, &QTimer::timeout, this, [this] {
    if (mSerialisation) RunSlice();
  });
  mFolder = QDir(prefFolder).filePath(QStringLiteral("Autosave"));
  QDir().mkpath(mFolder);
  mList = std::make_unique<claAutosaveList>(InfoFile());
  mList->Ended = [this] { QMetaObject::invokeMethod(this, [this] { ListWritesEnded(); }, Qt::QueuedConnection); };
  QFile file(InfoFile());
  if (file.exists() && file.open(QIODevice::ReadOnly)) {
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    // Anything but an array is an empty list; the file keeps its text until the next list write.
    if (doc.isArray()) mInfo = doc.array();
  }
}

claAutosave::~claAutosave() {
  if (winDocument::Autosave() == this) winDocument::SetAutosave(nullptr);
  mEnding = true;
  StopSerialising();
  if (mWriter) mWriter->Cancel();
  WaitForWriter();
}

QString claAutosave::InfoFile() const { return QDir(mFolder).filePath(QStringLiteral("AutosaveInfo.json")); }
QString claAutosave::CopyFile(qint64 id) const { return QDir(mFolder).filePath(QString::number(id) + kCopySuffix); }
QString claAutosave::SavingFile(qint64 id) const {
  return QDir(mFolder).filePath(QString::number(id) + kSavingSuffix);
}

int claAutosave::FindEntry(qint64 id) const {
  for (int i = 0; i < mInfo.size(); ++i)
    if (EntryId(mInfo.at(i)) == id) return i;
  return -1;
}

quint64 claAutosave::SaveAutosaveInfo(winDocument* window) {
  ListRequest request;
  request.generation = mList->Write(QJsonDocument(mInfo).toJson(QJsonDocument::Compact));
  request.close = !window;
  request.window = window;
  if (window) request.name = window->SuggestionName;
  mListRequests.append(request);
  return request.generation;
}

void claAutosave::ListWritesEnded() {
  // Every failure is gathered before one is told: a program error's dialog serves events, and an
  // end handled inside it must find the requests of the ends handled here gone already.
  QStringList closeErrors;
  for (const claAutosaveList::Result& result : mList->TakeResults()) {
    bool closeTold = false;
    while (!mListRequests.isEmpty() && mListRequests.first().generation <= result.generation) {
      const ListRequest request = mListRequests.takeFirst();
      if (result.error.isEmpty()) continue;
      if (!request.close) {
        qWarning("Autosave of %s failed: %s", qPrintable(request.name), qPrintable(result.error));
        // The window's next period writes the list again.
        if (winDocument* window = request.window.data()) window->AutosaveContentChanged = true;
      } else if (!closeTold) {
        closeTold = true;
        closeErrors.append(result.error);
      }
    }
  }
  for (const QString& error : std::as_const(closeErrors)) {
    if (mEnding) {
      qWarning("Autosave: the list %s was not written: %s", qPrintable(InfoFile()), qPrintable(error));
      continue;
    }
    Host().ProgramError(claProgramErrorReport::FromException(std::make_exception_ptr(claIOException(error))));
  }
}

qint64 claAutosave::NewAutosaveId() {
  QSet<qint64> used;
  for (const winDocument* window : winDocument::DocumentWindows()) used.insert(window->AutosaveId);
  for (const QJsonValue& entry : mInfo) used.insert(EntryId(entry));
  auto isFree = [&](qint64 id) {
    return !used.contains(id) && !QFileInfo::exists(CopyFile(id)) && !QFileInfo::exists(SavingFile(id));
  };
  // Ids from 1: a stored 0 would not tell a restored window from one that has no entry.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const qint64 id = QRandomGenerator::global()->bounded(IdMax) + 1;
    if (isFree(id)) return id;
  }
  for (qint64 id = 1; id <= IdMax; ++id)
    if (isFree(id)) return id;
  throw claException(QStringLiteral("No autosave id is free."));
}

bool claAutosave::Save(winDocument& window) {
  if (!window.Project() || claPerformThread::Busy(&window)) return false;
  try {
    QJsonObject entry;
    entry.insert(QLatin1String("Id"), window.AutosaveId);
    entry.insert(QLatin1String("Path"), window.File.isEmpty() ? QString() : QDir::toNativeSeparators(window.File));
    entry.insert(QLatin1String("ContentsChanged"), window.ContentsChanged());
    entry.insert(QLatin1String("SuggestionName"), window.SuggestionName);
    // The file as the document last read or wrote it: after a crash, its next save still tells
    // another writer's file from its own.
    if (window.FileRecord.Known()) {
      const claFileIdentity& f = window.FileRecord;
      entry.insert(QLatin1String("FileIdentity"),
                   QJsonArray{QString::number(f.device), QString::number(f.inode), QString::number(f.changeSeconds),
                              QString::number(f.changeNanoseconds), QString::number(f.size),
                              QString::fromLatin1(f.digest.toHex())});
    } else {
      entry.remove(QLatin1String("FileIdentity"));
    }
    const int at = FindEntry(window.AutosaveId);
    if (at >= 0)
      mInfo.replace(at, entry);
    else
      mInfo.append(entry);
    const quint64 listed = SaveAutosaveInfo(&window);

    // One copy at a time for the program; this window waits.
    if (mSerialisation) return false;
    if (mWriter) {
      if (mWriter->isRunning()) return false;
      WriteEnded(*mWriter);
    }
    const QString saving = SavingFile(window.AutosaveId);
    const QFileInfo info(saving);
    if (info.exists() && !info.isWritable()) {
      qWarning("Autosave: %s is not writable; no copy this time.", qPrintable(saving));
      return false;
    }
    mSerialisation = std::make_unique<Serialisation>();
    mSerialisation->window = &window;
    mSerialisation->project = window.Project();
    mSerialisation->saving = saving;
    mSerialisation->copy = CopyFile(window.AutosaveId);
    mSerialisation->listed = listed;
    mSerialisation->Begin();
    // The first slice at once: a small project is whole after it, and its writer starts now.
    return RunSlice();
  } catch (const std::exception& e) {
    qWarning("Autosave of %s failed: %s", qPrintable(window.SuggestionName), e.what());
    return false;
  }
}

int claAutosave::Restarts() const { return mSerialisation ? mSerialisation->restarts : 0; }

bool claAutosave::RunSlice() {
  mSliceTimer->stop();
  Serialisation& s = *mSerialisation;
  winDocument* window = s.window.data();
  // The window went, holds another document now, or a job works on the project: the model is not
  // the copy's to read, and the copy is given up.
  if (!window || window->Project() != s.project || claPerformThread::Busy(window)) {
    StopSerialising();
    return false;
  }
  try {
    if (s.writer->Pieces() > 0 && StateOf(*window) != s.state) {
      // What is written belongs to the state before the change: start again from it.
      if (++s.restarts > MaxRestarts) s.oneGo = true;
      s.Begin();
    }
    QElapsedTimer clock;
    clock.start();
    while (s.writer->WriteNext())
      if (!s.oneGo && clock.elapsed() >= SliceMilliseconds) break;
    if (!s.writer->Done()) {
      s.state = StateOf(*window);
      mSliceTimer->start();
      return true;
    }
    // A stop asked meanwhile (the window closes): the bytes are not a whole project.
    if (s.project->CancelSave.load()) {
      StopSerialising();
      return false;
    }
    s.stream->Flush();
  } catch (const std::exception& e) {
    Host().Error(Multilingual::GetString(QStringLiteral("ProjectSaveException")) + QLatin1Char('\n') +
                 QString::fromUtf8(e.what()));
    StopSerialising();
    return false;
  }
  return StartWriter();
}

bool claAutosave::StartWriter() {
  std::unique_ptr<Serialisation> done = std::move(mSerialisation);
  winDocument* window = done->window.data();
  QList<QByteArray> bytes = done->device->TakeChunks();
  auto writer = std::make_unique<claAutosaveThread>(*window, done->saving, done->copy, std::move(bytes));
  claAutosaveThread* raw = writer.get();
  // After a crash the copy is restored only if the list names it: the list goes to the disk first.
  writer->BeforeRename = [list = mList.get(), listed = done->listed](const std::atomic<bool>& cancel) {
    list->WaitWritten(listed, &cancel);
  };
  // The thread object is the connection's context: a writer replaced before its end arrived
  // takes the queued call with it (its end is then handled at the replacement).
  connect(raw, &QThread::finished, raw, [this, raw] { WriteEnded(*raw); });
  mWriter.reset();
  if (!raw->Start(mWriteHere)) {
    window->AutosaveContentChanged = true;
    TellCopyFailed(*window, raw->SavingFile(), raw->Error());
    return false;
  }
  mWriter = std::move(writer);
  return true;
}

void claAutosave::StopSerialising() {
  mSliceTimer->stop();
  if (!mSerialisation) return;
  const std::unique_ptr<Serialisation> stopped = std::move(mSerialisation);
  if (winDocument* window = stopped->window.data()) window->AutosaveContentChanged = true;
}

void claAutosave::WriteEnded(claAutosaveThread& writer) {
  if (writer.EndHandled) return;
  writer.EndHandled = true;
  winDocument* window = writer.Document.data();
  if (writer.Succeeded()) {
    if (window) CopyWritten(*window);
    return;
  }
  // No copy was written: the window's changes still wait for one.
  if (window) window->AutosaveContentChanged = true;
  if (writer.Cancelled()) return;
  qWarning("Autosave: the copy %s was not written: %s", qPrintable(writer.SavingFile()), qPrintable(writer.Error()));
  if (window) TellCopyFailed(*window, writer.SavingFile(), writer.Error());
}

void claAutosave::TellCopyFailed(winDocument& window, const QString& saving, const QString& reason) {
  if (!window.AutosaveFailure.isEmpty()) return;
  QString shown = reason.simplified();
  if (shown.isEmpty()) shown = QStringLiteral("Unknown error");
  window.AutosaveFailure = Multilingual::GetString(QStringLiteral("AutosaveCopyNotWritten"),
                                                   QDir::toNativeSeparators(saving), shown);
  // A line, not a box: a box would come back with every period while the disk stays full. It
  // wraps: the reason comes last, after the copy's path.
  claStatusNote::Show(window, window.AutosaveFailure);
}

void claAutosave::CopyWritten(winDocument& window) {
  if (window.AutosaveFailure.isEmpty()) return;
  claStatusNote::Clear(window, window.AutosaveFailure);
  window.AutosaveFailure.clear();
}

bool claAutosave::SaveNow(winDocument& window) {
  // One writer for the program: whatever copy is on its way ends first.
  WaitForWriter();
  // The copy is serialised in one go and written on this thread, which waits for it anyway: it
  // must be on the disk also when the system gives no thread to write it.
  mWriteHere = true;
  const bool started = Save(window);
  if (started) {
    window.AutosaveContentChanged = false;
    // A write that fails gives the window its change flag back.
    WaitForWriter();
  }
  mWriteHere = false;
  return started && !window.AutosaveContentChanged;
}

void claAutosave::WaitForWriter() {
  if (mSerialisation) {
    mSerialisation->oneGo = true;
    RunSlice();
  }
  if (mWriter) {
    // The writer may wait for the main thread (a close it hands back), so the main thread keeps
    // serving queued calls while it waits.
    while (!mWriter->wait(10)) QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(mWriter.get());
    WriteEnded(*mWriter);
  }
  WaitForList();
}

void claAutosave::WaitForList() {
  mList->WaitWritten(mList->Asked());
  ListWritesEnded();
}

bool claAutosave::CancelQuit(winDocument& window) {
  // A copy not serialised yet has nothing on disk to wait for: it is given up and the close goes on.
  if (mSerialisation && mSerialisation->window.data() == &window) StopSerialising();
  if (window.QuitAfterSave) return false;
  if (!mWriter || mWriter->Document.data() != &window || !mWriter->RequestCloseAfterWrite()) return false;
  mWriter->Cancel();
  if (window.Project()) window.Project()->CancelSave = true;
  window.QuitAfterSave = true;
  window.QuitAfterSaveApplication = Quitting && Quitting();
  return true;
}

bool claAutosave::KeepForNextStart(winDocument& window) {
  // A copy on its way (this window's or another's) ends first: only then does the disk say what
  // the copy holds.
  WaitForWriter();
  bool kept = !window.AutosaveContentChanged && FindEntry(window.AutosaveId) >= 0 &&
              QFileInfo(CopyFile(window.AutosaveId)).isFile();
  if (!kept) kept = SaveNow(window);
  if (kept) mKept.insert(window.AutosaveId);
  return kept;
}

void claAutosave::RemoveWindow(winDocument& window) {
  if (mKept.contains(window.AutosaveId)) return;  // its copy is on the disk and stays listed
  if (mSerialisation && mSerialisation->window.data() == &window) StopSerialising();
  if (window.Project()) window.Project()->CancelSave = true;
  if (mWriter && mWriter->Document.data() == &window) mWriter->Cancel();
  const int at = FindEntry(window.AutosaveId);
  if (at >= 0) mInfo.removeAt(at);
  SaveAutosaveInfo(nullptr);
}

void claAutosave::LoadAutosaveWindows() {
  QSet<qint64> seen;
  for (int i = int(mInfo.size()) - 1; i >= 0; --i) {
    const qint64 id = EntryId(mInfo.at(i));
    const QString copy = CopyFile(id);
    const QFileInfo info(copy);
    // Two windows on one copy would overwrite each other's document: a repeated id opens once.
    if (id < 0 || seen.contains(id) || !info.isFile() || !info.isReadable()) {
      mInfo.removeAt(i);
      continue;
    }
    seen.insert(id);
    // A copy that does not open stays with its entry: the next start tries again, and the user
    // was told where it lies.
    if (ReadFile)
      ReadFile(copy, id);
    else
      OpenCopy(copy, id);
  }
}

bool claAutosave::OpenCopy(const QString& copy, qint64 id) {
  QFile file(copy);
  QString error;
  std::unique_ptr<claProject> project;
  if (file.open(QIODevice::ReadOnly)) {
    claProjectFile::ReadResult read = claProjectFile::Read(file, false, QFileInfo(copy).fileName());
    project = std::move(read.project);
    error = read.error;
  } else {
    error = file.errorString();
  }
  if (!project) {
    QString name;
    const int at = FindEntry(id);
    if (at >= 0) {
      const QJsonObject entry = mInfo.at(at).toObject();
      name = entry.value(QLatin1String("SuggestionName")).toString();
      if (name.isEmpty()) name = QFileInfo(entry.value(QLatin1String("Path")).toString()).fileName();
    }
    Host().Error(Multilingual::GetString(QStringLiteral("AutosaveRestoreError"), name,
                                         QDir::toNativeSeparators(copy), error));
    return false;
  }
  auto* window = new winDocument;
  window->setAttribute(Qt::WA_DeleteOnClose);
  project->File = copy;
  window->SetProject(std::move(project));
  window->File = copy;
  window->Event_Open();
  window->AutosaveId = id;
  window->SetContentsChanged(false);
  PrepareWindow(*window);
  window->SetTitle();
  window->show();
  return true;
}

void claAutosave::PrepareWindow(winDocument& window) {
  const int at = FindEntry(window.AutosaveId);
  const bool fromCopy =
      !window.File.isEmpty() && QFileInfo(window.File).canonicalPath() == QFileInfo(mFolder).canonicalFilePath();
  if (at < 0) {
    // A copy whose entry went: its document is still no file of the autosave folder, which Clean
    // prunes; it becomes untitled and changed so that the user saves it somewhere.
    if (fromCopy) {
      window.SuggestionName = QString();
      window.File.clear();
      if (window.Project()) window.Project()->File.clear();
      window.SetSaveChanged();
    }
    return;
  }
  const QJsonObject entry = mInfo.at(at).toObject();
  const QString path = QDir::fromNativeSeparators(entry.value(QLatin1String("Path")).toString());
  bool changed = entry.value(QLatin1String("ContentsChanged")).toBool();
  QString suggestion = entry.value(QLatin1String("SuggestionName")).toString();
  if (!path.isEmpty() && QFileInfo(path).isFile()) {
    window.File = path;
  } else {
    window.File.clear();
    if (!path.isEmpty()) {
      // The document's own file is gone: the copy is all there is of it, and only a save to a
      // place the user chooses keeps it.
      changed = true;
      if (suggestion.isEmpty()) suggestion = QFileInfo(path).completeBaseName();
    }
  }
  if (window.Project()) window.Project()->File = window.File;
  // The document's file as the run that made the copy last read or wrote it; without that record
  // its first save asks before it replaces a file that is there. The file is held as an opened
  // one is.
  window.FileRecord = claFileIdentity();
  const QJsonArray identity = entry.value(QLatin1String("FileIdentity")).toArray();
  if (!window.File.isEmpty() && identity.size() == 6) {
    claFileIdentity& f = window.FileRecord;
    bool ok[5] = {};
    f.device = identity[0].toString().toULongLong(&ok[0]);
    f.inode = identity[1].toString().toULongLong(&ok[1]);
    f.changeSeconds = identity[2].toString().toLongLong(&ok[2]);
    f.changeNanoseconds = identity[3].toString().toLongLong(&ok[3]);
    f.size = identity[4].toString().toLongLong(&ok[4]);
    f.digest = QByteArray::fromHex(identity[5].toString().toLatin1());
    if (!(ok[0] && ok[1] && ok[2] && ok[3] && ok[4]) || f.size < 0) f = claFileIdentity();
  }
  if (!window.File.isEmpty()) window.TakeFileLock(window.File);
  if (changed) window.SetSaveChanged();
  window.SuggestionName = suggestion;
}

void claAutosave::Clean() {
  StopSerialising();
  if (mWriter) mWriter->Cancel();
  // The quit: the last list goes to the disk before the program ends.
  WaitForWriter();
  QSet<QString> listed;
  for (const QJsonValue& entry : mInfo) listed.insert(QString::number(EntryId(entry)) + kCopySuffix);

  const QDir folder(mFolder);
  QList<QFileInfo> copies;
  QList<QFileInfo> leftovers;
  for (const QFileInfo& item : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
    const QString name = item.fileName();
    if (!name.endsWith(kCopySuffix, Qt::CaseInsensitive)) continue;
    if (name.endsWith(kSavingSuffix, Qt::CaseInsensitive))
      leftovers.append(item);
    else
      copies.append(item);
  }
  std::stable_sort(copies.begin(), copies.end(),
                   [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
  // addMonths keeps the day where the earlier month has it and takes its last day otherwise
  // (31 March goes back to the end of February).
  const QDateTime limit = QDateTime::currentDateTimeUtc().addMonths(-1);
  for (qsizetype i = copies.size() - 1; i >= kKeepNewest; --i) {
    const QFileInfo& item = copies.at(i);
    // A copy the list still names did not open at the last start: it may be all of a document.
    if (listed.contains(item.fileName())) continue;
    if (item.lastModified().toUTC() < limit) QFile::remove(item.absoluteFilePath());
  }
  for (qsizetype i = leftovers.size() - 1; i >= 0; --i) QFile::remove(leftovers.at(i).absoluteFilePath());
}

int claAutosave::RemoveUnfinishedCopies() {
  int removed = 0;
  for (const QFileInfo& item : QDir(mFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
    if (item.fileName().endsWith(kSavingSuffix, Qt::CaseInsensitive) && QFile::remove(item.absoluteFilePath()))
      ++removed;
  return removed;
}
