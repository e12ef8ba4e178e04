#pragma once

#include "claPageItem.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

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
  // The identifier in a pasted link or embed code: what follows "embed/" up to a "?" or a double
  // quote, else what follows the short-link marker (`shortLinkHost` and "/") up to a "&", else what
  // follows "v=" up to a "&"; the first rule that applies decides. Empty when none applies.
  static QString ExtractVideoId(const QString& text, const QString& shortLinkHost);
  // The platform's short-link host: the project key "VideoShortLinkHost" when it holds a plain host
  // name, else the platform's own.
  static QString ShortLinkHost(const claProject* project);
  static const QString kDefaultShortLinkHost;
  // The poster as the player shows it: `poster` scaled to cover width x height pixels (centred,
  // cropped), the play button centred over it at `buttonScale` of its pixel size when it is not null.
  static QImage GetPosterPicture(const QImage& poster, qint64 width, qint64 height, const QImage& playButton,
                                 double buttonScale);
  // The item's poster for a content box of width x height: doubled under the high-resolution
  // setting, with the item's play button.
  QImage PosterFor(const QImage& poster, qint64 width, qint64 height) const;
  // The embed endpoint of the project (the project key "VideoEmbedAddress") when the program's
  // setting (Host().VideoEmbedAddresses()) lists it, else the setting's first: by default the
  // platform's privacy-enhanced one. Always ends in "/embed/".
  static QString EmbedAddress(const claProject* project);
  static const QString kDefaultEmbedAddress;

  // Fits the item to the main file just chosen (`file`, whose key the caller wrote under "FileId"):
  // an audio file makes it an audio player with no natural size; a video makes it a video player of
  // the video's natural size (`frame`'s, else `movieSize`; halved in a retina project) with `frame`
  // as its poster. Without a size the item keeps its own. Every write goes through the journal, into
  // the undo step the caller opened; any other file only loses the natural size.
  void FitToMediaFile(const QString& file, const QImage& frame, QSize movieSize);

  // The platform's still of a video: the project key "VideoPreviewAddress" when the program's
  // setting (Host().VideoPreviewAddresses()) lists it, else the setting's first (by default the
  // platform's own thumbnail folder), then the cleaned id and the
  // still of `quality` (0 the largest, 1 the default one). Empty for an id that cleans to nothing
  // or another quality.
  static QUrl PreviewAddress(const claProject* project, const QString& id, int quality);
  static const QString kDefaultPreviewAddress;
  // Takes downloaded bytes as the item's preview, sized as the still (at most 700 pixels wide,
  // borders and paddings included): the library entry, "PreviewImage", the size and the original
  // size, in one undo step. Bytes that do not decode as a picture change nothing: false.
  bool SetPreviewPicture(const QByteArray& bytes);
  // Starts loading the still of the stored "VideoId" after it changed: the old preview goes, and
  // the download runs through the fetcher the program installed (none: no download). A newer
  // start or the item's end (its deletion) drops a running download, and an answer is taken only
  // while the item still holds the id it was asked for.
  void StartPreviewLoad();
  // Whether a still is still on its way: from the start until its answer (after the fallback to
  // the default still, if that was asked for) has been taken or refused. Nothing reaches the item
  // from a load that has ended.
  bool IsLoadingPreview() const { return mPreviewLoading; }
  // Fetches `address` and calls back on the main thread with the HTTP status (0 when no reply came)
  // and the body. What it returns keeps the download going; releasing it cancels the download and
  // its callback.
  using PreviewFetcher =
      std::function<std::shared_ptr<void>(const QUrl& address, std::function<void(int status, const QByteArray& body)>)>;
  static void SetPreviewFetcher(PreviewFetcher fetcher);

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
  void LoadPreview(const QString& id, int quality);

  std::shared_ptr<void> mPreviewLoad;  // the running download of the still, if any
  bool mPreviewLoading = false;
};
