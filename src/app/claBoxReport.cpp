/*
 * Watches the events of the whole application and appends one JSON line to the report file when a
 * box shows and another when it hides. The ids in mOpen tie the two together: a show adds the
 * window's id and a hide takes it out again.
 */
#include "claBoxReport.h"

#include "claModalBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

claBoxReport::claBoxReport(QObject* application, QString file) : QObject(application), mFile(std::move(file)) {
  application->installEventFilter(this);
}

// Each path returns false, so the filter only observes and every event still reaches its widget.
// The cheap type test comes first because the events of all the application's objects on this
// thread pass through here.
bool claBoxReport::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (!widget->isWindow()) return false;
  const quint64 window = quint64(widget->internalWinId());
  if (event->type() == QEvent::Hide) {
    // A hidden window that was not reported as open writes nothing, so a closing line always
    // follows an opening one.
    if (mOpen.contains(window)) Closed(window);
    return false;
  }
  // The show event comes before the window is mapped, and before it counts as visible.
  if (!claModalBox::IsBox(widget, false) || mOpen.contains(window)) return false;
  mOpen.insert(window);
  // The window id goes out as text because a JSON number read as a double is exact only up to
  // 2^53.
  const QJsonObject line{{"pid", qint64(QCoreApplication::applicationPid())},
                         {"window", QString::number(window)},
                         {"open", true},
                         {"kind", QString::fromLatin1(widget->metaObject()->className())},
                         {"title", widget->windowTitle()},
                         {"texts", QJsonArray::fromStringList(claModalBox::Texts(*widget))}};
  Write(QJsonDocument(line).toJson(QJsonDocument::Compact));
  return false;
}

void claBoxReport::Closed(quint64 window) {
  mOpen.remove(window);
  const QJsonObject line{{"pid", qint64(QCoreApplication::applicationPid())},
                         {"window", QString::number(window)},
                         {"open", false}};
  Write(QJsonDocument(line).toJson(QJsonDocument::Compact));
}

void claBoxReport::Write(const QByteArray& json) const {
  // One append per line, so that lines of programs sharing the file never mix.
  const QByteArray line = json + '\n';
  // When the file cannot be opened, the line is dropped and the program goes on.
  const int fd = ::open(QFile::encodeName(mFile).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
  (void)written;
  ::close(fd);
}
