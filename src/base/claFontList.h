#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class claFontSource;

// The catalogue of installed fonts that text styles consult for CSS names and for drawing.
//
// Three tables, keyed without regard to letter case: a font name (a family, or a face written as
// the family, a blank and the style without its bold and italic words) to its PostScript name and
// to its family, and a PostScript name back to the font name. A family maps to itself in the first
// two; the face the system opens for the family's name maps back to the family.
//
// One catalogue is current for the whole program. It is built from the system's font database on
// first use and then only read, also from build threads; tests install a fixed one.
class claFontList {
 public:
  void Add(const QString& name, const QString& psName, const QString& family);

  std::optional<QString> FontPsName(const QString& name) const;
  std::optional<QString> FontFamily(const QString& name) const;
  std::optional<QString> FontName(const QString& psName) const;
  qsizetype Count() const { return mPsName.size(); }
  // The font names of the FontName table in the order they were added: what a font box lists.
  const QStringList& DisplayNames() const { return mDisplayNames; }
  // How many PostScript names are known; what a font activation compares before and after.
  qsizetype NameCount() const { return mName.size(); }
  void Clear();

  // Rebuilds `list` whole from `source`. Every family that opens a font of its own is a name; each
  // further face is a name of the family, a blank and the face's label: its style with every
  // " Bold" and "Italic" taken out (faces that are only bold or italic get no name of their own).
  // Of faces with the same label, and for a PostScript name already known, the first one listed
  // wins. Nothing is sorted: names come family by family in the source's order.
  static void CollectFonts(claFontList& list, const claFontSource& source);
  // The label a face name gives: "Light Italic" -> "Light", "Bold Condensed" -> "Condensed".
  static QString FaceLabel(const QString& faceName);

  // The catalogue of this computer's fonts (fontconfig), collected once when first asked for.
  static std::shared_ptr<const claFontList> FromSystem();

  static std::shared_ptr<const claFontList> Current();
  // Whether a catalogue is current already (the start-up builds it before the first window, so
  // that no editor pays for it at its first text); asking does not build one.
  static bool IsCollected();
  static void SetCurrent(std::shared_ptr<const claFontList> list);

  // The embedded web fonts activated on this computer: the family name that a project's web font
  // declares to the name of the installed font that appeared when its file was activated. Filled
  // by the embedded fonts as activations finish; read by text styles that draw. Shared by all
  // projects, since activation is for the program.
  static std::optional<QString> ActivatedFont(const QString& family);
  static void SetActivatedFont(const QString& family, const QString& installedName);
  static void ClearActivatedFonts();
  // Every family activated so far with the name it was installed under, sorted.
  static QStringList ActivatedFonts();

 private:
  struct Names {
    QString name;
    QString value;
  };
  QHash<QString, Names> mPsName;   // folded font name -> PostScript name
  QHash<QString, Names> mFamily;   // folded font name -> family
  QHash<QString, Names> mName;     // folded PostScript name -> font name
  QStringList mDisplayNames;       // the values of mName, one per key, in the order of the keys' arrival
  QHash<QString, qsizetype> mDisplayIndex;  // folded PostScript name -> its place in mDisplayNames
  void SetName(const QString& psName, const QString& name);
};
