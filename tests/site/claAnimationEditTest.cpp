// Editing an animation value: the option strings of the kinds, reading and writing the value, the
// editor round trip with its one undo step, and the media the value keeps alive.
#include "Multilingual.h"
#include "TestAnimationTrigger.h"
#include "claAnimation.h"
#include "claAnimationKinds.h"
#include "claAnimationValue.h"
#include "claHost.h"
#include "claItemAnimation.h"
#include "claItemGroup.h"
#include "claMedia.h"
#include "claPage.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {
// Checks the text of a trigger's "Animation" property twice over: through plain text functions on
// their own, and through the service's Edit on a small project. In that text a CR separates the
// repeat flag and the steps, an LF separates the six fields of a step, and TABs separate the keys
// and values in the last field. The fixture sets up one page, one area and one trigger, and its
// Edit runs a callback in place of the window. Objects are placed before the text is built,
// because a step holds the id that placing returns. The tests then compare the stored text, the
// undo steps or the media counts.
QString Tabs(std::initializer_list<const char*> fields) { return TabJoined(fields); }

// Installs `editor` as the host's animation editor for the life of the object.
struct EditorHook {
  explicit EditorHook(std::function<void(claAnimation&, claAnimationValue&)> editor) {
    claHost::Current().AnimationEditor = std::move(editor);
  }
  // Sets null and does not restore an earlier editor, so two hooks must not overlap. The host
  // outlives the test, and a callback left there would still refer to the locals it captured.
  ~EditorHook() { claHost::Current().AnimationEditor = nullptr; }
};

class AnimationEdit : public ::testing::Test {
 protected:
  claProject project;
  claPage* page = nullptr;
  claPageArea* area = nullptr;
  // Bound to the project above it; members are initialised in the order of their declaration, so
  // project has to stay first.
  claAnimation& service = project.Animation();
  claItemAnimation* trigger = nullptr;

  void SetUp() override {
    // The English texts come first; a later test compares the name of an undo step with the
    // English word "Modification".
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    area = AddAnimationPage(project, &page);
    trigger = PlaceItem<claItemAnimation>(project, *area, QStringLiteral("intro"));
  }
  qint64 Object(const QString& htmlId) { return PlaceObject(project, *area, htmlId); }
  // The delay is passed as text, not as a number, so that a test can store forms the writer would
  // not produce, such as "1.50" or "x". Step(12, "pic1", 2, 0, "1.50", "") gives 12, pic1, 2, 0,
  // 1.50 and an empty last field, with five LFs between them.
  static QString Step(qint64 id, const QString& htmlId, int kind, int start, const char* delay, const QString& options) {
    return QStringList{QString::number(id), htmlId, QString::number(kind), QString::number(start),
                       QString::fromLatin1(delay), options}
        .join(u'\n');
  }
  // Runs the editor on the trigger's value with `editor` standing in for the window.
  void Edit(std::function<void(claAnimation&, claAnimationValue&)> editor) {
    EditorHook hook(std::move(editor));
    // Edit is not told what to edit: the service takes the variables and the property name from
    // these two members, so both are set before the call.
    service.PropertyDyn = &trigger->Dyn();
    service.AnimationProperty = QStringLiteral("Animation");
    service.Edit(page, nullptr);
  }
  QString Stored() const { return trigger->Dyn().GetString(u"Animation"); }
};
}  // namespace

