#pragma once

#include "claPageItem.h"

#include <QString>
#include <vector>

// The social sharing item: a row of share buttons ("SocialType" 0), which the exported page draws
// with the Shariff script and an optional share-count backend of its own, or a row of follow links
// to the site owner's profiles (any other "SocialType"). Every setting is a key of the item's
// store; the switches of the networks that do both serve both forms.
//
// The Facebook app secret ("BackendFacebookSecret") goes into the item's backend script and
// nowhere else: no page, script, log or design file.
//
// Threads: drawing on the main thread; the export on the build's thread, reading the store only.
class claItemSocialMarketing : public claPageItem {
 public:
  ~claItemSocialMarketing() override;

  // One share service, in share order.
  struct ShareService {
    const char16_t* key;      // the switch
    const char* word;         // Shariff 3.3.0's key of the service ("tencent" for Tencent Weibo)
    const char* counted;      // the backend's name of its counter; null for none
    bool offered;             // Shariff 3.3.0 has the service (Google+ and AddThis closed)
  };
  static const std::vector<ShareService>& ShareServices();
  // One follow network, in follow order.
  struct FollowNetwork {
    const char16_t* key;
    const char16_t* idKey;
    const char* host;   // of the profile address
    const char* path;   // between the host and the id
    const char* icon;   // the class and the icon's base name
    const char* title;
    bool offered;       // the network still exists (Google+ closed)
  };
  static const std::vector<FollowNetwork>& FollowNetworks();

  // The services whose button the item shows (share mode), in share order.
  QStringList SharedServices() const;
  // The networks the item links to (follow mode), in follow order; a closed network never, whatever
  // its switch in an older file says.
  std::vector<const FollowNetwork*> FollowedNetworks() const;
  // A follow id as the profile address's last segment: percent-encoded as one segment, so that
  // no "/", "?", "#" or quote of it changes where the link leads.
  static QString FollowIdSegment(const QString& id);
  // The profile id in what was typed into a follow row: from an address that begins with
  // "http://" or "https://" (in any case) the last path part that is not empty and does not begin
  // with "?", up to its first "?"; any other text as typed.
  static QString FollowProfileId(const QString& typed);
  // The backend script of the item for the given counted services and the site's own address;
  // the id, the secret and the address as PHP single-quoted literals.
  QString BackendScript(const QString& templateText, const QStringList& counted, const QString& site) const;
  // The backend's file name for the item.
  QString BackendFileName() const;

  // The glyph strips' grid (Event_CalculateMinMax, Event_Update): cells of this size, wrapped into
  // rows of the content width.
  static QSize CellSize(bool follow);

 protected:
  const claPropertyTable& Event_Table() const override;
  void Event_Construct() override;
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia* source, claMedia* target) override;
  void Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 contentWidth, qint64 contentHeight) override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) override;
  void Event_BuildPropertiesSelected(claPropertySections* properties) override;
  void Event_CalculateMinMax() override;

 private:
  friend class claPageItem;
  claItemSocialMarketing();

  void ExportShare(claHtmlFile& file, claCreateWebsite& website);
  void ExportFollow(claHtmlFile& file, claCreateWebsite& website);
  // Writes the item's backend script and answers its address, or removes a stale one and answers
  // nothing.
  QString ExportBackend(claHtmlFile& file, claCreateWebsite& website, const QStringList& counted);
  // The list of the site's pages beside the backends in `folder`, which they ask counts for.
  static void ExportBackendPages(claCreateWebsite& website, const QString& folder);
  // Which cells the canvas shows, by their row in the glyph strip.
  std::vector<int> ShownCells() const;
  // Where the shown cells stand in a content box `width` wide, in page units.
  struct Cell {
    int index = 0;
    qint64 left = 0, top = 0, width = 0;
  };
  std::vector<Cell> Layout(qint64 width) const;
};
