// The page script of animations: one function per trigger item, the hide lines and the triggers.
#include "claAnimation.h"

#include "claAnimationKinds.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claLink.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSiteFileSync.h"
#include "claTextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <unordered_set>

namespace {
using Web = claCreateWebsite;

// A field of a split record; missing fields read as the empty text.
QString FieldAt(const QStringList& fields, qsizetype index) {
  return index < fields.size() ? fields[index] : QString();
}

// Kinds whose first step shows an object that the page must keep hidden until then.
bool IsEntrance(qint64 kind) { return claAnimationKinds::IsEntrance(kind); }

// A name written bare into the script (an option's key, a jQuery event) must be an identifier.
bool IsScriptIdentifier(const QString& text) {
  static const QRegularExpression kIdentifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
  return kIdentifier.match(text).hasMatch();
}

// An HTML id as a jQuery selector after "#" inside a script string: every character that is no
// identifier character is escaped for CSS first, so that no id makes jQuery throw or the selector
// mean another element.
QString SelectorId(const QString& htmlId) {
  QString css;
  css.reserve(htmlId.size() + 4);
  for (const QChar c : htmlId) {
    const char16_t u = c.unicode();
    const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
                       u == u'-' || u >= 0x80;
    if (plain) css += c;
    else if (u < 0x20 || u == 0x7f) css += u'\\' + QString::number(u, 16) + u' ';
    else css += u'\\' + QString(c);
  }
  return claCreateWebsite::GetJavaScriptString(css);
}

// A delay in seconds as the script reads it; what is no finite number is no delay.
QString ScriptNumber(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  return QString::number(value, 'g', 15);
}

// Whether the page's addresses are site-absolute.
bool UsesAbsolutePaths(const claHtmlFile& html) {
  if (html.UseAbsolutePaths) return true;
  return html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean();
}

QString PageFile(const claHtmlFile& html) { return html.File ? html.File->OutputFile() : QString(); }
}  // namespace

claLink& claAnimation::WorkingLink() {
  if (Link) return *Link;
  if (!mOwnLink) mOwnLink = std::make_unique<claLink>(Base());
  mOwnLink->SetBase(Base());
  return *mOwnLink;
}

bool claAnimation::IsVisbleAtStart(const Objects& objects, qint64 id, const QString& value) {
  const QStringList lines = value.split(u'\r');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList fields = lines[i].split(u'\n');
    qint64 object = claLink::IntegerValue(FieldAt(fields, 0));
    if (FindObject(objects, object, FieldAt(fields, 1)).isEmpty() || object != id) continue;
    return !IsEntrance(claLink::IntegerValue(FieldAt(fields, 2)));
  }
  return true;
}

QString claAnimation::ExportSound(claHtmlFile& html, claCreateWebsite& website, const QString& sound) const {
  claProject* project = Base();
  if (!project) return {};
  QString file;
  bool numeric = false;
  const double number = sound.trimmed().toDouble(&numeric);
  if (numeric) {
    const qint64 key = std::isfinite(number) && std::abs(number) < 9.2e18 ? qint64(number) : 0;
    file = project->Media().ExportMedia(website.GetMediaFolder(), key, &website);
  } else {
    // The value names one of the program's sounds. It comes from the project file, so it must stay
    // one file name inside the sounds folder: a path would copy any file of this computer into the
    // published site.
    if (!claCreateWebsite::IsSafePathSegment(sound)) return {};
    const QString source = Host().DataFolder().filePath(QStringLiteral("sounds/") + sound);
    QFile in(source);
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = in.readAll();
    in.close();
    // The name a library entry with the same name but other bytes does not have, so neither file
    // replaces the other in the media folder.
    const QString name = project->Media().GetCorrectedFilename(sound.section(u'.', 0, 0), sound.section(u'.', 1, 1), bytes);
    const QString folder = website.GetMediaFolder();
    file = folder + u'/' + name;
    // An earlier build's file under the name may hold other bytes; it is compared once a run.
    if (!website.WrittenFiles.contains(file)) {
      for (const QString& told : claSiteFileSync::CopyWhenChanged(source, file)) website.ReportWarning(told);
      website.WrittenFiles.insert(file);
    }
  }
  if (file.isEmpty()) return {};
  return website.GetPathToFile(PageFile(html), file, UsesAbsolutePaths(html), true);
}

