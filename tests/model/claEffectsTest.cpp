/*
 * Checks how claEffects gives an item a different look in its Hover, Active and Visited states.
 * The tests register keys in a claDynamicVariables, build a claEffects over that store, hang state
 * parts on its public pointers, and then read back the switches, forwarded events, media counts,
 * copied media ids and property rows. Where a test depends on a key of its own, it registers the
 * key before building the claEffects. Layout turns a row list into strings so that order and
 * content are compared in one step, and MenuEntry supplies an item with its state parts in place.
 */
#include "claBackground.h"
#include "claBorder.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claMedia.h"
#include "claPadding.h"
#include "claProject.h"
#include "claUsedMedia.h"

#include "MediaEntry.h"
#include "PrintQt.h"

#include <gtest/gtest.h>

using Kind = claPropertyRow::Kind;

namespace {
// Stands in for a state text style: records the events it receives.
class RecordingFont : public claItemPart {
 public:
  // The log is shared and not owned, so it has to outlive the font. Several fonts append to the
  // same list, which is what makes the order between parts visible.
  RecordingFont(claDynamicVariables* d, const QString& prefix, QStringList* log)
      : claItemPart(d, prefix, nullptr), mLog(log) {}

 protected:
  void Event_SetBase(claProject*) override { *mLog << Prefix() + QStringLiteral(":SetBase"); }
  void Event_Loaded() override { *mLog << Prefix() + QStringLiteral(":Loaded"); }
  void Event_ClearBuffer() override { *mLog << Prefix() + QStringLiteral(":ClearBuffer"); }

 private:
  QStringList* mLog;
};

// Gives one string per row, in row order, as in "LinkEffectsChangePicture HoverPicture". Kinds
// that reach the default branch look alike here, so the tests check kind, checkboxKey and similar
// fields on single rows.
QStringList Layout(const claPropertyRows& rows) {
  QStringList out;
  for (const claPropertyRow& r : rows.Rows()) {
    switch (r.kind) {
      case Kind::Line: out << QStringLiteral("-"); break;
      case Kind::PartRows: out << QStringLiteral("rows of ") + r.part->Prefix(); break;
      case Kind::Heading: out << QStringLiteral("# ") + r.captionKey; break;
      default: out << r.captionKey + QStringLiteral(" ") + r.key;
    }
  }
  return out;
}

// A menu entry style: all twelve state parts.
struct MenuEntry {
  // Members are built in the order of declaration. The claEffects constructor registers its
  // switches in d, so d has to be declared before effects.
  claProject project;
  claDynamicVariables d;
  QStringList log;
  claEffects effects{&d, QStringLiteral("E"), &project};
  MenuEntry() {
    for (const char* s : {"Hover", "Active", "Visited"}) {
      // With the prefix E of the effects, Hover gives EHover, so a part's key such as
      // EHoverBackgroundColor lies in the same store as the switch EHoverChangeBackground.
      const QString p = QStringLiteral("E") + QLatin1String(s);
      auto* font = new RecordingFont(&d, p, &log);
      auto* bg = new claBackground(&d, p, &project, true, claColor(200, 200, 200), true, false);
      auto* border = new claBorder(&d, p, &project, 0, 0, 0, 0, false);
      auto* padding = new claPadding(&d, p, &project, false);
      // s is a char pointer, so the text must be compared; == would compare addresses.
      if (qstrcmp(s, "Hover") == 0) {
        effects.HoverFont = font, effects.HoverBackground = bg, effects.HoverBorder = border, effects.HoverPadding = padding;
      } else if (qstrcmp(s, "Active") == 0) {
        effects.ActiveFont = font, effects.ActiveBackground = bg, effects.ActiveBorder = border, effects.ActivePadding = padding;
      } else {
        effects.VisitedFont = font, effects.VisitedBackground = bg, effects.VisitedBorder = border, effects.VisitedPadding = padding;
      }
    }
  }
};
}  // namespace

