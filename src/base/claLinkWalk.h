#pragma once

#include <QString>
#include <QStringList>
#include <set>
#include <utility>
#include <vector>

#include <sys/types.h>

// One copy's walk through a tree whose links it follows (claHost::CopyFile, claSiteFileSync): a
// link is what it leads to, so the walk keeps the folders it is inside, by what they are (links
// resolved), and the folders it made; a link back up, or into the copy itself, would make it
// endless, and is left out. Every link left out (that one, or one that leads nowhere) is named in
// the language table's words, for the build to tell. One walk, one thread.
class claLinkWalk {
 public:
  // Whether the walk goes into the folder `source` (followed where it is a link): false, and the
  // link told, when the walk is inside it already or made it. A folder entered is left by Leave.
  // Throws claIOException when `source` cannot be looked at.
  bool Enter(const QString& source);
  void Leave();
  // The folder `target` is the copy's own: a link that leads into it is left out.
  void Made(const QString& target);
  // `link` leads nowhere: left out.
  void Nowhere(const QString& link);
  // The links left out, each told in a sentence.
  const QStringList& LeftOut() const { return mLeftOut; }

 private:
  using Identity = std::pair<dev_t, ino_t>;
  std::vector<Identity> mAbove;
  std::set<Identity> mMade;
  QStringList mLeftOut;
};
