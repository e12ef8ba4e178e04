// The text item's model: keys and storage, the record stream, copies, media, search text, the
// palette entry, the property sections and the undo journal's way back to the item.
#include "TextItemFixture.h"

#include "Multilingual.h"
#include "claBinaryStream.h"
#include "claException.h"
#include "claItemFactory.h"
#include "claMedia.h"
#include "claPropertySections.h"
#include "claToolItemText.h"
#include "claUsedMedia.h"
#include "core/claFontTestSupport.h"
#include "claPropertyRows.h"

#include <QMimeData>

TEST_F(TextItemTest, ANewItemHoldsTheDefaultTextWithCarriageReturnsBetweenTheFonts) {
  const QString text = item->Dyn().GetString(u"Text");
  EXPECT_EQ(text, claItemText::DefaultText());
  EXPECT_TRUE(text.contains(QStringLiteral("|f~Lucida Grande\rLucida Sans\rArial\rsans-serif|")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("|t~0~20~0|\\")));
  EXPECT_FALSE(item->Dyn().GetBool(u"RenderAsPicture"));
  EXPECT_EQ(item->Type(), "Text");
  EXPECT_TRUE(claItemText::DefaultPlainText().startsWith(QStringLiteral("Lorem ipsum")));
  EXPECT_TRUE(claItemText::DefaultPlainText().endsWith(QStringLiteral("porttitor.")));
}

// A "Text" record loads as the text item and is written back with every key it had, the keys
// this program does not know included; a text never built is not passed through the parser.
TEST_F(TextItemTest, ATextRecordLoadsAsTheTextItemAndKeepsEveryKey) {
  claDynamicVariables record;
  record.Assign(u"Id", qint64(77));
  record.Assign(u"Text", Run(QStringLiteral("Stored  as\tis")).toUtf8());
  record.Assign(u"RenderAsPicture", true);
  record.Assign(u"SomeLaterSetting", QByteArray("kept"));
  QByteArray bytes;
  {
    claBinaryStream s(&bytes);
    s.WriteInt32(1);
    s.WritePString(QByteArray("Text"));
    record.Save(s, false);
    s.Close();
  }
  claSpace& space = *area->Space[0];
  claBinaryStream in(bytes);
  auto items = space.LoadItems(in, false);
  ASSERT_EQ(items.size(), 2u);
  auto* text = dynamic_cast<claItemText*>(items[1].get());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Dyn().GetString(u"Text"), Run(QStringLiteral("Stored  as\tis")));
  EXPECT_TRUE(text->Dyn().GetBool(u"RenderAsPicture"));
  EXPECT_EQ(text->Dyn().GetString(u"SomeLaterSetting"), "kept");

  const QByteArray once = [&] {
    QByteArray out;
    claBinaryStream s(&out);
    space.SaveItems(s, items, false);
    s.Close();
    return out;
  }();
  claBinaryStream again(once);
  auto reread = space.LoadItems(again, false);
  for (const QString& key : record.Keys()) {
    if (key.compare(u"Id", Qt::CaseInsensitive) == 0) continue;
    EXPECT_EQ(reread[1]->Dyn().Value(key).ToBytes(), record.Value(key).ToBytes()) << key.toStdString();
  }
}

TEST_F(TextItemTest, SavingWritesTheEditedTextOnlyWithTheCanvasEditor) {
  auto* other = AddItem(11, Run(QStringLiteral("before")));
  other->Initialize();
  other->Text().SetSelection(0, other->Text().GetCharCount());
  other->Text().InsertText(QStringLiteral("after"));
  WebEditorHost web;
  claHost::Install(&web);
  other->CallSave(false);
  claHost::Install(nullptr);
  EXPECT_EQ(other->Dyn().GetString(u"Text"), Run(QStringLiteral("before")));
  other->CallSave(false);
  EXPECT_TRUE(other->Dyn().GetString(u"Text").startsWith(QStringLiteral("after|")));
}

TEST_F(TextItemTest, ClearBufferWritesBackOnceAndTheNextUseRebuildsWithTheSelection) {
  item->Initialize();
  item->Text().SetSelection(0, item->Text().GetCharCount());
  item->Text().InsertText(QStringLiteral("new words"));
  item->Text().SetSelection(4, 9);
  item->CallClearBuffer();
  EXPECT_FALSE(item->Text().Initialized);
  EXPECT_TRUE(item->Dyn().GetString(u"Text").startsWith(QStringLiteral("new words|")));
  item->Dyn().Assign(u"Text", Run(QStringLiteral("replaced text")).toUtf8());
  item->CallClearBuffer();  // not built: writes nothing
  EXPECT_EQ(item->Dyn().GetString(u"Text"), Run(QStringLiteral("replaced text")));
  item->Initialize();
  EXPECT_EQ(item->Text().GetText(0, 0), QStringLiteral("replaced text"));
  EXPECT_EQ(item->Text().SelFrom, 4);
  EXPECT_EQ(item->Text().SelTo, 9);
}