TEST(Effects, SwitchesRegisteredFalseUnlessTheOwnerRegisteredThemFirst) {
  claDynamicVariables d;
  // Set before the constructor runs: registering the same switch as false must leave the existing
  // value alone.
  d.SetDefault(u"LinkHoverChangeFont", true);
  claEffects effects(&d, QStringLiteral("Link"), nullptr);
  EXPECT_TRUE(d.GetBool(u"LinkHoverChangeFont"));
  EXPECT_FALSE(d.GetBool(u"LinkActiveChangeFont"));
  EXPECT_FALSE(d.GetBool(u"LinkActiveChangePicture"));
  EXPECT_FALSE(d.HasKey(u"LinkVisitedChangePicture"));
  // Four switches (font, background, border, padding) for three states make 12, and the picture
  // switches of Hover and Active make 14. The key set beforehand is counted once.
  EXPECT_EQ(d.Count(), 14);
}

TEST(Effects, EventsReachPresentStatePartsInOrder) {
  MenuEntry m;
  claProject other;
  // The parts were built with m.project, so finding other in them shows that the call was passed
  // on.
  m.effects.CallSetBase(&other);
  EXPECT_EQ(m.effects.Base(), &other);
  EXPECT_EQ(m.effects.HoverBackground->Base(), &other);
  EXPECT_EQ(m.effects.VisitedPadding->Base(), &other);
  m.effects.CallLoaded();
  m.effects.CallClearBuffer();
  // The states are served as Active, Hover, Visited, not in the order in which MenuEntry creates
  // them. The fonts alone write to the log, hence three lines per event.
  EXPECT_EQ(m.log, (QStringList{"EActive:SetBase", "EHover:SetBase", "EVisited:SetBase", "EActive:Loaded",
                                "EHover:Loaded", "EVisited:Loaded", "EActive:ClearBuffer", "EHover:ClearBuffer",
                                "EVisited:ClearBuffer"}));

  claDynamicVariables bare;
  claEffects none(&bare, QString(), nullptr);
  none.CallSetBase(&other);  // no state parts: only Base changes
  EXPECT_EQ(none.Base(), &other);
  claPropertyRows rows;
  none.BuildPropertyRows(rows, true);
  // The switches are registered in bare, yet a state without parts and without a picture key gets
  // no rows, not even its heading.
  EXPECT_EQ(rows.Count(), 0);
}

TEST(Effects, CountsAndCopiesStatePicturesAndStateBackgroundMedia) {
  claProject source, target;
  // The target already holds an entry, and the checks below look up names in the target, so they
  // don't depend on which ids the copies get.
  AddEntry(target.Media(), "x", QStringLiteral("x.png"));
  claDynamicVariables d;
  // Registering a picture key is what gives a state a picture. Visited gets none here, and the
  // copy must not gain one.
  d.SetDefault(u"BHoverPicture", qint64(0));
  d.SetDefault(u"BActivePicture", qint64(0));
  claEffects effects(&d, QStringLiteral("B"), &source);
  effects.HoverBackground = new claBackground(&d, QStringLiteral("BHover"), &source, true, claColor(), true, false);
  const qint64 hover = AddEntry(source.Media(), "hover", QStringLiteral("hover.png"));
  const qint64 bgPicture = AddEntry(source.Media(), "bg", QStringLiteral("bg.png"));
  d.Assign(u"BHoverPicture", hover);
  d.Assign(u"BHoverBackgroundImage", bgPicture);

  claUsedMedia used;
  effects.CallUseMedia(&used);
  EXPECT_EQ(used.GetCounter(hover), 1);
  EXPECT_EQ(used.GetCounter(bgPicture), 1);
  // BActivePicture is 0, meaning no picture, and must not be counted as a use of entry 0.
  EXPECT_EQ(used.GetCounter(0), 0);

  claDynamicVariables copy;
  // The copy starts with the ids of the source project; Duplicate then replaces them in the copy
  // with ids valid in the target's media.
  d.CopyValuesToDyn(&copy);
  effects.Duplicate(copy, &source.Media(), &target.Media());
  EXPECT_EQ(target.Media().GetName(copy.GetInt(u"BHoverPicture")), QStringLiteral("hover.png"));
  EXPECT_EQ(target.Media().GetName(copy.GetInt(u"BHoverBackgroundImage")), QStringLiteral("bg.png"));
  EXPECT_EQ(copy.GetInt(u"BActivePicture"), 0);
  EXPECT_FALSE(copy.HasKey(u"BVisitedPicture"));
}

