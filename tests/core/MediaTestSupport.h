/*
 * Lets media tests run without a person at the dialogs and builds the stored bytes they load.
 * MediaTest installs a fresh ScriptedMediaDialogs before each test; the test sets its function
 * members, which then answer when a dialog is run through claMediaDialogs. Unit makes one stored
 * entry and LoadUnit reads it into a claMedia, so an odd entry can be tried without a whole
 * project file.
 */
#pragma once

#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claMediaDialogs.h"
#include "claMediaListEditor.h"
#include "claTestUserInterface.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// Plays the user's part in the media dialogs.
class ScriptedMediaDialogs : public claMediaDialogs {
 public:
  claMediaImportDialog::Button RunImport(claMediaImportDialog& dialog) override {
    ++importRuns;
    // With no script set the import is accepted as it stands, while the media list and the comment
    // below answer false.
    return import ? import(dialog) : claMediaImportDialog::Button::OK;
  }
  void CloseImport() override { ++importCloses; }
  bool RunMediaList(claMediaListEditor& list) override { return mediaList ? mediaList(list) : false; }
  bool RunComment(QString& text) override { return comment ? comment(text) : false; }

  std::function<claMediaImportDialog::Button(claMediaImportDialog&)> import;
  std::function<bool(claMediaListEditor&)> mediaList;
  std::function<bool(QString&)> comment;
  int importRuns = 0;
  int importCloses = 0;
};

// Installs scripted dialogs and a clean recording user interface for each test.
class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dialogs = std::make_unique<ScriptedMediaDialogs>();
    // The plain pointer has to be taken before the move, which gives the dialogs away. It is meant
    // for use up to TearDown, where they are uninstalled.
    mDialogs = dialogs.get();
    claMediaDialogs::Install(std::move(dialogs));
    TestUserInterface().Clear();
    // A fatal failure in SetUp keeps gtest from running the test body, so no test works without
    // its folder.
    ASSERT_TRUE(mDir.isValid());
  }
  void TearDown() override { claMediaDialogs::Install(nullptr); }

  ScriptedMediaDialogs& Dialogs() { return *mDialogs; }
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = mDir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // The file is closed, and its buffered bytes written out, when f goes out of scope here.
    return path;
  }
  QString Folder() const { return mDir.path(); }

  static QByteArray Encode(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return out;
  }
  static QImage Picture(int w, int h, QColor color = Qt::red) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
  }

 private:
  ScriptedMediaDialogs* mDialogs = nullptr;
  QTemporaryDir mDir;
};

// Adds an entry with plain assignments, as loading does.
inline qint64 AddEntry(claMedia& media, const QString& name, const QByteArray& bytes, const QString& comment = {}) {
  return media.InsertMedia(bytes, name, QImage(), comment);
}

#include "claBinaryStream.h"

// One entry unit as the project file holds it: the record, then the bytes.
inline QByteArray Unit(qint64 key, const QString& name, const QByteArray& bytes, qint64 length = -1) {
  // Key 0 leaves the "Key" field out altogether. A negative length stands for the real size, and
  // another value is stored as given: three bytes with length 10 make a record that promises ten.
  claDynamicVariables meta;
  if (key != 0) meta.Assign(u"Key", key);
  meta.Assign(u"Name", name);
  meta.Assign(u"Comment", QByteArray());
  meta.Assign(u"CreationDate", claDate{1.7e9});
  meta.Assign(u"Length", length < 0 ? qint64(bytes.size()) : length);
  QByteArray out;
  claBinaryStream stream(&out);
  meta.Save(stream, false);
  stream.WriteBytes(bytes);
  stream.Close();
  return out;
}

inline void LoadUnit(claMedia& media, const QByteArray& unit) {
  claBinaryStream stream(unit);
  media.LoadMedia(stream);
}
