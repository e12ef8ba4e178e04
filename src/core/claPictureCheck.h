#pragma once

#include <QByteArray>
#include <QString>

// Whether the bytes of a media entry may be decoded and published as a picture. Media come from
// files of any origin: a picture cut short (which the decoders fill up silently), a header that
// announces more pixels than the decoder may allocate, or an SVG document that loads other
// documents or runs script must neither be decoded without bound nor reach a site.
//
// Cheap: reads headers and structure, decodes no pixels. Any thread.
class claPictureCheck {
 public:
  enum class Problem {
    None,
    Empty,        // no bytes
    Unknown,      // no picture format this program reads
    Truncated,    // the data ends before the format's end marker
    TooLarge,     // the announced size exceeds the decoder's allocation limit
    UnsafeSvg,    // an SVG document with script, event handlers, entities or outside references
    Damaged,      // the structure cannot be read (invalid XML, unreadable header)
  };

  static Problem Check(const QByteArray& bytes);
  // The localised reason for a problem, for build errors.
  static QString Reason(Problem problem);
  // Whether the bytes are an SVG document (a root "svg" element, with or without an XML prolog).
  static bool LooksLikeSvg(const QByteArray& bytes);
};
