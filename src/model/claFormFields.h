#pragma once

#include "claColor.h"
#include "claItemPart.h"
#include "claPropertyRows.h"

#include <QImage>
#include <QString>
#include <memory>

class claCreateWebsite;
class claFont;
class claGraphics;
class claHtmlFile;
class claPadding;

// The look of a form's controls (box, border, fill, inner spacing and text style), kept in the
// owner's store under the part's prefix. One part serves every control of its owner: it draws
// their editor previews, makes their glyphs in the text colour, and in a build writes one CSS
// class per control kind and links the shared style sheet of form controls.
class claFormFields : public claItemPart, public claPropertyRowSource {
 public:
  // The fields' keys under `prefix` with their defaults, for the owner's kind table.
  static void Declare(claPropertyTable& t, const QString& prefix);
  claFormFields(claDynamicVariables* store, const QString& prefix, claProject* project);
  ~claFormFields() override;

  claPadding& Padding() const { return *mPadding; }
  claFont& Font() const { return *mFont; }

  void BuildPropertyRows(claPropertyRows& rows, bool flag) override;

  // --- Editor previews (main thread).
  // A check box row at (x, y) with `caption` in `captionFont`; answers the row's height.
  virtual qint64 DrawCheckbox(claGraphics& g, qint64 x, qint64 y, const claFont& captionFont, const QString& caption,
                              bool checked);
  // The side of a check box or radio button, as the site's controls are sized.
  qint64 ToggleSize() const;
  // The box of a text-like control; `indent` 0 puts the text at the left padding. The text takes
  // the box's width but for what stands at its right: the scroll bar of a box tall enough for one,
  // and `rightRoom` pixels (a popup's arrow).
  virtual void DrawField(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, qint64 arc,
                         const QString& text, const QString& placeholder, qint64 indent, qint64 rightRoom = 0);
  virtual void DrawPopupMenu(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, const QString& text);
  virtual qint64 DrawRadio(claGraphics& g, qint64 x, qint64 y, const claFont& captionFont, const QString& caption,
                           bool selected);
  // The glyph "Tick", "Upload" or "Popup" (letter case ignored) in `color`; a null picture for
  // any other kind. The last one made is kept, so a repaint does not make it again.
  virtual QImage GetIconFromColor(const QString& kind, claColor color);

  // --- Site build (the build's thread). Each answers the class name registered in the build's
  // registry; the recoloured marks go into the media folder.
  virtual QString ExportCheckboxStyle(claHtmlFile& html, claCreateWebsite& build, qint64 id);
  virtual QString ExportTextStyle(claHtmlFile& html, claCreateWebsite& build, qint64 id, qint64 width);
  virtual QString ExportTextAreaStyle(claHtmlFile& html, claCreateWebsite& build, qint64 id, qint64 width,
                                      qint64 height, qint64 resize);
  virtual QString ExportListStyle(claHtmlFile& html, claCreateWebsite& build, qint64 id, qint64 width, qint64 height);
  virtual QString ExportPopupStyle(claHtmlFile& html, claCreateWebsite& build, qint64 id, qint64 width);
  virtual QString ExportRadioStyle(claHtmlFile& html, claCreateWebsite& build, qint64 id, const claFont& labelFont);
  // The upload button drawn on a file field's label: the upload mark in the text colour at its
  // left ("fileUpload" + id + ".svg" in the media folder), paddings that leave it room.
  virtual QString ExportUploadStyle(claHtmlFile& html, claCreateWebsite& build, qint64 id);
  // Puts the shared style sheet of form controls into the site and links it in the page's head.
  virtual void Export(claHtmlFile& html, claCreateWebsite& build);

  // The program's glyph templates (black on white) and the text area's scroll bar strip (double
  // resolution). Loaded on first use; a failed load is tried again at the next call.
  static QImage picFormCheckboxTick();
  static QImage picFormPopupArrow();
  static QImage picFormUpload();
  static QImage picFormScrollbar();
  // The control pictures whose pixel sizes the form elements report their sizes from.
  static QImage picFormCheckbox();
  static QImage picFormPopup();
  static QImage picFormRadio();

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;
  void Event_SetBase(claProject* project) override;

 private:
  qint64 BorderWidth() const;  // 0 without a border
  // The mark `templateName` (a path in the data folder) in the text colour, as the media file `fileName`;
  // answers its address from the site style sheet.
  QString RecolouredMark(claCreateWebsite& build, const QString& templateName, const QString& fileName);
  // The box rule of check boxes and radio buttons, up to its last line.
  QString ToggleBoxCss() const;
  QString ToggleStyle(claCreateWebsite& build, qint64 id, const QString& templateName, const QString& fileName,
                      const QString& lastLine);
  QString Border(qint64 b) const;
  // The outline, corners and fill every control shares.
  QString BoxCss(qint64 b) const;
  // The font, padding and box of the controls that show text.
  QString TextBoxCss(qint64 b, bool withLineSpace) const;

  std::unique_ptr<claPadding> mPadding;
  std::unique_ptr<claFont> mFont;
  QImage mBufferIconPopupArrow;
  claColor mBufferIconColor;
  QImage mBufferIconTick;
  QImage mBufferIconUpload;
};