void claAnimation::AddFunction(claHtmlFile& html, claCreateWebsite& website, const QString& value,
                               const QString& event, bool once, const QString& name) const {
  const QStringList lines = value.split(u'\r');
  if (lines.size() < 2) return;
  std::unordered_set<qint64> handled;
  const Objects objects = ObjectsOf(html.Page, nullptr);

  // The name becomes an element id and part of a function name in the script.
  QString id = claPageItem::CleanIdentifier(name);
  if (id.isEmpty()) id = QStringLiteral("animation");
  const QString function = GetFunctionName(id);

  // Everything is built here first and joins the page collection only when complete: a sound or
  // a link that fails leaves neither a trigger without its function nor stray hide lines.
  QString hidden;
  QString head;
  head += QStringLiteral("function ") + function + QStringLiteral("() {\n");
  head += QStringLiteral(
      "\tvar functionName=arguments.callee.toString().substr(9, arguments.callee.toString().indexOf('()')-9);\n");
  head += QStringLiteral("\tif(animationRunning[functionName]!=true){\n");
  head += QStringLiteral("\t\tanimationRunning[functionName]=true;\n");

  // Each step that starts after the one before runs in that step's finishing callback, one level
  // deeper; a step that starts with the one before is a sibling call. The closing collects one
  // "});" per level, deepest first.
  QString indent = QStringLiteral("\t\t");
  QString chain;
  QString closing;
  int written = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList fields = lines[i].split(u'\n');
    qint64 object = claLink::IntegerValue(FieldAt(fields, 0));
    const QString htmlId = FindObject(objects, object, FieldAt(fields, 1));
    if (htmlId.isEmpty() && object != 0) continue;
    const qint64 kind = claLink::IntegerValue(FieldAt(fields, 2));
    const qint64 start = claLink::IntegerValue(FieldAt(fields, 3));
    const double delay = claLink::NumericValue(FieldAt(fields, 4));
    const QString options = FieldAt(fields, 5);

    const QString selector = Web::GetJavaScriptString(htmlId);
    if (!htmlId.isEmpty() && handled.insert(object).second && !IsVisbleAtStart(objects, object, value))
      hidden += QStringLiteral("\thideObject($('#") + SelectorId(htmlId) + QStringLiteral("'));\n");

    if (written > 0) {
      if (start == 1) {
        chain += QStringLiteral(");\n");
      } else {
        // Any other start than "with the previous step" (the editor writes only 0 and 1) waits for
        // the previous step, so that every call is closed.
        chain += QStringLiteral(", function(){\n");
        closing.prepend(indent + QStringLiteral("});\n"));
        indent += u'\t';
      }
    }
    chain += indent + QStringLiteral("animation('") + selector + QStringLiteral("', ") + QString::number(kind) +
             QStringLiteral(", ") + ScriptNumber(delay) + QStringLiteral(", {");
    if (kind == 16) {
      const claLink link(Base());
      chain += QStringLiteral("address: \"") + website.GetPhpArgumentString(link.AddressText(options, html, website)) +
               QStringLiteral("\", newWindow: ") +
               (claLink::OpensNewWindow(options) ? QStringLiteral("true") : QStringLiteral("false"));
    } else if (!options.isEmpty()) {
      const QStringList pairs = options.split(u'\t');
      for (qsizetype j = 0; j < pairs.size(); j += 2) {
        const QString key = pairs[j];
        QString option = FieldAt(pairs, j + 1);
        if (key.compare(u"sound", Qt::CaseInsensitive) == 0 && !option.isEmpty())
          option = ExportSound(html, website, option);
        // Keys and values come from the project file: a key that is no identifier is quoted, and
        // every value is a string that cannot leave its quotes or the script element.
        chain += IsScriptIdentifier(key) ? key : QString(u'\'' + Web::GetJavaScriptString(key) + u'\'');
        chain += QStringLiteral(": '") + Web::GetJavaScriptString(option) + u'\'';
        if (j + 2 < pairs.size()) chain += QStringLiteral(", ");
      }
    }
    chain += u'}';
    ++written;
  }
  // No step is on the page: no function, and so no trigger that would call a missing one.
  if (written == 0) return;

  const bool repeat = claLink::NumericValue(lines[0].section(u'\n', 0, 0)) == 1.0;
  chain += QStringLiteral(", function(){\n") + indent + QStringLiteral("\tanimationRunning[functionName]=false;\n");
  if (repeat) chain += indent + u'\t' + function + QStringLiteral("();\n");
  closing.prepend(indent + QStringLiteral("});\n"));
  closing += QStringLiteral("\t}\n}\n");

  claAnimationScript& page = html.Animations;
  page.HiddenList += hidden;
  page.FunctionList += head + chain + closing + QStringLiteral("\n\n");
  page.EventEvent << event;
  page.EventStartOnce.push_back(once);
  page.EventFunction << function;
  page.EventId << id;
}