// A build prepares every text of a site for its export and writes what the runs made of the key
// only when it is asked for (a write-back, a copy): each way a text is built, a key the runs
// would write otherwise stays byte for byte while nobody changed the text, and an edit is
// written back.
TEST_F(TextItemTest, ATextBuiltForAnExportKeepsItsKeyUntilItIsEdited) {
  // Two runs of one style: the runs join them when they write the text.
  const QString key = Run(QStringLiteral("Two ")) + Run(QStringLiteral("halves"));
  {
    auto* probe = AddItem(20, key);
    probe->Initialize();
    ASSERT_NE(probe->Text().GetStyledText(0, 0), key) << "the runs write this key as it is";
  }
  struct Case {
    const char* name;
    bool forExport;  // PrepareExport, as a build; Initialize otherwise
    bool edit;
    bool copy;
  };
  qint64 id = 30;
  for (const Case c : {Case{"built", false, false, false}, Case{"for an export", true, false, false},
                       Case{"for an export, edited", true, true, false}, Case{"for an export, copied", true, false, true},
                       Case{"for an export, edited, copied", true, true, true}}) {
    SCOPED_TRACE(c.name);
    auto* text = AddItem(id++, key);
    if (c.forExport) text->PrepareExport();
    else text->Initialize();
    ASSERT_TRUE(text->Text().Initialized);
    if (c.edit) {
      text->Text().SetSelection(0, text->Text().GetCharCount());
      text->Text().InsertText(QStringLiteral("typed"));
    }
    if (c.copy) {
      auto copy = text->CallDuplicate(&project, &project.Media(), &project.Media(), 0);
      if (c.edit) EXPECT_TRUE(copy->Dyn().GetString(u"Text").startsWith(QStringLiteral("typed|")));
      else EXPECT_EQ(copy->Dyn().GetString(u"Text"), key);
    }
    text->CallClearBuffer();
    if (c.edit) EXPECT_TRUE(text->Dyn().GetString(u"Text").startsWith(QStringLiteral("typed|")));
    else EXPECT_EQ(text->Dyn().GetString(u"Text"), key);
  }
}

TEST_F(TextItemTest, SearchTextIsThePlainTextWithoutDrawing) {
  auto* other = AddItem(11, Run(QStringLiteral("First\r")) + Run(QStringLiteral("second")));
  EXPECT_EQ(other->CallGetSearchIndexContent(), QStringLiteral("First\rsecond"));
}

// Regression: a copy made while canvas edits were not written back lost those edits.
TEST_F(TextItemTest, DuplicatingCarriesEditsNotYetWrittenBack) {
  claProject target;
  item->Initialize();
  item->Text().SetSelection(0, item->Text().GetCharCount());
  item->Text().InsertText(QStringLiteral("typed just now"));
  auto copy = item->CallDuplicate(&target, &project.Media(), &target.Media(), 0);
  auto* text = dynamic_cast<claItemText*>(copy.get());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Base(), &target);
  EXPECT_EQ(text->Text().Base(), &target);
  EXPECT_TRUE(text->Dyn().GetString(u"Text").startsWith(QStringLiteral("typed just now|")));
  text->CallClearBuffer();
  EXPECT_EQ(text->CallGetSearchIndexContent(), QStringLiteral("typed just now"));
}

