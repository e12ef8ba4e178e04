/*
 * Takes link values apart, checks them and lets the user edit them. Field cuts out one
 * TAB-separated field and NumericValue or IntegerValue reads it as a number, so a short or
 * malformed value yields an empty text or 0 instead of an error. Edit takes a dialog from the
 * factory held by Host() and passes it to EditIn, which fills it from Link, runs it and builds a
 * new value from its controls. Link changes only at the very end, and only when the edit was
 * confirmed.
 */
#include "claLink.h"
#include "claMedia.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claDynamicVariables.h"
#include "claLinkDialog.h"
#include "claPage.h"
#include "claProject.h"
#include "claUsedMedia.h"

#include <QRegularExpression>

#include <atomic>
#include <cmath>
#include <mutex>

namespace {
const QChar kTab(u'\t');
}  // namespace

claLink::claLink(claProject* project) : Base(project) {}
claLink::~claLink() = default;

// Skips position - 1 TABs, then takes the text up to the next TAB or the end. In "0\t1\t5",
// position 3 starts at index 4 and gives "5"; position 4 finds no further TAB and gives the empty
// text.
QString claLink::Field(const QString& value, int position) {
  if (position < 1) return QString();
  qsizetype start = 0;
  for (int i = 1; i < position; ++i) {
    const qsizetype tab = value.indexOf(kTab, start);
    if (tab < 0) return QString();
    start = tab + 1;
  }
  const qsizetype end = value.indexOf(kTab, start);
  return value.mid(start, end < 0 ? value.size() - start : end - start);
}

QStringView claLink::FieldView(QStringView value, int position) {
  if (position < 1) return {};
  // The field between the (position - 1)th and the position-th TAB; every export of a link reads
  // three or four fields, and a scan costs less than section()'s general splitting.
  qsizetype start = 0;
  for (int i = 1; i < position; ++i) {
    const qsizetype tab = value.indexOf(kTab, start);
    if (tab < 0) return {};
    start = tab + 1;
  }
  const qsizetype end = value.indexOf(kTab, start);
  return value.mid(start, end < 0 ? value.size() - start : end - start);
}

double claLink::NumericValue(QStringView text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
  const qsizetype start = i;
  const bool negative = i < n && text[i] == u'-';
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  const qsizetype digitsStart = i;
  // A link's fields are small whole numbers nearly always: up to 15 digits a double holds
  // exactly, they are counted up here instead of parsed as text.
  quint64 whole = 0;
  while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
    // Digits after the fifteenth still move `i` but are not added, so `whole` cannot overflow; a
    // number that long is not `plain` and is parsed as text below.
    if (i - digitsStart < 15) whole = whole * 10 + quint64(text[i].unicode() - u'0');
    ++i;
  }
  qsizetype digits = i - digitsStart;
  // Trailing text does not matter unless it begins with a point or an exponent letter: "12px"
  // gives 12 here, while "1.5" goes on to the parse below.
  const bool plain = digits > 0 && digits <= 15 && (i == n || (text[i] != u'.' && text[i] != u'e' && text[i] != u'E'));
  if (plain) return negative ? -double(whole) : double(whole);
  if (i < n && text[i] == u'.') {
    const qsizetype f = ++i;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i;
    digits += i - f;
  }
  if (digits == 0) return 0.0;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    qsizetype j = i + 1;
    if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
    const qsizetype e = j;
    while (j < n && text[j].isDigit() && text[j].unicode() < 128) ++j;
    // An exponent counts only with at least one digit: "2e" is read as 2, "2e3" as 2000.
    if (j > e) i = j;
  }
  bool ok = false;
  const double v = text.mid(start, i - start).toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

qint64 claLink::IntegerValue(QStringView text) {
  const double v = NumericValue(text);
  // Casting a double outside the range of qint64 is undefined, so numbers near or beyond its limit
  // of about 9.22e18 become 0. Fractions are cut towards zero: "2.9" gives 2.
  if (v >= 9.2e18 || v <= -9.2e18) return 0;
  return static_cast<qint64>(v);
}

