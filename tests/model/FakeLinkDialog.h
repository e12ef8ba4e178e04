/*
 * Replaces the link dialog in tests, so that code driving it can run without a window. The setters
 * put what the code under test passes in into public fields, and the getters answer from the same
 * fields, which a test can also preset or change. Run calls the test's `user` function in place of
 * a person and then returns `confirm`.
 */
#pragma once

#include "claLinkDialog.h"

#include <QStringList>
#include <QVariant>
#include <functional>

class claLink;
class claMedia;

// The dialog's controls as plain values; Run answers as the test says.
class FakeLinkDialog : public claLinkDialog {
 public:
  claLink* link = nullptr;
  claMedia* media = nullptr;
  bool emailEnabled = true, newWindowEnabled = true, newWindow = false, confirm = true, closed = false;
  // Page rows in the order they were added, as "caption=tag", with "-" for a separator.
  QStringList pageRows;
  QVariant page, element;
  Kind chosen = Kind::None;
  QString email, custom = QStringLiteral("https://");
  qint64 fileId = 0;
  std::function<void(FakeLinkDialog&)> user;  // what the user does while the dialog is shown

  void SetLink(claLink* l) override { link = l; }
  void SetMedia(claMedia* m) override { media = m; }
  void SetEmailKindEnabled(bool e) override { emailEnabled = e; }
  void SetNewWindowEnabled(bool e) override { newWindowEnabled = e; }
  void AddPageRow(const QString& caption, const QVariant& tag, bool) override {
    pageRows << caption + QLatin1Char('=') + tag.toString();
  }
  void AddPageSeparator() override { pageRows << QStringLiteral("-"); }
  // Resets the element, so a caller that wants both has to set the page first and the element
  // second.
  void SetSelectedPage(const QVariant& tag) override {
    page = tag;
    element = qint64(0);  // the element popup is rebuilt for the page
  }
  QVariant SelectedPage() const override { return page; }
  void AddElementRow(const QString&, const QVariant&, bool) override {}
  void AddElementSeparator() override {}
  void DeleteAllElementRows() override {}
  void SetSelectedElement(const QVariant& tag) override { element = tag; }
  QVariant SelectedElement() const override { return element; }
  void Choose(Kind k) override { chosen = k; }
  Kind Chosen() const override { return chosen; }
  void SetEmail(const QString& t) override { email = t; }
  QString Email() const override { return email; }
  void SetCustom(const QString& t) override { custom = t; }
  QString Custom() const override { return custom; }
  void SetFileId(qint64 id) override { fileId = id; }
  qint64 FileId() const override { return fileId; }
  void SetNewWindow(bool c) override { newWindow = c; }
  bool NewWindow() const override { return newWindow; }
  bool Run() override {
    // Runs before `confirm` is read, so the function can still decide whether the dialog is
    // confirmed.
    if (user) user(*this);
    return confirm;
  }
  void Close() override { closed = true; }
};