TEST(Effects, RowsOfAPictureItem) {
  claProject project;
  claDynamicVariables d;
  d.SetDefault(u"HoverPicture", qint64(0));
  d.SetDefault(u"ActivePicture", qint64(0));
  claEffects effects(&d, QString(), &project);
  claPropertyRows rows;
  effects.BuildPropertyRows(rows, false);
  // One group per state needs no separator line. Visited is missing because it has neither a
  // picture key nor a part.
  EXPECT_EQ(Layout(rows), (QStringList{"# LinkEffectsEffectMouseMove", "LinkEffectsChangePicture HoverPicture",
                                       "# LinkEffectsEffectMouseClick", "LinkEffectsChangePicture ActivePicture"}));
  EXPECT_EQ(rows[1].kind, Kind::File);
  // The switch for a picture is the checkbox of the file row itself, while font, background,
  // border and padding get a checkbox row of their own.
  EXPECT_EQ(rows[1].checkboxKey, QStringLiteral("HoverChangePicture"));
  EXPECT_EQ(rows[1].media, &project.Media());
  EXPECT_EQ(rows[1].project, nullptr);
}

TEST(Effects, RowsOfAMenuEntryWithSwitchesOffAndOn) {
  MenuEntry m;
  claPropertyRows off;
  m.effects.BuildPropertyRows(off, true);
  QStringList expected;
  for (const char* s : {"Hover", "Active", "Visited"}) {
    const QString st = QLatin1String(s);
    // The captions don't follow the state names: Hover is MouseMove and Active is MouseClick,
    // while Visited keeps its name.
    expected << QStringLiteral("# LinkEffectsEffect") +
                    (st == u"Hover" ? QStringLiteral("MouseMove") : st == u"Active" ? QStringLiteral("MouseClick") : st)
             << QStringLiteral("LinkEffectsChangeFont E") + st + QStringLiteral("ChangeFont") << "-"
             << QStringLiteral("LinkEffectsChangeBackground E") + st + QStringLiteral("ChangeBackground") << "-"
             << QStringLiteral("LinkEffectsChangeBorder E") + st + QStringLiteral("ChangeBorder") << "-"
             << QStringLiteral("LinkEffectsChangePadding E") + st + QStringLiteral("ChangePadding");
  }
  // With the switches off, a state takes 8 rows: a heading, four checkboxes and three lines
  // between them. That makes 24 in all.
  EXPECT_EQ(Layout(off), expected);
  EXPECT_EQ(off[1].kind, Kind::Checkbox);
  EXPECT_EQ(off[1].project, &m.project);

  m.d.Assign(u"EHoverChangeFont", true);
  m.d.Assign(u"EHoverChangeBackground", true);
  // This switch belongs to the background part. It brings in the rows for repeat, position and
  // fixing checked below.
  m.d.Assign(u"EHoverHasBackgroundImage", true);
  claPropertyRows on;
  m.effects.BuildPropertyRows(on, true);
  const QStringList layout = Layout(on);
  // A switch that is on puts its part's rows right after its checkbox and before the separator,
  // here at index 2.
  EXPECT_EQ(layout.mid(0, 5), (QStringList{"# LinkEffectsEffectMouseMove", "LinkEffectsChangeFont EHoverChangeFont",
                                           "rows of EHover", "-",
                                           "LinkEffectsChangeBackground EHoverChangeBackground"}));
  // the state background's rows follow directly, without its separator lines, and the next
  // group's line comes after them
  EXPECT_EQ(layout.mid(5, 8),
            (QStringList{"BackgroundBackgroundColor EHoverBackgroundColor", "BackgroundPictureClip EHoverClip",
                         "BackgroundBackgroundPicture EHoverBackgroundImage",
                         "BackgroundRepeat EHoverBackgroundImageRepeat",
                         "BackgroundPositionHorizontal EHoverBackgroundImagePositionHorizontal",
                         "BackgroundPositionVertical EHoverBackgroundImagePositionVertical",
                         "BackgroundFixRelativeToBrowserWindow EHoverBackgroundImageAttachmentFixed", "-"}));
  // Row 7 is the picture row, the third of the background rows that start at 5. The flag is false
  // although the call passed true.
  EXPECT_FALSE(on[7].mqAcessible);  // state parts build with the flag false
  claPropertyRows again;
  m.effects.BuildPropertyRows(again, true);
  // Building rows must leave the parts and the store as they were, so a second build gives the
  // same list.
  EXPECT_EQ(Layout(again), layout);
}

