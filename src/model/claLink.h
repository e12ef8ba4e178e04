#pragma once

#include <QString>
#include <functional>
#include <memory>

class claCreateWebsite;
class claHtmlFile;
class claLinkDialog;
class claLinkPageChoice;
class claMedia;
class claProject;
class claUsedMedia;
class claValue;

// The working copy of one link value: four TAB-separated fields — kind ("0" page, "1" e-mail,
// "2" media file, "3" custom address), new window ("1"), target (page id or -1 for the page being
// written, address, media key) and, for pages, the page element ("0"/empty the page, "1" the
// page's ".xml" sibling, "2" redirects off, else an anchor or animation name). The value lives in
// the owner's store; the owner assigns it to Link before each use and stores it back after Edit.
class claLink {
 public:
  explicit claLink(claProject* project);
  virtual ~claLink();

  QString Link;
  claProject* Base = nullptr;
  QString Params;
  bool FrameContent = false;

  void SetBase(claProject* project) { Base = project; }
  QString GetParams() const { return Params; }
  bool NewWindow() const;
  // Counts the media file of a media link, by the same numeric kind rule the address and the
  // dialog use, so that no exported link loses its file to pruning.
  void UseMedia(claUsedMedia& used) const;
  // A stored link value as a copy in another project holds it: a media link's file copied from
  // `source` into `target` (or found there with the same bytes) and its key rewritten; any other
  // value unchanged.
  static QString WithMediaCopied(const QString& value, claMedia* source, claMedia* target);

  // An exported address and the target and title attributes that go with it (each with its
  // leading blank), ready to follow the address's closing quote.
  struct Address {
    QString address;
    QString params;
  };
  // The address of the link value `value` as seen from the page being written, ready to stand
  // between the double quotes of an attribute (escaped, with no quotes of its own); empty when the
  // value has none. A media file linked to is written into the site's media folder. Reads only
  // Base of this object: an item shown on many pages exports its link for each of them, and
  // pages may be exported at once.
  Address AddressOf(const QString& value, claHtmlFile& html, claCreateWebsite& website) const;
  // AddressOf the link an owner stores as `stored` (its "Link" entry). The links of a page lead to
  // a few places: the address and parameters of the link met just before, from the same page of
  // the same project, are taken again as AddressOf would make them, where they are made of the
  // link, the project and the page alone (pages, mail, typed addresses; a media link exports its
  // file, a feed link asks for the site's address).
  Address StoredAddress(const claValue& stored, claHtmlFile& html, claCreateWebsite& website) const;
  // The address as plain text, for a script string or a server-side redirect rather than an
  // attribute: the HTML escaping of AddressOf undone, so that "&" in a query stays "&" when the
  // browser or the server follows it. The caller escapes it for where it goes.
  QString AddressText(const QString& value, claHtmlFile& html, claCreateWebsite& website) const;
  // AddressOf the working copy Link, its attributes left in Params.
  virtual QString GetAdress(claHtmlFile& html, claCreateWebsite& website);
  // Whether the link value `value` opens in a new window.
  static bool OpensNewWindow(const QString& value);
  // Undoes the escaping of claCreateWebsite::GetHtmlAttributeString exactly; other text with "&"
  // passes unchanged.
  static QString FromHtmlAttribute(const QString& text);
  // The attributes `params` of an address (as AddressOf gives them) with one title only: `title`
  // (HTML-escaped) in place of the link's own when it is not empty, else the link's own, else an
  // empty one. An element that has a title of its own and a link that brings one would otherwise
  // carry the attribute twice, which browsers read as the first and checkers reject.
  static QString WithTitle(const QString& params, const QString& title);

  // Lets the user change the value in the link dialog; true (and Link changed) when confirmed.
  virtual bool Edit();
  // The editing itself, on a given dialog (the one Edit makes, or a test's).
  bool EditIn(claLinkDialog& dialog);

  // Fields by position from 1; beyond the end the empty text.
  static QString Field(const QString& value, int position);
  // The same field in place, valid as long as `value` is.
  static QStringView FieldView(QStringView value, int position);
  // The number at the start of the text (blanks skipped, sign, digits, fraction, exponent),
  // 0 when the text does not start with one.
  static double NumericValue(QStringView text);
  static qint64 IntegerValue(QStringView text);
  static double NumericValue(const QString& text) { return NumericValue(QStringView(text)); }
  static qint64 IntegerValue(const QString& text) { return IntegerValue(QStringView(text)); }

  // The address the user meant when a full address was typed or pasted after the address field's
  // prefilled "https://": a leading "https://" or "http://" goes (again and again) when what follows
  // it brings a scheme of its own ("name://", "mailto:", "tel:", or "javascript:", "vbscript:",
  // "data:" that are no host and port); any other text is returned unchanged. A host called "https"
  // is no real host, so a stored "https://https://…" is mended the same way. Run the script-address
  // check on the result: the prefix is what kept a script scheme behind it harmless.
  static QString WithOwnScheme(const QString& address);
  // A custom address may be written into a page as it is only when it cannot run code there: no
  // "javascript:", "vbscript:" or "data:" scheme, however spelt (case, blanks, control characters).
  static bool IsSafeCustomAddress(const QString& address);
  // Whether a link value that comes from outside the program's own editing (the web text editor's
  // page, say) is one the link dialog could have made: empty (no link), or a known kind with its
  // target in order: a page id, an e-mail address of the form name@domain, a media key, or a custom
  // address that cannot run code; no line end or other control character in any field.
  static bool IsAcceptableValue(const QString& value);
  // The "mailto:" address of what the user typed as an e-mail address (recipients separated by
  // commas, optionally followed by "?" and header fields), percent-encoded; empty when a
  // recipient is not of the form name@domain, so that no typed text can leave the attribute.
  static QString MailAddress(const QString& typed);

  // Installed by the dialog layer and the page model.
  using DialogFactory = std::function<std::unique_ptr<claLinkDialog>()>;
  static void SetDialogFactory(DialogFactory factory);
  static void SetPageChoice(claLinkPageChoice* choice);
  static claLinkPageChoice* PageChoice();
};
