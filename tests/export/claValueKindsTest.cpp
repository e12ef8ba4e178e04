// A project or design file is outside input: the record reader keeps the kind of value the file
// gives, so a number or colour key may arrive holding text. Whatever it holds, a build writes such
// a key as its declared kind; text smuggled into one must not reach a style sheet or the markup.
#include "claHostileValues.h"
#include "claShopFixture.h"

#include <gtest/gtest.h>

TEST(ValueKinds, TextInNumberAndColourKeysNeverReachesAStyleSheetOrTheMarkup) {
  claShopFixture f;
  claPage* page = f.AddPage(QStringLiteral("index"));
  f.Shop().Dyn()->Assign(f.Shop().KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
  f.project->Dyn().Assign(u"AdminPassword", QStringLiteral("Owner-Secret-9"));
  f.project->Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com"));
  // Whatever else the build asks for, it gets an address that every field takes.
  for (int i = 0; i < 40; ++i) f.host.values << QStringLiteral("owner@example.com");
  const QStringList types = claItemFactory::Types();
  ASSERT_GE(types.size(), 20) << "every item kind of the factory";
  qint64 top = 10;
  for (const QString& type : types) {
    f.Add<claPageItem>(type.toLatin1().constData(), page, 10, top, 200, 100);
    top += 110;
  }
  claItemForm* form = f.Add<claItemForm>("Form", page, 10, top, 400, 300);
  ASSERT_NE(form, nullptr);
  for (const char* kind : {"Text", "Textarea", "Checkbox", "Select", "Note", "File"})
    form->Append(claFormElement::Create(QString::fromLatin1(kind), nullptr, f.project.get()));

  ASSERT_GT(claHostileValues::Poison(*f.project), 500);

  // Text in a number reads as the number it starts with, or 0: the build goes through.
  ASSERT_NE(f.Build(), nullptr) << f.host.reports.join(u'\n').toStdString() << f.host.programErrors.join(u'\n').toStdString();
  ASSERT_TRUE(QFile::exists(f.Out() + QStringLiteral("/index.html")));
  EXPECT_EQ(claHostileValues::FilesWithMarks(f.Out()).join(u'\n').toStdString(), "");
}
