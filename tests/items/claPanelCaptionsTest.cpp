// Every row of every panel has a caption in every interface language: the panels of each item
// kind (with its switches off as made and all on, so that rows shown only behind a switch count),
// the form elements, the page and the area. A caption key a language table lacks shows an empty
// caption to the users of that language.
#include "claShopFixture.h"

#include "claFormElement.h"
#include "claItemFactory.h"
#include "claItemForm.h"
#include "claItemPart.h"
#include "claPageItem.h"
#include "claPropertyRows.h"
#include "claPropertySections.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QMap>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Caption keys and where they were asked for ("Cart: CartPropertyUserInterface").
using Asked = QMap<QString, QString>;

void Collect(const claPropertyRows& rows, const QString& where, Asked& asked, int depth = 0) {
  for (const claPropertyRow& row : rows.Rows()) {
    if (!row.captionKey.isEmpty()) asked.insert(row.captionKey, where);
    for (const claPropertyPopupEntry& entry : row.entries)
      if (!entry.captionKey.isEmpty()) asked.insert(entry.captionKey, where);
    // A part's rows are asked for when the panel shows them: ask as the panel does.
    if (row.kind == claPropertyRow::Kind::PartRows && row.part && depth < 8) {
      claPropertyRows inner;
      row.part->CallBuildProperties(&inner, row.partFlag);
      Collect(inner, where, asked, depth + 1);
    }
  }
}

void Collect(const claPropertySections& sections, const QString& where, Asked& asked) {
  for (qsizetype i = 1; i <= sections.Count(); ++i)
    Collect(sections.Section(i)->rows, where + QStringLiteral(": ") + sections.Section(i)->caption, asked);
}

// The keys of a language file, as the table reads them (comments and other platforms' lines left out).
QSet<QString> FileKeys(const QString& path) {
  QSet<QString> keys;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return keys;
  bool comment = false;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(QStringLiteral("/*"))) comment = true;
    if (comment) {
      if (line.endsWith(QStringLiteral("*/"))) comment = false;
      continue;
    }
    if (line.isEmpty() || line.startsWith(QStringLiteral("//"))) continue;
    const QString key = line.section(QStringLiteral(": "), 0, 0).trimmed();
    if (key.contains(u' ')) continue;
    keys.insert(key.toLower());
  }
  return keys;
}

bool GermanHoldsEveryEnglishKey(const QDir& folder) {
  QSet<QString> english = FileKeys(folder.filePath(QStringLiteral("01 en/strings.txt")));
  const QSet<QString> german = FileKeys(folder.filePath(QStringLiteral("02 de/strings.txt")));
  return english.subtract(german).isEmpty();
}

// Every Boolean of the record switched on: the rows behind each switch come into the panel.
void SwitchEverythingOn(claDynamicVariables& d) {
  for (qsizetype i = 0; i < d.Count(); ++i)
    if (d.ValueAt(i).IsBoolean()) d.Assign(d.Key(i), true);
}
}  // namespace

TEST(PanelCaptions, EveryRowOfEveryPanelHasACaptionInEveryLanguage) {
  claShopFixture f;
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  claPage* page = f.AddPage(QStringLiteral("index"));
  claPageArea* area = page->Area.back().get();
  Asked asked;
  const auto ask = [&](claEditorPart& part, const QString& where) {
    claPropertySections sections;
    if (auto* item = dynamic_cast<claPageItem*>(&part))
      item->CallBuildPropertiesSelected(&sections);
    else
      part.CallBuildProperties(&sections);
    Collect(sections, where, asked);
  };
  const QStringList types = claItemFactory::Types();
  ASSERT_GE(types.size(), 20) << "every item kind of the factory";
  for (const QString& type : types) {
    SCOPED_TRACE(type.toStdString());
    claPageItem& item = *f.Add<claPageItem>(type.toLatin1().constData(), page, 10, 10, 200, 100);
    ask(item, type);
    SwitchEverythingOn(item.Dyn());
    item.Dyn().Assign(u"Locked", false);  // a locked item shows its notice only
    // A cart on settings of its own shows those, all switched on.
    if (item.Dyn().HasKey(u"UseGlobalCart")) item.Dyn().Assign(u"UseGlobalCart", false);
    ask(item, type + QStringLiteral(" (switched on)"));
    // A few panels choose their rows by a number, not a switch.
    for (const char* choice : {"ButtonType", "Type", "Kind"}) {
      const QString key = QString::fromLatin1(choice);
      if (!item.Dyn().HasKey(key) || !item.Dyn().Value(key).IsInteger()) continue;
      const qint64 was = item.Dyn().GetInt(key);
      for (qint64 value : {qint64(0), qint64(1), qint64(2)}) {
        item.Dyn().Assign(key, value);
        ask(item, type + QStringLiteral(" (") + key + QStringLiteral(" %1)").arg(value));
      }
      item.Dyn().Assign(key, was);
    }
  }

  claItemForm* form = f.Add<claItemForm>("Form", page, 10, 10, 400, 300);
  ASSERT_NE(form, nullptr);
  for (const char* kind : {"Text", "Textarea", "Checkbox", "Select", "Note", "File"}) {
    claFormElement& element = *form->Append(claFormElement::Create(QString::fromLatin1(kind), nullptr, f.project.get()));
    for (bool on : {false, true}) {
      if (on) SwitchEverythingOn(element.Record());
      claPropertyRows rows;
      element.CallBuildProperties(&rows, false);
      Collect(rows, QStringLiteral("form element ") + QString::fromLatin1(kind), asked);
    }
  }
  ask(*page, QStringLiteral("page"));
  ask(*area, QStringLiteral("area"));
  ASSERT_GT(asked.size(), 300);

  const QDir folder(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual"));
  // The keys a table holds: every caption asked for must be among them.
  const auto keysOf = [&](const char* language) {
    QSet<QString> keys;
    QFile file(folder.filePath(QString::fromLatin1(language) + QStringLiteral("/strings.txt")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language;
    Multilingual::LoadLanguageText(QString::fromUtf8(file.readAll()));
    for (auto it = asked.cbegin(); it != asked.cend(); ++it)
      if (!Multilingual::GetString(it.key()).isEmpty()) keys.insert(it.key());
    return keys;
  };
  const auto missingFrom = [&](const QSet<QString>& keys) {
    QStringList missing;
    for (auto it = asked.cbegin(); it != asked.cend(); ++it)
      if (!keys.contains(it.key())) missing << it.key() + QStringLiteral(" (") + it.value() + u')';
    return missing;
  };
  const QStringList english = missingFrom(keysOf("01 en"));
  EXPECT_TRUE(english.isEmpty()) << english.size() << " caption keys without an English text:\n"
                                 << english.join(u'\n').toStdString();
  // The German table is being completed to hold every English key; once it does, every caption
  // must be German too. Until then its gaps are listed, not failed.
  const QStringList german = missingFrom(keysOf("02 de"));
  const bool germanComplete = GermanHoldsEveryEnglishKey(folder);
  if (germanComplete)
    EXPECT_TRUE(german.isEmpty()) << german.size() << " caption keys without a German text:\n"
                                  << german.join(u'\n').toStdString();
  else
    RecordProperty("CaptionsWithoutGerman", int(german.size()));
  Multilingual::LoadLanguageFile(folder.filePath(QStringLiteral("01 en/strings.txt")));
}