// A copy within one project takes the key brought up to the live text; the source's key is left
// as it was. Unbuilt, built, and built then edited sources.
TEST_F(TextItemTest, DuplicatingWithinOneLibraryCopiesTheLiveTextAndLeavesTheSourcesKey) {
  struct Case {
    const char* name;
    bool build;
    bool edit;
  };
  const Case cases[] = {{"unbuilt", false, false}, {"built", true, false}, {"edited", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* source = AddItem(20, Run(QStringLiteral("Hello")) + Run(QStringLiteral(" world"), 15));
    const QString key = source->Dyn().GetString(u"Text");
    if (c.build) source->Initialize();
    if (c.edit) {
      source->Text().SetSelection(0, 5);
      source->Text().InsertText(QStringLiteral("Bye"));
    }
    auto copy = source->CallDuplicate(&project, &project.Media(), &project.Media(), 0);
    auto* text = dynamic_cast<claItemText*>(copy.get());
    ASSERT_TRUE(text);
    EXPECT_EQ(source->Dyn().GetString(u"Text"), key);
    const QString expected = c.edit ? QStringLiteral("Bye world") : QStringLiteral("Hello world");
    EXPECT_EQ(text->CallGetSearchIndexContent(), expected);
    // The copy is a text of its own: editing it leaves the source alone.
    text->Initialize();
    text->Text().SetSelection(0, 0);
    text->Text().InsertText(QStringLiteral(">"));
    EXPECT_EQ(source->CallGetSearchIndexContent(), expected);
  }
}

TEST_F(TextItemTest, MediaUseCountsLinkedFilesAndListPicturesInBothModes) {
  const QString link = QStringLiteral("2\t\t5");
  const QString runs = Run(QStringLiteral("page link")).replace(QStringLiteral("|\\"), QStringLiteral("|q~") +
                                                                                         claStyledText::EncodeLinkField(QStringLiteral("1\t3")) +
                                                                                         QStringLiteral("|\\")) +
                       Run(QStringLiteral("file")).replace(QStringLiteral("|\\"), QStringLiteral("|q~") +
                                                                                   claStyledText::EncodeLinkField(link) +
                                                                                   QStringLiteral("|\\")) +
                       Run(QStringLiteral("again"), 15).replace(QStringLiteral("|\\"), QStringLiteral("|q~") +
                                                                                    claStyledText::EncodeLinkField(link) +
                                                                                    QStringLiteral("|\\")) +
                       Run(QStringLiteral("bullet")).replace(QStringLiteral("t~0~20~0"), QStringLiteral("t~12~20~9"));
  auto* other = AddItem(11, runs);
  {
    WebEditorHost web;
    claHost::Install(&web);
    claUsedMedia used;
    other->CallUseMedia(&used);
    claHost::Install(nullptr);
    EXPECT_EQ(used.GetCounter(5), 2);
    EXPECT_EQ(used.GetCounter(9), 1);
    EXPECT_EQ(used.GetCounter(3), 0);
  }
  // Built, the runs are walked; not built, the key is read and the text stays as it was stored.
  claUsedMedia fromKey;
  other->CallUseMedia(&fromKey);
  EXPECT_FALSE(other->Text().Initialized);
  EXPECT_EQ(fromKey.GetCounter(5), 2);
  other->Initialize();
  claUsedMedia used;
  other->CallUseMedia(&used);
  EXPECT_EQ(used.GetCounter(5), 2);
  EXPECT_EQ(used.GetCounter(9), 1);

  auto* empty = AddItem(12);
  empty->Dyn().Assign(u"Text", QByteArray());
  claUsedMedia none;
  EXPECT_NO_THROW(empty->CallUseMedia(&none));
}

TEST_F(TextItemTest, ThePaletteEntryMakesA350By200ItemWithTheSampleText) {
  claToolItemText tool;
  EXPECT_EQ(tool.Width, 350);
  EXPECT_EQ(tool.Height, 200);
  EXPECT_FALSE(tool.Icon.isNull());
  EXPECT_EQ(tool.HelpTag, Multilingual::GetString(QStringLiteral("TextToolText")));
  const std::any object = tool.MakeObject();
  const auto* parked = std::any_cast<claParkedItem>(&object);
  ASSERT_TRUE(parked && *parked && **parked);
  claPageItem& made = ***parked;
  EXPECT_EQ(made.Type(), "Text");
  EXPECT_EQ(made.Base(), nullptr);
  EXPECT_EQ(made.Dyn().GetString(u"Text"), claItemText::DefaultText());

  // The area offers the entry first, and nothing while one of its items is edited.
  claTools tools;
  area->CallBuildTools(&tools);
  ASSERT_FALSE(tools.Tools().empty());
  EXPECT_TRUE(dynamic_cast<claToolItemText*>(tools.Tools().front().get()));
  area->Selected.push_back(item);
  item->CallEditActivate(-32000, -32000);
  claTools editing;
  area->CallBuildTools(&editing);
  EXPECT_TRUE(editing.Tools().empty());
}

TEST_F(TextItemTest, SelectedItemSectionsAndEditingSectionFollowTheParagraphType) {
  claPropertySections selected;
  item->CallBuildPropertiesSelected(&selected);
  ASSERT_EQ(selected.Count(), 3);
  EXPECT_EQ(selected.Section(2)->caption, Multilingual::GetString(QStringLiteral("TextPropertyText")));
  const claPropertyRows& text = selected.Section(2)->rows;
  ASSERT_EQ(text.Count(), 2);
  EXPECT_EQ(text[0].key, "RenderAsPicture");
  EXPECT_EQ(text[1].kind, claPropertyRow::Kind::Button);
  EXPECT_EQ(selected.Section(3)->caption, Multilingual::GetString(QStringLiteral("TextPropertyLinkStyle")));
  EXPECT_GT(selected.Section(3)->rows.Count(), 1);

  // The edit button starts editing as if no point had been clicked: the sample text is selected.
  text[1].action();
  EXPECT_TRUE(item->Edit);
  EXPECT_EQ(item->Text().SelLength(), item->Text().GetCharCount());

  struct Case {
    qint64 type;
    std::vector<claPropertyRow::Kind> kinds;
  };
  using K = claPropertyRow::Kind;
  const Case cases[] = {
      {0, {K::PopupTextSelectionFont, K::Line, K::ButtonFontText, K::ButtonLinkText}},
      {6, {K::PopupTextSelectionFont, K::Line, K::ButtonFontText, K::ButtonLinkText}},
      {9, {K::PopupTextSelectionFont, K::TextTextSelectionFont, K::Line, K::ButtonFontText, K::ButtonLinkText}},
      {12, {K::PopupTextSelectionFont, K::TextTextSelectionFont, K::FileTextSelectionFont, K::Line, K::ButtonFontText,
            K::ButtonLinkText}},
  };
  for (const Case& c : cases) {
    item->Text().SelectionDyn().Assign(u"TextType", c.type);
    claPropertySections editing;
    item->CallBuildProperties(&editing);
    ASSERT_EQ(editing.Count(), 1);
    const claPropertyRows& rows = editing.Section(1)->rows;
    ASSERT_EQ(rows.Count(), static_cast<qsizetype>(c.kinds.size())) << c.type;
    for (size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(rows[i].kind, c.kinds[i]) << c.type << " row " << i;
    EXPECT_EQ(rows[0].store, &item->Text().SelectionDyn());
    EXPECT_EQ(rows[0].entries.size(), 15u);  // thirteen types and two separators
    // The canvas rows restyle this item's selection, the paragraph rows with the paragraph group.
    for (size_t i = 0; i < c.kinds.size(); ++i)
      if (c.kinds[i] != K::Line) EXPECT_EQ(rows[i].itemText, item) << c.type << " row " << i;
    EXPECT_EQ(rows[0].selectionGroup, QStringLiteral("TextType"));
  }
}

// A paragraph type chosen in the panel is one undo step of the text, and closes a typing group.
TEST_F(TextItemTest, AParagraphTypeChoiceIsOneUndoStepOfTheText) {
  auto* other = AddItem(11, Run(QStringLiteral("Heading")));
  area->Selected.push_back(other);
  other->CallEditActivate(0, 0);
  other->TypingUndoCount = 4;
  other->Text().SetSelection(0, 3);
  claPropertySections editing;
  other->CallBuildProperties(&editing);
  const claPropertyRow& type = editing.Section(1)->rows[0];
  ASSERT_EQ(type.kind, claPropertyRow::Kind::PopupTextSelectionFont);
  ASSERT_EQ(type.itemText, other);
  other->Text().SelectionDyn().Assign(u"TextType", qint64(2));
  // What the popup row runs after the choice was written.
  other->ApplySelectionStyle({type.selectionGroup}, true);
  EXPECT_EQ(other->TypingUndoCount, 0);
  // The paragraph of "Heading" is a heading 2 now, and back to normal after an undo.
  const QString heading = Run(QStringLiteral("Heading")).section(QLatin1Char('\\'), 0, 0);
  EXPECT_TRUE(other->Text().GetStyledText(0, 0).startsWith(QString(heading).replace(QStringLiteral("t~0~"), QStringLiteral("t~2~"))))
      << other->Text().GetStyledText(0, 0).toStdString();
  EXPECT_EQ(project.UndoManager()->StepNames().back(), Multilingual::GetString(QStringLiteral("UndoModification")));
  project.UndoManager()->Undo();
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty()) << TestUserInterface().Messages().join(u'\n').toStdString();
  EXPECT_TRUE(other->Text().GetStyledText(0, 0).startsWith(heading)) << other->Text().GetStyledText(0, 0).toStdString();
}

// The journal's text records reach the item through the page model (the layer below the items).
TEST_F(TextItemTest, TheJournalFindsTheTextItemByItsId) {
  auto* other = AddItem(11, Run(QStringLiteral("one")));
  other->Initialize();
  EXPECT_NO_THROW(project.UndoManager()->ApplyText(11, Run(QStringLiteral("two")).toUtf8(), 1, 2));
  EXPECT_EQ(other->Text().GetText(0, 0), QStringLiteral("two"));
  EXPECT_EQ(other->Text().SelFrom, 1);
  EXPECT_EQ(other->Text().SelTo, 2);
  EXPECT_EQ(other->Dyn().GetString(u"Text").toStdString(), other->Text().GetStyledText(0, 0).toStdString());
  EXPECT_THROW(project.UndoManager()->ApplyText(999, Run(QStringLiteral("x")).toUtf8(), 0, 0), claNilObjectException);
}

TEST_F(TextItemTest, DraggingTheItemCarriesItsWholePlainText) {
  auto* other = AddItem(11, Run(QStringLiteral("all of it")));
  other->Initialize();
  other->Text().SetSelection(0, 3);
  QMimeData drag;
  other->CallFillDragItem(&drag);
  EXPECT_EQ(drag.text(), QStringLiteral("all of it"));
}

// The style button applies exactly the groups touched in the dialog: alignment and line spacing
// reach the paragraphs and the runs keep their sizes; a later colour-only run keeps them too.
TEST_F(TextItemTest, StyleButtonAppliesOnlyTheTouchedGroupsToAMixedSelection) {
  auto ui = std::make_shared<claScriptedFontUi>();
  std::shared_ptr<claFontUi> previous = claFontUi::Install(ui);
  auto* other = AddItem(11, Run(QStringLiteral("small "), 12) + Run(QStringLiteral("large"), 18));
  area->Selected.push_back(other);
  other->CallEditActivate(0, 0);
  claStyledText& text = other->Text();
  text.SetSelection(0, text.GetCharCount());
  auto sizes = [&] {
    QList<qint64> out;
    for (qint64 i = 1; i <= text.RunCount(); ++i)
      out << text.Run(i).Dyn().GetInt(u"Size");
    return out;
  };
  const QList<qint64> before = sizes();
  ASSERT_TRUE(before.contains(12) && before.contains(18));

  claPropertySections editing;
  other->CallBuildProperties(&editing);
  const claPropertyRows& rows = editing.Section(1)->rows;
  const claPropertyRow* style = nullptr;
  for (qsizetype i = 0; i < rows.Count(); ++i)
    if (rows[i].kind == claPropertyRow::Kind::ButtonFontText) style = &rows[i];
  ASSERT_NE(style, nullptr);
  ASSERT_EQ(style->itemText, other);
  auto* font = dynamic_cast<claFont*>(style->part);
  ASSERT_NE(font, nullptr);

  using G = claFontDialog::Group;
  const struct {
    const char* name;
    std::function<void(claFontDialog&)> user;
    QStringList groups;
  } runs[] = {
      {"alignment and line spacing",
       [](claFontDialog& d) {
         d.SetGroupChecked(G::Alignment, true);
         d.UserPressAlignment(2);
         d.SetGroupChecked(G::LineSpace, true);
         d.UserSetLineSpace(QStringLiteral("6"));
       },
       {"Alignment", "LineSpace"}},
      {"colour only",
       [](claFontDialog& d) {
         d.SetGroupChecked(G::Color, true);
         d.UserSetColorCode(QStringLiteral("#ff0000"));
       },
       {"Color"}},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    QHash<QString, bool> changes;
    ui->FontScript = [&](claFontDialog& d) {
      r.user(d);
      return true;
    };
    ASSERT_TRUE(font->PropertyButtonAction(&changes));
    QStringList groups;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
      if (it.value()) groups << it.key();
    groups.sort();
    EXPECT_EQ(groups, r.groups);
    // What the style row runs after a confirmed dialog.
    other->ApplySelectionStyle(groups, false);
    EXPECT_EQ(sizes(), before);
  }
  for (qint64 i = 1; i <= text.RunCount(); ++i) {
    EXPECT_EQ(text.Run(i).Dyn().GetInt(u"Alignment"), 2) << i;
    EXPECT_EQ(text.Run(i).Dyn().GetInt(u"LineSpace"), 6) << i;
  }
  // Undo takes the text back to its runs as they were.
  const QString styled = Run(QStringLiteral("small "), 12) + Run(QStringLiteral("large"), 18);
  for (int i = 0; i < 8 && !other->Text().GetStyledText(0, 0).startsWith(styled) &&
                  !project.UndoManager()->StepNames().isEmpty();
       ++i)
    project.UndoManager()->Undo();
  EXPECT_TRUE(other->Text().GetStyledText(0, 0).startsWith(styled)) << other->Text().GetStyledText(0, 0).toStdString();
  claFontUi::Install(previous);
}
