#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// One installed clip file: its name (the file name before the first "."), its palette icon and,
// once a user needed it, its bytes and decoded picture. The kind is written into the file name:
// "Digits.counter.png" is a counter's digit strip, "Sky.background.jpg" a background picture,
// anything else a picture clip. The library makes each file a clip of its kind's class
// (claClipPicture, claClipCounter, claClipBackground); a clip made of this base class directly
// keeps the rules of the kind in `Type`.
//
// Threads: File, Name and Type never change once the library lists the clip; the icon loader reads
// only those, on its own thread (CallLoadIcon), and hands the icon to the main thread, which alone
// writes Icon, Media and Image.
class claClip {
 public:
  enum class Kind { Picture, Counter, Background };

  claClip() = default;
  claClip(QString name, QImage icon, QString file, Kind type = Kind::Picture)
      : Name(std::move(name)), Icon(std::move(icon)), File(std::move(file)), Type(type) {}
  virtual ~claClip() = default;

  QString Name;
  QImage Icon;   // null until the loader gave the clip its icon
  QString File;  // the clip file
  Kind Type = Kind::Picture;
  // The whole clip file, unchanged, and its picture at its own size; empty until CallLoad read
  // them, then kept for the rest of the run.
  QByteArray Media;
  QImage Image;

  // The kind the file name `fileName` gives its clip (the marker is compared ignoring case).
  static Kind KindOf(const QString& fileName);
  // The palette icon of a clip of `kind` made from its decoded `picture`, by that kind's rule
  // (claClipPicture::IconOf, claClipCounter::IconOf, claClipBackground::IconOf). Any thread.
  static QImage MakeIcon(const QImage& picture, Kind kind);
  // The picture in `file` at its own size (SVG rasterised); null when it cannot be read or decoded.
  static QImage ReadPicture(const QString& file);

  // Reads the clip file into Media and decodes it into Image, again at every call. False, with the
  // reason in `error`, when the file cannot be read (Media and Image then stay as they were) or
  // gives no picture (Media then holds the bytes, Image is null).
  bool CallLoad(QString* error = nullptr);
  // The clip's icon through the icon cache in `cacheFolder` (empty: no cache): the entry
  // claClips::CacheEntryName names, when its modification date is the clip file's and it decodes;
  // else Event_LoadIcon, written to the cache with the clip file's date. Null when the file gives
  // no picture. Never throws for a bad file or cache; any thread, and it writes nothing into the
  // clip.
  QImage CallLoadIcon(const QString& cacheFolder) const;

 protected:
  // Fills Media and Image from File: the same steps in every kind.
  virtual bool Event_Load(QString* error);
  // The kind's icon made from File; null when the file cannot be read or is no picture. Runs on
  // the icon loader's thread.
  virtual QImage Event_LoadIcon() const;
};
