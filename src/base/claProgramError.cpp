#include "claProgramError.h"

#include "Multilingual.h"
#include "claException.h"
#include "claHost.h"
#include "claUserInterface.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QUrl>
#include <cxxabi.h>
#include <system_error>
#include <execinfo.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {
QString Demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return QString::fromLatin1(status == 0 && text ? text.get() : name);
}

QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
}  // namespace

QString claProgramErrorReport::Text() const {
  QStringList lines{TypeName, Message, QString::number(Number)};
  lines += Stack;
  return lines.join(QLatin1Char('\n'));
}

QStringList claProgramErrorReport::CurrentStack(int skip) {
  void* frames[64];
  const int count = backtrace(frames, 64);
  QStringList stack;
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
  if (!symbols) return stack;
  for (int i = skip + 1; i < count; ++i) stack << QString::fromLocal8Bit(symbols.get()[i]);
  return stack;
}

claProgramErrorReport claProgramErrorReport::FromException(std::exception_ptr error) {
  claProgramErrorReport report;
  report.Stack = CurrentStack(1);
  if (!error) {
    report.TypeName = QStringLiteral("unknown");
    return report;
  }
  try {
    std::rethrow_exception(error);
  } catch (const claException& e) {
    report.TypeName = Demangled(typeid(e).name());
    report.Message = e.Message();
  } catch (const std::system_error& e) {
    report.TypeName = Demangled(typeid(e).name());
    report.Message = QString::fromUtf8(e.what());
    report.Number = e.code().value();
  } catch (const std::exception& e) {
    report.TypeName = Demangled(typeid(e).name());
    report.Message = QString::fromUtf8(e.what());
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    report.TypeName = type ? Demangled(type->name()) : QStringLiteral("unknown");
  }
  return report;
}

claProgramError::claProgramError(claProgramErrorReport report, const QString& message)
    : mReport(std::move(report)), mMessage(message) {
  Run();
}

QByteArray claProgramError::UploadBody(const claProgramErrorReport& report, const QString& version,
                                       const QString& system) {
  // Form decoding turns "+" into a blank, so it is encoded like every other reserved character.
  const auto value = [](const QString& text) { return QUrl::toPercentEncoding(text); };
  return "stack=" + value(report.Text()) + "&version=" + value(version) + "&system=" + value(system) + "&error=" +
         value(report.TypeName);
}

QString claProgramError::GetAppVersion() {
  const QString name = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Solvanto")
                                                                      : QCoreApplication::applicationName();
  return name + QLatin1Char(' ') + Host().LongVersion() + QStringLiteral(" (64-Bit)");
}

QString claProgramError::GetOsVersion() { return QSysInfo::prettyProductName(); }

void claProgramError::Event_RunInMainThread() {
  claUserInterface& ui = Host().UserInterface();
  claUserInterface::ProgramErrorDialog dialog;
  dialog.Message = mMessage.isEmpty() ? Text("AppInternalErrorDefaultMessage") : mMessage;
  dialog.Explanation = Text("AppInternalErrorExplanation");
  dialog.Report = mReport.Text();
  dialog.SendCaption = Text("ButtonSend");
  dialog.CopyCaption = Text("ButtonCopyBugReport");
  dialog.IgnoreCaption = Text("ButtonIgnore");
  ui.Beep();
  switch (ui.ShowProgramError(dialog)) {
    case claUserInterface::ProgramErrorAnswer::Send:
      Host().UploadErrorReport(UploadBody(mReport, GetAppVersion(), GetOsVersion()));
      break;
    case claUserInterface::ProgramErrorAnswer::Copy:
      Host().SetClipboardText(dialog.Report);
      break;
    case claUserInterface::ProgramErrorAnswer::Ignore:
      break;
  }
}