bool claLink::NewWindow() const { return OpensNewWindow(Link); }
bool claLink::OpensNewWindow(const QString& value) { return NumericValue(Field(value, 2)) == 1.0; }

void claLink::UseMedia(claUsedMedia& used) const {
  if (NumericValue(Field(Link, 1)) == 2.0) used.Count(IntegerValue(Field(Link, 3)));
}

QString claLink::WithMediaCopied(const QString& value, claMedia* source, claMedia* target) {
  if (!source || NumericValue(Field(value, 1)) != 2.0) return value;
  QStringList fields = value.split(u'\t');
  const qint64 id = IntegerValue(Field(value, 3));
  // The third field is replaced below, so it must exist; without it, or without a positive key,
  // there is no file to copy.
  if (fields.size() < 3 || id <= 0) return value;
  fields[2] = QString::number(source->DuplicateMedia(target, id));
  return fields.join(u'\t');
}

bool claLink::IsSafeCustomAddress(const QString& address) {
  // Browsers drop blanks and control characters inside a scheme, so they are dropped before the
  // comparison too.
  QString scheme;
  // Collects the scheme in lower case up to the first colon: "Java Script:x" becomes "javascript"
  // and is refused at the end.
  for (const QChar c : address) {
    if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c.unicode() == 0xa0 || c.unicode() == 0xfeff) continue;
    if (c == u':') break;
    if (c == u'/' || c == u'?' || c == u'#') return true;  // no scheme at all: a relative address
    scheme += c.toLower();
    // The refused names are far shorter than this, so a longer scheme cannot be one of them.
    if (scheme.size() > 32) return true;
  }
  // The loop also ends when the text runs out; "javascript" without a colon is a relative address,
  // not a scheme.
  if (!address.contains(u':')) return true;
  return scheme != u"javascript" && scheme != u"vbscript" && scheme != u"data";
}

bool claLink::IsAcceptableValue(const QString& value) {
  if (value.isEmpty()) return true;
  for (const QChar c : value)
    if ((c.unicode() < 0x20 && c != kTab) || c.unicode() == 0x7f) return false;
  const QString kind = Field(value, 1);
  const QString newWindow = Field(value, 2);
  if (!newWindow.isEmpty() && newWindow != u"0" && newWindow != u"1") return false;
  const QString target = Field(value, 3);
  // Eighteen digits always fit a qint64. The sign is allowed for page targets such as -1; media
  // keys must also be at least 1.
  static const QRegularExpression kWhole(QStringLiteral("^-?[0-9]{1,18}$"));
  if (kind == u"0") return kWhole.match(target).hasMatch();
  if (kind == u"1") return !MailAddress(target).isEmpty();
  if (kind == u"2") return kWhole.match(target).hasMatch() && IntegerValue(target) >= 1;
  if (kind == u"3") return IsSafeCustomAddress(WithOwnScheme(target.trimmed()));
  return false;
}

void claLink::SetDialogFactory(DialogFactory factory) { Host().LinkDialogFactory = std::move(factory); }

void claLink::SetPageChoice(claLinkPageChoice* choice) { Host().LinkPageChoice = choice; }

claLinkPageChoice* claLink::PageChoice() { return Host().LinkPageChoice; }

bool claLink::Edit() {
  const DialogFactory factory = Host().LinkDialogFactory;
  if (!factory) return false;
  std::unique_ptr<claLinkDialog> dialog = factory();
  if (!dialog) return false;
  return EditIn(*dialog);
}