TEST(AnimationKinds, DefaultOptionsMergeTable) {
  struct Case {
    const char* name;
    qint64 kind;
    QString options;
    QString expected;
  };
  // Each result starts with sound and lists the keys of the kind in a fixed order, whatever the
  // order of the input. Fields are read in pairs: in "rotation, left" the word left stands in the
  // place of a value, so the move kind still gets its own left as 0. A missing or empty value
  // takes the default, except that sound may stay empty. A kind without options gives an empty
  // string.
  const Case cases[] = {
      {"empty for show", 0, QString(), Tabs({"sound", ""})},
      {"empty for fade", 2, QString(), Tabs({"sound", "", "duration", "2"})},
      {"empty for drive", 4, QString(),
       Tabs({"sound", "", "duration", "2", "easing", "ease", "direction", "left", "rotation", "none", "fade", "no"})},
      {"empty for scale", 6, QString(), Tabs({"sound", "", "duration", "2", "easing", "ease", "rotation", "none", "fade", "no"})},
      {"empty for puff", 9, QString(), Tabs({"sound", "", "duration", "2", "easing", "ease", "rotation", "none"})},
      {"empty for wipe", 11, QString(), Tabs({"sound", "", "duration", "2", "origin", "left"})},
      {"empty for shake", 14, QString(), Tabs({"sound", "", "duration", "2", "times", "4"})},
      {"empty for move", 15, QString(),
       Tabs({"sound", "", "duration", "2", "left", "0", "top", "0", "degree", "0", "easing", "ease"})},
      {"empty for transform", 17, QString(),
       Tabs({"sound", "", "duration", "2", "opacity", "100", "scale", "100", "blur", "0", "grayscale", "0"})},
      {"fade to drive keeps sound and duration", 4, Tabs({"sound", "pop.mp3", "duration", "3"}),
       Tabs({"sound", "pop.mp3", "duration", "3", "easing", "ease", "direction", "left", "rotation", "none", "fade", "no"})},
      {"drive to scale drops direction", 6,
       Tabs({"sound", "", "duration", "2", "easing", "linear", "direction", "up", "rotation", "right", "fade", "yes"}),
       Tabs({"sound", "", "duration", "2", "easing", "linear", "rotation", "right", "fade", "yes"})},
      {"a value spelling a key is no key", 15,
       Tabs({"sound", "", "duration", "1", "easing", "ease", "direction", "left", "rotation", "left", "fade", "no"}),
       Tabs({"sound", "", "duration", "1", "left", "0", "top", "0", "degree", "0", "easing", "ease"})},
      {"origin top is no key top", 15, Tabs({"sound", "", "duration", "2", "origin", "top"}),
       Tabs({"sound", "", "duration", "2", "left", "0", "top", "0", "degree", "0", "easing", "ease"})},
      {"empty value gets its default but sound stays empty", 2, Tabs({"sound", "", "duration", ""}),
       Tabs({"sound", "", "duration", "2"})},
      {"last pair of a key wins", 2, Tabs({"duration", "1", "duration", "5"}), Tabs({"sound", "", "duration", "5"})},
      {"odd field count", 12, Tabs({"sound", "a.mp3", "times"}), Tabs({"sound", "a.mp3", "duration", "2", "times", "4"})},
      {"foreign pairs vanish", 0, Tabs({"colour", "red", "sound", "7"}), Tabs({"sound", "7"})},
      {"duration zero stays", 3, Tabs({"duration", "0"}), Tabs({"sound", "", "duration", "0"})},
      {"unknown easing passes", 8, Tabs({"easing", "wobble"}), Tabs({"sound", "", "duration", "2", "easing", "wobble", "rotation", "none"})},
      {"link kind has none", 16, Tabs({"sound", "1"}), QString()},
      {"kind above the table", 18, Tabs({"sound", "1"}), QString()},
      {"negative kind", -1, Tabs({"sound", "1"}), QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(claAnimationKinds::GetDefaultOptions(c.kind, c.options).toStdString(), c.expected.toStdString()) << c.name;
    // Its own result comes back unchanged.
    EXPECT_EQ(claAnimationKinds::GetDefaultOptions(c.kind, c.expected), c.expected) << c.name;
  }
  // The comparison includes the order. The first word, left, is also the default the table above
  // expects for direction.
  EXPECT_EQ(claAnimationKinds::OptionWords(QStringLiteral("direction")),
            (QStringList{QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("up"), QStringLiteral("down")}));
  EXPECT_EQ(claAnimationKinds::OptionWords(QStringLiteral("origin")).last(), QStringLiteral("centerMiddle"));
  // Keys match without regard to letter case, so the stored SOUND answers a request for sound.
  EXPECT_EQ(claAnimationKinds::OptionValue(Tabs({"duration", "1", "SOUND", "9"}), QStringLiteral("sound")), QStringLiteral("9"));
}

TEST(AnimationValueText, ReadsLenientlyAndWritesTheStoredForm) {
  // Fields missing, numbers that are none, a link value with its own TABs, a repeat flag of 2.
  const QString text = QStringLiteral("2\r12\nteaser\r0\n\n16\n0\n1.5\n0\t-1\t\t5\t\r7\nx\nfour\n1\nabc\nsound\t");
  const claAnimationValue value = claAnimationValue::Parse(text);
  // A flag of 2 does not count as repeat; further down a flag of 1 does.
  EXPECT_FALSE(value.repeat);
  ASSERT_EQ(value.steps.size(), 3u);
  EXPECT_EQ(value.steps[0].objectId, 12);
  // The first step is only "12, teaser"; the fields it lacks read as 0 or as empty text.
  EXPECT_EQ(value.steps[0].kind, 0);
  EXPECT_EQ(value.steps[0].start, 0);
  EXPECT_EQ(value.steps[0].options, QString());
  EXPECT_EQ(value.steps[1].kind, 16);
  EXPECT_DOUBLE_EQ(value.steps[1].delay, 1.5);
  // Only CR and LF divide the value, so the TABs of the options survive, including the last one
  // with nothing behind it.
  EXPECT_EQ(value.steps[1].options, QStringLiteral("0\t-1\t\t5\t"));
  // The kind "four" and the delay "abc" are no numbers and read as 0; the step itself is kept.
  EXPECT_EQ(value.steps[2].kind, 0);
  EXPECT_EQ(value.steps[2].delay, 0.0);
  // Writing fills up what reading tolerated: each step gets all six fields, so "12, teaser"
  // becomes "12, teaser, 0, 0, 0" and an empty field, and the flag 2 becomes 0.
  EXPECT_EQ(value.Text().toStdString(),
            "0\r12\nteaser\n0\n0\n0\n\r0\n\n16\n0\n1.5\n0\t-1\t\t5\t\r7\nx\n0\n1\n0\nsound\t");
  EXPECT_TRUE(claAnimationValue::Parse(QStringLiteral("1")).repeat);
  // Empty text gives no steps at all, not one step with empty fields.
  EXPECT_TRUE(claAnimationValue::Parse(QString()).steps.empty());
  // Numbers are written as plain decimals without an exponent or trailing zeros. Qt's default
  // format with six digits would turn 12345678.125 into 1.23457e+07. A value too small to show,
  // like 1e-9, and a NaN become 0.
  for (const auto& [number, written] : std::initializer_list<std::pair<double, const char*>>{
           {0.5, "0.5"}, {2, "2"}, {-0.25, "-0.25"}, {1e-9, "0"}, {std::nan(""), "0"}, {12345678.125, "12345678.125"}})
    EXPECT_EQ(claAnimationValue::NumberText(number).toStdString(), written) << number;
}

TEST_F(AnimationEdit, ClosingUnchangedStoresTheCleanedValueAsOneUndoStep) {
  const qint64 pic = Object(QStringLiteral("pic1"));
  const qint64 renamed = Object(QStringLiteral("newName"));
  // Each part that closing should clean is here once: a flag of 2, an HTML id in other letter
  // case, a delay with a spare zero, an outdated HTML id and a delay that is no number.
  const QString before = QStringList{QStringLiteral("2"), Step(pic, QStringLiteral("PIC1"), 2, 0, "1.50", Tabs({"sound", "", "duration", "2"})),
                                     Step(renamed, QStringLiteral("oldName"), 4, 1, "x", QString()),
                                     Step(0, QString(), 16, 0, "0", Tabs({"0", "1", "", "intro"}))}
                             .join(u'\r');
  trigger->Dyn().Assign(u"Animation", before);
  // No StopStep follows the change of name below, so Edit itself has to keep that change apart
  // from its own step. The undo further down shows this, as the name stays intro2.
  project.UndoManager()->StopStep(QStringLiteral("earlier"));
  trigger->Dyn().SetValue(u"AnimationName", QStringLiteral("intro2"));  // an unrelated earlier step

  claAnimationValue seen;
  Edit([&](claAnimation& animation, claAnimationValue& value) {
    EXPECT_EQ(&animation, &service);
    // A copy, because the reference is only good during the callback; it shows what the editor was
    // given before anything was stored.
    seen = value;
  });
  ASSERT_EQ(seen.steps.size(), 3u);
  EXPECT_FALSE(seen.repeat);
  EXPECT_EQ(seen.steps[0].htmlId, QStringLiteral("pic1"));  // the object's own spelling
  EXPECT_EQ(seen.steps[1].htmlId, QStringLiteral("newName"));
  // Object id 0 with no HTML id is a step without an object, here a link step, and does not count
  // as missing.
  EXPECT_FALSE(seen.steps[2].missing);
  // The second step keeps its empty options although its kind 4 has defaults; closing the editor
  // does not fill them in.
  const QString after = QStringList{QStringLiteral("0"), Step(pic, QStringLiteral("pic1"), 2, 0, "1.5", Tabs({"sound", "", "duration", "2"})),
                                    Step(renamed, QStringLiteral("newName"), 4, 1, "0", QString()),
                                    Step(0, QString(), 16, 0, "0", Tabs({"0", "1", "", "intro"}))}
                            .join(u'\r');
  EXPECT_EQ(Stored().toStdString(), after.toStdString());
  EXPECT_EQ(project.UndoManager()->StepNames().last(), QStringLiteral("Modification"));

  // Undo takes back only the editor's step, to the exact earlier text; redo brings it again.
  project.UndoManager()->Undo();
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(trigger->Dyn().GetString(u"AnimationName"), QStringLiteral("intro2"));
  project.UndoManager()->Redo();
  EXPECT_EQ(Stored(), after);
}

TEST_F(AnimationEdit, StepsWhoseObjectIsNotFoundStayInTheValueAndOutOfTheScript) {
  const qint64 pic = Object(QStringLiteral("pic1"));
  const qint64 emptied = Object(QStringLiteral("gone"));
  // A member of a group is not among the page objects.
  auto group = claPageItem::New<claItemGroup>(&project, std::make_unique<claDynamicVariables>(&project), project.GetId());
  auto member = claPageItem::New<TestTriggerItem>(&project, std::make_unique<claDynamicVariables>(&project), project.GetId());
  member->Dyn().Assign(u"HtmlId", QStringLiteral("inGroup"));
  // The id is read before the member moves into the group, since the pointer is null after the
  // move.
  const qint64 memberId = member->Dyn().GetInt(u"Id");
  group->Item.push_back(std::move(member));
  area->Space[0]->Item.push_back(std::move(group));
  // The object stays on the page with its id and loses only its HTML id. That alone makes its step
  // missing, so finding the id is not enough.
  for (const auto& item : area->Space[0]->Item)
    if (item && item->Dyn().GetInt(u"Id") == emptied) item->Dyn().Assign(u"HtmlId", QString());

  const QString value = QStringList{QStringLiteral("1"), Step(emptied, QStringLiteral("gone"), 2, 0, "0", Tabs({"sound", ""})),
                                    Step(pic, QStringLiteral("pic1"), 0, 0, "0", Tabs({"sound", ""})),
                                    Step(memberId, QStringLiteral("inGroup"), 3, 1, "0.5", Tabs({"sound", "", "duration", "1"}))}
                            .join(u'\r');
  trigger->Dyn().Assign(u"Animation", value);
  claAnimationValue seen;
  Edit([&](claAnimation&, claAnimationValue& v) {
    // Copied before the changes below, so seen.repeat is still true when it is checked.
    seen = v;
    // The user toggles repeat off and changes the one step that is there.
    v.repeat = false;
    // Index 1 is the pic1 step because missing steps keep their places in the list.
    v.steps[1].delay = 2;
  });
  ASSERT_EQ(seen.steps.size(), 3u);
  EXPECT_TRUE(seen.steps[0].missing);
  EXPECT_FALSE(seen.steps[1].missing);
  EXPECT_TRUE(seen.steps[2].missing);
  EXPECT_TRUE(seen.repeat);
  // Only the flag and the delay of pic1 differ from the value before; the steps with missing
  // objects come back with their ids, HTML ids and options as they were.
  EXPECT_EQ(Stored().toStdString(),
            QStringList({QStringLiteral("0"), Step(emptied, QStringLiteral("gone"), 2, 0, "0", Tabs({"sound", ""})),
                         Step(pic, QStringLiteral("pic1"), 0, 0, "2", Tabs({"sound", ""})),
                         Step(memberId, QStringLiteral("inGroup"), 3, 1, "0.5", Tabs({"sound", "", "duration", "1"}))})
                .join(u'\r')
                .toStdString());
}

TEST_F(AnimationEdit, WithoutAnEditorNothingIsStored) {
  trigger->Dyn().Assign(u"Animation", QStringLiteral("1"));
  const QStringList steps = project.UndoManager()->StepNames();
  service.PropertyDyn = &trigger->Dyn();
  // Called directly, since the fixture's own Edit would install an editor.
  service.Edit(page, nullptr);
  EXPECT_EQ(Stored(), QStringLiteral("1"));
  EXPECT_EQ(project.UndoManager()->StepNames(), steps);
  // A never edited trigger closed without a change stays as it was: empty reads as no steps and
  // no repeat, which is what the repeat line alone would say.
  trigger->Dyn().Assign(u"Animation", QString());
  Edit([](claAnimation&, claAnimationValue& v) { EXPECT_TRUE(v.steps.empty() && !v.repeat); });
  EXPECT_EQ(Stored(), QString());
  EXPECT_EQ(project.UndoManager()->StepNames(), steps);
  Edit([](claAnimation&, claAnimationValue& v) { v.repeat = true; });
  // With no steps the value is the repeat flag alone, with no CR behind it.
  EXPECT_EQ(Stored(), QStringLiteral("1"));
}

TEST_F(AnimationEdit, MediaOfSoundsAndLinkStepsAreCountedWhereverTheSoundStands) {
  const qint64 pic = Object(QStringLiteral("pic1"));
  trigger->Dyn().Assign(
      u"Animation",
      QStringList{QStringLiteral("0"), Step(pic, QStringLiteral("pic1"), 2, 0, "0", Tabs({"duration", "2", "sound", "7"})),
                  Step(pic, QStringLiteral("pic1"), 1, 0, "0", Tabs({"sound", "7"})),
                  Step(pic, QStringLiteral("pic1"), 0, 0, "0", Tabs({"sound", "chime.mp3"})),
                  Step(0, QString(), 16, 0, "0", Tabs({"2", "0", "9"}))}
          .join(u'\r'));
  claUsedMedia used;
  project.UseMedia(used);
  // Both steps that name media 7 count, one with sound as the second pair and one with it first.
  // The step with chime.mp3 names a file and not a media key.
  EXPECT_EQ(used.GetCounter(7), 2);
  // Comes from the third field of the link step, "2, 0, 9".
  EXPECT_EQ(used.GetCounter(9), 1);
  EXPECT_EQ(service.Link, nullptr);  // the item lent its link only for the count
}

TEST_F(AnimationEdit, ASoundImportedForAStepSurvivesPruning) {
  const qint64 sound = project.Media().InsertMedia(QByteArray("ID3 a sound"), QStringLiteral("bell.mp3"), QImage(), QString());
  const qint64 unused = project.Media().InsertMedia(QByteArray("other"), QStringLiteral("other.mp3"), QImage(), QString());
  // Checked before the key goes into the step's text, so a failed insert ends the test here.
  ASSERT_GE(sound, 1);
  const qint64 pic = Object(QStringLiteral("pic1"));
  // The bytes from QByteArray::number live until the end of this statement, long enough for Tabs
  // to read the pointer. The text of this step is the only use of the sound that the test sets up.
  trigger->Dyn().Assign(u"Animation", QString(QStringLiteral("0\r") + Step(pic, QStringLiteral("pic1"), 2, 0, "0",
                                                                   Tabs({"duration", "2", "sound", QByteArray::number(sound).constData()}))));
  project.Media().DeleteNotUsedMedia();
  EXPECT_TRUE(project.Media().Keys().contains(sound));
  // The counterpart: the unused media is gone, so pruning did run and the sound was not kept
  // merely because nothing was deleted.
  EXPECT_FALSE(project.Media().Keys().contains(unused));
}