void claAnimation::Export(claHtmlFile& file, claCreateWebsite& website) const {
  const claAnimationScript& page = file.Animations;
  if (page.IsEmpty()) return;
  // Copied into the site by the first page that needs it; a copy already there stays.
  const QString script = website.RequireSupportResource(QStringLiteral("animation.js"));
  file.WriteHeaderLineOnce(
      QStringLiteral("<script type=\"text/javascript\" src=\"") +
      Web::GetHtmlAddressString(website.GetPathToFile(PageFile(file), script, UsesAbsolutePaths(file), true)) +
      QStringLiteral("\"></script>"));
  file.WriteJavascriptDocumentReadyLine(page.HiddenList);

  const qsizetype count = page.EventFunction.size();
  for (qsizetype k = 0; k < count; ++k) {
    const QString event = FieldAt(page.EventEvent, k);
    const QString id = Web::GetJavaScriptString(FieldAt(page.EventId, k));
    const QString& function = page.EventFunction[k];
    const bool once = k < qsizetype(page.EventStartOnce.size()) && page.EventStartOnce[size_t(k)];
    if (event.isEmpty()) continue;  // started by a mouse hook or other script only
    if (event.compare(u"load", Qt::CaseInsensitive) == 0) {
      file.WriteJavascriptWindowLoadedLine(function + QStringLiteral("();"));
    } else if (event.compare(u"inview", Qt::CaseInsensitive) == 0 ||
               event.compare(u"outview", Qt::CaseInsensitive) == 0) {
      const bool into = event.compare(u"inview", Qt::CaseInsensitive) == 0;
      QString block = (into ? QStringLiteral("addCameIntoViewEvent($('#") : QStringLiteral("addCameOutOfViewEvent($('#")) +
                      id + QStringLiteral("'), function(evt){\n");
      if (once)
        block += into ? QStringLiteral("\t\tremoveCameIntoViewEvent($(this));\n")
                      : QStringLiteral("\t\tremoveCameOutOfViewEvent($(this));\n");
      block += QStringLiteral("\t\t") + function + QStringLiteral("();\n");
      block += QStringLiteral("\t\tevt.stopPropagation();\n");
      block += QStringLiteral("\t});");
      file.WriteJavascriptDocumentReadyLine(block);
    } else if (event.compare(u"scrollUp", Qt::CaseInsensitive) == 0 ||
               event.compare(u"scrollDown", Qt::CaseInsensitive) == 0) {
      QString block = QStringLiteral("$(window).on('") + event + QStringLiteral("', function(){\n");
      block += QStringLiteral("\t\tif(!$('#") + id + QStringLiteral("').data('dontStartAnimation')){\n");
      if (once) block += QStringLiteral("\t\t\t$('#") + id + QStringLiteral("').data('dontStartAnimation', true);\n");
      block += QStringLiteral("\t\t\t") + function + QStringLiteral("();\n");
      block += QStringLiteral("\t\t}\n");
      block += QStringLiteral("\t});");
      file.WriteJavascriptDocumentReadyLine(block);
    } else if (IsScriptIdentifier(event)) {
      // Any other name binds the function to that jQuery event of the trigger's element; a name
      // that is no identifier would be script of its own and binds nothing.
      file.WriteJavascriptDocumentReadyLine(QStringLiteral("$('#") + id + QStringLiteral("').") + event + u'(' +
                                            function + QStringLiteral(");"));
    }
  }

  auto isWhite = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  const QString& functions = page.FunctionList;
  qsizetype begin = 0, end = functions.size();
  while (begin < end && isWhite(functions[begin])) ++begin;
  while (end > begin && isWhite(functions[end - 1])) --end;
  file.WriteJavascriptLine(functions.mid(begin, end - begin));
  file.Animations.Clear();
}