bool claLink::EditIn(claLinkDialog& dialog) {
  using Kind = claLinkDialog::Kind;
  // The dialog and the page choice are given this link itself, so the stored fields are read from
  // a copy taken beforehand.
  const QString value = Link;
  dialog.SetLink(this);
  dialog.SetMedia(Base ? &Base->Media() : nullptr);
  if (FrameContent) {
    dialog.SetEmailKindEnabled(false);
    dialog.SetNewWindowEnabled(false);
  }

  claLinkPageChoice* pages = PageChoice();
  if (pages && Base && pages->EditorShowsPageOrArea(Base)) {
    dialog.AddPageRow(Multilingual::GetString(QStringLiteral("EditLinkCurrentPage")), qint64(-1), true);
    dialog.AddPageSeparator();
  }
  const QString target = Field(value, 3);
  // Selected before the page tree is added; page 1 is the fallback only if neither step leaves a
  // selection.
  if (IntegerValue(target) == -1) dialog.SetSelectedPage(qint64(-1));
  if (pages && Base && Base->Page.size() > 1 && Base->Page[1])
    pages->AddToPagePopup(*this, dialog, Base->Page[1]->Dyn().GetInt(u"Parent"));
  if (!dialog.SelectedPage().isValid()) dialog.SetSelectedPage(qint64(1));

  // Selecting the page rebuilt the element popup; the stored element is chosen only now.
  const QString element = Field(value, 4);
  // These three are passed as numeric tags, anchors and animation names as text; `tagText` below
  // turns either form back into the stored field.
  if (element == u"0" || element == u"1" || element == u"2")
    dialog.SetSelectedElement(qint64(element.toInt()));
  else
    dialog.SetSelectedElement(element);

  // Reads the number at the start of the whole value: one beginning with -1 leaves kind and new
  // window as the dialog has them, while an empty value reads as 0 and chooses the internal kind.
  if (IntegerValue(value) != -1) {
    switch (IntegerValue(Field(value, 1))) {
      case 0: dialog.Choose(Kind::Internal); break;
      case 1:
        dialog.Choose(Kind::Email);
        dialog.SetEmail(target);
        break;
      case 2:
        dialog.Choose(Kind::File);
        dialog.SetFileId(IntegerValue(target));
        break;
      case 3:
        dialog.Choose(Kind::Custom);
        dialog.SetCustom(target);
        break;
      default: break;
    }
    if (IntegerValue(Field(value, 2)) == 1) dialog.SetNewWindow(true);
  }

  bool confirmed = dialog.Run();
  QString result;
  if (confirmed) {
    const QString nw = dialog.NewWindow() ? QStringLiteral("1") : QStringLiteral("0");
    const auto tagText = [](const QVariant& tag) {
      return tag.typeId() == QMetaType::QString ? tag.toString() : QString::number(tag.toLongLong());
    };
    switch (dialog.Chosen()) {
      case Kind::Internal:
        // The current page without a new window, with element 0, gives "0\t0\t-1\t0".
        result = QStringLiteral("0\t") + nw + kTab + tagText(dialog.SelectedPage()) + kTab +
                 (dialog.SelectedElement().isValid() ? tagText(dialog.SelectedElement()) : QString());
        break;
      case Kind::Email: result = QStringLiteral("1\t") + nw + kTab + dialog.Email(); break;
      case Kind::File: result = QStringLiteral("2\t") + nw + kTab + QString::number(dialog.FileId()); break;
      default: {
        // A script address would run in the visitor's browser from the published site.
        const QString address = WithOwnScheme(dialog.Custom());
        if (!IsSafeCustomAddress(address)) {
          Host().Error(Multilingual::GetString(QStringLiteral("EditLinkUnsafeAddress")));
          // A refused address ends the edit like a cancel: the dialog closes, Link keeps its old
          // value and the caller gets false.
          confirmed = false;
          break;
        }
        result = QStringLiteral("3\t") + nw + kTab + address;
        break;
      }
    }
  }
  // Closed on either outcome, but only after the controls have been read.
  dialog.Close();
  if (confirmed) Link = result;
  return confirmed;
}
