// The export of a form: its page copy, its mail script's copy and the filled mail script, for forms
// of 100 and 1,000 fields of every kind, against a plain baseline doing the same work in the same
// run: the same wrapper, label and control of each field built by string concatenation (values
// HTML-escaped, each rule's class named by a hash of its declarations), twice, the template's
// markers replaced one after another with QString::replace, and the page and script written with
// QFile. The form's work per field must not grow with the form.
#include "BenchGuiMain.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claItemForm.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claTextFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>

namespace {

// Made on the first call and shared by both benchmarks, which put their output into it under
// different names. QTemporaryDir deletes the folder with its contents when the static is destroyed
// at program exit.
QTemporaryDir& Temp() {
  static QTemporaryDir dir;
  return dir;
}

// The order is a contract with PlainField, whose switch on i % 6 writes the markup for the kind at
// the same index: 1 is Textarea, 5 is File, and 0 falls to the default, Text. Reordering one
// without the other makes the baseline do different work.
const char* const kKinds[] = {"Text", "Textarea", "Select", "Checkbox", "Note", "File"};
// Percentages of the form's width, picked by (i / 6 + i) % 6, which shifts by one in each round of
// six. Field 0 (Text) gets 100 and field 6, the next Text, gets index 7 % 6 = 1, so 50; after 36
// fields each kind has met each entry.
const qint64 kWidths[] = {100, 50, 50, 33, 25, 66};

// A project with one page and a form of `count` fields. The form is owned here and not by the
// page; it is declared after the project it points to, so it is destroyed first.
struct FormProject {
  explicit FormProject(int count) {
    page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Contact"));
    claSiteFixtures::AddArea(project, *page, 980, 400);
    form = claPageItem::New<claItemForm>(&project, nullptr, 1);
    form->Dyn().Assign(u"Width", qint64(800));
    form->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
    form->ClearElements();
    for (int i = 0; i < count; ++i) {
      claFormElement* e = form->Append(claFormElement::Create(QString::fromLatin1(kKinds[i % 6]), nullptr, &project));
      e->Record().Assign(u"Name", QStringLiteral("field%1").arg(i));
      // The ampersand gives the escaping something to do; PlainField writes the same label through
      // toHtmlEscaped, as "Field 0 &amp; more".
      e->Record().Assign(u"DisplayName", QStringLiteral("Field %1 & more").arg(i));
      e->Record().Assign(u"Width", kWidths[(i / 6 + i) % 6]);
      // Only the Select fields get options: rows parted by \r, with tab-parted columns. The first
      // two columns are the value and text of the baseline's three pairs, a/A, b&c/B & C and d/D,
      // so the two lists must change together.
      if (i % 6 == 2) e->Record().Assign(u"Options", QStringLiteral("a\tA\t1\rb&c\tB & C\t\rd\tD\t"));
    }
  }
  claProject project;
  claPage* page = nullptr;
  std::unique_ptr<claItemForm> form;
};

// Builds the form on the first request for a count and hands out the same one afterwards, so
// repetitions reuse it. The map holds pointers, so a reference returned earlier stays valid when
// another count is added.
FormProject& FormOf(int count) {
  static std::map<int, std::unique_ptr<FormProject>> forms;
  auto& made = forms[count];
  if (!made) made = std::make_unique<FormProject>(count);
  return *made;
}

void FormExport(benchmark::State& state) {
  const int count = int(state.range(0));
  FormProject& f = FormOf(count);
  const QString folder = Temp().path() + QStringLiteral("/form%1").arg(count);
  for (auto _ : state) {
    claCreateWebsite website(&f.project, folder, BuildKind::Export);
    // The html object gets a pointer to this file, so the file is declared first and outlives it.
    claTextFile file(website.GetFileOfPage(f.page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, f.page, &f.project);
    // The form goes into html before ExportFile is called on it; the other way round, the page
    // would be exported without the form.
    f.form->CallExport(html, website);
    html.ExportFile(website);
    benchmark::DoNotOptimize(&html);
  }
  // Counting fields and not exports makes the rate fields per second, so the figures for 100 and
  // 1,000 can be compared directly: a lower rate at 1,000 means that the work per field grew.
  state.SetItemsProcessed(state.iterations() * count);
}

// The prefix followed by the first 16 hex digits (8 bytes) of the declarations' SHA-1. Equal
// declarations give equal names; nothing is cached, so each call pays for a hash.
QString ClassOf(const char* prefix, const QString& css) {
  return QString::fromLatin1(prefix) +
         QString::fromLatin1(QCryptographicHash::hash(css.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

// The markup of one field as the export builds it; `script` makes the refilling copy.
void PlainField(QString& out, int i, qint64 width, bool script) {
  const QString name = QStringLiteral("field%1").arg(i);
  const QString id = QStringLiteral("form1_") + name;
  const QString wrapper = QStringLiteral("display:inline-block;\nmargin-right:15px;\nmargin-bottom:15px;\nwidth: ") +
                          QString::number(width) + QStringLiteral("px;\n");
  // The 12 taken off are the control's own padding and border, 2 x 5 + 2 x 1 pixels, so that it
  // fills its wrapper exactly: a wrapper of 392 gives a control of 380.
  const QString control = QStringLiteral("width: ") + QString::number(width - 12) +
                          QStringLiteral("px;\nfont-family:sans-serif;\nfont-size:14px;\ncolor:#000000;\n"
                                         "padding:5px;\nborder: 1px solid #666666;\nmargin:0;\n");
  // Empty in the page copy. In the script copy it is a PHP call that puts the field's value back;
  // only the textarea and text cases below use it.
  const QString value = script ? QStringLiteral("<?php echo sv_value('") + name + QStringLiteral("'); ?>") : QString();
  out += QStringLiteral("<div class=\"") + ClassOf("formElementDiv", wrapper) + QStringLiteral("\"><label for=\"") + id +
         QStringLiteral("\" class=\"formLabel1\">") + QStringLiteral("Field %1 & more").arg(i).toHtmlEscaped() +
         QStringLiteral("</label><br>\n");
  switch (i % 6) {
    case 1:
      out += QStringLiteral("<textarea name=\"") + name + QStringLiteral("\" id=\"") + id + QStringLiteral("\" class=\"") +
             ClassOf("formElement", control) + QStringLiteral("\">") + value + QStringLiteral("</textarea>");
      break;
    case 2:
      // The [] after the name makes PHP collect the posted values into an array; the file field
      // below does the same.
      out += QStringLiteral("<select size=\"3\" name=\"") + name + QStringLiteral("[]\" id=\"") + id +
             QStringLiteral("\" class=\"") + ClassOf("formElement", control) + QStringLiteral("\">");
      // The value is escaped in the attribute but goes as it is into the PHP string: the second
      // option gets value="b&amp;c" and, in the script copy, sv_chosen('field2', 'b&c',
      // 'selected'). The call stands before the closing > so that its output becomes an attribute
      // of the option.
      for (const auto& [v, t] : {std::pair{"a", "A"}, std::pair{"b&c", "B & C"}, std::pair{"d", "D"}})
        out += QStringLiteral("<option value=\"") + QString::fromLatin1(v).toHtmlEscaped() + u'"' +
               (script ? QStringLiteral("<?php echo sv_chosen('") + name + QStringLiteral("', '") + QString::fromLatin1(v) +
                             QStringLiteral("', 'selected'); ?>")
                       : QString()) +
               u'>' + QString::fromLatin1(t).toHtmlEscaped() + QStringLiteral("</option>");
      out += QStringLiteral("</select>");
      break;
    case 3:
      out += QStringLiteral("<div class=\"formCheckbox\"><input type=\"checkbox\" name=\"") + name +
             QStringLiteral("\" id=\"") + id + QStringLiteral("\" value=\"1\" class=\"") + ClassOf("formElement", control) +
             QStringLiteral("\"></div>");
      break;
    case 4:
      out += QStringLiteral("<div class=\"") + ClassOf("formElementNote", control) + QStringLiteral("\"></div>");
      break;
    case 5:
      // The label carries the input's id, so a click on it opens the browser's file choice. This
      // case closes its own inner div; the field's outer one is closed after the switch.
      out += QStringLiteral("<div class=\"formElementWrapper1\"><input type=\"file\" name=\"") + name +
             QStringLiteral("[]\" id=\"") + id + QStringLiteral("\" class=\"formFile\">\n<label for=\"") + id +
             QStringLiteral("\" class=\"") + ClassOf("formElement", control) + QStringLiteral(" formFileLabel\">") +
             QStringLiteral("Choose file</label></div>\n");
      break;
    default:
      out += QStringLiteral("<input type=\"text\" name=\"") + name + QStringLiteral("\" id=\"") + id +
             QStringLiteral("\" value=\"") + value + QStringLiteral("\" class=\"") + ClassOf("formElement", control) +
             QStringLiteral("\">");
  }
  out += QStringLiteral("</div>");
}

// Does the work with plain Qt calls. The template is read once before the loop, so the timing
// covers building, filling and writing but not that read.
void FormExport_Baseline(benchmark::State& state) {
  const int count = int(state.range(0));
  QFile templ(Host().DataFolder().filePath(QStringLiteral("formsSv/form.php")));
  templ.open(QIODevice::ReadOnly);
  const QString text = QString::fromUtf8(templ.readAll());
  // The %1 stays in the string until the loop fills in the count, giving for example plain100.html
  // and plain100.php.
  const QString folder = Temp().path() + QStringLiteral("/plain%1");
  for (auto _ : state) {
    QString page, script, names;
    for (int i = 0; i < count; ++i) {
      // 815 is the form's 800 plus one 15 pixel gap, because the last field of a row has a right
      // margin too. At 50 percent, 815 * 50 / 100 = 407 in whole numbers, less 15 is 392; two such
      // fields with their margins take 814 and fit in one row.
      const qint64 width = (815 * kWidths[(i / 6 + i) % 6]) / 100 - 15;
      PlainField(page, i, width, false);
      PlainField(script, i, width, true);
      names += QStringLiteral("'field%1', ").arg(i);
    }
    QString filled = text;
    // Each pass searches the whole text again, including what earlier passes put in, so passes 14
    // to 23 also run over the inserted script copy. The closing %!> keeps marker 1 from matching
    // the start of marker 13.
    for (int n = 1; n <= 23; ++n)
      filled.replace(QStringLiteral("<!%PLACEHOLDER#") + QString::number(n) + QStringLiteral("%!>"),
                     n == 13 ? script : n == 4 ? names : QStringLiteral("value"));
    // Both files are closed by their destructors at the end of the iteration, so flushing them is
    // part of the measured time.
    QFile out(folder.arg(count) + QStringLiteral(".html"));
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(page.toUtf8());
    QFile php(folder.arg(count) + QStringLiteral(".php"));
    php.open(QIODevice::WriteOnly | QIODevice::Truncate);
    php.write(filled.toUtf8());
  }
  state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

// Each Arg reaches the benchmark as state.range(0). The baseline is registered with the same
// counts, so that every export has a counterpart of its own size.
BENCHMARK(FormExport)->Arg(100)->Arg(1000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(FormExport_Baseline)->Arg(100)->Arg(1000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  RatioReporter reporter;
  return RunGuiBenchmarks(argc, argv, reporter);
}
