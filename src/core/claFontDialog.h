#pragma once

#include "claColor.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class claEmbeddedFonts;
class claProject;

// The text style dialog without its widgets: the state of every control and the reactions of the
// controls to the user and to the program. claFont::ShowFontEditor fills it, the installed
// claFontUi shows it, and the style reads the confirmed state back.
class claFontDialog {
 public:
  enum class Group { Font, Size, Color, Style, Alignment, LineSpace };

  struct CheckBox {
    bool value = false;
    bool enabled = false;
  };
  struct PopupRow {
    QString text;
    qint64 tag = 0;
    bool separator = false;
  };

  static constexpr int kDesignedHeight = 249;
  static constexpr int kTemplateRowHeight = 32;
  static constexpr int kParagraphHeight = 120;
  static const QStringList& SizeChoices();       // 9 ... 72
  static const QStringList& LineSpaceChoices();  // 0 ... 20

  claFontDialog();

  // --- The fallback families of AlternativeFont: rows of alternative families, then one generic
  // family (serif, sans-serif, cursive, fantasy, monospace).
  static const QStringList& GenericFamilies();
  struct Alternatives {
    QStringList rows;
    int generic = 0;  // index into GenericFamilies
  };
  // The rows and the generic family a list shows: a last element that is a generic family (in any
  // letter case) selects it; any other last element is a row like the others, with serif offered.
  static Alternatives SplitAlternatives(const QStringList& list);
  // The list the rows give back: the non-empty rows, then the generic family in lower case.
  static QStringList JoinAlternatives(const QStringList& rows, int generic);

  // --- Controls (names as in the dialog's layout).
  CheckBox cheFont, cheSize, cheColor, cheStyle, cheAlignment, cheLineSpace;
  QString comFont;              // the first family
  QStringList AlternativeFont;  // the fallback families after the first, in order
  QString comSize;
  claColor canColor;
  QString txtColor;             // the colour's code, beside the well
  bool canBold = false, canItalic = false, canUnderline = false, canStrike = false;
  std::array<bool, 4> canAlignment{};  // left, centre, right, justified; at most one pressed
  QString comLineSpace;
  QList<PopupRow> popFontTemplate;
  int popFontTemplateIndex = -1;

  bool groParagraphVisible = false;
  bool staFontTemplateVisible = false;
  bool popFontTemplateVisible = false;
  bool canAlignment3Visible = false;  // the justified button
  bool canFontWarningVisible = false;
  int Height = kDesignedHeight;
  // Moved down by the template row; the widget adds this to the group boxes' designed tops.
  int GroupBoxOffset = 0;

  // The embedded web fonts whose families the font box offers besides the installed ones.
  claEmbeddedFonts* EmbeddedFonts = nullptr;

  // The record of the groups the user touched, or null. Not owned.
  QHash<QString, bool>* FontChanged = nullptr;
  void Changed(const QString& key);

  // --- Reactions. A group check box enables or disables its group's controls and records the
  // group, whether the user or the program changed it.
  void SetGroupChecked(Group group, bool value);
  CheckBox& GroupCheckBox(Group group);
  bool GroupControlsEnabled(Group group) const;
  static QString GroupKey(Group group);

  void UserSetFont(const QString& text);
  void UserSetAlternativeFonts(const QStringList& families);
  void UserSetSize(const QString& text);
  void UserSetColor(claColor color);
  void UserSetColorCode(const QString& code);
  void UserSetStyle(bool bold, bool italic, bool underline, bool strike);
  void UserPressAlignment(int index);
  void UserSetLineSpace(const QString& text);
  void UserSelectTemplate(int row);

  // Presses one alignment button and releases the other three; records nothing.
  void PressAlignment(int index);
  // The index of the pressed alignment button, -1 when none is.
  int PressedAlignment() const;
  // The well's colour, with its code written into the field beside it when updateField is set.
  void SetColor(claColor color, bool updateField);

  // Presets the controls from the chain of templates that starts at templateId; the master
  // template, visited last, decides every group it enables.
  void SetSefaultFontValues(qint64 templateId, claProject* project);
  // The template popup: the master template, a separator, then every user template except
  // templateId and the templates based on it.
  void FillTemplatePopup(qint64 templateId, claProject* project);
  // The tag of the selected popup row; 0 when no template row is selected.
  qint64 SelectedTemplate() const;

 private:
  std::array<bool, 6> mGroupEnabled{};
};
