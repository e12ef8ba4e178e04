// The real program started for an on-display test, with the layout reports it prints on standard
// output (SOLVANTO_PRINT_LAYOUT) read as they come. It has a pipe of its own rather than the
// session's output file, so the reports stay apart from what it says on standard error.
#pragma once

#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claWaitFor.h"
#include "claXvfbSession.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

// A box the reports give as [x, y, width, height]; null for anything else.
inline QRect Box(const QJsonValue& value) {
  const QJsonArray a = value.toArray();
  return a.size() == 4 ? QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()) : QRect();
}

// The value box of the panel's row captioned `caption` in the report `layout`, once the row is laid
// out inside the panel; null otherwise. A report can catch the panel between two layouts of its rows
// (a paint elsewhere in the window while the rows are made anew, the row's field 0 px wide or less),
// and a click at such a box lands beside the field.
inline QRect PanelRowValue(const QJsonObject& layout, const QString& caption) {
  for (const QJsonValue& section : layout["sections"].toArray())
    for (const QJsonValue& row : section["rows"].toArray())
      if (row["caption"].toString() == caption) {
        const QRect value = Box(row["value"]);
        return !value.isEmpty() && Box(layout["panel"]).contains(value.center()) ? value : QRect();
      }
  return {};
}

// The session's environment in English whatever the caller's language, with the layout reports on.
inline QProcessEnvironment ReportingEnvironment(const claXvfbSession& session) {
  QProcessEnvironment env = session.Environment();
  env.insert("LANG", "C.UTF-8");
  env.remove("LANGUAGE");
  env.remove("LC_ALL");
  env.insert("SOLVANTO_PRINT_LAYOUT", "1");
  return env;
}

// Gives `project` one page `width` wide holding one area of 600 rows, which `fill` may give items
// before it goes onto the page; answers the area's id. Ids made later stay apart from the page's.
inline qint64 AddPageWithOneArea(claProject& project, qint64 width,
                                 const std::function<void(claPageArea&)>& fill = {}) {
  project.Dyn().Assign(u"IdCounter", qint64(20));
  project.Page.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project), 1, 0,
                                                   QStringLiteral("index")));
  claPage& page = *project.Page.back();
  page.Dyn().Assign(u"Width", width);
  auto area = std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project),
                                            project.GetId(), QString());
  area->Dyn().Assign(u"Width", width);
  area->Dyn().Assign(u"Height", qint64(600));
  const qint64 id = area->Dyn().GetInt(u"Id");
  if (fill) fill(*area);
  page.Area.push_back(std::move(area));
  return id;
}

class claReportingProgram {
 public:
  ~claReportingProgram() { Stop(); }
  void Start(const QString& file, const QProcessEnvironment& env) {
    mProcess.setProcessEnvironment(env);
    mProcess.start(QStringLiteral(SOLVANTO_EXECUTABLE), {file});
  }
  // Ends the program, unsaved work and all, so that it can be started again.
  void Stop() {
    if (mProcess.state() != QProcess::NotRunning) {
      mProcess.kill();
      mProcess.waitForFinished(10000);
    }
    mPending.clear();
    mLast = QJsonObject();
    mFocus = QJsonObject();
  }
  qint64 Pid() const { return mProcess.processId(); }
  bool Running() const { return mProcess.state() == QProcess::Running; }
  // Turns until `done` holds for the latest layout report, the program ends or `ms` have passed.
  bool WaitFor(const std::function<bool(const QJsonObject&)>& done, int ms = 20000) {
    return WaitForReport(mLast, done, ms);
  }
  // The same for the latest report of the widget holding the keyboard ("solvanto-focus").
  bool WaitForFocus(const std::function<bool(const QJsonObject&)>& done, int ms = 20000) {
    return WaitForReport(mFocus, done, ms);
  }
  const QJsonObject& LastFocus() {
    Read();
    return mFocus;
  }
  // The program's document window once it is mapped and holds the input focus, and the program
  // says the keyboard is in it; none, with a failure added, when not within `ms`.
  std::optional<claX11Window> MainWindow(const claXvfbSession& session, const QString& titleStart, int ms = 30000) {
    const qint64 pid = Pid();
    const auto window = session.WaitForFocused(
        [&](const claX11Window& w) { return w.pid == pid && !w.IsDialog() && w.name.startsWith(titleStart); }, ms);
    if (!window) {
      ADD_FAILURE() << session.InputFailure().toStdString() << Errors().toStdString();
      return std::nullopt;
    }
    const QString id = QString::number(window->id);
    if (!WaitForFocus([&](const QJsonObject& focus) { return focus["window"].toString() == id; }, ms)) {
      ADD_FAILURE() << "the program did not say the keyboard is in its window; last: "
                    << QJsonDocument(mFocus).toJson(QJsonDocument::Compact).toStdString() << Errors().toStdString();
      return std::nullopt;
    }
    return window;
  }
  const QJsonObject& Last() {
    Read();
    return mLast;
  }
  // Takes in every report the program has printed by now, waiting for none: without an event loop
  // only a wait reads the pipe, so Last() alone may be behind it.
  void TakeArrived() {
    while (mProcess.waitForReadyRead(0)) {
    }
    Read();
  }
  // The end of what the program said on standard error, for failure messages.
  QString Errors() {
    Read();
    return QString::fromUtf8(mErrors.right(4000));
  }

 private:
  bool WaitForReport(const QJsonObject& latest, const std::function<bool(const QJsonObject&)>& done, int ms) {
    QDeadlineTimer deadline(claScaled(ms));
    for (;;) {
      Read();
      if (!latest.isEmpty() && done(latest)) return true;
      // A box nobody answers stands in the way (the test already fails naming it).
      if (!claXvfbSession::AnyObstruction().isEmpty()) return false;
      if (deadline.hasExpired() || mProcess.state() == QProcess::NotRunning) return false;
      mProcess.waitForReadyRead(20);
    }
  }
  void Read() {
    mErrors += mProcess.readAllStandardError();
    mPending += mProcess.readAllStandardOutput();
    for (qsizetype end; (end = mPending.indexOf('\n')) >= 0;) {
      const QByteArray line = mPending.left(end);
      mPending.remove(0, end + 1);
      static const QByteArray layout = "solvanto-layout ", focus = "solvanto-focus ";
      QJsonObject* into = line.startsWith(layout) ? &mLast : line.startsWith(focus) ? &mFocus : nullptr;
      if (!into) continue;
      const QJsonDocument doc = QJsonDocument::fromJson(line.mid(into == &mLast ? layout.size() : focus.size()));
      if (doc.isObject()) *into = doc.object();
    }
  }
  QProcess mProcess;
  QByteArray mPending, mErrors;
  QJsonObject mLast, mFocus;
};
