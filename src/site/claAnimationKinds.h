#pragma once

#include <QString>
#include <QStringList>

// The kinds of animation steps and their options, as stored in an animation value and written into
// the page script. The numbers are part of the exported script and never change.
//
// An option string is TAB-separated key and value pairs in the fixed key order of its kind; the
// open-link step (kind 16) keeps a link value there instead.
namespace claAnimationKinds {
inline constexpr qint64 kLink = 16;
inline constexpr qint64 kLastKind = 17;

// Whether an object whose first step is of this kind starts hidden on the page (show, fade in,
// drive in, scale up, puff in, wipe in).
bool IsEntrance(qint64 kind);
// The localisation key of the kind's caption; empty for the link step and unknown kinds.
QString CaptionKey(qint64 kind);
// The option keys of a kind in the order they are written; none for kind 16 and unknown kinds.
const QStringList& OptionKeys(qint64 kind);
// Every option key, each once.
const QStringList& AllOptionKeys();
// The value a key gets where a step has none; "sound" has none.
QString OptionDefault(const QString& key);
// The words a key's value takes ("direction", "rotation", "easing", "origin"), in menu order;
// empty for keys whose value is a number or a file.
const QStringList& OptionWords(const QString& key);

// The option string of `kind` made from `options`: the values of the keys both share carry over
// (the last pair of a key wins; keys compare in any letter case), the keys only `kind` has get
// their defaults, an empty value gets its key's default (but "sound" stays empty), and pairs of
// other keys are dropped. Kind 16 and unknown kinds give the empty string.
QString GetDefaultOptions(qint64 kind, const QString& options);

// The value of `key` in an option string (any letter case), wherever the pair stands; empty when
// the string has no such pair.
QString OptionValue(const QString& options, const QString& key);
}  // namespace claAnimationKinds