TEST(Effects, RowsOfAButtonWithSingleStyleKeys) {
  claProject project;
  claDynamicVariables d;
  // These keys let a state change background colour and border without a background or border
  // part.
  for (const char* s : {"Hover", "Active", "Visited"}) {
    const QString st = QLatin1String(s);
    d.SetDefault(QString(st + QStringLiteral("ChangeSingleBackground")), false);
    d.SetDefault(QString(st + QStringLiteral("BackgroundColor")), claColor());
    d.SetDefault(QString(st + QStringLiteral("HasBackgroundColor")), false);
    d.SetDefault(QString(st + QStringLiteral("ChangeSingleBorder")), false);
    d.SetDefault(QString(st + QStringLiteral("BorderWidth")), qint64(1));
    d.SetDefault(QString(st + QStringLiteral("HasBorder")), false);
    d.SetDefault(QString(st + QStringLiteral("BorderColor")), claColor());
  }
  claEffects effects(&d, QString(), &project);
  QStringList log;
  effects.HoverFont = new RecordingFont(&d, QStringLiteral("Hover"), &log);
  effects.HoverPadding = new claPadding(&d, QStringLiteral("Hover"), &project, false);
  d.Assign(u"HoverChangeSingleBorder", true);
  claPropertyRows rows;
  effects.BuildPropertyRows(rows, false);
  // Hover has no background or border part, so those two groups use the single-style switches. The
  // background switch is off and adds no rows; the border switch is on and adds the width.
  EXPECT_EQ(Layout(rows).mid(0, 9),
            (QStringList{"# LinkEffectsEffectMouseMove", "LinkEffectsChangeFont HoverChangeFont", "-",
                         "LinkEffectsChangeBackground HoverChangeSingleBackground", "-",
                         "LinkEffectsChangeBorder HoverChangeSingleBorder", "LinkEffectsBorderWidth HoverBorderWidth",
                         "-", "LinkEffectsChangePadding HoverChangePadding"}));
  // The width row carries the HasBorder checkbox, so the border is turned on and off there.
  EXPECT_EQ(rows[6].checkboxKey, QStringLiteral("HoverHasBorder"));
  EXPECT_EQ(rows[6].textType, 1);
  // the active and visited states have no state parts and no picture key: not offered
  EXPECT_EQ(rows.Count(), 9);

  d.Assign(u"HoverHasBorder", true);
  claPropertyRows withColour;
  effects.BuildPropertyRows(withColour, false);
  // With HasBorder on, the colour row takes index 7 and pushes the separator to 8.
  EXPECT_EQ(Layout(withColour)[7], QStringLiteral("LinkEffectsBorderColor HoverBorderColor"));

  // a state with only single-style keys and nothing else is not offered at all
  claDynamicVariables onlySingle;
  onlySingle.SetDefault(u"VisitedChangeSingleBorder", false);
  claEffects bare(&onlySingle, QString(), &project);
  claPropertyRows none;
  bare.BuildPropertyRows(none, false);
  EXPECT_EQ(none.Count(), 0);
}
