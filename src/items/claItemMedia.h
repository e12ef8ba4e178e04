#pragma once

#include "claPageItem.h"

#include <QImage>
#include <QString>

// The audio and video item: an HTML5 video ("Type" 0) or audio player ("Type" 1) with up to five
// sources of the project's media library ("FileId" ... "FileId5", the same media in other
// formats), a poster with a play button for a video, or an embedded platform video ("Type" 2,
// "VideoId"). Every setting is a key of the item's store.
//
// Threads: drawing on the main thread; the export on the build's thread, reading the store and the
// media library only (the document is blocked meanwhile).
class claItemMedia : public claPageItem {
 public:
  ~claItemMedia() override;

  enum Kind : qint64 { Video = 0, Audio = 1, Embed = 2 };

  // The keys that hold media ids, in the order they are counted and carried over.
  static const QStringList& MediaKeys();
  // The MIME type of a source file by its extension (letter case ignored); empty for one the
  // browser would not know, so that no empty type attribute is written.
  static QString GetMimeType(const QString& fileName, bool video);
  // The stored platform video id reduced to what an id can hold ([A-Za-z0-9_-]): project files,
  // the clipboard and imports bypass the panel's filter.
  static QString CleanVideoId(const QString& id);
  // The poster as the player shows it: `poster` scaled to cover width x height pixels (centred,
  // cropped), the play button centred over it at `buttonScale` of its pixel size when it is not null.
  static QImage GetPosterPicture(const QImage& poster, qint64 width, qint64 height, const QImage& playButton,
                                 double buttonScale);
  // The item's poster for a content box of width x height: doubled under the high-resolution
  // setting, with the item's play button.
  QImage PosterFor(const QImage& poster, qint64 width, qint64 height) const;
  // The embed endpoint of the project (the project key "VideoEmbedAddress"), else the platform's
  // privacy-enhanced one; always ends in "/embed/".
  static QString EmbedAddress(const claProject* project);
  static const QString kDefaultEmbedAddress;

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 contentWidth, qint64 contentHeight) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_CalculateMinMax() override;
  void Event_ConstructContexualMenu(claContextMenu* menu, int x, int y) override;
  QString Event_GetSearchIndexContent() override;

 private:
  friend class claPageItem;
  claItemMedia();

  void ExportEmbed(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height);
  void ExportPlayer(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height);
  // The play button: the item's own ("PlayButtonId") or the bundle's; null when the item shows none.
  struct Button {
    QImage picture;
    bool builtIn = false;
  };
  Button PlayButton() const;
};
