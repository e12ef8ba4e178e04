// Every kind of owner starts with the same keys, in the same order, with the same defaults and
// design marks as the records of earlier versions carry them: a new project written today must
// read back byte for byte in the program that wrote the reference, and a record lacking a key
// must get the default it always got.
#include "Multilingual.h"
#include "claCodeSnippets.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFormElement.h"
#include "claItemButton.h"
#include "claItemForm.h"
#include "claItemGroup.h"
#include "claItemLinkShape.h"
#include "claItemNotSupported.h"
#include "claItemPicture.h"
#include "claItemShape.h"
#include "claItemText.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claStyle.h"
#include "claStyledText.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
// One line per entry: key, kind and value, with what differs from run to run (a date, a drawn
// colour, a new website's id) masked.
QString Describe(const char* kind, const claDynamicVariables& d, const QStringList& masked) {
  QString out = QStringLiteral("[%1]\n").arg(QLatin1String(kind));
  // Walks by index rather than by sorted key, so a key registered in another place changes the
  // text even if its value is the same.
  for (qsizetype i = 0; i < d.Count(); ++i) {
    const QString& key = d.Key(i);
    const claValue& v = d.ValueAt(i);
    QString shown;
    switch (v.GetKind()) {
      case claValue::Kind::Integer: shown = QStringLiteral("int ") + QString::number(v.ToInt64()); break;
      // 17 significant digits identify a double exactly, so even the smallest change of a default
      // shows: 0.1 is printed as 0.10000000000000001.
      case claValue::Kind::Double: shown = QStringLiteral("double ") + QString::number(v.ToDouble(), 'g', 17); break;
      // Only the kind is printed, so date keys need no entry in masked.
      case claValue::Kind::Date: shown = QStringLiteral("date"); break;
      // Percent-encoding turns a line break into %0A and leaves plain ASCII. Each entry thus stays
      // on one line, which the comparison by lines relies on.
      case claValue::Kind::String: shown = QStringLiteral("text ") + QString::fromLatin1(v.ToBytes().toPercentEncoding()); break;
      case claValue::Kind::Boolean: shown = v.ToBoolean() ? QStringLiteral("bool true") : QStringLiteral("bool false"); break;
      case claValue::Kind::Color: {
        const claColor c = v.ToColor();
        shown = QStringLiteral("colour %1,%2,%3,%4").arg(c.Red()).arg(c.Green()).arg(c.Blue()).arg(c.Alpha());
        break;
      }
    }
    // Masking hides the kind and the value, but the key, its position and its design mark are
    // still compared.
    if (masked.contains(key)) shown = QStringLiteral("(varies)");
    QString design;
    if (d.HasDesignValue(key)) design = d.IsDesignValueCritical(key) ? QStringLiteral(" design critical") : QStringLiteral(" design");
    out += key + QStringLiteral(" = ") + shown + design + QLatin1Char('\n');
  }
  return out;
}

// Passes no record, so the printed store holds what the item registers for itself. The item is
// dropped on return, after its text has been built.
template <class T>
QString ItemKeys(const char* kind, claProject& project, const QStringList& masked = {}) {
  auto item = claPageItem::New<T>(&project, nullptr, 0);
  return Describe(kind, item->Dyn(), masked);
}
}  // namespace

// Joins the descriptions of all owners into one text and compares it with the stored reference.
// The order of the sections is part of that reference, so moving or inserting one here shifts
// every line after it.
TEST(OwnerKeyTables, EveryOwnerStartsWithTheKeysAndDefaultsOfItsKind) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  claProject project;
  QString all;
  all += Describe("project", project.Dyn(), {QStringLiteral("WebsiteId")});
  {
    claPage page(&project, nullptr, 7, 1, QStringLiteral("page"));
    all += Describe("page", page.Dyn(), {});
  }
  {
    claPageArea area(&project, nullptr, 8, QString());
    all += Describe("area", area.Dyn(), {});
  }
  all += ItemKeys<claItemText>("text item", project);
  all += ItemKeys<claItemShape>("shape item", project, {QStringLiteral("FillColor")});
  all += ItemKeys<claItemPicture>("picture item", project);
  all += ItemKeys<claItemButton>("button item", project);
  all += ItemKeys<claItemLinkShape>("link shape item", project);
  all += ItemKeys<claItemGroup>("group item", project);
  all += ItemKeys<claItemNotSupported>("unsupported item", project);
  all += ItemKeys<claItemForm>("form item", project);
  {
    claStyle style(&project, nullptr);
    all += Describe("text run", style.Dyn(), {});
  }
  {
    // Made by hand rather than through ItemKeys, which prints only the item's own Dyn(). The item
    // must live until the selection's store has been read.
    auto item = claPageItem::New<claItemText>(&project, nullptr, 0);
    all += Describe("text selection", item->Text().SelectionDyn(), {});
  }
  for (const char* kind : {"Text", "TextArea", "Select", "CheckBox", "File", "Note"}) {
    std::unique_ptr<claFormElement> element = claFormElement::Create(QString::fromLatin1(kind), nullptr, nullptr);
    // The temporary string lives until the end of the full expression, so the pointer from c_str()
    // stays valid throughout Describe.
    all += Describe((std::string("form element ") + kind).c_str(), element->Record(), {});
  }
  {
    claCodeSnippets snippets(&project, std::make_unique<claDynamicVariables>());
    all += Describe("code snippets", snippets.Dyn(), {});
  }
  {
    // The font registers its keys in the store passed to it, so the store is described directly.
    // Declared first, it also outlives the font.
    claDynamicVariables store;
    claFont font(&store, QString(), &project, true, true);
    all += Describe("font", store, {});
  }

  const QString reference = QStringLiteral(SOLVANTO_TESTS_DIR "/model/data/owner-keys.txt");
  // Set to a path, this variable writes the current text there, and the comparison below still
  // runs. The file is closed at the end of the block, so if the path is the reference itself, the
  // new text is what gets read back.
  if (qEnvironmentVariableIsSet("SOLVANTO_WRITE_OWNER_KEYS")) {
    QFile out(qEnvironmentVariable("SOLVANTO_WRITE_OWNER_KEYS"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(all.toUtf8());
  }
  QFile in(reference);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << reference.toStdString();
  const QStringList want = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
  const QStringList got = all.split(QLatin1Char('\n'));
  // Runs to the end of the longer list and treats a missing line as empty, so a key added or lost
  // at the end is noticed too. It stops at the first difference, because one inserted key shifts
  // all the lines after it.
  for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i)
    ASSERT_EQ(i < want.size() ? want[i] : QString(), i < got.size() ? got[i] : QString()) << "line " << i + 1;
}
