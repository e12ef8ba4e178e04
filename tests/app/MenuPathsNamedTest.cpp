// Every menu path a message or the help names ("File > Export > Website") is one the localised menu
// bar has, item by item, in each shipped language: the texts once sent users to menus that did not
// exist ("Ablage", "File > Project Properties > Web Fonts").
#include "Multilingual.h"
#include "claApplication.h"
#include "claMenuBar.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
const QString kData = QStringLiteral(SOLVANTO_DATA_FOLDER);

// A menu entry as a person reads it: no mnemonic marks, no shortcut, no trailing ellipsis.
QString Caption(QString text) {
  text = text.section(u'\t', 0, 0);
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(u'&');
  text.replace(u'\x01', u'&');
  text = text.trimmed();
  if (text.endsWith(u'\u2026')) text.chop(1);
  if (text.endsWith(QStringLiteral("..."))) text.chop(3);
  return text.trimmed();
}

struct Entry {
  QString caption;
  std::vector<Entry> children;
};

std::vector<Entry> Entries(const QList<QAction*>& actions) {
  std::vector<Entry> entries;
  for (QAction* a : actions) {
    if (a->isSeparator()) continue;
    Entry e{Caption(a->text()), {}};
    if (a->menu()) e.children = Entries(a->menu()->actions());
    if (!e.caption.isEmpty()) entries.push_back(std::move(e));
  }
  return entries;
}

// The entry among `entries` whose caption the text starts with at `at`, as a whole word; the
// longest when several do ("Open Recent" before "Open").
const Entry* ItemAt(const std::vector<Entry>& entries, const QString& text, qsizetype at) {
  const Entry* found = nullptr;
  for (const Entry& e : entries) {
    if (!QStringView(text).mid(at).startsWith(e.caption)) continue;
    const qsizetype end = at + e.caption.size();
    if (end < text.size() && text[end].isLetterOrNumber()) continue;
    if (!found || e.caption.size() > found->caption.size()) found = &e;
  }
  return found;
}

// Every path named in `text`: each run of captions joined by " > " or " › " is walked through
// the menu bar; answers the ones that leave it, with what was walked so far.
QStringList PathsNotInTheMenuBar(const QString& text, const std::vector<Entry>& bar) {
  static const QRegularExpression kSeparator(QStringLiteral(" (>|\u203a) "));
  QStringList missing;
  qsizetype from = 0;
  for (;;) {
    const QRegularExpressionMatch first = kSeparator.match(text, from);
    if (!first.hasMatch()) break;
    const qsizetype at = first.capturedStart();
    // The menu is the caption that ends just before the first separator.
    const Entry* menu = nullptr;
    for (const Entry& e : bar)
      if (QStringView(text).first(at).endsWith(e.caption) &&
          (at == e.caption.size() || !text[at - e.caption.size() - 1].isLetterOrNumber()) &&
          (!menu || e.caption.size() > menu->caption.size()))
        menu = &e;
    if (!menu) {
      missing << QStringLiteral("no menu before the \"%1\" in: %2").arg(first.captured(1), text.mid(std::max<qsizetype>(0, at - 40), 80));
      from = first.capturedEnd();
      continue;
    }
    QString walked = menu->caption;
    qsizetype pos = first.capturedEnd();
    const Entry* current = menu;
    for (;;) {
      const Entry* item = ItemAt(current->children, text, pos);
      if (!item) {
        missing << QStringLiteral("%1 has no item at: %2").arg(walked, text.mid(pos, 50));
        break;
      }
      walked += QStringLiteral(" > ") + item->caption;
      pos += item->caption.size();
      const QRegularExpressionMatch next = kSeparator.match(text, pos, QRegularExpression::NormalMatch,
                                                            QRegularExpression::AnchorAtOffsetMatchOption);
      if (!next.hasMatch()) break;
      if (item->children.empty()) {
        missing << QStringLiteral("%1 is no submenu").arg(walked);
        break;
      }
      pos = next.capturedEnd();
      current = item;
    }
    from = pos;
  }
  return missing;
}

QString Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
}  // namespace

TEST(MenuPathsNamed, EveryPathInTheStringsAndTheHelpIsInTheLocalisedMenuBar) {
  struct English {
    ~English() { Multilingual::LoadLanguageFile(kData + QStringLiteral("/Multilingual/01 en/strings.txt")); }
  } english;
  const struct {
    const char* table;
    const char* help;
  } languages[] = {{"01 en", "en"}, {"02 de", "de"}};
  for (const auto& language : languages) {
    SCOPED_TRACE(language.table);
    const QString table = kData + QStringLiteral("/Multilingual/") + QString::fromLatin1(language.table) +
                          QStringLiteral("/strings.txt");
    Multilingual::LoadLanguageFile(table);
    claMenuBar menuBar;
    Multilingual::LocalizeMenu(menuBar, App().GetAppName(false));
    const std::vector<Entry> bar = Entries(menuBar.actions());
    ASSERT_GE(bar.size(), 5u);

    int named = 0;
    const auto check = [&](const QString& where, const QString& text) {
      const QStringList missing = PathsNotInTheMenuBar(text, bar);
      named += int(text.count(QStringLiteral(" > ")) + text.count(QStringLiteral(" \u203a ")));
      for (const QString& m : missing) ADD_FAILURE() << where.toStdString() << ": " << m.toStdString();
    };
    for (const QString& line : Read(table).split(u'\n')) {
      const qsizetype colon = line.indexOf(QStringLiteral(": "));
      if (colon > 0) check(line.left(colon), line.mid(colon + 2));
    }
    const QString help = kData + QStringLiteral("/Help/") + QString::fromLatin1(language.help) + QStringLiteral(".html");
    const QString page = QTextDocumentFragment::fromHtml(Read(help)).toPlainText();
    ASSERT_FALSE(page.isEmpty()) << help.toStdString();
    for (const QString& paragraph : page.split(u'\n')) check(help, paragraph);
    // The walk must have something to walk: both the tables and the help name paths.
    EXPECT_GE(named, 6);
  }
}
